// The sample set's own bitmap font: 5 x 7 glyphs for capital letters, digits, the space and a few
// marks, drawn for this set. The set does not depend on a font being installed, so every machine
// writes the same bytes.
#pragma once

#include <cstdint>
#include <string>

namespace sampledata {

inline constexpr int32_t kGlyphWidth = 5;
inline constexpr int32_t kGlyphHeight = 7;

// Every character the font has, in atlas order.
const std::string& FontCharacters();
bool FontHasGlyph(char c);
// Whether pixel (x, y) of c's glyph is inked (false outside the glyph or for a missing character).
bool FontPixel(char c, int32_t x, int32_t y);

// A line of text drawn `scale` times the glyph size, one blank glyph column between characters.
inline constexpr int32_t kGlyphAdvance = kGlyphWidth + 1;
int32_t TextWidth(const std::string& text, int32_t scale);
// Whether pixel (x, y) of the line, counted from its top left corner, is inked.
bool TextPixel(const std::string& text, int32_t scale, int32_t x, int32_t y);

}  // namespace sampledata
