// The macro list that turns a feature record into a compilable variant of the standard shader.
#pragma once

#include <cstddef>

#include "platform/d3d9/d3dx_shader.h"
#include "xw/shader/xw_shader_key.h"

// The longest list: 98 macros and the null pair.
inline constexpr int32_t kXwShaderMacroCapacity = 128;
// Room for every name with its terminator and every definition as a signed 32-bit decimal.
inline constexpr size_t kXwShaderMacroTextBytes = 8192;

// Writes the macros (ending in a null name and definition) and packs their strings into text
// (kXwShaderMacroTextBytes bytes); returns the number of macros. The profile is the library's.
int32_t XwStdShaderDefines(D3DXMACRO* macros, char* text, const XwShaderFeatures* features);
