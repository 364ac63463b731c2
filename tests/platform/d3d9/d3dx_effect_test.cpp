/*
 * Checks effect files from text to pixels: parsing into parameters, samplers, techniques and
 * passes, compiling the shaders of each pass, and setting and restoring device state around the
 * passes. Tests on a recording device read back bound shaders, constants, textures and states; one
 * test calls the parser alone; the GL tests draw and compare pixels. Effect use follows a strict
 * order: choose a technique, Begin, then BeginPass and EndPass for one pass at a time, then End,
 * which puts the device state back. Expected error positions are counted from the generated text,
 * so the helpers that build it and the tests depend on its exact layout.
 */
#include "platform/d3d9/d3dx_effect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <random>
#include <string>
#include <unistd.h>

#include "platform/d3d9/d3d9_resources.h"
#include "platform/d3d9/d3dx_effect_file.h"
#include "platform/d3d9/d3dx_texture_file.h"
#include "datakit/effect_file_writer.h"
#include "support/platform/d3d9/gl_device_fixture.h"
#include "datakit/image_file_writer.h"
#include "support/platform/d3d9/recording_device_test.h"

namespace {

using effectfile::Pass;
using effectfile::Technique;

// Accepts null, as there may be no error buffer after a success, and gives an empty string then.
// Otherwise the buffer has to hold NUL-terminated text.
std::string ErrorText(ID3DXBuffer* buffer) {
    return buffer ? std::string(static_cast<const char*>(buffer->GetBufferPointer())) : std::string();
}

// Tests depend on this layout: "Two" comes first and so is the current technique after loading,
// and its passes set different states. Blend turns depth writes off and leaves culling alone; Red
// turns culling off and does not mention depth writes.
std::string TwoTechniqueFile() {
    Pass blend{"Blend", "MainVS", "MainPS", {{"ZWRITEENABLE", "FALSE"}, {"ALPHABLENDENABLE", "TRUE"}, {"SRCBLEND", "SRCALPHA"}}};
    Pass red{"Red", "MainVS", "RedPS", {{"CULLMODE", "NONE"}}};
    return effectfile::Write(effectfile::SimpleSource(), {{"Two", {blend, red}}, {"One", {red}}});
}

// A 2 x 2 texture: red, green on the top row, blue, white below.
IDirect3DTexture9* FourTexels(IDirect3DDevice9* device) {
    IDirect3DTexture9* texture = nullptr;
    // The caller owns the returned reference and has to release it; null means that the texture
    // could not be created.
    if (device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr) != D3D_OK) return nullptr;
    D3DLOCKED_RECT locked{};
    if (texture->LockRect(0, &locked, nullptr, 0) != D3D_OK) return texture;
    const D3DCOLOR texels[2][2] = {{0xFFFF0000, 0xFF00FF00}, {0xFF0000FF, 0xFFFFFFFF}};
    // Copies row by row because the locked pitch may be larger than the 8 bytes of a two-texel
    // row.
    for (int y = 0; y < 2; ++y)
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, texels[y], sizeof texels[y]);
    texture->UnlockRect(0);
    return texture;
}

// Finds where the compiler placed a constant, so tests need not assume a register.
UINT RegisterOf(const d3d9::ShaderCode& code, const char* name) {
    for (const d3d9::ShaderConstant& c : code.constants)
        if (c.name == name) return c.registerIndex;
    return ~0u;
}

// Holds one effect at a time and releases it before the base class's own tear-down runs.
class EffectRecording : public d3d9test::RecordingDeviceTest {
protected:
    void TearDown() override {
        if (m_Effect) m_Effect->Release();
        RecordingDeviceTest::TearDown();
    }
    // Stores the new effect in m_Effect without releasing an earlier one, so a test that loads
    // several in turn has to release it and set it to null in between. The error text is copied
    // out before its buffer is released; with no buffer, errors becomes empty.
    HRESULT Create(const std::string& text, std::string* errors = nullptr) {
        ID3DXBuffer* buffer = nullptr;
        const HRESULT hr = D3DXCreateEffect(m_Device, text.data(), UINT(text.size()), nullptr, nullptr,
                                            D3DXSHADER_DEBUG, nullptr, &m_Effect, &buffer);
        if (errors) *errors = ErrorText(buffer);
        if (buffer) buffer->Release();
        return hr;
    }

    // The register of `name` in the stage's bound shader; ~0u when absent.
    UINT BoundRegister(bool pixel, const char* name) {
        UINT reg = ~0u;
        if (pixel) {
            IDirect3DPixelShader9* shader = nullptr;
            m_Device->GetPixelShader(&shader);
            // GetPixelShader hands out a reference. The comma keeps the Release under the same
            // condition as the lookup, so an unbound stage neither reads nor releases a null
            // shader.
            if (shader) reg = RegisterOf(shader->Code(), name), shader->Release();
        } else {
            IDirect3DVertexShader9* shader = nullptr;
            m_Device->GetVertexShader(&shader);
            if (shader) reg = RegisterOf(shader->Code(), name), shader->Release();
        }
        return reg;
    }
    IDirect3DBaseTexture9* BoundTexture(DWORD sampler) {
        IDirect3DBaseTexture9* texture = nullptr;
        m_Device->GetTexture(sampler, &texture);
        if (texture) texture->Release();  // the test holds its own reference
        return texture;
    }
    DWORD SamplerState(DWORD sampler, D3DSAMPLERSTATETYPE state) {
        DWORD value = 0;
        m_Device->GetSamplerState(sampler, state, &value);
        return value;
    }

