// The text table of a subtitle set as a bank entry holds it: the glyph header and glyph data of a
// 16 x 16 source with the glyphs 'A' and 'B', and the strings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

std::vector<uint8_t> SubtitleTable(const std::vector<std::u16string>& strings);

}  // namespace testsupport
