// Compiling standard shader variants through the D3DX compile call.
#include <vector>

#include "xw/device/xw_device.h"
#include "xw/shader/xw_shader_defines.h"
#include "xw/shader/xw_shader_table.h"

namespace {

// Compiles one stage; error text goes to the error hook only when compiling failed.
HRESULT CompileStage(const char* source, uint32_t length, int32_t kind, const XwShaderFeatures* features,
                     ID3DXBuffer** code, ID3DXConstantTable** constants) {
    D3DXMACRO macros[kXwShaderMacroCapacity];
    std::vector<char> text(kXwShaderMacroTextBytes);
    XwStdShaderDefines(macros, text.data(), features);
    ID3DXBuffer* errors = nullptr;
    const char* profile = kind == 0 ? xwGetVertexShaderProfile() : xwGetPixelShaderProfile();
    const HRESULT hr = D3DXCompileShader(source, length, macros, xwGetShaderInclude(), "main", profile,
                                         xwGetShaderCompileFlags(), code, &errors, constants);
    if (errors) {
        if (FAILED(hr)) {
            if (XwShaderErrorHook hook = xwGetShaderErrorHook())
                hook(kind, static_cast<const char*>(errors->GetBufferPointer()), errors->GetBufferSize());
        }
        errors->Release();
    }
    return hr;
}

void Release(ID3DXConstantTable* table) {
    if (table) table->Release();
}

}  // namespace

int32_t xwCompileStdShader(const char* source, uint32_t length, int32_t kind, const XwShaderFeatures* features,
                           ID3DXBuffer** outCode, ID3DXConstantTable** outConstantTable) {
    return SUCCEEDED(CompileStage(source, length, kind, features, outCode, outConstantTable)) ? 0 : -1;
}

int32_t xwCompileShaderVariants(const char* vsSource, uint32_t vsLength, const char* psSource, uint32_t psLength) {
    XwShaderFeatures features;
    while (xwPreparePendingShader(&features) > 0) {
        IDirect3DDevice9* device = xwGetDevice();
        XwShaderCompileResult result{};
        result.m_Success = 1;
        ID3DXBuffer* code = nullptr;
        if (FAILED(CompileStage(vsSource, vsLength, 0, &features, &code, &result.m_VertexConstants))) return -1;
        const bool vertexMade =
            device && SUCCEEDED(device->CreateVertexShader(static_cast<const DWORD*>(code->GetBufferPointer()),
                                                           &result.m_VertexShader));
        code->Release();
        if (!vertexMade) {
            Release(result.m_VertexConstants);
            return -2;
        }
        code = nullptr;
        if (FAILED(CompileStage(psSource, psLength, 1, &features, &code, &result.m_PixelConstants))) {
            result.m_VertexShader->Release();
            Release(result.m_VertexConstants);
            return -3;
        }
        const bool pixelMade = SUCCEEDED(
            device->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &result.m_PixelShader));
        code->Release();
        if (!pixelMade) {
            result.m_VertexShader->Release();
            Release(result.m_VertexConstants);
            Release(result.m_PixelConstants);
            return -4;
        }
        xwStoreCompiledShader(&result, &features);
    }
    return 0;
}
