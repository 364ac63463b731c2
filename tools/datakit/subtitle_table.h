// The text table of a subtitle set as a bank entry holds it: the glyph header and glyph data of a
// square source of pixel format 8 (16 x 16 unless told), and the strings.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// A table whose source has the glyphs 'A' and 'B'.
std::vector<uint8_t> SubtitleTable(const std::vector<std::u16string>& strings);
// A table whose source has the given {code, size x size format-8 bitmap} glyphs.
std::vector<uint8_t> SubtitleTable(const std::vector<std::u16string>& strings,
                                   const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& glyphs,
                                   int32_t glyphSize = 16);

}  // namespace testsupport
