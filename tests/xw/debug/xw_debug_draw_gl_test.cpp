// The mesh debug draws on the GL device: the colour modes, the strip mode and the vector lines of
// the fixture cube (half size in the middle of the 64 x 64 back buffer, x and y at +-0.5).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../mesh/xw_cube_gl_fixture.h"
#include "framework/base/vo_debug.h"
#include "platform/win32/msvc_rand.h"
#include "xw/debug/xw_debug_colours.h"
#include "xw/material/xw_material.h"
#include "xw/mesh/xw_mesh_draw.h"
#include "xw/object/xw_vertex_components.h"
#include "xw/shader/xw_shader_table.h"

namespace {

constexpr D3DCOLOR kDrawTestClear = 0xFF000080;

int DrawTestChannel(D3DCOLOR c, int shift) {
    return int((c >> shift) & 0xFF);
}

class DebugDrawGlTest : public xwtest::CubeGlTest {
protected:
    void SetUp() override {
        CubeGlTest::SetUp();
        xwDebugResetSettings();
    }
    void TearDown() override {
        xwDebugResetSettings();
        CubeGlTest::TearDown();
    }
    void Draw(uint32_t drawMode, uint32_t drawOptions = 0) {
        xwResetMaterialCache();
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kDrawTestClear, 1.0f, 0);
        xwDrawObjectMeshes(m_Object, m_Palette, nullptr, 0x101, drawMode, drawOptions);
        m_Pixels = ReadBackBuffer();
    }
    D3DCOLOR At(int x, int y) const { return m_Pixels[size_t(y) * kSize + size_t(x)]; }
    // Pixels of the column x between rows y0 and y1 (inclusive) that pass the test.
    template <class Test>
    int CountInColumn(int x, int y0, int y1, Test test) const {
        int n = 0;
        for (int y = y0; y <= y1; ++y) n += test(At(x, y)) ? 1 : 0;
        return n;
    }
    XwVertexArray* Array() const { return xwObjectVertexArray(m_Object, 0); }
    XwPrimitiveSet* Set() const { return m_Object->m_PrimitiveSets.get()[0].As<XwPrimitiveSet>(); }
    const XwListEntry* MaterialEntry() const { return &m_Object->m_Materials.get()[0]; }

    std::vector<D3DCOLOR> m_Pixels;
};

void DrawTestExpectColour(D3DCOLOR pixel, const XwDebugColour& c, const char* what) {
    EXPECT_NEAR(DrawTestChannel(pixel, 16), int(c.r * 255.0f + 0.5f), 2)
        << what << std::hex << " pixel " << pixel;
    EXPECT_NEAR(DrawTestChannel(pixel, 8), int(c.g * 255.0f + 0.5f), 2)
        << what << std::hex << " pixel " << pixel;
    EXPECT_NEAR(DrawTestChannel(pixel, 0), int(c.b * 255.0f + 0.5f), 2)
        << what << std::hex << " pixel " << pixel;
}

TEST_F(DebugDrawGlTest, ColourModesFillTheSubMeshWithTheirColour) {
    if (!Ready()) return;
    const uint32_t format = Array()->m_Format;
    // The sub-mesh: group 0, sub-mesh 0, material 0 with one texture stage, a rigid format.
    XwShaderFeatures normal;
    ASSERT_EQ(xwBuildShaderFeatures(&normal, MaterialEntry(), 0, 0, 0x101, format), 0);
    XwShaderKey key;
    xwPackShaderKey(&key, &normal);
    const uint32_t words[4] = {key.Word(0), key.Word(1), key.Word(2), key.Word(3)};
    xwDebugSetFixedColour({1.0f, 0.5f, 0.0f, 1.0f});
    const struct {
        uint32_t mode;
        XwDebugColour expected;
    } cases[] = {
        {0x2000, {0, 0, 1, 1}},  // one stage: blue
        {0x4000, xwDebugSeedColour(7 * 0 + 0)},
        {0x5000, xwDebugSeedColour(0)},
        {0x6000, {0, 0, 1, 1}},  // rigid: blue
        {0x7000, xwDebugKeyColour(words)},
    };
    for (const auto& c : cases) {
        Draw(c.mode);
        DrawTestExpectColour(At(32, 32), c.expected, "mode centre");
        DrawTestExpectColour(At(20, 40), c.expected, "mode off centre");
        EXPECT_EQ(At(2, 2), kDrawTestClear) << "outside the cube, mode " << std::hex << c.mode;
    }
    // The fixed colour's mode draws in wireframe: the edges take the colour, the face (off its
    // diagonals) not.
    Draw(0x1000);
    EXPECT_EQ(At(40, 30), kDrawTestClear);
    int edge = 0;
    for (int x = 15; x <= 17; ++x)
        edge += CountInColumn(x, 18, 46, [](D3DCOLOR p) {
            return DrawTestChannel(p, 16) > 200 && DrawTestChannel(p, 8) > 100;
        });
    EXPECT_GT(edge, 20);
}

