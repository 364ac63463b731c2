// The 2D locus belt: history reset after standing still, sampling by accumulated time, copying
// when the segment count is clamped, linear and spline resampling, widths and alphas per point,
// the side vector kept over short segments, the twist check, and the records refused.
#include <cmath>
#include <cstring>

#include "effect_node_fixture.h"
#include "effect/core/draw/qmx_directx_device.h"
#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/draw/qmx_qdt_primitive.h"
#include "effect/core/qmx_interpolation.h"
#include "effect/scene/qdt_2d_locus_belt.h"

namespace {

_qdt2DLocusBeltInfo BeltInfo(int32_t mode, int32_t length, int32_t segments) {
    _qdt2DLocusBeltInfo i{};
    i.resampleMode = mode;
    i.historyLength = length;
    i.segments = segments;
    i.headWidth = 10.0f;
    i.tailWidth = 2.0f;
    i.headAlpha = 255;
    i.tailAlpha = 5;
    i.textureRepeat = 1.0f;
    i.z = 0.75f;
    return i;
}

class LocusBelt2DTest : public nodetest::EffectNodeTest {
protected:
    Qdt2DLocusBelt* MakeBelt(const _qdt2DLocusBeltInfo& info, uint32_t colour = 0xFFFFFFFFu) {
        nodetest::NodeOptions o;
        o.colour = colour;
        return Make<Qdt2DLocusBelt>(NodeRecord(QMX_NODE_TYPE_2D_LOCUS_BELT, info, o));
    }
    static void MoveTo(Qdt2DLocusBelt* node, float x, float y) {
        QmxMatrix m = nodetest::Identity();
        m.m[3][0] = x, m.m[3][1] = y;
        node->SetWorldMatrix(&m);
        node->FreezeMatrix();
    }
    static const float* Vertex(Qdt2DLocusBelt* node, uint32_t i) {
        const QmxVertexBatch& b = node->GetStrip()->GetPrimitive()->GetBatch();
        return static_cast<const float*>(b.data) + size_t(i) * b.wordsPerVertex;
    }
    static uint32_t Colour(Qdt2DLocusBelt* node, uint32_t i) {
        uint32_t c;
        std::memcpy(&c, Vertex(node, i) + 3, 4);
        return c;
    }
};

TEST_F(LocusBelt2DTest, RefusesRecordsWhoseCountsWouldDivideByZero) {
    struct Case {
        const char* what;
        _qdt2DLocusBeltInfo info;
    };
    const Case cases[] = {
        {"no segments", BeltInfo(0, 8, 0)},       {"negative segments", BeltInfo(1, 8, -3)},
        {"history of one (D clamps to 0)", BeltInfo(0, 1, 4)}, {"no history", BeltInfo(1, 0, 4)},
        {"negative history", BeltInfo(0, -5, 2)}, {"huge history", BeltInfo(0, 0x7FFFFFFF, 4)},
        {"huge segments", BeltInfo(1, 8, 0x7FFFFFFF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Qdt2DLocusBelt* node = MakeBelt(c.info);
        EXPECT_TRUE(node->IsFailed());
        node->Update(nullptr);
        node->Draw(nullptr, nullptr, 1);
    }
    EXPECT_TRUE(m_Draws.empty());
    Qdt2DLocusBelt* clamped = MakeBelt(BeltInfo(0, 5, 9));
    ASSERT_FALSE(clamped->IsFailed());
    EXPECT_EQ(clamped->GetSegments(), 4);
    EXPECT_EQ(clamped->GetVerticesInUse(), 10);
    EXPECT_FLOAT_EQ(clamped->GetHalfWidthStep(), -1.0f);
    EXPECT_FLOAT_EQ(clamped->GetAlphaStep(), -62.5f);
}

TEST_F(LocusBelt2DTest, SamplesByAccumulatedTimeAndResetsAfterStandingStill) {
    Qdt2DLocusBelt* node = MakeBelt(BeltInfo(0, 4, 3));
    node->SetTimeScale(0.5f);
    // Half time scale: a new sample every second update.
    const int filled[6] = {0, 1, 1, 2, 2, 3};
    for (int u = 0; u < 6; ++u) {
        MoveTo(node, float(10 * u), 0.0f);
        node->Update(nullptr);
        EXPECT_EQ(node->GetFilled(), filled[u]) << u;
    }
    // Standing still for N + 1 updates resets: everything at the current position, nothing filled.
    node->SetTimeScale(1.0f);
    for (int u = 0; u < 4; ++u) node->Update(nullptr);
    EXPECT_EQ(node->GetFilled(), 4);
    node->Update(nullptr);
    EXPECT_EQ(node->GetFilled(), 1);  // reset to 0, then this update's sample
    for (int i = 0; i < 4; ++i) EXPECT_EQ(node->GetHistory()[i].x, 50.0f);
    m_Draws.clear();
    node->Draw(nullptr, nullptr, 1);
    EXPECT_TRUE(m_Draws.empty());
}

TEST_F(LocusBelt2DTest, StatesDrainAndFreeze) {
    Qdt2DLocusBelt* node = MakeBelt(BeltInfo(0, 4, 3));
    for (int u = 0; u < 4; ++u) {
        MoveTo(node, float(10 * u), 0.0f);
        node->Update(nullptr);
    }
    EXPECT_EQ(node->GetHistory()[0].x, 30.0f);
    EXPECT_EQ(node->GetHistory()[3].x, 0.0f);
    node->SetTinyDataS32(0, QDT_BELT_FROZEN);
    MoveTo(node, 99.0f, 0.0f);
    node->Update(nullptr);
    EXPECT_EQ(node->GetHistory()[0].x, 30.0f);
    EXPECT_EQ(node->GetHistory()[3].x, 0.0f);
    // Draining shifts without writing: the head entry spreads down the trail.
    node->SetTinyDataS32(0, QDT_BELT_DRAINING);
    node->Update(nullptr);
    EXPECT_EQ(node->GetHistory()[0].x, 30.0f);
    EXPECT_EQ(node->GetHistory()[1].x, 30.0f);
    EXPECT_EQ(node->GetHistory()[3].x, 10.0f);
}

TEST_F(LocusBelt2DTest, ClampedSegmentsCopyTheHistoryAndStepByTheFilledCount) {
    Qdt2DLocusBelt* node = MakeBelt(BeltInfo(0, 5, 9), 0x80FFFFFFu);
    for (int u = 0; u < 3; ++u) {
        MoveTo(node, 0.0f, float(10 * u));
        node->Update(nullptr);
    }
    ASSERT_EQ(node->GetFilled(), 3);
    EXPECT_EQ(node->GetVerticesInUse(), 6);
    EXPECT_FLOAT_EQ(node->GetHalfWidthStep(), (2.0f - 10.0f) * 0.5f / 2.0f);
    EXPECT_FLOAT_EQ(node->GetAlphaStep(), (5.0f - 255.0f) / 2.0f);
    // Moving down the screen: the side vector is (d.y, -d.x) of the head direction, here (-1, 0).
    // Points at y 20, 10, 0; half widths 5, 3, 1.
    const float half[3] = {5.0f, 3.0f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(Vertex(node, uint32_t(2 * i))[1], 20.0f - 10.0f * float(i));
        EXPECT_FLOAT_EQ(std::fabs(Vertex(node, uint32_t(2 * i))[0]), half[i]);
        EXPECT_FLOAT_EQ(Vertex(node, uint32_t(2 * i))[0], -Vertex(node, uint32_t(2 * i + 1))[0]);
        EXPECT_FLOAT_EQ(Vertex(node, uint32_t(2 * i))[2], 0.75f);
    }
    // Alphas: 255, trunc(130) then the tail's own 5, each scaled by the material alpha 0x80.
    const uint32_t alpha[3] = {0x80u * 255u / 255u, 0x80u * 130u / 255u, 0x80u * 5u / 255u};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Colour(node, uint32_t(2 * i)), 0x00FFFFFFu | (alpha[i] << 24)) << i;
        EXPECT_EQ(Colour(node, uint32_t(2 * i + 1)), 0x00FFFFFFu | (alpha[i] << 24)) << i;
        EXPECT_FLOAT_EQ(Vertex(node, uint32_t(2 * i))[4], 0.5f * float(i));
        EXPECT_FLOAT_EQ(Vertex(node, uint32_t(2 * i))[5], 0.0f);
        EXPECT_FLOAT_EQ(Vertex(node, uint32_t(2 * i + 1))[5], 1.0f);
    }
    node->Draw(nullptr, nullptr, 1);
    ASSERT_EQ(m_Draws.size(), 1u);
    EXPECT_EQ(m_Draws[0].vertexCount, 6u);
    EXPECT_EQ(m_Draws[0].type, D3DPT_TRIANGLESTRIP);
}

TEST_F(LocusBelt2DTest, LinearAndSplineResamplingOfTheHistory) {
    const float xs[5] = {0.0f, 8.0f, 20.0f, 24.0f, 40.0f};
    for (int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        Qdt2DLocusBelt* node = MakeBelt(BeltInfo(mode, 5, 3));
        for (float x : xs) {
            MoveTo(node, x, x * 0.5f);
            node->Update(nullptr);
        }
        ASSERT_EQ(node->GetFilled(), 5);
        const Qdt2DLocusBelt::Entry* h = node->GetHistory();
        const Qdt2DLocusBelt::Entry* p = node->GetPoints();
        EXPECT_EQ(p[0].x, h[0].x);
        EXPECT_EQ(p[3].x, h[4].x);
        if (mode == 0) {
            // t = j / 3 x 4: point 1 between entries 1 and 2 at 1/3, point 2 between 2 and 3 at 2/3.
            EXPECT_NEAR(p[1].x, h[1].x * (2.0f / 3.0f) + h[2].x / 3.0f, 1e-4f);
            EXPECT_NEAR(p[2].y, h[2].y / 3.0f + h[3].y * (2.0f / 3.0f), 1e-4f);
        } else {
            QmxInterpolationKBSpline spline(5);
            for (int i = 0; i < 5; ++i) spline.SetPoint(i, float(i), h[i].x, h[i].y, 0, 0, 0, 0, 0, 0);
            spline.Prepare();
            for (int j = 1; j <= 2; ++j) {
                float x = 0.0f, y = 0.0f;
                spline.Evaluate(float(j) * 4.0f / 3.0f, &x, &y, nullptr);
                EXPECT_FLOAT_EQ(p[j].x, x);
                EXPECT_FLOAT_EQ(p[j].y, y);
                EXPECT_EQ(p[j].z, h[0].z);
            }
        }
    }
}

TEST_F(LocusBelt2DTest, SideVectorIsKeptWhenTheHeadDoesNotMove) {
    Qdt2DLocusBelt* node = MakeBelt(BeltInfo(0, 3, 2));
    MoveTo(node, 0.0f, 0.0f);
    node->Update(nullptr);
    MoveTo(node, 10.0f, 0.0f);
    node->Update(nullptr);
    MoveTo(node, 20.0f, 0.0f);
    node->Update(nullptr);
    // Moving right: side (d.y, -d.x) normalised of d = (10, 0) is (0, -1), times half width 5.
    EXPECT_FLOAT_EQ(Vertex(node, 0)[1], -5.0f);
    EXPECT_FLOAT_EQ(Vertex(node, 1)[1], 5.0f);
    // Drain until the head points coincide: the remembered side vector still sets the head pair.
    node->SetTinyDataS32(0, QDT_BELT_DRAINING);
    node->Update(nullptr);
    EXPECT_EQ(node->GetPoints()[0].x, node->GetPoints()[1].x);
    EXPECT_FLOAT_EQ(Vertex(node, 0)[0], 20.0f);
    EXPECT_FLOAT_EQ(Vertex(node, 0)[1], -5.0f);
    EXPECT_FLOAT_EQ(Vertex(node, 1)[1], 5.0f);
}

TEST_F(LocusBelt2DTest, TwistCheckSwapsCrossingVerticesAndFlipsTheSign) {
    // A hairpin: right, then straight back left. Without the check the pair at the turn would
    // cross its predecessor's edge.
    _qdt2DLocusBeltInfo info = BeltInfo(0, 4, 3);
    info.tailWidth = info.headWidth;
    Qdt2DLocusBelt* node = MakeBelt(info);
    const float path[4][2] = {{0, 0}, {30, 0}, {30, 4}, {0, 4}};
    for (const auto& p : path) {
        MoveTo(node, p[0], p[1]);
        node->Update(nullptr);
    }
    ASSERT_EQ(node->GetFilled(), 4);
    for (int i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        const float* qa = Vertex(node, uint32_t(2 * i - 2));
        const float* qb = Vertex(node, uint32_t(2 * i - 1));
        const float* qc = Vertex(node, uint32_t(2 * i));
        const float* qe = Vertex(node, uint32_t(2 * i + 1));
        auto cross = [](const float* a, const float* b, const float* c) {
            return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
        };
        const bool crossing = cross(qa, qc, qe) * cross(qa, qc, qb) < 0.0f && cross(qb, qe, qa) * cross(qb, qe, qc) < 0.0f;
        EXPECT_FALSE(crossing);
    }
}

TEST_F(LocusBelt2DTest, SplineResampledHairpinKeepsEveryQuadUnfolded) {
    // The spline overshoots the hairpin's turn, so its points bend back more sharply than the
    // history; the twist check still leaves no pair crossing its predecessor's edge.
    _qdt2DLocusBeltInfo info = BeltInfo(1, 4, 6);
    info.tailWidth = info.headWidth;
    Qdt2DLocusBelt* node = MakeBelt(info);
    const float path[4][2] = {{0, 0}, {30, 0}, {30, 4}, {0, 4}};
    for (const auto& p : path) {
        MoveTo(node, p[0], p[1]);
        node->Update(nullptr);
    }
    ASSERT_EQ(node->GetFilled(), 4);
    const Qdt2DLocusBelt::Entry* points = node->GetPoints();
    EXPECT_EQ(points[6].x, node->GetHistory()[3].x);
    auto cross = [](const float* a, const float* b, const float* c) {
        return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
    };
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        const float* qa = Vertex(node, uint32_t(2 * i - 2));
        const float* qb = Vertex(node, uint32_t(2 * i - 1));
        const float* qc = Vertex(node, uint32_t(2 * i));
        const float* qe = Vertex(node, uint32_t(2 * i + 1));
        const bool crossing = cross(qa, qc, qe) * cross(qa, qc, qb) < 0.0f && cross(qb, qe, qa) * cross(qb, qe, qc) < 0.0f;
        EXPECT_FALSE(crossing);
        // Each pair stays one head width apart around its point.
        EXPECT_NEAR(std::hypot(qc[0] - qe[0], qc[1] - qe[1]), 10.0f, 1e-3f);
        EXPECT_NEAR((qc[0] + qe[0]) * 0.5f, points[i].x, 1e-3f);
    }
}

}  // namespace
