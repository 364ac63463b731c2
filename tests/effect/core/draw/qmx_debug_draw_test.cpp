// Debug shapes: the vertex lists the capture device receives, their colours, the matrix stack
// left as found, and the refusals.
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "draw_fixture.h"
#include "effect/core/draw/qmx_debug_draw.h"
#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_math.h"
#include "xw/transform/xw_transform.h"

namespace {

using drawtest::CapturedVertex;
using drawtest::VerticesOf;

struct P {
    float x, y, z;
};

constexpr float kTol = 1e-3f;

// The size check comes first because the loop indexes got by want's length. ASSERT leaves only
// this helper, so the calling test goes on after a mismatch and must check sizes itself before it
// indexes the list.
void ExpectPoints(const std::vector<CapturedVertex>& got, const std::vector<P>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, kTol) << what << " vertex " << i;
        EXPECT_NEAR(got[i].y, want[i].y, kTol) << what << " vertex " << i;
        EXPECT_NEAR(got[i].z, want[i].z, kTol) << what << " vertex " << i;
    }
}

class DebugDrawTest : public drawtest::DrawDeviceTest {
protected:
    // The list is emptied after the base set-up, so draw counts and indices in the tests start
    // from the test's own first shape.
    void SetUp() override {
        DrawDeviceTest::SetUp();
        m_Draws.clear();
    }
    // Answers the single draw since m_Draws was last cleared, which is why tests clear it between
    // shapes. It returns a value, so it cannot use ASSERT. With no draw it gives an empty list,
    // and the size checks in the callers then fail instead of reading past the end.
    std::vector<CapturedVertex> Only() {
        EXPECT_EQ(m_Draws.size(), 1u);
        return m_Draws.empty() ? std::vector<CapturedVertex>{} : VerticesOf(m_Draws.back());
    }
    // Returns a copy, so a matrix kept from before a draw does not follow later changes to the
    // live top.
    QmxMatrix Top() { return *m_Env->GetMatrixTop(); }
};

TEST_F(DebugDrawTest, CircleGridAndBoxVertexLists) {
    const float r = 2.0f;
    ASSERT_EQ(QmxDrawCircle(r, 4, 0xFF123456u), 1);
    const auto circle = Only();
    // Points run from +y towards +x, a quarter turn apart. The first is repeated to close the
    // line, so 4 segments give 5 vertices.
    ExpectPoints(circle, {{0, r, 0}, {r, 0, 0}, {0, -r, 0}, {-r, 0, 0}, {0, r, 0}}, "circle of 4 segments");
    for (const CapturedVertex& v : circle) EXPECT_EQ(v.colour, 0xFF123456u) << "the colour argument";

    m_Env->SetDebugColor(0xFF00FF00u);
    m_Draws.clear();
    // Two columns and one row of unit cells span x from -1 to 1 and y from -0.5 to 0.5. That takes
    // 2 horizontal and 3 vertical lines, 5 x 2 = 10 vertices.
    ASSERT_EQ(QmxDrawGrid(2, 1, 1.0f, nullptr), 1);
    const auto grid = Only();
    ExpectPoints(grid,
                 {{-1, -0.5f, 0}, {1, -0.5f, 0}, {-1, 0.5f, 0}, {1, 0.5f, 0},  // rows + 1 horizontal lines
                  {-1, -0.5f, 0}, {-1, 0.5f, 0}, {0, -0.5f, 0}, {0, 0.5f, 0}, {1, -0.5f, 0}, {1, 0.5f, 0}},
                 "grid of 2 x 1 about the origin");
    EXPECT_EQ(grid[0].colour, 0xFF00FF00u) << "the environment colour";

    m_Draws.clear();
    // The centre is added to the vertices themselves: the first corner (-1, -0.5) becomes (9,
    // 19.5), and z = 5 reaches the last vertex too.
    const QmxVector centre{10, 20, 5, 0};
    ASSERT_EQ(QmxDrawGrid(2, 1, 1.0f, &centre), 1);
    const auto centred = Only();
    ASSERT_EQ(centred.size(), 10u);
    EXPECT_NEAR(centred[0].x, 9.0f, kTol);
    EXPECT_NEAR(centred[0].y, 19.5f, kTol);
    EXPECT_NEAR(centred[9].z, 5.0f, kTol);

    m_Draws.clear();
    // The arguments are full sizes, so the corners lie at half of them: 1, 2 and 3. The first
    // eight vertices cover the top, the +z side and the bottom, the last eight the other three
    // sides. The triangles across the join lie in the bottom and -x faces, so no repeated vertices
    // are needed there.
    ASSERT_EQ(QmxDrawBox(2, 4, 6), 1);
    const auto box = Only();
    ExpectPoints(box,
                 {{1, 2, -3}, {-1, 2, -3}, {1, 2, 3}, {-1, 2, 3}, {1, -2, 3}, {-1, -2, 3}, {1, -2, -3}, {-1, -2, -3},
                  {-1, -2, 3}, {-1, 2, 3}, {-1, -2, -3}, {-1, 2, -3}, {1, -2, -3}, {1, 2, -3}, {1, -2, 3}, {1, 2, 3}},
                 "box strip");
}

