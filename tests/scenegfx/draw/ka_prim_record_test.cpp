/*
 * Queues strips and polylines as environment entries, draws them through the layer fixture and
 * compares the recorded draw calls with values worked out by hand. A queue call answers 1 and adds
 * an entry, or answers 0 and adds nothing. The entry is then drawn for one pass at a time, and
 * m_Draws holds the calls that came out. Vertex conversion, the flat depth transform and the frame
 * callback pool are called directly, without an entry.
 */
#include "scenegfx/draw/ka_prim_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "scenegfx/draw/ka_draw_callbacks.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/scenegfx/draw_fixture.h"
#include "support/scenegfx/report_recorder.h"
#include "xw/device/xw_projection.h"

namespace {

struct In16 {
    float x, y, z;
    uint32_t c;
};

struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t color;
};

int32_t CountReports(const testsupport::ReportRecorder& r, int32_t code) {
    int32_t n = 0;
    for (const auto& report : r.Reports()) n += report.second == code;
    return n;
}

class KaPrimRecordTest : public testsupport::LayerDrawTest {};

TEST_F(KaPrimRecordTest, VertexCountRulesPerKind) {
    In16 v[10] = {};
    struct Case {
        const char* name;
        int32_t result;
        int32_t expected;
    };
    // The queue calls run while this array is being filled, in the order listed. The three that
    // answer 1 therefore become entries 0, 1 and 2: the strip, the polyline and the screen lines.
    const Case cases[] = {
        {"strip of two", KaDrawPolyStrip3D(v, 2, 0), 0},
        {"strip of three", KaDrawPolyStrip3D(v, 3, 0), 1},
        {"polyline of two", KaDrawPolyline3D(v, 2, 0), 1},
        {"polyline of one", KaDrawPolyline3D(v, 1, 0), 0},
        {"strips of two", KaDrawPolyStrips3D(v, 10, 2, 0), 0},
        {"null vertices", KaDrawPolyline2D(nullptr, 4, 0), 0},
        {"screen lines", KaDrawColorPolylines2D(v, 4, 2, 0), 1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
    EXPECT_EQ(m_Env->GetEntryCount(), 3);
    // Screen-space codes mark their entry.
    EXPECT_EQ(m_Env->GetEntry(0)->GetFlags() & KA_ENTRY_SCREEN_SPACE, 0u);
    EXPECT_EQ(m_Env->GetEntry(2)->GetFlags() & KA_ENTRY_SCREEN_SPACE, KA_ENTRY_SCREEN_SPACE);
}

TEST_F(KaPrimRecordTest, ConverterWritesEachLayout) {
    const float in[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    uint32_t color = 0x80FF0010u;  // rotates to 0xFF001080
    float colorWord;
    std::memcpy(&colorWord, &color, 4);
    float rotatedWord;
    uint32_t rotated = 0xFF001080u;
    std::memcpy(&rotatedWord, &rotated, 4);
    struct Case {
        int32_t type;
        std::vector<float> input;
        std::vector<float> output;
    };
    // Each input is one vertex and each output the words expected for it. In type 3, for example,
    // six words come in and the rotated colour moves ahead of the last two. Types 23 and 25 use
    // the iterator pair form of vector and lose their last word, 7 to 6 and 9 to 8.
    const Case cases[] = {
        {1, {1, 2, 3, colorWord}, {1, 2, 3, rotatedWord}},
        {3, {1, 2, 3, 4, 5, colorWord}, {1, 2, 3, rotatedWord, 4, 5}},
        {7, {1, 2, 3, colorWord}, {1, 2, rotatedWord}},
        {9, {1, 2, 3, 4, 5, colorWord}, {1, 2, rotatedWord, 4, 5}},
        {11, {1, 2, 3, colorWord}, {1, 2, 3}},
        {13, {1, 2, 3, colorWord}, {1, 2, 3, rotatedWord}},
        {17, {1, 2, 3, colorWord}, {1, 2}},
        {19, {1, 2, 3, colorWord}, {1, 2, rotatedWord}},
        {23, {in, in + 7}, {in, in + 6}},
        {25, {in, in + 9}, {in, in + 8}},
        {37, {1, 2, 3, colorWord}, {1, 2}},
        {39, {1, 2, 3, colorWord}, {1, 2, rotatedWord}},
    };
    for (const Case& c : cases) {
        std::vector<float> input;
        // With two copies of the vertex back to back, the second one comes out right only if both
        // the input and the output step are right.
        for (int32_t i = 0; i < 2; ++i) input.insert(input.end(), c.input.begin(), c.input.end());
        const auto* out = static_cast<const uint8_t*>(KaConvertPrimVertices(input.data(), 2, c.type));
        ASSERT_NE(out, nullptr) << c.type;
        ASSERT_EQ(KaPrimConvertedSize(c.type), static_cast<int32_t>(c.output.size() * 4)) << c.type;
        for (int32_t i = 0; i < 2; ++i) {
            EXPECT_EQ(std::memcmp(out + i * c.output.size() * 4, c.output.data(), c.output.size() * 4), 0) << c.type;
        }
    }
    testsupport::ReportRecorder reports;
    for (int32_t type : {4, 14, 20, 26, 31, 41}) {
        reports.Clear();
        EXPECT_EQ(KaConvertPrimVertices(in, 2, type), nullptr) << type;
        EXPECT_TRUE(reports.Has(3, 119)) << type;
    }
}

TEST_F(KaPrimRecordTest, StripsAndPassSelection) {
    In16 v[10] = {};
    ASSERT_EQ(KaDrawPolyStrips3D(v, 10, 4, 0), 1);
    ASSERT_EQ(KaDrawPolyStrip3D(v, 5, 1), 1);
    // The last queue argument picks the pass: 0 draws in pass 1 and 1 in pass 2, and the other
    // pass answers 0 without drawing.
    EXPECT_EQ(DrawEntry(0, 2), 0);
    EXPECT_TRUE(m_Draws.empty());
    EXPECT_EQ(DrawEntry(0, 1), 1);
    ASSERT_EQ(m_Draws.size(), 2u);  // two strips of four; the last two vertices are not drawn
    EXPECT_EQ(m_Draws[0].vertexCount, 4u);
    m_Draws.clear();
    EXPECT_EQ(DrawEntry(1, 1), 0);
    EXPECT_EQ(DrawEntry(1, 2), 1);
    ASSERT_EQ(m_Draws.size(), 1u);
    EXPECT_EQ(m_Draws[0].vertexCount, 5u);
    // A record is drawn once.
    m_Draws.clear();
    DrawEntry(1, 2);
    EXPECT_TRUE(m_Draws.empty());
}

TEST_F(KaPrimRecordTest, UnimplementedCodesReportWhenQueuedAndDrawn) {
    // The unary plus turns each lambda into a plain function pointer, giving both list elements
    // one type that can be deduced.
    In16 v[4] = {};
    for (auto queue : {+[](const void* p) { return KaDrawWidePolyline3D(p, 4, 0); },
                       +[](const void* p) { return KaDrawTexPolyline2D(p, 4, 0); }}) {
        m_Env->ResetFrame();
        testsupport::ReportRecorder reports;
        ASSERT_EQ(queue(v), 1);
        EXPECT_EQ(CountReports(reports, 119), 1);
        m_Draws.clear();
        EXPECT_EQ(DrawEntry(0, 1), 1);
        // One report from queueing plus one from drawing; the entry still answers 1 although no
        // draw call comes out.
        EXPECT_EQ(CountReports(reports, 119), 2);
        EXPECT_TRUE(m_Draws.empty());
    }
}

TEST_F(KaPrimRecordTest, BlendModesOtherThanNormalAndAdditiveReport) {
    for (uint8_t mode : {3, 4, 5}) {
        m_Env->ResetFrame();
        m_Env->CopyAttrOnWrite()->blendMode = mode;
        In16 v[3] = {};
        ASSERT_EQ(KaDrawPolyStrip3D(v, 3, 0), 1);
        // Created after the strip is queued, so only reports made while drawing count; of the
        // three modes just 5 is expected to make one.
        testsupport::ReportRecorder reports;
        DrawEntry(0, 1);
        EXPECT_EQ(reports.Has(3, 119), mode == 5) << int(mode);
    }
}

TEST_F(KaPrimRecordTest, WideScreenLinesBecomeQuadsOfTheLineWidth) {
    m_Env->CopyAttrOnWrite()->lineWidth = 2.0f;
    In16 v[2] = {{0, 0, -5, 0}, {10, 0, -5, 0}};
    ASSERT_EQ(KaDrawWidePolyline2D(v, 2, 0), 1);
    DrawEntry(0, 1);
    ASSERT_EQ(m_Draws.size(), 1u);
    ASSERT_EQ(m_Draws[0].vertexCount, 4u);
    ScreenVertex q[4];
    std::memcpy(q, m_Draws[0].vertices.data(), sizeof q);
    // (0, 1), (0, -1), (10, 1), (10, -1), with the half-pixel offset of screen vertices.
    const float expected[4][2] = {{0, 1}, {0, -1}, {10, 1}, {10, -1}};
    // Half the width of 2 goes to either side of the line, which runs along x, so the corners sit
    // at y 1 and -1; the first one ends at (-0.5, 0.5).
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(q[i].x, expected[i][0] - 0.5f) << i;
        EXPECT_FLOAT_EQ(q[i].y, expected[i][1] - 0.5f) << i;
    }
    EXPECT_EQ(q[0].color, m_Env->GetAttr()->currentColour);
}

TEST_F(KaPrimRecordTest, ScreenDepthIsTransformedAndClampedToTheNearDistance) {
    KaMatrix m;
    KaMatrixIdentity(&m);
    m.m[12] = 100.0f;  // x translation
    m.m[14] = -3.0f;   // depth translation
    float xy[2][2] = {{1, 2}, {3, 4}};
    // The step of 8 bytes covers one xy pair. Both vertices share the depth -4, which the matrix
    // moves by -3 to the returned -7, while x 3 becomes 103 in place.
    EXPECT_FLOAT_EQ(KaTransform2DVertices(&m, 2, 8, xy, -4.0f), -7.0f);
    EXPECT_FLOAT_EQ(xy[1][0], 103.0f);
    EXPECT_FLOAT_EQ(xy[1][1], 4.0f);

    struct Case {
        float z;
        float depth;  // after the limit of -1 (no camera)
    };
    for (const Case c : {Case{-5.0f, -5.0f}, Case{0.0f, -1.0f}, Case{-0.5f, -1.0f}}) {
        m_Env->ResetFrame();
        m_Draws.clear();
        In16 v[3] = {{0, 0, c.z, 0}, {1, 0, c.z, 0}, {0, 1, c.z, 0}};
        ASSERT_EQ(KaDrawPolyStrip2D(v, 3, 0), 1);
        DrawEntry(0, 1);
        ASSERT_EQ(m_Draws.size(), 1u);
        ScreenVertex s;
        std::memcpy(&s, m_Draws[0].vertices.data(), sizeof s);
        EXPECT_FLOAT_EQ(s.z, xwProjectDepth(c.depth)) << c.z;
    }
}

TEST(KaFrameCallbacks, PoolHandsOutThirtyTwoIdsAndRunsNewestFirst) {
    KaFrameCallbackPoolPrepare();
    // Static, so the lambdas can reach it without a capture and still convert to plain function
    // pointers; it outlives the test, hence the clear.
    static std::vector<int32_t> order;
    order.clear();
    EXPECT_EQ(KaRegisterFrameCallback([] { order.push_back(1); }), 1);
    EXPECT_EQ(KaRegisterFrameCallback([] { order.push_back(2); }), 2);
    // Takes the next id from the same pool but belongs to the second run call: the first run below
    // gives 2, 1 without it.
    EXPECT_EQ(KaRegisterFrameCallback2([] { order.push_back(3); }), 3);
    KaRunFrameCallbacks();
    EXPECT_EQ(order, (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(KaReleaseFrameCallback(2), 1);
    EXPECT_EQ(KaReleaseFrameCallback(2), 0);  // no longer registered
    EXPECT_EQ(KaReleaseFrameCallback(33), 0);
    order.clear();
    KaRunFrameCallbacks();
    KaRunFrameCallbacks2();
    EXPECT_EQ(order, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(KaRegisterFrameCallback(nullptr), 2);  // the released slot comes back first
    // Ids 1, 2 and 3 are taken at this point, so 29 more fill the pool of 32; null callbacks use
    // up slots as well.
    for (int32_t i = 4; i <= 32; ++i) EXPECT_EQ(KaRegisterFrameCallback(nullptr), i);
    EXPECT_EQ(KaRegisterFrameCallback(nullptr), 0);  // a 33rd
    KaFrameCallbackPoolClear();
    EXPECT_EQ(KaRegisterFrameCallback(nullptr), 0);
    KaRunFrameCallbacks();
}

}  // namespace
