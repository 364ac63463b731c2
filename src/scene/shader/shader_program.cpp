/*
 * Resets a shader-program record to a value-initialised one; null is ignored.
 */
#include "scene/shader/shader_program.h"

namespace ShaderProgram {

void Clear(KaPostShader* record) {
    if (record != nullptr) *record = KaPostShader{};
}

}  // namespace ShaderProgram