TEST_F(DebugDrawTest, SphereTakesAtLeastTwoRingsAndThreeSegments) {
    ASSERT_EQ(QmxDrawSphere(1.0f, 1, 2), 1);
    const auto sphere = Only();
    // A segment has two vertices on each of the rings + 1 latitude lines, poles included: 2 x 3 =
    // 6, times 3 segments = 18.
    ASSERT_EQ(sphere.size(), size_t(2 * 2 + 2) * 3) << "drawn as 2 rings and 3 segments";
    // One segment: two north poles, one band pair at the equator, two south poles.
    ExpectPoints({sphere.begin(), sphere.begin() + 6},
                 {{0, 1, 0}, {0, 1, 0}, {0, 0, 1}, {QmxSinAngle(21845), 0, QmxCosAngle(21845)}, {0, -1, 0}, {0, -1, 0}},
                 "first segment");
    // Index 8 is the third vertex of the second segment (6 + 2). It must equal index 3, the far
    // side of the first segment at 21845 units, a third of the 65536-unit turn. Otherwise a gap
    // would show between segments.
    EXPECT_NEAR(sphere[8].x, QmxSinAngle(21845), kTol) << "the next segment starts where the last ended";
}

TEST_F(DebugDrawTest, ArrowPutsItsPyramidAtTheTipAndLeavesTheStackAsFound) {
    const QmxMatrix before = Top();
    const QmxVector from{0, 0, 0, 0}, to{0, 0, 10, 0};
    // The last argument is the head's length. The pyramid's base lies 4 behind the tip, and its
    // corners are a quarter of that, 1, off the axis.
    ASSERT_EQ(QmxDrawArrow3D(&from, &to, 4.0f), 1);
    ASSERT_EQ(m_Draws.size(), 2u);
    ExpectPoints(VerticesOf(m_Draws[0]), {{0, 0, 0}, {0, 0, 10}}, "shaft");
    const auto pyramid = VerticesOf(m_Draws[1]);
    // The apex alternates with the base corners, and the first corner comes again at the end to
    // close the fourth side: 5 pairs, 10 vertices.
    ExpectPoints(pyramid,
                 {{0, 0, 0}, {0, 1, -4}, {0, 0, 0}, {1, 0, -4}, {0, 0, 0}, {0, -1, -4}, {0, 0, 0}, {-1, 0, -4},
                  {0, 0, 0}, {0, 1, -4}},
                 "pyramid in the tip's frame");
    // The pyramid's matrix moves its base corners to z = 6.
    const XwMatrix* model = xwGetWorldMatrix();
    EXPECT_NEAR(model->m[14], 10.0f, kTol);
    EXPECT_NEAR(model->m[10], 1.0f, kTol) << "no turn along +z";
    // The comparison is by bytes, so a top that was only turned back by arithmetic, with rounding
    // left in it, would not pass.
    EXPECT_EQ(std::memcmp(&before, m_Env->GetMatrixTop(), sizeof before), 0);
}

