// A GL device over a 64x64 back buffer for pixel tests. Without a GL context the tests fail
// where a GL context is required (CI) and skip, saying why, elsewhere.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/gl_backend.h"

namespace d3d9test {

// True for a switch variable's value that turns it on: set, non-empty and not "0", "false",
// "no" or "off" (in any case).
bool SwitchIsOn(const char* value);

// The value of an IEEE half-precision float (the channels of D3DFMT_A16B16G16R16F targets).
float HalfToFloat(uint16_t h);

// True when a missing GL context must fail the GL tests: under CI (`CI`) or when the test
// presets ask for it (`VO_REQUIRE_GL`).
bool GlContextRequired();

// The pixels of a render target as D3DCOLOR words, row by row from the top; the channels of a
// half-float target are clamped to 0..1.
std::vector<D3DCOLOR> ReadTargetColours(IDirect3DDevice9* device, IDirect3DSurface9* target);

// The ps_3_0 shader of `entry` in `source`, compiled through D3DX; null (with the compiler's
// messages as a test failure) when it does not compile.
IDirect3DPixelShader9* MakePixelShader(IDirect3DDevice9* device, const char* source, const char* entry);

// The fixture's presentation: a windowed size x size A8R8G8B8 back buffer with a D24S8 depth
// surface, presented at once.
D3DPRESENT_PARAMETERS GlTestPresentParameters(UINT size);

class GlDeviceTest : public ::testing::Test {
protected:
    static constexpr UINT kSize = 64;

    void SetUp() override;
    void TearDown() override;

    // ReadTargetColours on this device.
    std::vector<D3DCOLOR> ReadPixels(IDirect3DSurface9* target);
    std::vector<D3DCOLOR> ReadBackBuffer();
    // A white quad over the whole target, texture coordinates 0 to 1, without depth test or
    // culling, through the bound shaders.
    HRESULT DrawWhiteQuad();

    IDirect3DDevice9* m_Device = nullptr;
    IDirect3DSurface9* m_BackBuffer = nullptr;
};

// A pre-transformed vertex with a colour and one texture coordinate.
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
inline constexpr DWORD kScreenVertexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

}  // namespace d3d9test
