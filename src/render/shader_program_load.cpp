/*
 * Loads both stages of a shader program through the run-time compiler, judging success by the
 * record's pointers, and releases what such a record holds.
 */
#include "render/shader_program_load.h"

#include "framework/base/vo_debug.h"
#include "platform/d3d9/d3d9_device.h"
#include "render/shader/shader_program_compile.h"

namespace {

// Takes the pointer by reference to null it, so a second release of the same record finds nothing
// to do.
template <typename T>
void ShaderProgramReleaseOne(T*& object) {
    if (object != nullptr) object->Release();
    object = nullptr;
}

}  // namespace

namespace ShaderProgram {

int32_t Load(KaPostShader* record, const char* name, const char* entry) {
    if (record == nullptr || name == nullptr || entry == nullptr) return 0;
    ShaderProgram_LoadVertexShader(record, name, entry, nullptr);
    ShaderProgram_LoadPixelShader(record, name, entry, nullptr);
    // The loaders return 1 even on failure, so the pointers are tested; they must be null before
    // Load, or an old shader would pass for a new one.
    if (record->vertexShader == nullptr) VoPrintf("ShaderProgram: no vertex shader from \"%s.vs\" (entry %s)\n", name, entry);
    if (record->pixelShader == nullptr) VoPrintf("ShaderProgram: no pixel shader from \"%s.ps\" (entry %s)\n", name, entry);
    return record->vertexShader != nullptr && record->pixelShader != nullptr ? 1 : 0;
}

void Release(KaPostShader* record) {
    if (record == nullptr) return;
    ShaderProgramReleaseOne(record->vertexShader);
    ShaderProgramReleaseOne(record->vertexConstants);
    ShaderProgramReleaseOne(record->pixelShader);
    ShaderProgramReleaseOne(record->pixelConstants);
}

}  // namespace ShaderProgram