TEST_F(DebugDrawTest, AxesDrawRedGreenBlueArrowsUnderTheMatrixAndRestoreColourAndStack) {
    m_Env->SetDebugColor(0xFF808080u);
    const QmxMatrix before = Top();
    QmxMatrix axes{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}}};
    ASSERT_EQ(QmxDrawAxes(&axes, 4.0f), 1);
    ASSERT_EQ(m_Draws.size(), 6u) << "three shafts and three pyramids";
    const uint32_t colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    for (int a = 0; a < 3; ++a) {
        // Shaft and pyramid alternate, so the shafts are draws 0, 2 and 4.
        const auto shaft = VerticesOf(m_Draws[a * 2]);
        ASSERT_EQ(shaft.size(), 2u);
        EXPECT_EQ(shaft[0].colour, colours[a]) << a;
        // Indexing from x reads the component along axis a, which relies on x, y and z lying next
        // to each other in CapturedVertex. The shaft of length 4 starts at -2 in the axes' own
        // frame, so the translation (5, 6, 7) does not appear in it.
        const float* start = &shaft[0].x;
        EXPECT_NEAR(start[a], -2.0f, kTol) << "half the length on each side";
    }
    EXPECT_EQ(m_Env->GetDebugColor(), 0xFF808080u);
    EXPECT_EQ(std::memcmp(&before, m_Env->GetMatrixTop(), sizeof before), 0);
    EXPECT_EQ(QmxDrawAxes(nullptr, 1.0f), 0);
}

// The model matrix the library receives is the stack top once, whatever the shape.
TEST_F(DebugDrawTest, ShapesUnderATranslatedStackTopApplyItOnce) {
    const QmxVector a{0, 0, 0, 0}, b{1, 0, 0, 0}, ahead{0, 0, 1, 0};
    const QmxMatrix axesMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}}};
    // The expected translation belongs to the last matrix a shape sets, so for shapes made of
    // several draws it describes the final one.
    struct Case {
        const char* what;
        std::function<int32_t()> draw;
        P translation;
    };
    const Case cases[] = {
        {"line", [&] { return QmxDrawLine3D(&a, &b); }, {3, 4, 5}},
        {"circle", [] { return QmxDrawCircle(1.0f, 8, 0xFFFFFFFFu); }, {3, 4, 5}},
        {"grid", [] { return QmxDrawGrid(2, 2, 1.0f, nullptr); }, {3, 4, 5}},
        {"box", [] { return QmxDrawBox(1, 1, 1); }, {3, 4, 5}},
        {"sphere", [] { return QmxDrawSphere(1.0f, 3, 4); }, {3, 4, 5}},
        // The arrow's pyramid sits at its tip, one unit along +z from the top's origin.
        {"arrow", [&] { return QmxDrawArrow3D(&a, &ahead, 1.0f); }, {3, 4, 6}},
        // The axes draw under their own matrix; the last shape is the blue pyramid at z = +2.
        {"axes", [&] { return QmxDrawAxes(&axesMatrix, 4.0f); }, {5, 6, 9}},
    };
    for (const Case& c : cases) {
        // The top is written in place before each case, so no case depends on what the one before
        // left there. A shape that applied it twice would give (6, 8, 10) instead of (3, 4, 5).
        QmxMatrix* top = m_Env->GetMatrixTop();
        *top = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {3, 4, 5, 1}}};
        m_Draws.clear();
        ASSERT_EQ(c.draw(), 1) << c.what;
        ASSERT_FALSE(m_Draws.empty()) << c.what;
        const XwMatrix* model = xwGetWorldMatrix();
        EXPECT_NEAR(model->m[12], c.translation.x, kTol) << c.what;
        EXPECT_NEAR(model->m[13], c.translation.y, kTol) << c.what;
        EXPECT_NEAR(model->m[14], c.translation.z, kTol) << c.what;
        EXPECT_NEAR(model->m[0], 1.0f, kTol) << c.what << ": no scale or turn";
    }
}

