// Single code points to and from UTF-8 (full code points, unlike the 16-bit unit conversions).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace prj {

// Appends the UTF-8 form of a code point: 1-4 bytes up to 0x10FFFF (surrogates encoded like any
// three-byte value), nothing above.
void AppendUtf8(std::string& text, uint32_t code_point);
std::string Utf8FromCodePoint(uint32_t code_point);

// Reads one well-formed UTF-8 sequence. Answers the bytes used (a NUL answers 0 and stores 0), -1
// for an invalid or cut-short sequence or a length of 0, 0 for null bytes. The code point is
// stored (when out is not null) only on success.
int DecodeUtf8(uint32_t* out, const char* bytes, std::size_t length);

}  // namespace prj
