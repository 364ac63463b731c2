// The scene's shader-program record operations. A shader-program record has the layout of the
// post-shader record.
#pragma once

#include "scenegfx/post/ka_post_shader.h"

namespace ShaderProgram {
// Zeroes every field of the record.
void Clear(KaPostShader* record);
}  // namespace ShaderProgram
