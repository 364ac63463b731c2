// Loading and releasing the shaders of a shader-program record: the vertex shader from "<name>.vs"
// and the pixel shader from "<name>.ps" on the "shader+" mount, compiled at an entry point.
#pragma once

#include <cstdint>

#include "scenegfx/post/ka_post_shader.h"

namespace ShaderProgram {
// 1 when both shaders were created; 0 after a message otherwise (a stage that loaded stays in the
// record, so Release must still be called).
int32_t Load(KaPostShader* record, const char* name, const char* entry);
// Releases the shaders and constant tables the record holds and nulls them; absent ones are
// skipped.
void Release(KaPostShader* record);
}  // namespace ShaderProgram
