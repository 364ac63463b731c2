// Helpers of the standard shader tests: a program table in a buffer of its own and the shader
// sources from the copied data folder.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "xw/shader/xw_shader_table.h"
#include "xw/shader/xw_shader_uniforms.h"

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

inline XwShaderKey KeyOf(const XwShaderFeatures& f) {
    XwShaderKey key;
    xwPackShaderKey(&key, &f);
    return key;
}

}  // namespace xwtest
