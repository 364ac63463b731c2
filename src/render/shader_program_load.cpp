#include "render/shader_program_load.h"

#include <cstdio>

#include "framework/base/vo_debug.h"
#include "platform/d3d9/d3d9_device.h"

namespace {

template <typename T>
void ShaderProgramReleaseOne(T*& object) {
    if (object != nullptr) object->Release();
    object = nullptr;
}

}  // namespace

namespace ShaderProgram {

int32_t Load(KaPostShader* record, const char* name, const char* entry) {
    if (record == nullptr || name == nullptr || entry == nullptr) return 0;
    char vertexFile[256];
    char pixelFile[256];
    const int vn = std::snprintf(vertexFile, sizeof vertexFile, "%s.vs", name);
    const int pn = std::snprintf(pixelFile, sizeof pixelFile, "%s.ps", name);
    if (vn < 0 || pn < 0 || size_t(vn) >= sizeof vertexFile || size_t(pn) >= sizeof pixelFile) {
        VoPrintf("ShaderProgram: shader name too long\n");
        return 0;
    }
    const int32_t vertex = KaLoadPostVertexShader(record, vertexFile, entry);
    const int32_t pixel = KaLoadPostPixelShader(record, pixelFile, entry);
    if (vertex == 0) VoPrintf("ShaderProgram: no vertex shader from \"%s\" (entry %s)\n", vertexFile, entry);
    if (pixel == 0) VoPrintf("ShaderProgram: no pixel shader from \"%s\" (entry %s)\n", pixelFile, entry);
    return vertex != 0 && pixel != 0 ? 1 : 0;
}

void Release(KaPostShader* record) {
    if (record == nullptr) return;
    ShaderProgramReleaseOne(record->vertexShader);
    ShaderProgramReleaseOne(record->vertexConstants);
    ShaderProgramReleaseOne(record->pixelShader);
    ShaderProgramReleaseOne(record->pixelConstants);
}

}  // namespace ShaderProgram