TEST_F(DebugDrawGlTest, SubMeshKeepsItsRandomColourWhileOtherCodeDrawsNumbers) {
    if (!Ready()) return;
    Draw(0x4000);
    const D3DCOLOR first = At(32, 32);
    msvc::srand(12345);
    for (int i = 0; i < 5; ++i) msvc::rand();
    Draw(0x4000);
    EXPECT_EQ(At(32, 32), first);
    EXPECT_NE(first, kDrawTestClear);
}

TEST_F(DebugDrawGlTest, MissingDebugVariantUnbindsBothShadersAndDrawsNothing) {
    if (!Ready()) return;
    // No compiled variants and no on-demand compilation: the debug variant is not available.
    xwReleaseShaders();
    xwSetStdShaderSources(0, nullptr, 0, nullptr, 0);
    for (uint32_t mode : {0x2000u, 0x4000u, 0x6000u, 0x7000u}) {
        Draw(mode);
        EXPECT_EQ(At(32, 32), kDrawTestClear) << std::hex << mode;
        IDirect3DVertexShader9* vs = nullptr;
        IDirect3DPixelShader9* ps = nullptr;
        m_Device->GetVertexShader(&vs);
        m_Device->GetPixelShader(&ps);
        EXPECT_EQ(vs, nullptr);
        EXPECT_EQ(ps, nullptr);
        if (vs) vs->Release();
        if (ps) ps->Release();
    }
}

TEST_F(DebugDrawGlTest, KeyModeDrawsBlackWhenTheNormalVariantIsNotAvailable) {
    if (!Ready()) return;
    // The debug variant compiles on demand (with the pending defaults); then compiling stops.
    // With a user profile for the draw the sub-mesh's normal variant is none of the defaults.
    Draw(0x6000);
    xwSetStdShaderSources(0, nullptr, 0, nullptr, 0);
    Draw(0x7000, 0x4);
    EXPECT_EQ(At(32, 32), 0xFF000000u);
    EXPECT_EQ(At(2, 2), kDrawTestClear);
}

TEST_F(DebugDrawGlTest, StripModeColoursAlternateVerticesThroughTheRing) {
    if (!Ready()) return;
    // Without bit 0x10 in the primitive set's first word the strip mode draws nothing.
    Draw(0x3000);
    EXPECT_EQ(At(32, 32), kDrawTestClear);

    Set()->m_Flags |= 0x10u;
    Draw(0x3000);
    XwDebugColour pair[2];
    xwDebugStripColours(0, 0, 0, pair);
    // The ring holds the strip's 14 vertices of the rigid debug format: position, colour.
    void* bits = nullptr;
    ASSERT_EQ(
        m_Ring->Lock(xwGetDynamicVertexOffset(), 16 * testsupport::kCubeIndices, &bits, D3DLOCK_READONLY),
        D3D_OK);
    const auto* ring = static_cast<const uint8_t*>(bits);
    const uint8_t* source = Array()->m_Data.get();
    for (int i = 0; i < testsupport::kCubeIndices; ++i) {
        float position[3], expected[3];
        std::memcpy(position, ring + 16 * i, 12);
        std::memcpy(expected, source + size_t(testsupport::kCubeStride) * testsupport::kCubeStrip[i], 12);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(position[k], expected[k]) << "vertex " << i;
        uint32_t colour;
        std::memcpy(&colour, ring + 16 * i + 12, 4);
        const XwDebugColour& c = pair[i & 1];
        EXPECT_EQ(colour, 0xFF000000u | uint32_t(c.r * 255 + 0.5f) << 16 | uint32_t(c.g * 255 + 0.5f) << 8 |
                              uint32_t(c.b * 255 + 0.5f))
            << "vertex " << i;
    }
    m_Ring->Unlock();
    // Every covered pixel lies between the two colours.
    const D3DCOLOR centre = At(32, 32);
    EXPECT_NE(centre, kDrawTestClear);
    const float channels[3][2] = {{pair[0].r, pair[1].r}, {pair[0].g, pair[1].g}, {pair[0].b, pair[1].b}};
    for (int k = 0; k < 3; ++k) {
        const int value = DrawTestChannel(centre, 16 - 8 * k);
        EXPECT_GE(value, int(std::min(channels[k][0], channels[k][1]) * 255) - 2) << "channel " << k;
        EXPECT_LE(value, int(std::max(channels[k][0], channels[k][1]) * 255) + 2) << "channel " << k;
    }
}

