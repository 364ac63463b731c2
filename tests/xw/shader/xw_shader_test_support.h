// Helpers of the standard shader tests: a program table in a buffer of its own and the shader
// sources from the copied data folder.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "xw/fog/xw_fog.h"
#include "xw/material/xw_material.h"
#include "xw/mesh/xw_vertex_declaration.h"
#include "xw/shader/xw_lights.h"
#include "xw/shader/xw_shader_table.h"
#include "xw/shader/xw_shader_uniforms.h"
#include "xw/transform/xw_transform.h"
#include "support/data_fs_dir.h"

namespace xwtest {

inline std::string ReadDataFile(const std::string& relative) {
    std::ifstream in(std::string(VO_DATA_FS_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class ShaderTable {
public:
    explicit ShaderTable(int32_t capacity, const XwShaderProfile* profile = nullptr)
        : m_Buffer(static_cast<size_t>(xwGetStdShaderBufferSize(capacity)) / 8 + 1) {
        XwShaderProfile p;
        xwInitStdShaderProfile(&p);
        xwSetShaderCompileHook(nullptr);
        xwSetShaderErrorHook(nullptr);
        xwSetStdShaderSources(0, nullptr, 0, nullptr, 0);
        xwSetMaterialLightingType(0);
        xwResetShaderUniformState();
        xwInitStdShader(profile ? profile : &p, m_Buffer.data(), capacity);
    }
    ~ShaderTable() {
        xwReleaseShaders();
        xwSetStdShaderSources(0, nullptr, 0, nullptr, 0);
        xwSetShaderCompileHook(nullptr);
        xwSetShaderErrorHook(nullptr);
        xwInitStdShader(xwStdShaderProfile(), nullptr, 0);
    }

private:
    std::vector<uint64_t> m_Buffer;
};

// The standard shaders from the data folder over a table of 64 programs, with the lights, fog,
// transforms, vertex declaration and material cache reset: what world-space draws on the GL
// device need.
class StdShaderSession {
public:
    explicit StdShaderSession(const XwShaderProfile* profile = nullptr)
        : m_Vs(ReadDataFile("shader/xwstdshader.vs")), m_Ps(ReadDataFile("shader/xwstdshader.ps")), m_Table(64, profile) {
        xwSetStdShaderSources(1, m_Vs.data(), uint32_t(m_Vs.size()), m_Ps.data(), uint32_t(m_Ps.size()));
        xwInitLights();
        xwResetFog();
        xwResetTransformState();
        xwForgetVertexDeclaration();
        xwResetMaterialCache();
    }
    bool Loaded() const { return !m_Vs.empty() && !m_Ps.empty(); }

private:
    std::string m_Vs, m_Ps;
    ShaderTable m_Table;
};

inline XwShaderKey KeyOf(const XwShaderFeatures& f) {
    XwShaderKey key;
    xwPackShaderKey(&key, &f);
    return key;
}

}  // namespace xwtest
