#include <vector>

#include "platform/d3d9/gl_backend.h"
#include "support/platform/d3d9/gl_device_fixture.h"

// Named, so that the unity build may batch it with other device tests' colours.
namespace target_storage_test {
namespace {

using d3d9test::GlDeviceTest;
using d3d9test::ScreenVertex;

constexpr D3DCOLOR kRed = 0xFFFF0000;
constexpr D3DCOLOR kGreen = 0xFF00FF00;
constexpr D3DCOLOR kBlue = 0xFF0000FF;
constexpr UINT kEdge = 16;
constexpr uint64_t kColourBytes = kEdge * kEdge * 4;

// A quad over the whole 64 x 64 back buffer, sampling the whole texture.
constexpr ScreenVertex kWholeQuad[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                                        {63.5f, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
                                        {-0.5f, 63.5f, 0, 1, 0xFFFFFFFF, 0, 1},
                                        {63.5f, 63.5f, 0, 1, 0xFFFFFFFF, 1, 1}};

class GlTargetStorageTest : public GlDeviceTest {
protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_Device->Clear(0, nullptr, 0, 0, 1.0f, 0);  // binds the back buffer and its depth: their storage
        m_Before = d3d9::LiveTargetStorageBytes();
        ASSERT_EQ(m_Device->CreateTexture(kEdge, kEdge, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                          &m_Texture, nullptr),
                  D3D_OK);
        ASSERT_EQ(m_Texture->GetSurfaceLevel(0, &m_Surface), D3D_OK);
    }
    void TearDown() override {
        if (m_Device != nullptr) {
            m_Device->SetRenderTarget(0, m_BackBuffer);
            m_Device->SetTexture(0, nullptr);
        }
        if (m_Surface != nullptr) m_Surface->Release();
        if (m_Texture != nullptr) m_Texture->Release();
        if (m_Device != nullptr) {
            EXPECT_EQ(d3d9::LiveTargetStorageBytes(), m_Before) << "released, its bytes go";
        }
        GlDeviceTest::TearDown();
    }
    uint64_t Made() const { return d3d9::LiveTargetStorageBytes() - m_Before; }

    uint64_t m_Before = 0;
    IDirect3DTexture9* m_Texture = nullptr;
    IDirect3DSurface9* m_Surface = nullptr;
};

// A target gets its storage at its first use, whichever use comes first; until drawn into it
// reads as zeros.
TEST_F(GlTargetStorageTest, ATargetsStorageIsMadeAtItsFirstUse) {
    EXPECT_EQ(Made(), 0u) << "made, not used";
    std::vector<D3DCOLOR> zeros(kEdge * kEdge, 0u);
    EXPECT_EQ(ReadPixels(m_Surface), zeros) << "read back";
    EXPECT_EQ(Made(), kColourBytes);
}

TEST_F(GlTargetStorageTest, AnUnusedTargetSamplesAsZeros) {
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0);
    m_Device->SetTexture(0, m_Texture);
    m_Device->SetFVF(d3d9test::kScreenVertexFvf);
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    ASSERT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, kWholeQuad, sizeof(ScreenVertex)), D3D_OK);
    m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    EXPECT_EQ(Made(), kColourBytes) << "sampled";
    // Zeros are transparent: the back buffer keeps its red (no storage would sample opaque black).
    EXPECT_EQ(ReadBackBuffer()[10 * kSize + 10], kRed);
}

// A clear of the whole target is kept while it has no storage: the storage is made, holding the
// cleared colour, at the first other use; a clear of a part makes it at once.
TEST_F(GlTargetStorageTest, AWholeClearWaitsForTheFirstOtherUseAndAPartialOneDoesNot) {
    ASSERT_EQ(m_Device->SetRenderTarget(0, m_Surface), D3D_OK);
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0);
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, kGreen, 1.0f, 0);
    EXPECT_EQ(Made(), 0u) << "only cleared";
    const RECT corner{0, 0, 4, 4};
    m_Device->Clear(1, &corner, D3DCLEAR_TARGET, kRed, 1.0f, 0);
    EXPECT_EQ(Made(), kColourBytes) << "a part cleared";
    ASSERT_EQ(m_Device->SetRenderTarget(0, m_BackBuffer), D3D_OK);
    std::vector<D3DCOLOR> expected(kEdge * kEdge, kGreen);
    for (UINT y = 0; y < 4; ++y)
        for (UINT x = 0; x < 4; ++x) expected[y * kEdge + x] = kRed;
    EXPECT_EQ(ReadPixels(m_Surface), expected);
}

// A kept clear of colour and depth reaches both: a draw behind the kept depth is hidden, one in
// front of it shows over the kept colour.
TEST_F(GlTargetStorageTest, AKeptDepthClearIsWrittenBeforeTheFirstDrawTestsAgainstIt) {
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(m_Device->CreateDepthStencilSurface(kEdge, kEdge, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, TRUE, &depth,
                                                  nullptr),
              D3D_OK);
    IDirect3DSurface9* autoDepth = nullptr;
    m_Device->GetDepthStencilSurface(&autoDepth);
    ASSERT_EQ(m_Device->SetRenderTarget(0, m_Surface), D3D_OK);
    ASSERT_EQ(m_Device->SetDepthStencilSurface(depth), D3D_OK);
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, kBlue, 0.25f, 0);
    EXPECT_EQ(Made(), 0u) << "colour and depth only cleared";

    m_Device->SetFVF(d3d9test::kScreenVertexFvf);
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_Device->SetRenderState(D3DRS_ZENABLE, TRUE);
    m_Device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    const auto quad = [](float left, float right, float z, D3DCOLOR colour) {
        return std::vector<ScreenVertex>{{left, -0.5f, z, 1, colour, 0, 0},
                                         {right, -0.5f, z, 1, colour, 0, 0},
                                         {left, 15.5f, z, 1, colour, 0, 0},
                                         {right, 15.5f, z, 1, colour, 0, 0}};
    };
    const std::vector<ScreenVertex> behind = quad(-0.5f, 15.5f, 0.5f, kRed);
    const std::vector<ScreenVertex> front = quad(-0.5f, 7.5f, 0.1f, kGreen);
    ASSERT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, behind.data(), sizeof(ScreenVertex)), D3D_OK);
    ASSERT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, front.data(), sizeof(ScreenVertex)), D3D_OK);
    EXPECT_EQ(Made(), kColourBytes + kEdge * kEdge * 4) << "drawn into";
    m_Device->SetRenderState(D3DRS_ZENABLE, FALSE);
    m_Device->SetDepthStencilSurface(autoDepth);
    if (autoDepth != nullptr) autoDepth->Release();
    ASSERT_EQ(m_Device->SetRenderTarget(0, m_BackBuffer), D3D_OK);
    std::vector<D3DCOLOR> expected(kEdge * kEdge, kBlue);
    for (UINT y = 0; y < kEdge; ++y)
        for (UINT x = 0; x < kEdge / 2; ++x) expected[y * kEdge + x] = kGreen;
    EXPECT_EQ(ReadPixels(m_Surface), expected);
    depth->Release();
}

}  // namespace
}  // namespace target_storage_test