TEST_F(DebugDrawTest, RingsAndTurnedGridsLeaveTheStackAsFound) {
    const QmxMatrix before = Top();
    ASSERT_EQ(QmxDrawRings(1.0f, 8), 1);
    ASSERT_EQ(m_Draws.size(), 3u);
    EXPECT_EQ(VerticesOf(m_Draws[0])[0].colour, 0xB4FF0000u);
    EXPECT_EQ(VerticesOf(m_Draws[1])[0].colour, 0xB400FF00u);
    EXPECT_EQ(VerticesOf(m_Draws[2])[0].colour, 0xB40000FFu);
    EXPECT_EQ(QmxDrawGridYZ(3, 2, 1.0f, nullptr), 1);
    // A 3 x 2 grid has 3 + 1 lines one way and 2 + 1 the other: 7 lines, 14 vertices. The draws
    // are not cleared here, so the newest is taken from the back.
    EXPECT_EQ(VerticesOf(m_Draws.back()).size(), size_t(2 * (2 + 3) + 4));
    EXPECT_EQ(QmxDrawGridXZ(3, 2, 1.0f, nullptr), 1);
    EXPECT_EQ(std::memcmp(&before, m_Env->GetMatrixTop(), sizeof before), 0);
}

TEST_F(DebugDrawTest, ScreenRectangleAndQuadDrawInScreenSpaceInStripOrder) {
    // The arguments are x, y, width and height: the far corner is (10 + 30, 20 + 40) = (40, 60).
    // Without a depth argument z is -1.
    ASSERT_EQ(QmxDrawRect2D(10, 20, 30, 40, 0x80FF0000u, nullptr), 1);
    ExpectPoints(Only(), {{10, 20, -1}, {10, 60, -1}, {40, 20, -1}, {40, 60, -1}}, "rectangle");
    m_Draws.clear();
    ASSERT_EQ(QmxDrawRect2D(1, 2, 3, 4, 0x77000000u, nullptr, -0.5f), 1);
    ExpectPoints(Only(), {{1, 2, -0.5f}, {1, 6, -0.5f}, {4, 2, -0.5f}, {4, 6, -0.5f}}, "rectangle at a depth");
    m_Draws.clear();
    // The corners go round the outline, and a strip needs the last two swapped to cover the quad.
    // Their own z of 9 gives way to the depth argument.
    const QmxVector corners[4] = {{0, 0, 9, 1}, {10, 0, 9, 1}, {10, 10, 9, 1}, {0, 10, 9, 1}};
    ASSERT_EQ(QmxDrawQuadStrip2D(corners, 0x80FF0000u, -1.0f), 1);
    ExpectPoints(Only(), {{0, 0, -1}, {10, 0, -1}, {0, 10, -1}, {10, 10, -1}}, "corners 0, 1, 3, 2");
}

TEST_F(DebugDrawTest, CameraIconDrawsOutlinesJoinsAndTheFrustumUnderTheInverseView) {
    QmxMatrix view{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-1, -2, -3, 1}}};
    // A quarter turn of field of view: s = tan(45 degrees) = 1.
    ASSERT_EQ(QmxDrawCameraIcon(&view, 0xFFFFFF00u, 16384, 2.0f, 1.0f, 10.0f), 1);
    // Draws 0 and 1 are the outlines, 2 to 26 their joins, 27 and 28 the near and far rectangles,
    // 29 to 32 the corner joins. The indices below depend on this order.
    ASSERT_EQ(m_Draws.size(), size_t(2 + 25 + 2 + 4));
    const auto first = VerticesOf(m_Draws[0]);
    ASSERT_EQ(first.size(), 27u);
    EXPECT_NEAR(first[0].x, 3.0f, kTol);
    EXPECT_NEAR(first[7].y, 6.5f, kTol);
    EXPECT_NEAR(first[7].z, 18.5f, kTol);
    EXPECT_EQ(first[0].colour, 0xFFFFFF00u);
    EXPECT_NEAR(VerticesOf(m_Draws[1])[0].x, -3.0f, kTol);
    // At near distance 1 the half width is 1 x s = 1, and the half height is that over the aspect
    // of 2, 0.5. The far rectangle scales both by 10, giving 10 and 5.
    const auto nearRect = VerticesOf(m_Draws[27]);
    ExpectPoints(nearRect, {{1, -0.5f, -1}, {1, 0.5f, -1}, {-1, 0.5f, -1}, {-1, -0.5f, -1}, {1, -0.5f, -1}},
                 "near rectangle");
    const auto farRect = VerticesOf(m_Draws[28]);
    ASSERT_EQ(farRect.size(), 5u);
    EXPECT_NEAR(farRect[0].x, 10.0f, kTol);
    EXPECT_NEAR(farRect[0].z, -9.0f, kTol) << "one unit in front of the far distance";
    ExpectPoints(VerticesOf(m_Draws[29]), {{1, -0.5f, -1}, {10, -5, -9}}, "first corner join");
    // Unlike the shapes above, the icon does not put the old top back. A caller that needs its
    // matrix afterwards has to save it first.
    const QmxMatrix* top = m_Env->GetMatrixTop();
    EXPECT_NEAR(top->m[3][0], 1.0f, kTol) << "the stack top holds the inverse view";
    EXPECT_NEAR(top->m[3][2], 3.0f, kTol);
}

