#include "platform/d3d9/d3dx_effect.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <unistd.h>

#include "platform/d3d9/d3d9_resources.h"
#include "platform/d3d9/d3dx_texture_file.h"
#include "datakit/effect_file_writer.h"
#include "support/platform/d3d9/gl_device_fixture.h"
#include "datakit/image_file_writer.h"
#include "support/platform/d3d9/recording_device_test.h"

namespace {

using effectfile::Pass;
using effectfile::Technique;

std::string ErrorText(ID3DXBuffer* buffer) {
    return buffer ? std::string(static_cast<const char*>(buffer->GetBufferPointer())) : std::string();
}

std::string TwoTechniqueFile() {
    Pass blend{"Blend", "MainVS", "MainPS", {{"ZWRITEENABLE", "FALSE"}, {"ALPHABLENDENABLE", "TRUE"}, {"SRCBLEND", "SRCALPHA"}}};
    Pass red{"Red", "MainVS", "RedPS", {{"CULLMODE", "NONE"}}};
    return effectfile::Write(effectfile::SimpleSource(), {{"Two", {blend, red}}, {"One", {red}}});
}

class EffectRecording : public d3d9test::RecordingDeviceTest {
protected:
    void TearDown() override {
        if (m_Effect) m_Effect->Release();
        RecordingDeviceTest::TearDown();
    }
    HRESULT Create(const std::string& text, std::string* errors = nullptr) {
        ID3DXBuffer* buffer = nullptr;
        const HRESULT hr = D3DXCreateEffect(m_Device, text.data(), UINT(text.size()), nullptr, nullptr,
                                            D3DXSHADER_DEBUG, nullptr, &m_Effect, &buffer);
        if (errors) *errors = ErrorText(buffer);
        if (buffer) buffer->Release();
        return hr;
    }

    ID3DXEffect* m_Effect = nullptr;
};

TEST_F(EffectRecording, HandlesByNameAndNullForUnknownNames) {
    std::string errors;
    ASSERT_EQ(Create(TwoTechniqueFile(), &errors), D3D_OK) << errors;
    const D3DXHANDLE two = m_Effect->GetTechniqueByName("Two");
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(m_Effect->GetCurrentTechnique(), two) << "the first technique is current";
    EXPECT_EQ(m_Effect->GetTechniqueByName("Missing"), nullptr);
    EXPECT_EQ(m_Effect->GetPassCount(two), 2u);
    EXPECT_EQ(m_Effect->SetTechnique("Missing"), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_Effect->GetCurrentTechnique(), two);
    EXPECT_EQ(m_Effect->SetTechnique(m_Effect->GetTechniqueByName("One")), D3D_OK);
    EXPECT_STREQ(m_Effect->GetCurrentTechnique(), "One");

    for (const char* name : {"gWVP", "gColor", "gTint", "gTex"})
        EXPECT_NE(m_Effect->GetParameterByName(nullptr, name), nullptr) << name;
    EXPECT_EQ(m_Effect->GetParameterByName(nullptr, "gMissing"), nullptr);
    EXPECT_EQ(m_Effect->SetFloat(m_Effect->GetParameterByName(nullptr, "gMissing"), 1.0f), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_Effect->SetFloat("gTint", 0.5f), D3D_OK) << "a name serves as a handle";
    EXPECT_EQ(m_Effect->SetFloat("gTex", 0.5f), D3DERR_INVALIDCALL) << "a sampler takes textures only";
}

TEST_F(EffectRecording, EachPassSetsItsShadersAndStatesAndEndRestoresThem) {
    ASSERT_EQ(Create(TwoTechniqueFile()), D3D_OK);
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
        if (p == 0) firstPixel = pixel;
        else EXPECT_NE(pixel, firstPixel) << "the second pass has its own pixel shader";
        pixel->Release();
        EXPECT_EQ(m_Effect->EndPass(), D3D_OK);
    }
    EXPECT_EQ(m_Effect->BeginPass(2), D3DERR_INVALIDCALL);
    ASSERT_EQ(m_Effect->End(), D3D_OK);
    DWORD zwrite = 0, cull = 0;
    m_Device->GetRenderState(D3DRS_ZWRITEENABLE, &zwrite);
    m_Device->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(zwrite, DWORD(TRUE));
    EXPECT_EQ(cull, DWORD(D3DCULL_CCW));
    IDirect3DPixelShader9* pixel = nullptr;
    m_Device->GetPixelShader(&pixel);
    EXPECT_EQ(pixel, nullptr);
    EXPECT_EQ(m_Effect->End(), D3DERR_INVALIDCALL);
}

TEST_F(EffectRecording, ValuesSetInsideAPassReachTheDeviceAtOnce) {
    ASSERT_EQ(Create(TwoTechniqueFile()), D3D_OK);
    ASSERT_EQ(m_Effect->Begin(nullptr, 0), D3D_OK);
    ASSERT_EQ(m_Effect->BeginPass(0), D3D_OK);
    const D3DXVECTOR4 color{0.25f, 0.5f, 0.75f, 1.0f};
    m_Device->ResetCallCounts();
    ASSERT_EQ(m_Effect->SetVector("gColor", &color), D3D_OK);
    EXPECT_EQ(m_Device->CallCount(d3d9::Call::SetPixelShaderConstantF), 1u);
    // Read back through the pixel stage's register of gColor.
    IDirect3DPixelShader9* pixel = nullptr;
    m_Device->GetPixelShader(&pixel);
    ASSERT_NE(pixel, nullptr);
    UINT reg = ~0u;
    for (const d3d9::ShaderConstant& c : pixel->Code().constants)
        if (c.name == "gColor") reg = c.registerIndex;
    pixel->Release();
    ASSERT_NE(reg, ~0u);
    float back[4] = {};
    m_Device->GetPixelShaderConstantF(reg, back, 1);
    EXPECT_FLOAT_EQ(back[0], 0.25f);
    EXPECT_FLOAT_EQ(back[2], 0.75f);
    m_Effect->EndPass();
    m_Effect->End();
}

