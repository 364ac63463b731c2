// Shader registers belong to the device, not to a shader: a program bound again draws with the
// registers as they are now, whichever shader (or none) was bound when they were written.
#include "support/platform/d3d9/gl_device_fixture.h"

namespace {

using d3d9test::GlDeviceTest;

// Level in c0, and Level after five registers of padding (in the second block of four).
const char* const kLevelSource = R"(
float Level;
float4 Full() : COLOR0 { return float4(Level, Level, Level, 1.0); }
float4 Half() : COLOR0 { return float4(Level * 0.5, Level * 0.5, Level * 0.5, 1.0); }
)";
const char* const kPaddedLevelSource = R"(
float4 Pad[5];
float Level;
float4 Full() : COLOR0 { return float4(Level, Level, Level, 1.0) + Pad[4]; }
float4 Half() : COLOR0 { return float4(Level * 0.5, Level * 0.5, Level * 0.5, 1.0) + Pad[4]; }
)";

// Level as the last element of an array that starts in the first block and ends in the second:
// a write to the second block alone changes the whole uniform.
const char* const kArrayLevelSource = R"(
float4 Levels[6];
float4 Full() : COLOR0 { return float4(Levels[5].x, Levels[5].x, Levels[5].x, 1.0) + Levels[0]; }
float4 Half() : COLOR0 { return float4(Levels[5].x * 0.5, Levels[5].x * 0.5, Levels[5].x * 0.5, 1.0) + Levels[0]; }
)";

IDirect3DPixelShader9* MakeLevel(IDirect3DDevice9* device, const char* source, const char* entry) {
    return d3d9test::MakePixelShader(device, source, entry);
}

using GlShaderRegisters = GlDeviceTest;

TEST_F(GlShaderRegisters, AProgramBoundAgainDrawsWithTheRegistersWrittenSinceItLastDrew) {
    struct Layout {
        const char* source;
        UINT level;  // Level's register
    };
    for (const Layout& layout : {Layout{kLevelSource, 0}, Layout{kPaddedLevelSource, 5}, Layout{kArrayLevelSource, 5}}) {
        SCOPED_TRACE(layout.level);
        IDirect3DPixelShader9* full = MakeLevel(m_Device, layout.source, "Full");
        IDirect3DPixelShader9* half = MakeLevel(m_Device, layout.source, "Half");
        ASSERT_NE(full, nullptr);
        ASSERT_NE(half, nullptr);
        struct Step {
            const char* what;
            float write;  // written to Level's register before the shader is bound (under the last step's); < 0: none
            IDirect3DPixelShader9* shader;
            int grey;
        };
        const Step steps[] = {{"full at one", 1.0f, full, 255},
                              {"half, written under full", 0.5f, half, 64},
                              {"full again, nothing written", -1.0f, full, 128},
                              {"full set again", -1.0f, full, 128},
                              // The fixed pipeline draws the white vertices.
                              {"no shader, written under full", 0.25f, nullptr, 255},
                              {"full after none", -1.0f, full, 64},
                              {"half after full", -1.0f, half, 32},
                              {"written under half, then none", 1.0f, nullptr, 255},
                              {"half after none", -1.0f, half, 128},
                              {"full after half", -1.0f, full, 255}};
        for (const Step& step : steps) {
            if (step.write >= 0.0f) {
                const float constant[4] = {step.write, 0.0f, 0.0f, 0.0f};
                m_Device->SetPixelShaderConstantF(layout.level, constant, 1);
            }
            m_Device->SetPixelShader(step.shader);
            m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
            ASSERT_EQ(DrawWhiteQuad(), D3D_OK);
            const std::vector<D3DCOLOR> pixels = ReadBackBuffer();
            ASSERT_EQ(pixels.size(), size_t(kSize) * kSize);
            for (size_t at : {size_t(0), size_t(kSize) * 20 + 33, pixels.size() - 1}) {
                EXPECT_NEAR(int(pixels[at] & 0xFF), step.grey, 2) << step.what;
                EXPECT_NEAR(int((pixels[at] >> 8) & 0xFF), step.grey, 2) << step.what;
            }
        }
        m_Device->SetPixelShader(nullptr);
        full->Release();
        half->Release();
    }
}

}  // namespace
