// UTF-8 form of one Unicode scalar value. Surrogates (U+D800-U+DFFF) and values above U+10FFFF
// produce nothing; compare AppendUtf8 (util/text/utf8_codec.h), which encodes surrogates.
#pragma once

#include <cstdint>
#include <string>

namespace prj {

// Writes 0-4 bytes at out and answers the position after them.
char* utf8_encode(char* out, uint32_t code_point);
void utf8_append(std::string& text, uint32_t code_point);

}  // namespace prj
