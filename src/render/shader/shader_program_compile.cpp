/*
 * Compiles one stage of a shader program from source text at run time and stores the resulting
 * shader and constant table in a KaPostShader record. CompileShaderStage does the work for both
 * stages: it builds the file name, reads the text through VoFile, compiles it with D3DX and
 * creates the shader on the device. The public functions only choose the stage and whether the
 * caller sees the result. The record is written only after the shader was created, and from then
 * on it holds the references.
 */
#include "render/shader/shader_program_compile.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "framework/base/vo_debug.h"
#include "framework/file/vo_file.h"
#include "framework/file/vo_file_base.h"
#include "framework/memory/vo_memory.h"
#include "platform/d3d9/d3d9_device.h"
#include "xw/device/xw_device.h"

namespace {

constexpr const char* kShaderProgramMount = "shader+";
constexpr size_t kShaderProgramNameBytes = 260;

// Pairs VoMemAlloc with VoMemFree, so the early returns in ReadShaderSource and CompileShaderStage
// free the text without extra code.
struct ShaderSourceFree {
    void operator()(char* source) const { VoMemFree(source); }
};
using ShaderSourceBuffer = std::unique_ptr<char, ShaderSourceFree>;

// The file's request state as the vertex loader logs it.
void LogShaderFileState(VoFile& file) {
    const VoFileBase* backend = file.GetBackend();
    const int32_t busy = backend != nullptr && backend->HasQueuedRequests() ? 1 : 0;
    const int32_t error = file.IsError();
    VoPrintInfo("CheckBusy    %d", busy);
    VoPrintInfo("CheckError   %d", error);
    VoPrintInfo("CheckFinish  %d", busy == 0 ? 1 : 0);
    VoPrintInfo("CheckReady   %d", busy == 0 && error == 0 ? 1 : 0);
    VoPrintInfo("CheckRun     %d", busy);
    VoPrintInfo("GetLastError %d", file.GetLastError());
    VoPrintInfo("GetSize      %d", file.GetSize());
    VoPrintInfo("GetSizeByte  %d", file.GetSizeByte());
}

// Applies only to file names containing YUV. Printing with %s relies on the terminator that
// ReadShaderSource adds.
void LogYuvSource(const char* fileName, const char* source, int32_t size) {
    if (std::strstr(fileName, "YUV") == nullptr) return;
    // The first eight characters on one line rather than a line each, so the log stays readable.
    if (size > 8) VoPrintInfo("%.8s", source);
    VoPrintInfo("%s", source);
}

// The whole file in a zero-terminated buffer of size + 1 bytes, or null.
ShaderSourceBuffer ReadShaderSource(VoFile& file, int32_t* size) {
    if (file.OpenReadSynch() == 0 || file.IsError()) return nullptr;
    const int64_t bytes = file.GetSize();
    // The upper bound keeps the size within int32_t and leaves room for the terminator: at
    // INT32_MAX, size + 1 would no longer fit.
    if (bytes < 0 || bytes >= INT32_MAX) return nullptr;
    ShaderSourceBuffer source(static_cast<char*>(VoMemAlloc(static_cast<size_t>(bytes) + 1)));
    if (!source) return nullptr;
    std::memset(source.get(), 0, static_cast<size_t>(bytes) + 1);
    // An empty file skips the read and returns an empty string, not null; a failed read discards
    // the buffer.
    if (bytes > 0 && (file.ReadSynch(source.get(), 0, static_cast<int32_t>(bytes)) == 0 || file.IsError()))
        return nullptr;
    *size = static_cast<int32_t>(bytes);
    return source;
}

int32_t CompileShaderStage(KaPostShader* program, const char* fileBase, const char* entry,
                           const D3DXMACRO* defines, bool pixel) {
    IDirect3DDevice9* device = xwGetDevice();
    if (program == nullptr || fileBase == nullptr || entry == nullptr) return 0;
    char fileName[kShaderProgramNameBytes];
    const int written = std::snprintf(fileName, sizeof fileName, pixel ? "%s.ps" : "%s.vs", fileBase);
    // snprintf returns the length it needed, so a cut name is caught here. The 260 bytes hold 259
    // characters and the terminator: a base of 256 characters plus the extension fits, 257 does
    // not.
    if (written < 0 || static_cast<size_t>(written) >= sizeof fileName) {
        VoPrintWarning("shader file name too long: %s", fileBase);
        return 0;
    }
    VoFile file(kShaderProgramMount, fileName);
    // The host path is only logged to show whether the file exists there; the text itself is read
    // through the mount.
    if (!pixel) {
        const std::string hostPath = std::string("./fs") + "/shader/" + fileName;
        VoPrintInfo("File: %s", hostPath.c_str());
        std::error_code ignored;
        VoPrintInfo(std::filesystem::exists(hostPath, ignored) ? "found: %s" : "not found: %s", hostPath.c_str());
    }
    VoPrintWarning("SHADER_PATH %s", kShaderProgramMount);
    int32_t size = 0;
    ShaderSourceBuffer source = ReadShaderSource(file, &size);
    if (!source) return 0;
    if (!pixel) {
        LogShaderFileState(file);
        LogYuvSource(fileName, source.get(), size);
    }
    VoPrintInfo("SHADER_SIZE %s:0x%x", fileName, static_cast<unsigned>(size));

    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    ID3DXConstantTable* constants = nullptr;
    const char* profile = pixel ? xwGetPixelShaderProfile() : xwGetVertexShaderProfile();
    const HRESULT compiled = D3DXCompileShader(source.get(), static_cast<UINT>(size), defines, nullptr, entry,
                                               profile, 0, &code, &errors, &constants);
    // The text is no longer needed once compiled; code, errors and constants are separate objects.
    source.reset();
    if (FAILED(compiled) || code == nullptr) {
        if (errors != nullptr) {
            const auto* text = static_cast<const char*>(errors->GetBufferPointer());
            VoPrintWarning("%.*s", static_cast<int>(errors->GetBufferSize()), text);
            errors->Release();
        }
        if (code != nullptr) code->Release();
        if (constants != nullptr) constants->Release();
        VoPrintWarning(pixel ? "--Error PIXEL SHADER COMPILE ---" : "--Error VERTEX SHADER COMPILE ---");
        return 0;
    }
    // A successful compile may still return a buffer of warnings, which has to be released too.
    if (errors != nullptr) errors->Release();
    const auto* function = static_cast<const DWORD*>(code->GetBufferPointer());
    // Starts as a failure so that a null device takes the same cleanup path as a failed creation.
    HRESULT created = E_FAIL;
    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;
    if (device != nullptr)
        created = pixel ? device->CreatePixelShader(function, &pixelShader)
                        : device->CreateVertexShader(function, &vertexShader);
    code->Release();
    if (FAILED(created)) {
        if (constants != nullptr) constants->Release();
        VoPrintWarning(pixel ? "--Error PIXEL SHADER CREATION ---" : "--Error VERTEX SHADER CREATION ---");
        return 0;
    }
    // Hands both references to the record without releasing what was there, so a record that
    // already holds this stage must go through ShaderProgram::Release first.
    if (pixel) {
        program->pixelShader = pixelShader;
        program->pixelConstants = constants;
    } else {
        program->vertexShader = vertexShader;
        program->vertexConstants = constants;
    }
    return 1;
}

}  // namespace

int32_t ShaderProgram_CompileVertexShader(KaPostShader* program, const char* fileBase, const char* entry,
                                          const D3DXMACRO* defines) {
    return CompileShaderStage(program, fileBase, entry, defines, false);
}

int32_t ShaderProgram_CompilePixelShader(KaPostShader* program, const char* fileBase, const char* entry,
                                         const D3DXMACRO* defines) {
    return CompileShaderStage(program, fileBase, entry, defines, true);
}

int32_t ShaderProgram_LoadVertexShader(KaPostShader* program, const char* fileBase, const char* entry,
                                       const D3DXMACRO* defines) {
    // The result is dropped, so callers have to look at the record's pointer to learn whether the
    // stage loaded.
    ShaderProgram_CompileVertexShader(program, fileBase, entry, defines);
    return 1;
}

int32_t ShaderProgram_LoadPixelShader(KaPostShader* program, const char* fileBase, const char* entry,
                                      const D3DXMACRO* defines) {
    ShaderProgram_CompilePixelShader(program, fileBase, entry, defines);
    return 1;
}