TEST_F(EffectRecording, MalformedFilesFailWithTheirReason) {
    const std::string good = TwoTechniqueFile();
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    };
    const Case cases[] = {
        {"no header", "%source\nvoid f(){}\n%technique T\n%pass P\n%vertex A\n%pixel B\n", "%effect 1"},
        {"pass outside technique", "%effect 1\n%source\n%pass P\n", "outside a technique"},
        {"unknown directive", "%effect 1\n%source\n%shader x\n", "unknown directive"},
        {"unknown state", effectfile::Write("", {{"T", {{"P", "A", "B", {{"FOGGY", "1"}}}}}}), "unknown render state"},
        {"bad state value", effectfile::Write("", {{"T", {{"P", "A", "B", {{"ZENABLE", "MAYBE"}}}}}}), "bad state value"},
        {"pass without pixel entry", effectfile::Write("", {{"T", {{"P", "A", "", {}}}}}), "an entry needs one name"},
        {"technique without pass", "%effect 1\n%source\n%technique T\n", "has no pass"},
        {"text before the source", "%effect 1\nvoid f() {}\n%source\n", "outside the source block"},
        {"two sources", "%effect 1\n%source\n%source\n", "a second %source"},
        {"duplicate technique", effectfile::Write("", {{"T", {{}}}, {"T", {{}}}}), "given twice"},
        {"NUL byte", std::string("%effect 1\n%source\n\0\n", 20), "NUL"},
    };
    for (const Case& c : cases) {
        std::string errors;
        EXPECT_EQ(Create(c.text, &errors), D3DXERR_INVALIDDATA) << c.name;
        EXPECT_EQ(m_Effect, nullptr) << c.name;
        EXPECT_NE(errors.find(c.reason), std::string::npos) << c.name << ": " << errors;
        if (m_Effect) m_Effect->Release(), m_Effect = nullptr;
    }
    // The caller goes on: a good file still loads on the same device.
    EXPECT_EQ(Create(good), D3D_OK);
}

TEST_F(EffectRecording, DamagedAndTruncatedFilesNeverCrash) {
    const std::string good = TwoTechniqueFile();
    std::mt19937 random(81);
    for (int round = 0; round < 200; ++round) {
        std::string damaged = good;
        if (round % 2 == 0) {
            damaged.resize(random() % good.size());
        } else {
            for (int flips = 0; flips < 4; ++flips) damaged[random() % damaged.size()] = char(random() % 256);
        }
        std::string errors;
        const HRESULT hr = Create(damaged, &errors);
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
    std::remove(path.c_str());
    rmdir(folder);
}

class EffectGl : public d3d9test::GlDeviceTest {};

TEST_F(EffectGl, CompileErrorsComeBackAsTextNamingThePass) {
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    };
    const Case cases[] = {
        {"missing entry", effectfile::Write(effectfile::SimpleSource(), {{"T", {{"P", "MainVS", "NoSuchPS", {}}}}}),
         "T.P pixel entry NoSuchPS"},
        {"GLSL error", effectfile::Write("void MainVS() { gl_Position = undefinedThing; }\nvoid MainPS() {}\n",
                                         {{"T", {{"P", "MainVS", "MainPS", {}}}}}),
         "T.P vertex entry MainVS"},
    };
    for (const Case& c : cases) {
        ID3DXEffect* effect = nullptr;
        ID3DXBuffer* errors = nullptr;
        EXPECT_EQ(D3DXCreateEffect(m_Device, c.text.data(), UINT(c.text.size()), nullptr, nullptr, 0, nullptr, &effect,
                                   &errors),
                  D3DXERR_INVALIDDATA)
            << c.name;
        EXPECT_EQ(effect, nullptr) << c.name;
        EXPECT_NE(ErrorText(errors).find(c.reason), std::string::npos) << c.name << ": " << ErrorText(errors);
        if (errors) errors->Release();
        if (effect) effect->Release();
    }
}

TEST_F(EffectGl, ATwoPassTechniqueDrawsEachPass) {
    // Pass 0 draws red over the whole target; pass 1 blends gColor * gTint at half alpha over it.
    Pass red{"Red", "MainVS", "RedPS", {{"CULLMODE", "NONE"}, {"ZENABLE", "FALSE"}}};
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
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(m_Device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    m_Device->SetVertexDeclaration(declaration);
    const float quad[4][3] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);

    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    for (UINT p = 0; p < passes; ++p) {
        effect->BeginPass(p);
        if (p == 1) {
            // Set after BeginPass: applies at this pass's draw.
            const D3DXVECTOR4 blue{0.0f, 0.0f, 1.0f, 0.5f};
            effect->SetVector("gColor", &blue);
            effect->SetFloat("gTint", 1.0f);
        }
        m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]);
        effect->EndPass();
    }
    effect->End();
    const std::vector<D3DCOLOR> pixels = ReadBackBuffer();
    ASSERT_EQ(pixels.size(), size_t(kSize) * kSize);
    // Half red under half blue (the tint also halves alpha: 0.5 * 1.0).
    const D3DCOLOR c = pixels[32 * kSize + 32];
    EXPECT_NEAR(int((c >> 16) & 0xff), 128, 3);
    EXPECT_NEAR(int(c & 0xff), 128, 3);
    EXPECT_NEAR(int((c >> 8) & 0xff), 0, 2);
    m_Device->SetVertexDeclaration(nullptr);
    declaration->Release();
    effect->Release();
}

}  // namespace
