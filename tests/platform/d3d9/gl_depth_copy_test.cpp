// StretchRect from a sampleable depth surface into a two-channel float colour target.
#include <cmath>
#include <cstring>

#include "support/platform/d3d9/gl_device_fixture.h"

namespace {

using d3d9test::GlDeviceTest;
using d3d9test::HalfToFloat;

using GlDepthCopy = GlDeviceTest;

// The depth map gets different values in its upper and lower halves, so a copy that came out
// flipped would swap the readings, and one that filled a single channel would fail on the other.
TEST_F(GlDepthCopy, DepthLandsInRedAndGreenTheRightWayUp) {
    IDirect3DTexture9* colour = nullptr;
    IDirect3DTexture9* depth = nullptr;
    IDirect3DTexture9* copy = nullptr;
    ASSERT_EQ(m_Device->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                      D3DPOOL_DEFAULT, &colour, nullptr),
              D3D_OK);
    ASSERT_EQ(m_Device->CreateTexture(kSize, kSize, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24S8, D3DPOOL_DEFAULT,
                                      &depth, nullptr),
              D3D_OK);
    ASSERT_EQ(m_Device->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_G16R16F, D3DPOOL_DEFAULT,
                                      &copy, nullptr),
              D3D_OK);
    IDirect3DSurface9 *colourLevel = nullptr, *depthLevel = nullptr, *copyLevel = nullptr,
                      *readBack = nullptr;
    colour->GetSurfaceLevel(0, &colourLevel);
    depth->GetSurfaceLevel(0, &depthLevel);
    copy->GetSurfaceLevel(0, &copyLevel);
    ASSERT_EQ(m_Device->SetRenderTarget(0, colourLevel), D3D_OK);
    ASSERT_EQ(m_Device->SetDepthStencilSurface(depthLevel), D3D_OK);
    // The whole map goes to 1.0 first and the upper half to 0.25 after it; in the other order the
    // full clear would wipe out the split. With kSize at 64, rows 0 to 31 hold 0.25 and rows 32 to
    // 63 hold 1.0.
    m_Device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    const RECT top{0, 0, static_cast<LONG>(kSize), static_cast<LONG>(kSize / 2)};
    m_Device->Clear(1, &top, D3DCLEAR_ZBUFFER, 0, 0.25f, 0);

    const RECT all{0, 0, static_cast<LONG>(kSize), static_cast<LONG>(kSize)};
    ASSERT_EQ(m_Device->StretchRect(depthLevel, &all, copyLevel, &all, D3DTEXF_POINT), D3D_OK);
    // Colour into depth stays refused.
    EXPECT_EQ(m_Device->StretchRect(colourLevel, &all, depthLevel, &all, D3DTEXF_POINT), D3DERR_INVALIDCALL);

    // GetRenderTargetData needs a system-memory surface of the same size and format as its source.
    ASSERT_EQ(m_Device->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_G16R16F, D3DPOOL_SYSTEMMEM,
                                                    &readBack, nullptr),
              D3D_OK);
    ASSERT_EQ(m_Device->GetRenderTargetData(copyLevel, readBack), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(readBack->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Works only while readBack is locked. A texel is two 16-bit halves, red then green, so
    // texel(3, 3, 1) reads the two bytes at 3 * Pitch + 14. Rows step by Pitch, which may be wider
    // than kSize * 4.
    auto texel = [&](int x, int y, int channel) {
        uint16_t h;
        std::memcpy(&h, static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4 + channel * 2,
                    2);
        return HalfToFloat(h);
    };
    // Half floats hold 0.25 and 1.0 exactly; the tolerance absorbs the rounding of 24-bit depth.
    EXPECT_NEAR(texel(3, 3, 0), 0.25f, 1e-3f);
    EXPECT_NEAR(texel(3, 3, 1), 0.25f, 1e-3f);
    // Rows 31 and 33 lie on either side of the split, so a shift of a few rows shows as well as a
    // flip.
    EXPECT_NEAR(texel(40, kSize / 2 - 1, 0), 0.25f, 1e-3f);
    EXPECT_NEAR(texel(40, kSize / 2 + 1, 0), 1.0f, 1e-3f);
    EXPECT_NEAR(texel(60, 60, 1), 1.0f, 1e-3f);
    readBack->UnlockRect();

    // The device's own drawing goes on afterwards: a clear of the colour target still lands.
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    // Alpha is forced to opaque, so only the colour channels are compared.
    EXPECT_EQ(ReadPixels(colourLevel)[5] | 0xFF000000, 0xFF00FF00u);
    m_Device->SetRenderTarget(0, m_BackBuffer);
    m_Device->SetDepthStencilSurface(nullptr);
    for (IDirect3DSurface9* s : {colourLevel, depthLevel, copyLevel, readBack}) s->Release();
    for (IDirect3DTexture9* t : {colour, depth, copy}) t->Release();
}

}  // namespace
