// The shader compile call over a source, as the game makes it: each stage's profile with entry
// "main", once bare (as the post shaders are compiled) and once with the standard shader's macros
// for its default features; an accepted stage's constant table is walked and set to its defaults
// on the recording device, and the code becomes a shader there. The seeds are every file shipped
// under fs/shader/ (HLSL), read from the data folder beside the program.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "graphics_rig.h"
#include "platform/d3d9/d3dx_shader.h"
#include "platform/win32/module_path.h"
#include "xw/shader/xw_shader_defines.h"
#include "xw/shader/xw_shader_key.h"

namespace fuzz_shader_compile {

std::filesystem::path ShaderFolder() {
    char program[4096] = {};
    const DWORD length = GetModuleFileNameA(nullptr, program, sizeof program);
    if (length == 0 || length >= sizeof program) return {};
    return std::filesystem::path(program).parent_path() / "fs" / "shader";
}

std::vector<FuzzSeed> Seeds() {
    std::vector<FuzzSeed> seeds;
    std::error_code error;
    const std::filesystem::path folder = ShaderFolder();
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (!it->is_regular_file()) continue;
        std::ifstream file(it->path(), std::ios::binary);
        FuzzSeed seed;
        seed.name = std::filesystem::relative(it->path(), folder).string();
        std::replace(seed.name.begin(), seed.name.end(), '/', '_');
        seed.bytes.assign(std::istreambuf_iterator<char>(file), {});
        seeds.push_back(std::move(seed));
    }
    std::sort(seeds.begin(), seeds.end(), [](const FuzzSeed& a, const FuzzSeed& b) { return a.name < b.name; });
    return seeds;
}

void UseStage(bool pixel, ID3DXBuffer* code, ID3DXConstantTable* constants) {
    IDirect3DDevice9* device = fuzzgfx::Rig().device;
    D3DXCONSTANTTABLE_DESC table{};
    if (constants->GetDesc(&table) == D3D_OK) {
        for (UINT i = 0; i < table.Constants; ++i) {
            D3DXHANDLE handle = constants->GetConstant(nullptr, i);
            D3DXCONSTANT_DESC desc{};
            UINT count = 1;
            if (handle == nullptr || constants->GetConstantDesc(handle, &desc, &count) != D3D_OK) continue;
            const float values[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
            constants->SetFloatArray(device, handle, values, 16);
            if (desc.Elements > 1) constants->GetConstantElement(handle, desc.Elements - 1);
        }
    }
    constants->SetDefaults(device);
    const auto* function = static_cast<const DWORD*>(code->GetBufferPointer());
    if (pixel) {
        IDirect3DPixelShader9* shader = nullptr;
        if (device->CreatePixelShader(function, &shader) == D3D_OK && shader != nullptr) shader->Release();
    } else {
        IDirect3DVertexShader9* shader = nullptr;
        if (device->CreateVertexShader(function, &shader) == D3D_OK && shader != nullptr) shader->Release();
    }
}

void Run(const uint8_t* data, size_t size) {
    if (!fuzzgfx::Rig().ready) return;
    static D3DXMACRO standard[kXwShaderMacroCapacity];
    static char text[kXwShaderMacroTextBytes];
    static const bool defined = [] {
        XwShaderFeatures features{};
        XwStdShaderDefines(standard, text, &features);
        return true;
    }();
    (void)defined;
    const std::string source(reinterpret_cast<const char*>(data), size);
    for (const char* profile : {"vs_3_0", "ps_3_0"}) {
        for (const D3DXMACRO* macros : {static_cast<const D3DXMACRO*>(nullptr), static_cast<const D3DXMACRO*>(standard)}) {
            ID3DXBuffer* code = nullptr;
            ID3DXBuffer* errors = nullptr;
            ID3DXConstantTable* constants = nullptr;
            const HRESULT hr = D3DXCompileShader(source.data(), static_cast<UINT>(source.size()), macros, nullptr,
                                                 "main", profile, 0, &code, &errors, &constants);
            if (SUCCEEDED(hr) && code != nullptr && constants != nullptr) UseStage(profile[0] == 'p', code, constants);
            if (code != nullptr) code->Release();
            if (errors != nullptr) errors->Release();
            if (constants != nullptr) constants->Release();
        }
    }
}

}  // namespace fuzz_shader_compile

VO_FUZZ_TARGET(shader_compile)
