// The standard shader's vertex-colour variants (untextured and textured) compiled on a GL device,
// for the effect runtime's pixel tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../../../xw/shader/xw_shader_test_support.h"
#include "xw/shader/xw_shader_uniforms.h"

namespace drawtest {

// Fills *table with a shader table of `capacity` programs holding the two variants; the other
// pending variants are filed as failed, as GL compiles are slow under the sanitizers, and take
// their places in the table: variants requested later need room beyond the 16 the standard
// profile requests at once. Fatal failures mark a broken set-up.
inline void CompileVertexColourShaders(IDirect3DDevice9* device, std::unique_ptr<xwtest::ShaderTable>* table,
                                       int32_t capacity = 16) {
    const std::string vs = xwtest::ReadDataFile("shader/xwstdshader.vs");
    const std::string ps = xwtest::ReadDataFile("shader/xwstdshader.ps");
    ASSERT_FALSE(vs.empty()) << "the build copies data/fs beside the tests";
    XwShaderProfile profile;
    xwInitStdShaderProfile(&profile);
    *table = std::make_unique<xwtest::ShaderTable>(capacity, &profile);
    std::vector<XwShaderKey> keys;
    for (int32_t textured = 0; textured < 2; ++textured) {
        XwShaderFeatures wanted;
        xwShaderFeaturesFromSwitches(&wanted, 0, 0, 1, textured, 0);
        xwRequestShaderFeatures(&wanted);
        keys.push_back(xwtest::KeyOf(wanted));
    }
    XwShaderFeatures f;
    while (xwPreparePendingShader(&f) > 0) {
        XwShaderCompileResult r{};
        if (std::find(keys.begin(), keys.end(), xwtest::KeyOf(f)) == keys.end()) {
            xwStoreCompiledShader(&r, &f);
            continue;
        }
        ID3DXBuffer* vsCode = nullptr;
        ID3DXBuffer* psCode = nullptr;
        ASSERT_EQ(xwCompileStdShader(vs.data(), uint32_t(vs.size()), 0, &f, &vsCode, &r.m_VertexConstants), 0);
        ASSERT_EQ(xwCompileStdShader(ps.data(), uint32_t(ps.size()), 1, &f, &psCode, &r.m_PixelConstants), 0);
        ASSERT_EQ(device->CreateVertexShader(static_cast<const DWORD*>(vsCode->GetBufferPointer()), &r.m_VertexShader), D3D_OK);
        ASSERT_EQ(device->CreatePixelShader(static_cast<const DWORD*>(psCode->GetBufferPointer()), &r.m_PixelShader), D3D_OK);
        vsCode->Release();
        psCode->Release();
        r.m_Success = 1;
        xwStoreCompiledShader(&r, &f);
    }
}

}  // namespace drawtest