bool DrawTestIsWhite(D3DCOLOR p) {
    return DrawTestChannel(p, 16) > 200 && DrawTestChannel(p, 8) > 200 && DrawTestChannel(p, 0) > 200;
}
bool DrawTestIsRed(D3DCOLOR p) {
    return DrawTestChannel(p, 16) > 200 && DrawTestChannel(p, 8) < 50 && DrawTestChannel(p, 0) < 50;
}
bool DrawTestIsGreen(D3DCOLOR p) {
    return DrawTestChannel(p, 8) > 200 && DrawTestChannel(p, 16) < 50 && DrawTestChannel(p, 0) < 50;
}

TEST_F(DebugDrawGlTest, NormalLinesLeaveEachVertexAlongItsNormal) {
    if (!Ready()) return;
    // Packed normals along each vertex's x sign; half a unit, a quarter in view: the lines run
    // from x = +-0.5 to +-0.75 at y = +-0.5 (columns 48..56 and 8..16, rows 16 and 48).
    xwDebugSetVectorLength(kXwDebugNormal, 0.5f);
    Draw(0x100);
    EXPECT_GE(CountInColumn(52, 13, 19, DrawTestIsWhite), 1) << "right, upper";
    EXPECT_GE(CountInColumn(52, 45, 51, DrawTestIsWhite), 1) << "right, lower";
    EXPECT_GE(CountInColumn(12, 13, 19, DrawTestIsWhite), 1) << "left, upper";
    EXPECT_EQ(CountInColumn(52, 22, 42, DrawTestIsWhite), 0) << "nothing between the lines";
    EXPECT_EQ(CountInColumn(60, 0, 63, DrawTestIsWhite), 0) << "the lines end at their length";
    EXPECT_EQ(At(32, 32), kDrawTestClear) << "the mesh itself is not drawn";

    // The normal colour is settable; tangent mode alone draws nothing without a frame.
    xwDebugSetVectorColour(kXwDebugNormal, {1, 0, 0, 1});
    Draw(0x100);
    EXPECT_GE(CountInColumn(52, 13, 19, DrawTestIsRed), 1);
    Draw(0x200);
    EXPECT_EQ(CountInColumn(52, 0, 63, [](D3DCOLOR p) { return p != kDrawTestClear; }), 0);

    // A format without normals draws nothing.
    Array()->m_Format &= ~XW_FORMAT_NORMAL_PACKED;
    Draw(0x300);
    EXPECT_EQ(CountInColumn(52, 0, 63, [](D3DCOLOR p) { return p != kDrawTestClear; }), 0);
    Array()->m_Format |= XW_FORMAT_NORMAL_PACKED;
}

TEST_F(DebugDrawGlTest, ObjectSpaceNormalsDrawTheFixedFrame) {
    if (!Ready()) return;
    xwDebugSetVectorLength(kXwDebugTangent, 0.5f);
    xwDebugSetVectorLength(kXwDebugBinormal, 0.5f);
    const uint32_t format = Array()->m_Format;
    const struct {
        uint32_t extra;
        bool right;  // the tangent points along +x
    } cases[] = {{XW_FORMAT_OBJECT_SPACE_NORMALS, true},
                 {XW_FORMAT_OBJECT_SPACE_NORMALS | XW_FORMAT_REVERSED_TANGENT, false}};
    for (const auto& c : cases) {
        Array()->m_Format = format | c.extra;
        Draw(0x200);
        // Tangents from x = 0.5 to 0.75 (column 52) or from -0.5 to -0.75 (column 12).
        EXPECT_EQ(CountInColumn(52, 13, 19, DrawTestIsRed) > 0, c.right);
        EXPECT_EQ(CountInColumn(12, 13, 19, DrawTestIsRed) > 0, !c.right);
        // Binormals up: from y = 0.5 (row 16) to 0.75 (row 8) at x = 0.5, never below the top edge.
        int greenAbove = 0;
        for (int x = 46; x <= 50; ++x) greenAbove += CountInColumn(x, 9, 13, DrawTestIsGreen);
        EXPECT_GT(greenAbove, 0);
        int greenBelow = 0;
        for (int x = 46; x <= 50; ++x) greenBelow += CountInColumn(x, 19, 30, DrawTestIsGreen);
        EXPECT_EQ(greenBelow, 0);
    }
    Array()->m_Format = format;
}

