/*
 * Turns the graphics library's pending shader variants into device shaders by way of a disk cache.
 * QmxShaderCacheInit must run first, since it stores the device and installs the include handler.
 * QmxLoadStdShaders then takes each pending variant, gets the code of both stages from cache
 * files, compiling them when needed, and stores the result with the library. During a compile an
 * error hook collects the message text, which goes to the error log if the compile fails.
 */
#include "effect/core/draw/qmx_shader_cache.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "effect/core/qm_string.h"
#include "framework/base/vo_debug.h"
#include "scenegfx/shader/ka_shader_cache_file.h"
#include "scenegfx/shader/ka_std_shader.h"
#include "xw/device/xw_device.h"
#include "xw/device/xw_window_info.h"
#include "xw/shader/xw_shader_table.h"

namespace {

// A snapshot taken by QmxShaderCacheInit; a device or window change afterwards is not seen until
// it runs again.
struct ShaderCacheState {
    IDirect3DDevice9* device = nullptr;
    HWND window = nullptr;
};

ShaderCacheState g_ShaderCache;

// Compiles hand the include handler to the graphics library's compile; it forwards to the
// runtime's include callback.
class QmxIncludeHandler final : public ID3DXInclude {
public:
    // The include type and the parent file's data are ignored, so a nested include is looked up in
    // the same folders as a top-level one, not relative to its parent.
    HRESULT Open(D3DXINCLUDE_TYPE, LPCSTR name, LPCVOID, LPCVOID* data, UINT* bytes) override {
        QmxShaderIncludeRecord record{name, data, bytes};
        return QmxShaderInclude(QMX_INCLUDE_MESSAGE_OPEN, QMX_INCLUDE_KIND_OPEN, &record);
    }
    HRESULT Close(LPCVOID data) override {
        QmxShaderIncludeRecord record{data, nullptr, nullptr};
        return QmxShaderInclude(QMX_INCLUDE_MESSAGE_CLOSE, QMX_INCLUDE_KIND_CLOSE, &record);
    }
};

// The library is given this object's address, so it has static lifetime rather than living in a
// function.
QmxIncludeHandler g_QmxIncludeHandler;

// The compile's error text while QmxCompileShaderToFile runs; earlier hooks still get it.
struct CompileErrorCapture {
    std::string text;
    XwShaderErrorHook previous = nullptr;
};
// Points to a capture on the stack of the running QmxCompileShaderToFile, and is null outside it.
CompileErrorCapture* g_CompileErrors = nullptr;

void CaptureCompileErrors(int32_t kind, const char* text, uint32_t size) {
    if (g_CompileErrors == nullptr) return;
    // The length stops at the first terminator or at size, whichever comes first, so text without
    // a terminator is not overrun. Assigning replaces earlier text: the last message of a compile
    // is the one logged.
    g_CompileErrors->text.assign(text != nullptr ? text : "", text != nullptr ? strnlen(text, size) : 0);
    if (g_CompileErrors->previous != nullptr) g_CompileErrors->previous(kind, text, size);
}

XwShaderKey KeyOf(const XwShaderFeatures* request) {
    XwShaderKey key{};
    xwPackShaderKey(&key, request);
    return key;
}

// Clears the record after releasing, so a second call would release nothing.
void ReleaseCompileResult(XwShaderCompileResult* result) {
    if (result->m_VertexShader) result->m_VertexShader->Release();
    if (result->m_PixelShader) result->m_PixelShader->Release();
    if (result->m_VertexConstants) result->m_VertexConstants->Release();
    if (result->m_PixelConstants) result->m_PixelConstants->Release();
    *result = XwShaderCompileResult{};
}

// One stage of a variant: the cached code, compiled into the file first when forced or missing.
bool LoadStageCode(const char* source, uint32_t length, int32_t kind, const XwShaderFeatures* request,
                   const std::string& folder, bool force, std::vector<uint8_t>& buffer, std::vector<uint8_t>* code) {
    const bool pixel = kind == 1;
    const XwShaderKey key = KeyOf(request);
    const std::string path = kashader::CacheFileName(folder, key, pixel);
    const uint64_t hash = kashader::SourceHash(source, length);
    // Force skips only this first read; the read after the compile still happens.
    if (!force && kashader::LoadCacheFile(path, key, pixel, hash, buffer, code)) return true;
    if (QmxCompileShaderToFile(source, length, kind, request, path.c_str()) < 0) return false;
    // The compile writes only to the file, so the code is read back from there. Fresh and cached
    // variants thus pass through the same loader.
    if (kashader::LoadCacheFile(path, key, pixel, hash, buffer, code)) return true;
    VoPrintWarning("QmxLoadStdShaders: cannot read %s back", path.c_str());
    return false;
}

void StdShaderFileName(QmString* out, const char* folder, const XwShaderFeatures* request, bool pixel) {
    if (out == nullptr || request == nullptr) return;
    const std::string name = kashader::CacheFileName(folder != nullptr ? folder : "", KeyOf(request), pixel);
    out->Assign(name.c_str(), static_cast<int32_t>(name.size()));
}

}  // namespace

