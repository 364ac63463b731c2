// Run-time compilation of a shader-program record's two stages from "<name>.vs" / "<name>.ps" on
// the "shader+" mount. The record type is the post-shader record every primitive batch copies.
#pragma once

#include <cstdint>

#include "scenegfx/post/ka_post_shader.h"

// Both always return 1: a missing file, a compile error or a failed creation is only logged and
// leaves that stage's shader and constant table null. defines: name/value pairs ended by a null
// pair, or null.
int32_t ShaderProgram_LoadVertexShader(KaPostShader* program, const char* fileBase, const char* entry,
                                       const D3DXMACRO* defines);
int32_t ShaderProgram_LoadPixelShader(KaPostShader* program, const char* fileBase, const char* entry,
                                      const D3DXMACRO* defines);

// One stage: 1 when the shader and its constant table were stored, else 0 after the log.
int32_t ShaderProgram_CompileVertexShader(KaPostShader* program, const char* fileBase, const char* entry,
                                          const D3DXMACRO* defines);
int32_t ShaderProgram_CompilePixelShader(KaPostShader* program, const char* fileBase, const char* entry,
                                         const D3DXMACRO* defines);