TEST_F(DebugDrawGlTest, VectorsOfAnArrayWithoutProcessorCopyComeFromItsVertexBuffer) {
    if (!Ready()) return;
    xwDebugSetVectorLength(kXwDebugNormal, 0.5f);
    XwVertexArray* a = Array();
    uint8_t* data = a->m_Data.get();
    a->m_Data.set(nullptr);
    Draw(0x100);
    a->m_Data.set(data);
    EXPECT_GE(CountInColumn(52, 13, 19, DrawTestIsWhite), 1);
    EXPECT_GE(CountInColumn(12, 45, 51, DrawTestIsWhite), 1);
}

std::string g_DrawTestOutput;

// Collects the debug printer's output while alive.
class DrawTestOutputCapture {
public:
    DrawTestOutputCapture() : m_Flags(VoGetOutputFlags()) {
        g_DrawTestOutput.clear();
        VoSetOutputFlags(VO_OUTPUT_HOOK);
        VoSetPrintHook([](const char* text) {
            g_DrawTestOutput += text;
            return 0;
        });
    }
    ~DrawTestOutputCapture() {
        VoSetPrintHook(nullptr);
        VoSetOutputFlags(m_Flags);
    }

private:
    uint32_t m_Flags;
};

TEST_F(DebugDrawGlTest, DamagedStripsAndArraysAreReportedAndTheirDamagedPartSkipped) {
    if (!Ready()) return;
    xwDebugSetVectorLength(kXwDebugNormal, 0.5f);
    Set()->m_Flags |= 0x10u;
    XwPrimitiveSet* set = Set();
    XwVertexArray* array = Array();
    uint16_t* indices = set->m_Indices.get();
    uint16_t* lengths = set->m_StripLengths.get();
    const std::vector<uint16_t> goodIndices(indices, indices + set->m_IndexCount);
    const uint16_t goodLength = lengths[0];
    const int32_t goodStride = array->m_Stride;
    auto restore = [&] {
        std::copy(goodIndices.begin(), goodIndices.end(), indices);
        lengths[0] = goodLength;
        array->m_Stride = goodStride;
    };
    const struct {
        const char* damage;
        std::function<void()> apply;
        const char* message;
        bool linesLeft;  // the undamaged vertices still draw
    } cases[] = {
        {"strip past the indices", [&] { lengths[0] = 15; },
         "strip 0 of 1 reaches past the 14 indices of its set", false},
        {"index past the vertices", [&] { indices[0] = 200; }, "vertex 200 is outside the 8 vertices", true},
        {"stride short of the format", [&] { array->m_Stride = 12; },
         "needs 24 bytes, its array's stride is 12", false},
    };
    for (const auto& c : cases) {
        c.apply();
        {
            DrawTestOutputCapture capture;
            Draw(0x100);
            EXPECT_NE(g_DrawTestOutput.find(c.message), std::string::npos)
                << c.damage << ": " << g_DrawTestOutput;
        }
        EXPECT_EQ(CountInColumn(52, 13, 19, DrawTestIsWhite) > 0, c.linesLeft) << c.damage;
        Draw(0x3000);
        Draw(0x300);
        restore();
    }

    // Seeded damage of the strip and its indices: every mode refuses what lies outside and keeps
    // drawing (the sanitizers watch the reads).
    DrawTestOutputCapture quiet;
    std::mt19937 random(20261215u);
    for (int round = 0; round < 40; ++round) {
        std::uniform_int_distribution<int> pick(0, int(goodIndices.size()) - 1), value(0, 12), length(0, 20);
        for (int k = 0; k < 3; ++k) indices[pick(random)] = uint16_t(value(random));
        if (round % 3 == 0) lengths[0] = uint16_t(length(random));
        if (round % 7 == 0) array->m_Stride = 4 * (round % 7);
        for (uint32_t mode : {0x100u, 0x300u, 0x3000u}) Draw(mode);
        restore();
    }
    Draw(0x100);
    EXPECT_GE(CountInColumn(52, 13, 19, DrawTestIsWhite), 1) << "the restored cube draws again";
}

}  // namespace