void QmxShaderCacheInit() {
    g_ShaderCache.device = xwGetDevice();
    g_ShaderCache.window = static_cast<HWND>(xwGetWindowInfo()->m_Window);
    // Drops folders set earlier, so include paths have to be set after this call.
    QmxClearIncludePaths();
    xwSetShaderInclude(&g_QmxIncludeHandler);
}

IDirect3DDevice9* QmxShaderCacheGetDevice() { return g_ShaderCache.device; }

HWND QmxShaderCacheGetWindow() { return g_ShaderCache.window; }

void QmxStdShaderFileVs(QmString* out, const char* folder, const XwShaderFeatures* request) {
    StdShaderFileName(out, folder, request, false);
}

void QmxStdShaderFilePs(QmString* out, const char* folder, const XwShaderFeatures* request) {
    StdShaderFileName(out, folder, request, true);
}

void QmxWriteShaderErrorLog(int32_t kind, const char* text) {
    // The mode truncates the file, so it holds only the latest failure.
    std::FILE* file = std::fopen("error.log", "wb");
    if (file == nullptr) {
        VoPrintWarning("QmxWriteShaderErrorLog: cannot create error.log");
        return;
    }
    const char* heading = kind == 0 ? "Compile error in vertex shader.\n"
                          : kind == 1 ? "Compile error in pixel shader.\n"
                                      : "";
    std::fputs(heading, file);
    if (text != nullptr) std::fputs(text, file);
    std::fclose(file);
}

// Swaps in the capturing hook around the compile and puts the old one back before the log is
// written. Invalid arguments return -1 early, without touching the log.
int32_t QmxCompileShaderToFile(const char* source, uint32_t length, int32_t kind, const XwShaderFeatures* request,
                               const char* path) {
    if (source == nullptr || request == nullptr || path == nullptr || (kind != 0 && kind != 1)) return -1;
    const XwShaderKey key = KeyOf(request);
    CompileErrorCapture capture;
    capture.previous = xwGetShaderErrorHook();
    // Keeping the outer capture lets a nested call hand control back to the one that was running.
    CompileErrorCapture* outer = g_CompileErrors;
    g_CompileErrors = &capture;
    xwSetShaderErrorHook(CaptureCompileErrors);
    const int32_t result = KaCompileShaderToFile(source, length, kind, &key, path);
    xwSetShaderErrorHook(capture.previous);
    g_CompileErrors = outer;
    // Other failures, such as -2, leave the existing log as it is.
    if (result == -1) QmxWriteShaderErrorLog(kind, capture.text.c_str());
    return result;
}

int32_t QmxLoadStdShaders(const char* vsSource, uint32_t vsLength, const char* psSource, uint32_t psLength,
                          const char* folder, int32_t force) {
    if (vsSource == nullptr || psSource == nullptr || folder == nullptr) return -1;
    // One scratch buffer serves all cache reads of the call, saving an allocation per stage.
    std::vector<uint8_t> buffer(32 * 1024);
    std::error_code error;
    // The error_code overload reports a failure without throwing. The code is not checked here; a
    // missing folder shows up when a stage cannot be written.
    std::filesystem::create_directories(folder, error);
    IDirect3DDevice9* device = g_ShaderCache.device;
    XwShaderFeatures request;
    while (xwPreparePendingShader(&request) > 0) {
        XwShaderCompileResult result{};
        // Set in advance because a failed stage returns before the record is stored.
        result.m_Success = 1;
        std::vector<uint8_t> code;
        // Nothing has been created for this variant yet, so there is nothing to release on
        // failure.
        if (!LoadStageCode(vsSource, vsLength, 0, &request, folder, force != 0, buffer, &code)) return -1;
        // Code the device refuses leaves the variant with a null shader.
        const auto* vertexCode = reinterpret_cast<const DWORD*>(code.data());
        // vertexCode points into the vector that the pixel stage refills below, so the shader and
        // its constant table must both be made before then. Without a device the shader stays
        // null, but the table is still read from the code.
        if (device) device->CreateVertexShader(vertexCode, &result.m_VertexShader);
        D3DXGetShaderConstantTable(vertexCode, &result.m_VertexConstants);
        if (!LoadStageCode(psSource, psLength, 1, &request, folder, force != 0, buffer, &code)) {
            // The vertex shader and its table already exist at this point and would leak without
            // this.
            ReleaseCompileResult(&result);
            return -1;
        }
        const auto* pixelCode = reinterpret_cast<const DWORD*>(code.data());
        if (device) device->CreatePixelShader(pixelCode, &result.m_PixelShader);
        D3DXGetShaderConstantTable(pixelCode, &result.m_PixelConstants);
        xwStoreCompiledShader(&result, &request);
    }
    return 0;
}
