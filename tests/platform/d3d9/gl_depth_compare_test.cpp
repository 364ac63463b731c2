// Depth textures as samplers see them: a D24S8 map answers a lookup with the hardware
// comparison against the reference depth, a readable INTZ map with its stored depth.
#include "support/platform/d3d9/gl_device_fixture.h"

namespace {

using d3d9test::GlDeviceTest;

const char* const kDepthLookupSource = R"(
float RefDepth;
sampler2D s_Compare : SHADOWMAP : register(s0);
sampler2D s_Depth : register(s0);
float4 CompareLookup(float4 texCoord : TEXCOORD0) : COLOR0 {
    float4 p = texCoord * float4(1.0, 1.0, 0.0, 0.0) + RefDepth * float4(0.0, 0.0, 1.0, 0.0) + float4(0.0, 0.0, 0.0, 1.0);
    float r = tex2Dproj(s_Compare, p).x;
    return float4(r, r, r, 1.0);
}
float4 DepthLookup(float4 texCoord : TEXCOORD0) : COLOR0 {
    float r = tex2D(s_Depth, texCoord.xy).r + RefDepth;
    return float4(r, r, r, 1.0);
}
)";

IDirect3DPixelShader9* MakeLookup(IDirect3DDevice9* device, const char* entry) {
    return d3d9test::MakePixelShader(device, kDepthLookupSource, entry);
}

using GlDepthCompare = GlDeviceTest;

TEST_F(GlDepthCompare, D24S8ComparesAgainstTheReferenceAndIntzReturnsItsDepth) {
    IDirect3DTexture9* maps[2] = {};
    const D3DFORMAT formats[2] = {D3DFMT_D24S8, D3DFMT_INTZ};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(m_Device->CreateTexture(kSize, kSize, 1, D3DUSAGE_DEPTHSTENCIL, formats[i], D3DPOOL_DEFAULT,
                                          &maps[i], nullptr),
                  D3D_OK);
        IDirect3DSurface9* level = nullptr;
        maps[i]->GetSurfaceLevel(0, &level);
        m_Device->SetDepthStencilSurface(level);
        m_Device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0);
        level->Release();
    }
    m_Device->SetDepthStencilSurface(nullptr);
    IDirect3DPixelShader9* compare = MakeLookup(m_Device, "CompareLookup");
    IDirect3DPixelShader9* depth = MakeLookup(m_Device, "DepthLookup");
    ASSERT_NE(compare, nullptr);
    ASSERT_NE(depth, nullptr);

    m_Device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    m_Device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    struct Case {
        const char* what;
        int map;
        IDirect3DPixelShader9* shader;
        float ref;
        int grey;
    };
    // Depth lookups add the constant, so 0 reads the stored 0.5 itself. The D24S8 map comes
    // back after the INTZ one on the same slot: the sampler follows the texture each time.
    const Case cases[] = {{"reference in front of the map", 0, compare, 0.25f, 255},
                          {"reference behind the map", 0, compare, 0.75f, 0},
                          {"INTZ depth", 1, depth, 0.0f, 128},
                          {"INTZ depth plus a quarter", 1, depth, 0.25f, 191},
                          {"D24S8 again", 0, compare, 0.4f, 255},
                          // The program was last sent this value: it keeps it while the other ran.
                          {"INTZ again at a quarter", 1, depth, 0.25f, 191},
                          {"INTZ at none", 1, depth, 0.0f, 128}};
    for (const Case& c : cases) {
        m_Device->SetTexture(0, maps[c.map]);
        m_Device->SetPixelShader(c.shader);
        const float constant[4] = {c.ref, 0.0f, 0.0f, 0.0f};
        m_Device->SetPixelShaderConstantF(0, constant, 1);
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
        ASSERT_EQ(DrawWhiteQuad(), D3D_OK);
        const std::vector<D3DCOLOR> pixels = ReadBackBuffer();
        ASSERT_EQ(pixels.size(), size_t(kSize) * kSize);
        for (size_t at : {size_t(0), size_t(kSize) * 20 + 33, pixels.size() - 1}) {
            EXPECT_NEAR(int(pixels[at] & 0xFF), c.grey, 2) << c.what;
            EXPECT_NEAR(int((pixels[at] >> 16) & 0xFF), c.grey, 2) << c.what;
        }
    }
    m_Device->SetTexture(0, nullptr);
    m_Device->SetPixelShader(nullptr);
    compare->Release();
    depth->Release();
    for (IDirect3DTexture9* map : maps) map->Release();
}

}  // namespace