    ID3DXEffect* m_Effect = nullptr;
};

TEST_F(EffectRecording, HandlesByNameAndNullForUnknownNames) {
    std::string errors;
    ASSERT_EQ(Create(TwoTechniqueFile(), &errors), D3D_OK) << errors;
    const D3DXHANDLE two = m_Effect->GetTechniqueByName("Two");
    ASSERT_NE(two, nullptr);
    // This compares the handle itself, while the check after SetTechnique("One") compares
    // characters: a D3DXHANDLE is a C string pointer, and a technique's handle reads as its name.
    EXPECT_EQ(m_Effect->GetCurrentTechnique(), two) << "the first technique is current";
    EXPECT_EQ(m_Effect->GetTechniqueByName("Missing"), nullptr);
    EXPECT_EQ(m_Effect->GetPassCount(two), 2u);
    // A refused name must leave the current technique as it was, which the next check confirms.
    EXPECT_EQ(m_Effect->SetTechnique("Missing"), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_Effect->GetCurrentTechnique(), two);
    EXPECT_EQ(m_Effect->SetTechnique(m_Effect->GetTechniqueByName("One")), D3D_OK);
    EXPECT_STREQ(m_Effect->GetCurrentTechnique(), "One");

    for (const char* name : {"gWVP", "gColor", "gTint", "gTex"})
        EXPECT_NE(m_Effect->GetParameterByName(nullptr, name), nullptr) << name;
    EXPECT_EQ(m_Effect->GetParameterByName(nullptr, "gMissing"), nullptr);
    // The unknown name gives a null handle, and setting through it is refused rather than ignored,
    // so a misspelt parameter shows up in the result.
    EXPECT_EQ(m_Effect->SetFloat(m_Effect->GetParameterByName(nullptr, "gMissing"), 1.0f), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_Effect->SetFloat("gTint", 0.5f), D3D_OK) << "a name serves as a handle";
    EXPECT_EQ(m_Effect->SetFloat("gTex", 0.5f), D3DERR_INVALIDCALL) << "a sampler takes textures only";
}

