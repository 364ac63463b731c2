// Shader constants that are elements of an array ("Name[3]"), registered one element at a time.
#pragma once

#include <cstdint>
#include <string>

class CompositionPass;

// The element's name from a format with one %d, e.g. "Data[%d]".
std::string CompositionIndexedName(const char* format, int32_t index);
// Registers values[0..count) under the format's names for 0..count-1.
void CompositionRegisterPixelArray(CompositionPass* pass, const char* format, float* values, int32_t count);
