#include <map>
#include <utility>

#include "framework/memory/arena.h"
#include "xw/device/xw_projection.h"
#include "xw/prim/xw_lines.h"
#include "xw/prim/xw_prim_resources.h"
#include "xw/texture/xw_texture.h"
#include "xw_prim_fixture.h"

namespace {

using xwtest::CapturedDraw;
using xwtest::FloatAt;
using xwtest::PrimDeviceTest;
using xwtest::WordAt;

struct In2D {
    float x, y;
    uint32_t rgba;
};

// Colour-only 2D vertices whose x carries their index.
std::vector<In2D> Numbered(int n) {
    std::vector<In2D> v;
    for (int i = 0; i < n; ++i) v.push_back({float(i) + 0.5f, 0.5f, 0xffffffffu});
    return v;
}

int IndexOf(const CapturedDraw& d, UINT i) {
    return static_cast<int>(xwtest::FloatAt(d, i, 0) + 0.5f);
}

TEST_F(PrimDeviceTest, TwoDVertexGetsHalfPixelOffsetDepthAndRotatedColour) {
    xwPrimBegin(kXwPrimModeColor, 1);
    const In2D v[3] = {{10, 20, 0xFF000080}, {11, 20, 0x11223344}, {10, 21, 0}};
    xwPrimDraw(0, v, 3, 5.0f);
    xwPrimEnd();
    ASSERT_EQ(m_Draws.size(), 1u);
    const CapturedDraw& d = m_Draws[0];
    EXPECT_EQ(d.type, D3DPT_TRIANGLELIST);
    EXPECT_EQ(d.stride, 20u);
    EXPECT_FLOAT_EQ(FloatAt(d, 0, 0), 9.5f);
    EXPECT_FLOAT_EQ(FloatAt(d, 0, 4), 19.5f);
    EXPECT_FLOAT_EQ(FloatAt(d, 0, 8), xwProjectDepth(5.0f));
    EXPECT_FLOAT_EQ(FloatAt(d, 0, 12), 1.0f);
    EXPECT_EQ(WordAt(d, 0, 16), 0x80FF0000u);
    EXPECT_EQ(WordAt(d, 1, 16), 0x44112233u);

    m_Draws.clear();
    struct T {
        float x, y;
        uint32_t c;
        float u, v;
    } tv[3] = {{1, 2, 0x000000ff, 0.25f, 0.75f}, {3, 2, 0, 0, 0}, {1, 4, 0, 0, 0}};
    xwPrimBegin(kXwPrimModeTextured, 1);
    xwPrimDraw(1, tv, 3, 0.0f);
    xwPrimEnd();
    ASSERT_EQ(m_Draws.size(), 1u);
    EXPECT_EQ(m_Draws[0].type, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(m_Draws[0].stride, 28u);
    EXPECT_EQ(WordAt(m_Draws[0], 0, 16), 0xff000000u);
    EXPECT_FLOAT_EQ(FloatAt(m_Draws[0], 0, 20), 0.25f);
    EXPECT_FLOAT_EQ(FloatAt(m_Draws[0], 0, 24), 0.75f);
}

TEST_F(PrimDeviceTest, DrawOutsideAModeDrawsNothing) {
    const auto v = Numbered(3);
    xwPrimDraw(0, v.data(), 3, 0.0f);
    xwPrimBegin(kXwPrimModeColor, 1);
    xwPrimDraw(2, v.data(), 3, 0.0f);  // unknown primitive
    xwPrimEnd();
    EXPECT_TRUE(m_Draws.empty());
}

// Ring sizes where one lock takes 7, 8 or 4 of the 20-byte vertices; every triangle of the input
// must come out exactly once, lists in order and strips with their facing.
struct SplitCase {
    UINT ringVertices;
    int count;
};

class PrimSplit : public PrimDeviceTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(PrimSplit, ListsDropThePartialTriangleAndMissNone) {
    const SplitCase c = GetParam();
    SetRing(c.ringVertices * 20);
    const auto v = Numbered(c.count);
    xwPrimBegin(kXwPrimModeColor, 1);
    xwPrimDraw(0, v.data(), c.count, 0.0f);
    xwPrimEnd();
    std::vector<int> seen;
    for (const CapturedDraw& d : m_Draws) {
        ASSERT_EQ(d.type, D3DPT_TRIANGLELIST);
        ASSERT_LE(d.vertexCount, c.ringVertices);
        for (UINT i = 0; i < d.vertexCount; ++i) seen.push_back(IndexOf(d, i));
    }
    std::vector<int> expected;
    for (int i = 0; i < 3 * (c.count / 3); ++i) expected.push_back(i);
    EXPECT_EQ(seen, expected);
}

TEST_P(PrimSplit, StripsKeepEveryTriangleOnceWithItsFacing) {
    const SplitCase c = GetParam();
    SetRing(c.ringVertices * 20);
    const auto v = Numbered(c.count);
    xwPrimBegin(kXwPrimModeColor, 1);
    xwPrimDraw(1, v.data(), c.count, 0.0f);
    xwPrimEnd();
    std::map<int, int> triangles;  // first vertex -> times drawn
    for (const CapturedDraw& d : m_Draws) {
        ASSERT_EQ(d.type, D3DPT_TRIANGLESTRIP);
        ASSERT_LE(d.vertexCount, c.ringVertices);
        for (UINT k = 0; k + 2 < d.vertexCount; ++k) {
            const int first = IndexOf(d, k);
            ASSERT_EQ(IndexOf(d, k + 1), first + 1);
            ASSERT_EQ(IndexOf(d, k + 2), first + 2);
            // Same facing: the triangle's parity inside the piece equals its parity in the input.
            ASSERT_EQ(int(k % 2), first % 2) << first;
            ++triangles[first];
        }
    }
    ASSERT_EQ(int(triangles.size()), c.count >= 3 ? c.count - 2 : 0);
    for (const auto& [first, times] : triangles) EXPECT_EQ(times, 1) << first;
}

INSTANTIATE_TEST_SUITE_P(Rings, PrimSplit,
                         ::testing::Values(SplitCase{7, 7}, SplitCase{7, 20}, SplitCase{7, 18},
                                           SplitCase{8, 31}, SplitCase{4, 11}, SplitCase{1000, 50},
                                           SplitCase{6, 6}, SplitCase{7, 8}));

struct LineSplitCase {
    UINT ringVertices;
    int count;
};

class LineSplit : public PrimDeviceTest, public ::testing::WithParamInterface<LineSplitCase> {};

// Line points whose x carries their index (plus the half-pixel the draw takes off).
std::vector<float> LinePoints(int n) {
    std::vector<float> p;
    for (int i = 0; i < n; ++i) {
        p.push_back(float(i) + 0.5f);
        p.push_back(0.5f);
    }
    return p;
}

TEST_P(LineSplit, ListsAndStripsLongerThanTheRingMissNoSegment) {
    const LineSplitCase c = GetParam();
    SetRing(c.ringVertices * 20);
    const float white[4] = {1, 1, 1, 1};
    const auto points = LinePoints(c.count);
    for (int mode : {0, 1}) {
        m_Draws.clear();
        xwBeginLines2D(white, 1);
        xwDrawLines2D(mode, points.data(), c.count, 0.0f);
        xwEndLines2D();
        std::map<int, int> segments;
        for (const CapturedDraw& d : m_Draws) {
            ASSERT_EQ(d.type, mode == 0 ? D3DPT_LINELIST : D3DPT_LINESTRIP);
            ASSERT_LE(d.vertexCount, c.ringVertices);
            const UINT step = mode == 0 ? 2 : 1;
            for (UINT k = 0; k + 1 < d.vertexCount; k += step) {
                const int a = IndexOf(d, k);
                ASSERT_EQ(IndexOf(d, k + 1), a + 1);
                ++segments[a];
            }
        }
        const int expected = mode == 0 ? c.count / 2 : std::max(0, c.count - 1);
        ASSERT_EQ(int(segments.size()), expected) << "mode " << mode;
        for (const auto& [a, times] : segments) {
            EXPECT_EQ(times, 1) << a;
            if (mode == 0) {
                EXPECT_EQ(a % 2, 0);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rings, LineSplit,
                         ::testing::Values(LineSplitCase{5, 5}, LineSplitCase{5, 11}, LineSplitCase{5, 12},
                                           LineSplitCase{2, 7}, LineSplitCase{64, 9}, LineSplitCase{3, 10}));

TEST_F(PrimDeviceTest, LineColourAndThreeDLines) {
    const float color[4] = {1.0f, 0.5f, 0.25f, 0.999f};
    xwBeginLines2D(color, 1);
    EXPECT_EQ(xwGetLineColor2D(), 0xfeff7f3fu);
    const float pts[4] = {0, 0, 4, 4};
    xwDrawLines2D(0, pts, 2, 0.0f);
    xwEndLines2D();
    ASSERT_EQ(m_Draws.size(), 1u);
    EXPECT_EQ(WordAt(m_Draws[0], 1, 16), 0xfeff7f3fu);

    m_Draws.clear();
    const float green[4] = {0, 1, 0, 1};
    xwBeginLines3D(green, 1);
    EXPECT_EQ(xwGetLineColor3D()[1], 1.0f);
    const float p3[9] = {0, 0, 0, 1, 2, 3, 4, 5, 6};
    xwDrawLines3D(1, p3, 3);
    xwDrawLines3D(2, p3, 3);  // no such mode
    xwEndLines3D();
    EXPECT_FLOAT_EQ(xwGetLineColor3D()[0], 0.8f);
    ASSERT_EQ(m_Draws.size(), 1u);
    EXPECT_EQ(m_Draws[0].stride, 12u);
    EXPECT_FLOAT_EQ(FloatAt(m_Draws[0], 2, 8), 6.0f);
}

TEST_F(PrimDeviceTest, StateAfterEndEqualsStateBeforeBegin) {
    const D3DRENDERSTATETYPE saved[] = {D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,        D3DRS_DESTBLEND,
                                        D3DRS_BLENDOP,          D3DRS_ALPHATESTENABLE, D3DRS_ALPHAFUNC,
                                        D3DRS_ALPHAREF,         D3DRS_ZENABLE,         D3DRS_ZFUNC,
                                        D3DRS_ZWRITEENABLE,     D3DRS_CULLMODE};
    // Values the primitives are sure to change.
    xwSetBlend(0, 1, 0, 0x8006);
    xwSetAlphaTest(0, 0x207, 9);
    xwSetDepthTest(0, 0x201, 0);
    xwSetCullMode(0x404);
    std::vector<DWORD> before;
    for (auto s : saved) before.push_back(DeviceState(s));
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 0)
            xwPrimBegin(kXwPrimModeTextured, 1);
        else
            xwPrimBeginVertexType(4, 1, 0, 2);
        if (pass == 0) {
            const In2D v[3] = {};
            float uv[3 * 5] = {};
            std::memcpy(uv, v, sizeof v);
            xwPrimDraw(0, uv, 3, 0.0f);
        } else {
            const float v[3 * 6] = {};
            xwPrimDrawVertexType(0, v, 3);
        }
        EXPECT_EQ(DeviceState(D3DRS_CULLMODE), pass == 0 ? DWORD(D3DCULL_NONE) : DWORD(D3DCULL_CCW));
        EXPECT_EQ(DeviceState(D3DRS_ALPHABLENDENABLE), 1u);
        xwPrimEnd();
        for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(DeviceState(saved[i]), before[i]) << saved[i];
        IDirect3DPixelShader9* ps = reinterpret_cast<IDirect3DPixelShader9*>(1);
        m_Device->GetPixelShader(&ps);
        EXPECT_EQ(ps, nullptr);
    }
}

TEST_F(PrimDeviceTest, BlendChoicesAndShaders) {
    struct Case {
        int style, custom, blend;
        DWORD enable, dest;
    };
    const Case cases[] = {{1, 0, 1, 1, D3DBLEND_INVSRCALPHA},
                          {0, 0, 1, 1, D3DBLEND_ONE},
                          {1, 1, 1, 1, D3DBLEND_ZERO},
                          {0, 0, 0, 0, D3DBLEND_INVSRCALPHA}};
    for (const Case& c : cases) {
        xwPrimSetAlphaBlend(c.style);
        if (c.custom) xwPrimSetBlendFunc(0x302, 0, 0x8006);
        xwPrimBegin(kXwPrimModeColor, c.blend);
        EXPECT_EQ(DeviceState(D3DRS_ALPHABLENDENABLE), c.enable);
        EXPECT_EQ(DeviceState(D3DRS_DESTBLEND), c.dest) << c.style << c.custom << c.blend;
        IDirect3DPixelShader9* ps = nullptr;
        m_Device->GetPixelShader(&ps);
        EXPECT_EQ(ps, xwPrimGetPixelShader(kXwPrim2DColor));
        if (ps) ps->Release();
        xwPrimEnd();
    }
    for (int choice : {0, 1}) {
        xwPrimSetTextureMode(choice, 0, 0, 0);
        xwPrimBegin(kXwPrimModeTextured, 1);
        IDirect3DPixelShader9* ps = nullptr;
        m_Device->GetPixelShader(&ps);
        EXPECT_EQ(ps, xwPrimGetPixelShader(choice == 0 ? kXwPrim2DTexMul : kXwPrim2DTexRep));
        if (ps) ps->Release();
        IDirect3DVertexDeclaration9* decl = nullptr;
        m_Device->GetVertexDeclaration(&decl);
        EXPECT_EQ(decl, xwPrimGetDeclaration(1));
        if (decl) decl->Release();
        xwPrimEnd();
    }
}

TEST_F(PrimDeviceTest, TextureSelectionClampingAndThreeDTexturing) {
    ASSERT_TRUE(arena::Init());
    auto* memory = arena::AllocatePages(4096);
    XwTextureList* list = nullptr;
    xwInitTextureList(&list, 1, memory);
    XwTexture& record = list->m_Entries.get()[0];
    record.m_FormatWord = 6 | (0x70 << 8);
    record.m_Width = record.m_Height = 4;
    std::vector<uint8_t> pixels(64, 0);
    ASSERT_EQ(xwCreateTextureFromImage(&record, pixels.data(), 1, 1, 0, 0, 0), 1);

    struct Case {
        int clampU;
        DWORD address;
    };
    for (const Case c : {Case{1, D3DTADDRESS_CLAMP}, Case{2, D3DTADDRESS_WRAP}, Case{0, D3DTADDRESS_WRAP}}) {
        xwPrimSetTexture(list, 0);
        xwPrimSetTextureMode(0, 0, c.clampU, 1);
        xwPrimBegin(kXwPrimModeTextured, 1);
        EXPECT_EQ(xwGetCachedSamplerState(0, D3DSAMP_ADDRESSU), c.address) << c.clampU;
        EXPECT_EQ(xwGetCachedSamplerState(0, D3DSAMP_ADDRESSV), DWORD(D3DTADDRESS_CLAMP));
        EXPECT_EQ(xwGetCachedTexture(0), xwGetRecordTexture(&record));
        xwPrimEnd();
    }
    xwPrimBeginVertexType(3, 1, 0, 0);
    EXPECT_EQ(xwGetCachedTexture(0), xwGetRecordTexture(&record));
    xwPrimEnd();
    // Type 1 takes the texture only with generated coordinates.
    xwPrimSetTextureMode(0, 1, 0, 0);
    xwPrimBeginVertexType(1, 1, 0, 0);
    EXPECT_EQ(xwPrimGetCoordinateMode(), 1);
    EXPECT_EQ(xwGetCachedTexture(0), xwGetRecordTexture(&record));
    xwPrimEnd();

    xwPrimSetTexture(list, -1);
    EXPECT_EQ(xwPrimGetTexture(), nullptr);
    xwPrimBeginVertexType(4, 1, 0, 0);
    EXPECT_EQ(xwGetCachedTexture(0), nullptr);
    EXPECT_EQ(xwPrimGetCoordinateMode(), 0);
    xwPrimEnd();
    xwReleaseTexture(&record);
    arena::FreePages(memory);
}

TEST_F(PrimDeviceTest, BeginWithAnUnacceptedTypeOnlySaves) {
    xwPrimBeginVertexType(2, 1, 0, 0);
    xwPrimEnd();
    xwSetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    m_Device->ResetCallCounts();
    xwPrimBeginVertexType(5, 1, 0, 0);
    EXPECT_EQ(DeviceState(D3DRS_FILLMODE), DWORD(D3DFILL_WIREFRAME));
    EXPECT_EQ(xwPrimGetVertexType(), 2);
    EXPECT_EQ(m_Device->CallCount(d3d9::Call::SetVertexDeclaration), 0u);
    EXPECT_GT(m_Device->CallCount(d3d9::Call::GetRenderState), 0u);
    xwRestoreRenderStates();
    // Type 0 begins but draws nothing.
    m_Draws.clear();
    xwPrimBeginVertexType(0, 1, 0, 0);
    const float p[9] = {};
    xwPrimDrawVertexType(0, p, 3);
    xwPrimEnd();
    EXPECT_TRUE(m_Draws.empty());
    xwPrimSetVertexType(5);
    std::vector<uint8_t> v36(36 * 3, 0);
    xwPrimDrawVertexType(0, v36.data(), 3);
    ASSERT_EQ(m_Draws.size(), 1u);
    EXPECT_EQ(m_Draws[0].stride, 36u);
}

}  // namespace
