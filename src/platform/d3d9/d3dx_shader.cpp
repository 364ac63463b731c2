// D3DXCompileShader: HLSL through the front and back ends of d3dx_hlsl.h, validation by the GL
// compiler when a context is up, and the alpha test every pixel program carries.
#include "platform/d3d9/d3dx_shader.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d9/d3dx_hlsl.h"

namespace d3d9 {
namespace {

ShaderReflector g_Reflector = nullptr;

}  // namespace

const char* AlphaTestGlsl() {
    return R"(
uniform ivec2 xw_AlphaTest;  // compare function (0 = off), reference 0..255
void xw_ApplyAlphaTest(float alpha) {
    if (xw_AlphaTest.x == 0) return;
    float a = floor(clamp(alpha, 0.0, 1.0) * 255.0 + 0.5);
    float r = float(xw_AlphaTest.y);
    bool pass;
    switch (xw_AlphaTest.x) {
        case 1: pass = false; break;
        case 2: pass = a < r; break;
        case 3: pass = a == r; break;
        case 4: pass = a <= r; break;
        case 5: pass = a > r; break;
        case 6: pass = a != r; break;
        case 7: pass = a >= r; break;
        default: pass = true; break;
    }
    if (!pass) discard;
}
)";
}

std::string WithoutAlphaTest(const std::string& glsl) {
    const std::string test = AlphaTestGlsl();
    if (glsl.size() < test.size() || glsl.compare(glsl.size() - test.size(), test.size(), test) != 0) return {};
    return glsl.substr(0, glsl.size() - test.size()) + "\nvoid xw_ApplyAlphaTest(float alpha) {}\n";
}

void SetShaderReflector(ShaderReflector reflector) { g_Reflector = reflector; }

}  // namespace d3d9

namespace {

// Set while a caller that reports failures itself compiles (see CompileShaderUnlogged).
thread_local bool g_QuietFailures = false;

HRESULT Fail(const std::string& message, ID3DXBuffer** errors) {
    if (errors) {
        std::vector<uint8_t> bytes(message.begin(), message.end());
        bytes.push_back(0);
        *errors = new ID3DXBuffer(std::move(bytes));
    }
    if (!g_QuietFailures) d3d9::Log("D3DXCompileShader: %s", message.c_str());
    return E_FAIL;
}

bool IsHlslProfile(const std::string& profile) {
    for (const char* known : {"vs_1_1", "vs_2_0", "vs_2_a", "vs_2_sw", "vs_3_0", "ps_2_0", "ps_2_a", "ps_2_b", "ps_2_sw",
                              "ps_3_0"}) {
        if (profile == known) return true;
    }
    return false;
}

void Hand(const d3d9::ShaderCode& code, ID3DXBuffer** shader, ID3DXConstantTable** constants) {
    if (constants) *constants = new ID3DXConstantTable(code.pixel, code.constants);
    if (shader) *shader = new ID3DXBuffer(d3d9::PackShaderCode(code));
}

// D3DX messages name an in-memory source "memory".
HRESULT CompileHlsl(const std::string& text, const D3DXMACRO* defines, ID3DXInclude* include, const std::string& entry,
                    const std::string& profile, bool pixel, ID3DXBuffer** shader, ID3DXBuffer** errors,
                    ID3DXConstantTable** constants) {
    if (!IsHlslProfile(profile)) {
        return Fail("error: unknown or unsupported profile '" + profile + "'\n", errors);
    }
    std::string messages;
    d3d9::hlsl::Spirv spirv;
    d3d9::ShaderCode code;
    if (!d3d9::hlsl::CompileToSpirv(text, "memory", defines, include, entry, pixel, &spirv, &messages) ||
        !d3d9::hlsl::TranslateToGlsl(spirv, pixel, &code, &messages)) {
        return Fail(messages, errors);
    }
    if (d3d9::g_Reflector) {
        std::vector<std::string> active;
        std::string log;
        if (!d3d9::g_Reflector(pixel, code.glsl, &active, &log)) {
            return Fail("error: the GL compiler refuses the translated shader: " + log, errors);
        }
    }
    Hand(code, shader, constants);
    return D3D_OK;
}

}  // namespace

HRESULT D3DXCompileShader(LPCSTR source, UINT sourceLength, const D3DXMACRO* defines, ID3DXInclude* include,
                          LPCSTR entry, LPCSTR profile, DWORD, ID3DXBuffer** shader, ID3DXBuffer** errors,
                          ID3DXConstantTable** constants) {
    if (shader) *shader = nullptr;
    if (errors) *errors = nullptr;
    if (constants) *constants = nullptr;
    if (!source || !entry || !profile) {
        return D3DERR_INVALIDCALL;
    }
    const std::string prof = profile;
    const bool pixel = prof.rfind("ps_", 0) == 0;
    if (!pixel && prof.rfind("vs_", 0) != 0) {
        return Fail("unknown profile '" + prof + "'\n", errors);
    }
    // The source ends at its first NUL: game file reads hand over zero-padded, sector-sized buffers.
    const void* nul = std::memchr(source, '\0', sourceLength);
    const size_t textLength = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - source) : sourceLength;
    return CompileHlsl(std::string(source, textLength), defines, include, entry, prof, pixel, shader, errors, constants);
}

HRESULT d3d9::CompileShaderUnlogged(LPCSTR source, UINT sourceLength, const D3DXMACRO* defines, ID3DXInclude* include,
                                    LPCSTR entry, LPCSTR profile, ID3DXBuffer** shader, ID3DXBuffer** errors,
                                    ID3DXConstantTable** constants) {
    g_QuietFailures = true;
    const HRESULT hr =
        D3DXCompileShader(source, sourceLength, defines, include, entry, profile, 0, shader, errors, constants);
    g_QuietFailures = false;
    return hr;
}

HRESULT D3DXGetShaderConstantTable(const DWORD* function, ID3DXConstantTable** constants) {
    d3d9::ShaderCode code;
    if (!constants) return D3DERR_INVALIDCALL;
    if (!d3d9::UnpackShaderCode(function, &code)) {
        d3d9::Log("D3DXGetShaderConstantTable: the code is not compiled shader code");
        return D3DERR_INVALIDCALL;
    }
    *constants = new ID3DXConstantTable(code.pixel, code.constants);
    return D3D_OK;
}

ULONG ID3DXBuffer::Release() {
    const ULONG left = --m_RefCount;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT D3DXCreateBuffer(DWORD bytes, ID3DXBuffer** buffer) {
    if (!buffer) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = new ID3DXBuffer(std::vector<uint8_t>(bytes));
    return D3D_OK;
}