TEST_F(DebugDrawTest, RefusalsAndAFailedBeginThatStillAnswersOne) {
    EXPECT_EQ(QmxDrawCircle(1.0f, 1, 0), 0);
    EXPECT_EQ(QmxDrawGrid(0, 3, 1.0f, nullptr), 0);
    EXPECT_EQ(QmxDrawGrid(3, -1, 1.0f, nullptr), 0);
    // Counts that overflow 32 bits or one arena are refused before anything is reserved.
    EXPECT_EQ(QmxDrawGrid(0x7FFFFFFF, 0x7FFFFFFF, 1.0f, nullptr), 0);
    EXPECT_EQ(QmxDrawSphere(1.0f, 0x40000000, 0x40000000), 0);
    EXPECT_EQ(QmxDrawCircle(1.0f, 0x7FFFFFFF, 0), 0);
    EXPECT_TRUE(m_Draws.empty());

    // Fill the frame arena so that the next begin fails: the shape still answers 1, draws nothing.
    QmxDynamicPrimitive filler;
    // Format 0 takes 16 bytes a vertex, so this count uses up what is left of the arena.
    const int32_t room = int32_t((QMX_ARENA_SIZE - m_Qmx->GetArenaOffset()) / 16);
    ASSERT_EQ(filler.Begin(0, room, 0, 0, 0, nullptr, 0), 1);
    // An answer of 1 therefore means that the arguments were accepted, not that something was
    // drawn.
    EXPECT_EQ(QmxDrawBox(1, 1, 1), 1);
    const QmxVector a{0, 0, 0, 0}, b{1, 1, 1, 0};
    EXPECT_EQ(QmxDrawLine(&a, &b, 3.0f), 1);
    EXPECT_TRUE(m_Draws.empty());
}

TEST(QmxDirectionToAngles, PitchYawRollInAngleUnits) {
    struct Case {
        QmxVector direction;
        int32_t pitch, yaw;
    };
    // Angles count 65536 units to the turn: yaw goes from +z towards +x, so +x is 16384, and
    // straight up is a pitch of -16384. Straight up has no horizontal part, and its yaw comes out
    // as 0.
    const Case cases[] = {
        {{1, 0, 0, 0}, 0, 16384}, {{0, 0, 1, 0}, 0, 0}, {{0, 1, 0, 0}, -16384, 0}, {{0, 0, -1, 0}, 0, 32768},
    };
    for (const Case& c : cases) {
        // The sevens show that all three angles are written, the zero roll included.
        int32_t angles[3] = {7, 7, 7};
        QmxDirectionToAngles(angles, &c.direction);
        EXPECT_NEAR(angles[0], c.pitch, 1) << c.direction.x << c.direction.y << c.direction.z;
        EXPECT_NEAR(angles[1], c.yaw, 1);
        EXPECT_EQ(angles[2], 0);
    }
}

}  // namespace