TEST_F(EffectRecording, EachPassSetsItsShadersAndStatesAndEndRestoresThem) {
    ASSERT_EQ(Create(TwoTechniqueFile()), D3D_OK);
    // Both states start at values the passes change, TRUE and CCW. Pass 0 turns depth writes off
    // and leaves CCW; pass 1 sets culling to NONE and says nothing about depth writes. EndPass
    // therefore must not restore anything: FALSE has to last into pass 1 and go back to TRUE only
    // at End.
    m_Device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    UINT passes = 0;
    ASSERT_EQ(m_Effect->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(passes, 2u);
    EXPECT_EQ(m_Effect->SetTechnique("One"), D3DERR_INVALIDCALL) << "not between Begin and End";
    IDirect3DPixelShader9* firstPixel = nullptr;
    for (UINT p = 0; p < passes; ++p) {
        ASSERT_EQ(m_Effect->BeginPass(p), D3D_OK);
        EXPECT_EQ(m_Effect->BeginPass(p), D3DERR_INVALIDCALL) << "one pass at a time";
        DWORD zwrite = 0, cull = 0;
        m_Device->GetRenderState(D3DRS_ZWRITEENABLE, &zwrite);
        m_Device->GetRenderState(D3DRS_CULLMODE, &cull);
        EXPECT_EQ(zwrite, DWORD(FALSE)) << "pass 1 keeps what pass 0 set";
        EXPECT_EQ(cull, p == 0 ? DWORD(D3DCULL_CCW) : DWORD(D3DCULL_NONE));
        IDirect3DPixelShader9* pixel = nullptr;
        m_Device->GetPixelShader(&pixel);
        ASSERT_NE(pixel, nullptr);
        // The pointer is kept without a reference of its own. It serves only for the comparison in
        // the next pass and is not used to reach the shader.
        if (p == 0) firstPixel = pixel;
        else EXPECT_NE(pixel, firstPixel) << "the second pass has its own pixel shader";
        pixel->Release();
        EXPECT_EQ(m_Effect->EndPass(), D3D_OK);
    }
    // The technique has passes 0 and 1, so index 2 is one past the last and is refused, still
    // between Begin and End.
    EXPECT_EQ(m_Effect->BeginPass(2), D3DERR_INVALIDCALL);
    ASSERT_EQ(m_Effect->End(), D3D_OK);
    DWORD zwrite = 0, cull = 0;
    m_Device->GetRenderState(D3DRS_ZWRITEENABLE, &zwrite);
    m_Device->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(zwrite, DWORD(TRUE));
    EXPECT_EQ(cull, DWORD(D3DCULL_CCW));
    IDirect3DPixelShader9* pixel = nullptr;
    m_Device->GetPixelShader(&pixel);
    // No pixel shader was bound before Begin, so restoring means unbinding the last pass's shader.
    EXPECT_EQ(pixel, nullptr);
    // Begin and End pair up one to one; a second End has nothing to close and fails.
    EXPECT_EQ(m_Effect->End(), D3DERR_INVALIDCALL);
}

TEST_F(EffectRecording, InitialValuesReachTheFirstPassUnlessSet) {
    ASSERT_EQ(Create(TwoTechniqueFile()), D3D_OK);
    // The pass count is optional, so null is accepted for it.
    ASSERT_EQ(m_Effect->Begin(nullptr, 0), D3D_OK);
    ASSERT_EQ(m_Effect->BeginPass(0), D3D_OK);
    const UINT color = BoundRegister(true, "gColor");
    const UINT tint = BoundRegister(true, "gTint");
    // Without this check an absent constant would send ~0u on as a register number.
    ASSERT_NE(color, ~0u);
    ASSERT_NE(tint, ~0u);
    float back[4] = {};
    m_Device->GetPixelShaderConstantF(color, back, 1);
    EXPECT_EQ(std::vector<float>(back, back + 4), (std::vector<float>{1.0f, 0.5f, 0.25f, 1.0f}));
    // gTint is a single float, so only the first component of its register is compared.
    m_Device->GetPixelShaderConstantF(tint, back, 1);
    EXPECT_FLOAT_EQ(back[0], 1.0f);
    float got[4] = {};
    // Reads the effect's own copy of the value, where the lines above read the device's register.
    EXPECT_EQ(m_Effect->GetFloatArray("gColor", got, 4), D3D_OK);
    EXPECT_FLOAT_EQ(got[1], 0.5f);
    m_Effect->EndPass();
    m_Effect->End();
}

TEST_F(EffectRecording, TexturesReachTheirSamplersWithTheSamplerStatesAndEndRestoresThem) {
    // TexPS samples gTex through TexSampler; the vertex entry FetchVS reads gHeights through a
    // vertex texture sampler.
    std::string text = effectfile::SimpleSource();
    // Adds a second texture and a sampler used by a vertex entry, so that both stages have a
    // sampler to bind. The other technique does not use them.
    text += "texture gHeights;\n"
            "sampler2D HeightSampler = sampler_state { Texture = <gHeights>; MipFilter = NONE; };\n"
            "float4 FetchVS(float3 position : POSITION) : POSITION {\n"
            "    return float4(position, 1.0) + tex2Dlod(HeightSampler, float4(position.xy, 0.0, 0.0));\n"
            "}\n";
    text = effectfile::Write(text, {{"Tex", {{"P0", "MainVS", "TexPS", {}}}}, {"Fetch", {{"P0", "FetchVS", "RedPS", {}}}}});
    std::string errors;
    ASSERT_EQ(Create(text, &errors), D3D_OK) << errors;
    IDirect3DTexture9* image = FourTexels(m_Device);
    IDirect3DTexture9* heights = FourTexels(m_Device);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(heights, nullptr);
    EXPECT_EQ(m_Effect->SetFloat("gTex", 1.0f), D3DERR_INVALIDCALL) << "a texture takes textures only";
    EXPECT_NE(m_Effect->GetParameterByName(nullptr, "TexSampler"), nullptr);
    ASSERT_EQ(m_Effect->SetTexture("gTex", image), D3D_OK);
    ASSERT_EQ(m_Effect->SetTexture("gHeights", heights), D3D_OK);
    // The compiler chooses the sampler, so the first four are all prepared; the assertion below
    // keeps the chosen one in that range. LINEAR and WRAP differ from the effect's POINT and
    // CLAMP, so both setting and restoring are visible.
    for (DWORD s = 0; s < 4; ++s) {
        m_Device->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        m_Device->SetSamplerState(s, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    }

    ASSERT_EQ(m_Effect->Begin(nullptr, 0), D3D_OK);
    ASSERT_EQ(m_Effect->BeginPass(0), D3D_OK);
    // For a sampler the constant's register is its sampler index, here the stage on which the
    // texture and states are expected.
    const UINT unit = BoundRegister(true, "TexSampler");
    ASSERT_LT(unit, 4u);
    EXPECT_EQ(BoundTexture(unit), image);
    EXPECT_EQ(SamplerState(unit, D3DSAMP_MINFILTER), DWORD(D3DTEXF_POINT));
    EXPECT_EQ(SamplerState(unit, D3DSAMP_ADDRESSU), DWORD(D3DTADDRESS_CLAMP));
    // A texture set inside the pass reaches the sampler at once.
    ASSERT_EQ(m_Effect->SetTexture("gTex", heights), D3D_OK);
    EXPECT_EQ(BoundTexture(unit), heights);
    m_Effect->EndPass();
    ASSERT_EQ(m_Effect->End(), D3D_OK);
    EXPECT_EQ(SamplerState(unit, D3DSAMP_MINFILTER), DWORD(D3DTEXF_LINEAR)) << "End restores the sampler states";
    EXPECT_EQ(SamplerState(unit, D3DSAMP_ADDRESSU), DWORD(D3DTADDRESS_WRAP));

    // Allowed again now that End has closed the first technique; between Begin and End it would be
    // refused.
    ASSERT_EQ(m_Effect->SetTechnique("Fetch"), D3D_OK);
    ASSERT_EQ(m_Effect->Begin(nullptr, 0), D3D_OK);
    ASSERT_EQ(m_Effect->BeginPass(0), D3D_OK);
    const UINT vertexUnit = BoundRegister(false, "HeightSampler");
    ASSERT_LT(vertexUnit, 4u);
    // Vertex samplers have their own range on the device, starting at D3DVERTEXTEXTURESAMPLER0.
    // Shader register 0 is thus stage D3DVERTEXTEXTURESAMPLER0 + 0, not pixel sampler 0.
    EXPECT_EQ(BoundTexture(D3DVERTEXTEXTURESAMPLER0 + vertexUnit), heights)
        << "a vertex stage sampler takes a vertex texture sampler";
    EXPECT_EQ(SamplerState(D3DVERTEXTEXTURESAMPLER0 + vertexUnit, D3DSAMP_MIPFILTER), DWORD(D3DTEXF_NONE));
    m_Effect->EndPass();
    m_Effect->End();
    image->Release();
    heights->Release();
}

TEST_F(EffectRecording, ValuesSetInsideAPassReachTheDeviceAtOnce) {
    ASSERT_EQ(Create(TwoTechniqueFile()), D3D_OK);
    ASSERT_EQ(m_Effect->Begin(nullptr, 0), D3D_OK);
    ASSERT_EQ(m_Effect->BeginPass(0), D3D_OK);
    const D3DXVECTOR4 color{0.25f, 0.5f, 0.75f, 1.0f};
    // Counting starts after BeginPass, which uploads constants itself, so the single call counted
    // below belongs to SetVector. No CommitChanges is made in between.
    m_Device->ResetCallCounts();
    ASSERT_EQ(m_Effect->SetVector("gColor", &color), D3D_OK);
    EXPECT_EQ(m_Device->CallCount(d3d9::Call::SetPixelShaderConstantF), 1u);
    // Read back through the pixel stage's register of gColor.
    const UINT reg = BoundRegister(true, "gColor");
    ASSERT_NE(reg, ~0u);
    float back[4] = {};
    m_Device->GetPixelShaderConstantF(reg, back, 1);
    EXPECT_FLOAT_EQ(back[0], 0.25f);
    EXPECT_FLOAT_EQ(back[2], 0.75f);
    m_Effect->EndPass();
    m_Effect->End();
}

// A pass around one state or shader line, for the cases below.
std::string OnePass(const std::string& body) {
    // The layout fixes the positions the cases expect. After the source come "technique T", "{"
    // and "pass P" on its third line; the pass's own brace is one further down, and body starts
    // two lines below "pass P".
    return std::string(effectfile::SimpleSource()) + "technique T\n{\n    pass P\n    {\n" + body + "    }\n}\n";
}

// Counts line breaks. The sum works as long as the source ends with one, so that the text added
// after it starts on a fresh line.
int SimpleSourceLines() {
    const std::string source = effectfile::SimpleSource();
    return int(std::count(source.begin(), source.end(), '\n'));
}

TEST_F(EffectRecording, MalformedFilesFailWithOneLineNamingTheLine) {
    const std::string shaders = "        VertexShader = compile vs_3_0 MainVS();\n"
                                "        PixelShader = compile ps_3_0 MainPS();\n";
    const int pass = SimpleSourceLines() + 3;  // the line of "pass P"
    // line counts from 1 within text; reason has to occur somewhere in the message, not make up
    // all of it.
    struct Case {
        const char* name;
        std::string text;
        int line;
        const char* reason;
    };
    // The two shader lines fill pass + 2 and pass + 3, so a state added after them stands on pass
    // + 4. The missing semicolon is noticed at the closing brace, one line below the state, hence
    // pass + 3. Unclosed braces and comments are reported where they open, not at the end of the
    // text. 4294967296 is 2^32, one more than a DWORD holds, and 1e39 is beyond the largest float.
    // The NUL case passes its length, 12, because a plain C string would end at the NUL.
    const Case cases[] = {
        {"unknown render state", OnePass(shaders + "        FoggyMode = 1;\n"), pass + 4, "unknown render state 'FoggyMode'"},
        {"bad state value", OnePass(shaders + "        ZEnable = MAYBE;\n"), pass + 4, "bad value 'MAYBE' for ZENABLE"},
        {"a value of another state", OnePass(shaders + "        CullMode = SRCALPHA;\n"), pass + 4,
         "bad value 'SRCALPHA' for CULLMODE"},
        {"value past 32 bits", OnePass(shaders + "        AlphaRef = 4294967296;\n"), pass + 4, "bad value"},
        {"pass without pixel shader", OnePass("        VertexShader = compile vs_3_0 MainVS();\n"), pass,
         "needs a VertexShader and a PixelShader"},
        {"profile of the other stage", OnePass("        VertexShader = compile ps_3_0 MainVS();\n"), pass + 2,
         "profile 'ps_3_0' is not for VertexShader"},
        {"arguments to an entry", OnePass("        VertexShader = compile vs_3_0 MainVS(1);\n"), pass + 2, "arguments"},
        {"missing semicolon", OnePass("        ZEnable = TRUE\n    "), pass + 3, "';' expected after a state"},
        {"no technique", effectfile::SimpleSource(), 1, "no technique"},
        {"technique without pass", "technique T\n{\n}\n", 1, "has no pass"},
        {"technique given twice", "technique T { pass P { VertexShader = compile vs_3_0 A(); PixelShader = compile "
                                  "ps_3_0 B(); } }\ntechnique T { }\n", 2, "given twice"},
        {"unclosed technique", "float a;\ntechnique T {\n  pass P {\n", 3, "'{' without its '}'"},
        {"unknown sampler state", "texture t;\nsampler2D s = sampler_state {\n  Colour = 1;\n};\n", 3,
         "unknown sampler state 'Colour'"},
        {"sampler_state on a float", "float f = sampler_state { };\n", 1, "not a sampler"},
        {"sampler of no texture", "float t;\nsampler2D s = sampler_state { Texture = <t>; };\n", 2,
         "names 't', which is not a texture"},
        {"initial value not numbers", "float f = g;\n", 1, "a number expected"},
        {"initial value too large", "float f = 1e39;\n", 1, "bad number '1e39'"},
        {"parameter twice", "float f;\nfloat4 f;\n", 2, "declared twice"},
        {"unterminated comment", "float f;\n/* open\n\n", 2, "unterminated comment"},
        {"NUL byte", std::string("float f;\n\0;\n", 12), 2, "NUL"},
        {"empty", "", 1, "empty"},
    };
    for (const Case& c : cases) {
        std::string errors;
        EXPECT_EQ(Create(c.text, &errors), D3DXERR_INVALIDDATA) << c.name;
        EXPECT_EQ(m_Effect, nullptr) << c.name;
        const std::string head = "memory(" + std::to_string(c.line) + "): error: ";
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // for a prefix.
        EXPECT_EQ(errors.rfind(head, 0), 0u) << c.name << ": " << errors;
        EXPECT_NE(errors.find(c.reason), std::string::npos) << c.name << ": " << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << c.name << ": one line: " << errors;
        // Create does not release an earlier effect, so one that loaded against expectation is
        // dropped here and the next case again starts from null.
        if (m_Effect) m_Effect->Release(), m_Effect = nullptr;
    }
    // The caller goes on: a good file still loads on the same device.
    EXPECT_EQ(Create(TwoTechniqueFile()), D3D_OK);
}

// Laid out by hand: what the parser records and what it leaves for the compiler.
TEST(EffectFileParse, RecordsParametersSamplersAndPassesAndKeepsLines) {
    const std::string text =
        "// one sampler, two passes\n"                                           // 1
        "float4x4 gWVP : WorldViewProjection <string UIName = \"WVP\";>;\n"      // 2
        "uniform float4 gColor = {0.25, 0.5, -0.75, 1};\n"                       // 3
        "float gTint <float UIMin = 0.0; float UIMax = 2.0;> = float2(2, 3).x;\n"  // 4 (not numbers only)
        "static const float kHalf = 0.5;\n"                                      // 5
        "texture gTex : DIFFUSE;\n"                                              // 6
        "samplerCUBE CubeSampler = sampler_state\n"                              // 7
        "{\n"                                                                    // 8
        "    texture = (gTex); MINFILTER = Linear; MagFilter = POINT;\n"         // 9
        "    AddressU = Clamp; AddressV = MIRROR; MaxAnisotropy = 0x4;\n"        // 10
        "};\n"                                                                   // 11
        "float4 PS() : COLOR0 { return gColor * kHalf; }\n"                      // 12
        "technique First < string Note = \"x\"; >\n"                             // 13
        "{\n"                                                                    // 14
        "    pass A { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS();\n"  // 15
        "             zenable = false; SrcBlend = InvSrcAlpha; ZFunc = LessEqual; FillMode = WIREFRAME; }\n"  // 16
        "}\n"                                                                    // 17
        "technique Second { pass { VertexShader = compile vs_3_0 VS(); PixelShader = compile ps_3_0 PS(); } }\n";
    d3d9::EffectFile file;
    std::string error;
    // float2(2, 3).x is code, not an initial value of numbers.
    EXPECT_FALSE(d3d9::ParseEffectFile(text.data(), text.size(), "hand.fx", &file, &error));
    EXPECT_EQ(error.rfind("hand.fx(4): error: ", 0), 0u) << error;

    // The replacement is 14 characters long like the text it takes out and has no line break, so
    // the positions noted above still hold. The next parse writes into the same file object as the
    // failed one, and the exact counts below would show anything left over.
    std::string fixed = text;
    fixed.replace(fixed.find("float2(2, 3).x"), 14, "2.0f          ");
    ASSERT_TRUE(d3d9::ParseEffectFile(fixed.data(), fixed.size(), "hand.fx", &file, &error)) << error;

    using Kind = d3d9::EffectFileParameter::Kind;
    // In order of declaration: gWVP, gColor, gTint, gTex and CubeSampler.
    ASSERT_EQ(file.parameters.size(), 5u) << "the static constant is code, not a parameter";
    const d3d9::EffectFileParameter& wvp = file.parameters[0];
    EXPECT_EQ(wvp.name, "gWVP");
    EXPECT_TRUE(wvp.IsMatrix());
    EXPECT_EQ(wvp.semantic, "WorldViewProjection");
    ASSERT_EQ(wvp.annotations.size(), 1u);
    EXPECT_EQ(wvp.annotations[0].name, "UIName");
    // An annotation's value is kept as source text, with the quotes of a string.
    EXPECT_EQ(wvp.annotations[0].value, "\"WVP\"");
    EXPECT_EQ(file.parameters[1].initial, (std::vector<float>{0.25f, 0.5f, -0.75f, 1.0f}));
    EXPECT_FALSE(file.parameters[1].IsMatrix());
    EXPECT_EQ(file.parameters[2].initial, std::vector<float>{2.0f});
    EXPECT_EQ(file.parameters[2].annotations.size(), 2u);
    EXPECT_EQ(file.parameters[3].kind, Kind::Texture);
    EXPECT_EQ(file.parameters[3].semantic, "DIFFUSE");
    const d3d9::EffectFileParameter& sampler = file.parameters[4];
    EXPECT_EQ(sampler.kind, Kind::Sampler);
    // The texture is written as (gTex) here; the generated files use the <name> form, and both
    // name the same thing. It is kept apart from the sampler states checked below.
    EXPECT_EQ(sampler.texture, "gTex");
    EXPECT_EQ(sampler.line, 7);
    // States are kept in the order written, with names and values matched whatever their letter
    // case, and hexadecimal numbers read: MaxAnisotropy = 0x4 gives 4.
    const std::vector<std::pair<DWORD, DWORD>> expectStates = {
        {D3DSAMP_MINFILTER, D3DTEXF_LINEAR},   {D3DSAMP_MAGFILTER, D3DTEXF_POINT}, {D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP},
        {D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR}, {D3DSAMP_MAXANISOTROPY, 4}};
    ASSERT_EQ(sampler.samplerStates.size(), expectStates.size());
    for (size_t i = 0; i < expectStates.size(); ++i) {
        EXPECT_EQ(DWORD(sampler.samplerStates[i].state), expectStates[i].first) << i;
        EXPECT_EQ(sampler.samplerStates[i].value, expectStates[i].second) << i;
    }

    ASSERT_EQ(file.techniques.size(), 2u);
    EXPECT_EQ(file.techniques[0].name, "First");
    ASSERT_EQ(file.techniques[0].passes.size(), 1u);
    const d3d9::EffectFilePass& a = file.techniques[0].passes[0];
    EXPECT_EQ(a.name, "A");
    EXPECT_EQ(a.line, 15);
    EXPECT_EQ(a.vertexEntry, "VS");
    EXPECT_EQ(a.vertexProfile, "vs_2_0");
    EXPECT_EQ(a.pixelEntry, "PS");
    EXPECT_EQ(a.pixelProfile, "ps_2_0");
    // Only render states are listed; the two shader assignments in the same pass went into the
    // entry and profile fields. The word false becomes 0.
    const std::vector<std::pair<DWORD, DWORD>> expectPass = {{D3DRS_ZENABLE, 0},
                                                             {D3DRS_SRCBLEND, D3DBLEND_INVSRCALPHA},
                                                             {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
                                                             {D3DRS_FILLMODE, D3DFILL_WIREFRAME}};
    ASSERT_EQ(a.states.size(), expectPass.size());
    for (size_t i = 0; i < expectPass.size(); ++i) {
        EXPECT_EQ(DWORD(a.states[i].state), expectPass[i].first) << i;
        EXPECT_EQ(a.states[i].value, expectPass[i].second) << i;
    }
    EXPECT_EQ(file.techniques[1].passes[0].vertexProfile, "vs_3_0");

    // What the compiler sees: declarations without the effect's parts, on their own lines.
    EXPECT_EQ(file.source.size(), fixed.size());
    EXPECT_EQ(std::count(file.source.begin(), file.source.end(), '\n'), std::count(fixed.begin(), fixed.end(), '\n'));
    // These come from semantics, annotations, initial values, the texture and the technique
    // blocks. gTex has to go both where it is declared and where the sampler names it.
    for (const char* gone : {"WorldViewProjection", "UIName", "sampler_state", "technique", "0.25", "gTex", "DIFFUSE"})
        EXPECT_EQ(file.source.find(gone), std::string::npos) << gone;
    for (const char* kept : {"float4x4 gWVP", "uniform float4 gColor", "static const float kHalf = 0.5;",
                             "samplerCUBE CubeSampler", "return gColor * kHalf;", "// one sampler"})
        EXPECT_NE(file.source.find(kept), std::string::npos) << kept;
    std::istringstream lines(file.source);
    std::string line;
    for (int n = 1; std::getline(lines, line); ++n) {
        if (n == 12) {
            EXPECT_EQ(line, "float4 PS() : COLOR0 { return gColor * kHalf; }");
        }
    }
}

TEST_F(EffectRecording, DamagedAndTruncatedFilesNeverCrash) {
    const std::string good = TwoTechniqueFile();
    // A constant seed makes the sequence the same on each run, so a round number in a failure
    // message leads back to the same damaged text.
    std::mt19937 random(81);
    for (int round = 0; round < 200; ++round) {
        std::string damaged = good;
        // Even rounds cut the text to a length from 0 to one less than the whole, so it may be
        // empty but is not left complete. Odd rounds overwrite four bytes at random places and
        // keep the length.
        if (round % 2 == 0) {
            damaged.resize(random() % good.size());
        } else {
            for (int flips = 0; flips < 4; ++flips) damaged[random() % damaged.size()] = char(random() % 256);
        }
        std::string errors;
        const HRESULT hr = Create(damaged, &errors);
        // Either outcome is accepted, since a changed byte may fall where it does no harm, as in
        // white space. What matters is that a failure leaves no effect and gives a message, and
        // that a success gives an effect that can be released.
        if (hr != D3D_OK) {
            EXPECT_EQ(m_Effect, nullptr);
            EXPECT_FALSE(errors.empty()) << round;
        } else if (m_Effect) {
            m_Effect->Release();
            m_Effect = nullptr;
        }
    }
}

TEST_F(EffectRecording, FilesAreReadThroughTheHostPath) {
    // mkdtemp replaces the six X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/vo_effect_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/Effect.fx";
    const std::string text = TwoTechniqueFile();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    ID3DXBuffer* errors = nullptr;
    // Wrong letter case and backslashes are taken as the file layer takes them.
    const std::string windowsPath = std::string(folder) + "\\EFFECT.FX";
    EXPECT_EQ(D3DXCreateEffectFromFileA(m_Device, windowsPath.c_str(), nullptr, nullptr, D3DXSHADER_DEBUG, nullptr,
                                        &m_Effect, &errors),
              D3D_OK)
        << ErrorText(errors);
    EXPECT_NE(m_Effect, nullptr);
    ID3DXEffect* missing = nullptr;
    EXPECT_EQ(D3DXCreateEffectFromFileA(m_Device, (std::string(folder) + "/none.fx").c_str(), nullptr, nullptr, 0,
                                        nullptr, &missing, &errors),
              D3DERR_NOTFOUND);
    EXPECT_EQ(missing, nullptr);
    // The message has to name the file that was not found, not just say that one was.
    EXPECT_NE(ErrorText(errors).find("none.fx"), std::string::npos);
    if (errors) errors->Release();

    // Texture files: a PNG and a DDS through the same path rules.
    const std::vector<uint8_t> png = imagefile::WritePng(2, 2, std::vector<uint8_t>(16, 0x40));
    const std::vector<uint8_t> dds = imagefile::WriteDds({});
    for (const auto& [name, bytes] : {std::pair{"/tex.png", png}, std::pair{"/tex.dds", dds}}) {
        f = std::fopen((std::string(folder) + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        IDirect3DTexture9* texture = nullptr;
        std::string upper = std::string(folder) + name;
        // Only the part after the folder is put in upper case. The file on disk keeps its
        // lower-case name, so loading works only if the path lookup ignores letter case.
        for (size_t i = std::string(folder).size(); i < upper.size(); ++i) upper[i] = char(std::toupper(upper[i]));
        EXPECT_EQ(D3DXCreateTextureFromFileA(m_Device, upper.c_str(), &texture), D3D_OK) << name;
        ASSERT_NE(texture, nullptr) << name;
        EXPECT_EQ(texture->Format(), D3DFMT_A8R8G8B8);
        texture->Release();
        std::remove((std::string(folder) + name).c_str());
    }
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(D3DXCreateTextureFromFileA(m_Device, (std::string(folder) + "/none.png").c_str(), &texture),
              D3DERR_NOTFOUND);
    EXPECT_EQ(texture, nullptr);
    // rmdir removes only an empty folder, so the effect file goes first; the texture files were
    // removed inside the loop.
    std::remove(path.c_str());
    rmdir(folder);
}

// Runs effects on a device that really draws, so that the results can be checked as pixels and
// shader sources meet a real compile.
class EffectGl : public d3d9test::GlDeviceTest {
protected:
    // Clears the target to black and draws a full-target quad (POSITION only) in every pass of
    // the current technique; `inPass` runs after each BeginPass. The number of passes drawn.
    UINT DrawQuadInEachPass(ID3DXEffect* effect, const std::function<void(UINT)>& inPass = {}) {
        // One three-float position at offset 0, so a vertex is 12 bytes, the stride passed to the
        // draw as sizeof quad[0].
        const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
        IDirect3DVertexDeclaration9* declaration = nullptr;
        // Zero passes tells the caller that nothing was drawn; the tests compare the returned
        // count before they look at pixels.
        if (m_Device->CreateVertexDeclaration(elements, &declaration) != D3D_OK) return 0;
        m_Device->SetVertexDeclaration(declaration);
        // Lower left, lower right, upper left, upper right: as a strip these four make two
        // triangles. With an identity gWVP the corners are clip coordinates, so -1 to 1 covers the
        // whole target.
        const float quad[4][3] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        UINT passes = 0;
        if (effect->Begin(&passes, 0) == D3D_OK) {
            for (UINT p = 0; p < passes; ++p) {
                effect->BeginPass(p);
                // Runs between BeginPass and the draw, so values set by the callback have to reach
                // the device without another BeginPass.
                if (inPass) inPass(p);
                m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]);
                effect->EndPass();
            }
            effect->End();
        }
        // The device lets go of the declaration before the local reference is released.
        m_Device->SetVertexDeclaration(nullptr);
        declaration->Release();
        return passes;
    }
};

TEST_F(EffectGl, CompileErrorsComeBackAsOneLineNamingFileLineAndPass) {
    char folder[] = "/tmp/vo_effect_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/Broken.fx";
    const int pass = SimpleSourceLines() + 3;
    struct Case {
        const char* name;
        std::string text;
        std::string head;
        const char* reason;
    };
    // An entry that does not exist has no position of its own, so the error points at the pass and
    // names the technique, pass and shader. An error inside the HLSL points at its own line, the
    // third here. Both start with the path of the file, where effects loaded from memory start
    // with "memory".
    const Case cases[] = {
        {"missing entry", effectfile::Write(effectfile::SimpleSource(), {{"T", {{"P", "MainVS", "NoSuchPS", {}}}}}),
         path + "(" + std::to_string(pass) + "): error: ", "NoSuchPS' not found (technique T, pass P, pixel shader NoSuchPS)"},
        {"HLSL error on line 3",
         effectfile::Write("float4x4 gWVP;\n\nfloat4 MainVS() : POSITION { return undefinedThing; }\n"
                           "float4 MainPS() : COLOR0 { return 1.0; }\n",
                           {{"T", {{"P", "MainVS", "MainPS", {}}}}}),
         path + "(3): error: ", "undefinedThing"},
    };
    // Each case writes over the same file, so the path in the expected message stays the same.
    for (const Case& c : cases) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(c.text.data(), 1, c.text.size(), f);
        std::fclose(f);
        ID3DXEffect* effect = nullptr;
        ID3DXBuffer* errors = nullptr;
        EXPECT_EQ(D3DXCreateEffectFromFileA(m_Device, path.c_str(), nullptr, nullptr, D3DXSHADER_DEBUG, nullptr, &effect,
                                            &errors),
                  D3DXERR_INVALIDDATA)
            << c.name;
        EXPECT_EQ(effect, nullptr) << c.name;
        const std::string text = ErrorText(errors);
        EXPECT_EQ(text.rfind(c.head, 0), 0u) << c.name << ": " << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << c.name << ": " << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << c.name << ": one line: " << text;
        if (errors) errors->Release();
        if (effect) effect->Release();
    }
    std::remove(path.c_str());
    rmdir(folder);
}

TEST_F(EffectGl, ATwoPassTechniqueDrawsEachPass) {
    // Pass 0 draws red over the whole target; pass 1 blends gColor * gTint at half alpha over it.
    Pass red{"Red", "MainVS", "RedPS", {{"CULLMODE", "NONE"}, {"ZENABLE", "FALSE"}}};
    // Sets neither CULLMODE nor ZENABLE: what pass 0 set stays in force until End, so the second
    // quad is drawn under the same two states.
    Pass blend{"Blend",
               "MainVS",
               "MainPS",
               {{"ALPHABLENDENABLE", "TRUE"}, {"SRCBLEND", "SRCALPHA"}, {"DESTBLEND", "INVSRCALPHA"}}};
    const std::string text = effectfile::Write(effectfile::SimpleSource(), {{"Two", {red, blend}}});
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    ASSERT_EQ(D3DXCreateEffect(m_Device, text.data(), UINT(text.size()), nullptr, nullptr, 0, nullptr, &effect, &errors),
              D3D_OK)
        << ErrorText(errors);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    ASSERT_EQ(effect->SetMatrix("gWVP", &identity), D3D_OK);
    // Leaves pass 0 alone and sets the colour in pass 1 only, so the value has to reach the shader
    // after its pass has begun.
    const UINT passes = DrawQuadInEachPass(effect, [effect](UINT p) {
        if (p != 1) return;
        // Set after BeginPass: applies at this pass's draw.
        const D3DXVECTOR4 blue{0.0f, 0.0f, 1.0f, 0.5f};
        effect->SetVector("gColor", &blue);
        effect->SetFloat("gTint", 1.0f);
    });
    ASSERT_EQ(passes, 2u);
    const std::vector<D3DCOLOR> pixels = ReadBackBuffer();
    ASSERT_EQ(pixels.size(), size_t(kSize) * kSize);
    // Half red under half blue (the tint also halves alpha: 0.5 * 1.0).
    const D3DCOLOR c = pixels[32 * kSize + 32];
    // The source is blue with alpha 0.5 over red. Red becomes 0 * 0.5 + 1 * 0.5 and blue 1 * 0.5 +
    // 0 * 0.5, each 127.5 of 255, while green stays 0. The margins allow for rounding in the
    // blend.
    EXPECT_NEAR(int((c >> 16) & 0xff), 128, 3);
    EXPECT_NEAR(int(c & 0xff), 128, 3);
    EXPECT_NEAR(int((c >> 8) & 0xff), 0, 2);
    effect->Release();
}

TEST_F(EffectGl, ATextureSetByNameDrawsThroughItsSamplerState) {
    // Two techniques; the second samples a 2 x 2 texture through a point-filtered sampler_state
    // over a quad whose top-left corner is texture coordinate (0, 0).
    const std::string text = effectfile::Write(effectfile::SimpleSource(),
                                               {{"Flat", {{"P0", "MainVS", "RedPS", {}}}},
                                                {"Textured", {{"P0", "MainVS", "TexPS", {{"CullMode", "NONE"}, {"ZEnable", "FALSE"}}}}}});
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    ASSERT_EQ(D3DXCreateEffect(m_Device, text.data(), UINT(text.size()), nullptr, nullptr, 0, nullptr, &effect, &errors),
              D3D_OK)
        << ErrorText(errors);
    IDirect3DTexture9* texture = FourTexels(m_Device);
    ASSERT_NE(texture, nullptr);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // "Flat" comes first and would be current by default, drawing plain red, so the textured
    // technique has to be chosen.
    ASSERT_EQ(effect->SetTechnique(effect->GetTechniqueByName("Textured")), D3D_OK);
    ASSERT_EQ(effect->SetMatrix(effect->GetParameterByName(nullptr, "gWVP"), &identity), D3D_OK);
    ASSERT_EQ(effect->SetTexture(effect->GetParameterByName(nullptr, "gTex"), texture), D3D_OK);
    // Linear filtering on the device: the sampler_state's POINT must win.
    m_Device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    m_Device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    ASSERT_EQ(DrawQuadInEachPass(effect), 1u);
    const std::vector<D3DCOLOR> pixels = ReadBackBuffer();
    ASSERT_EQ(pixels.size(), size_t(kSize) * kSize);
    // x counts from the left and y from the top, as the index y * kSize + x below reads the
    // pixels.
    struct Probe {
        UINT x, y;
        D3DCOLOR colour;
    };
    // The probes next to the middle lines would be mixed under linear filtering.
    const Probe probes[] = {{8, 8, 0xFFFF0000},  {kSize / 2 - 1, 8, 0xFFFF0000}, {kSize / 2 + 1, 8, 0xFF00FF00},
                            {8, kSize - 8, 0xFF0000FF}, {kSize - 8, kSize / 2 + 1, 0xFFFFFFFF}};
    // The top half should be red then green, the lower half blue then white, each texel filling a
    // quarter of the target. One pixel to either side of the middle already has to show the pure
    // colour.
    for (const Probe& p : probes) {
        const D3DCOLOR c = pixels[p.y * kSize + p.x];
        // Compares blue, green and red in turn; alpha is left out.
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int((c >> shift) & 0xff), int((p.colour >> shift) & 0xff), 2)
                << p.x << "," << p.y << " got " << std::hex << c;
    }
    texture->Release();
    effect->Release();
}

}  // namespace
