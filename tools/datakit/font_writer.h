// Fixture writers for the font layouts (see scenegfx/font/ka_font_format.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace testsupport {

using Bytes = std::vector<uint8_t>;

// A glyph bitmap of w x h pixels in `format` whose pixel (x, y) is value(x, y) (packed, MSB first).
template <typename Value>
Bytes MakeGlyph(int32_t w, int32_t h, uint32_t format, Value value);

// Page image: glyphs for codes 32.. in order (each padded or cut to the page stride).
Bytes MakePageImage(int32_t w, int32_t h, uint32_t format, bool extended, const std::vector<Bytes>& glyphs);
Bytes MakeWidths(const std::vector<uint8_t>& widths);
// Cache source with `firstTable` glyphs at 32 and the two kanji tables at the given offsets
// (each table gets `tableGlyphs` glyphs from its vector, the rest zero).
Bytes MakeCacheSource(int32_t w, int32_t h, uint32_t format, const std::vector<Bytes>& firstTable,
                      const std::vector<Bytes>& kanji1, const std::vector<Bytes>& kanji2);
// Pair list of (code, glyph).
Bytes MakePairList(const std::vector<std::pair<uint32_t, Bytes>>& pairs);
// Hashed source: header with the glyphs, and the table hashing codes into `buckets` buckets
// (each chain ends with a zero entry).
struct HashedSource {
    Bytes header;
    Bytes table;
};
HashedSource MakeHashedSource(int32_t w, int32_t h, uint32_t format, uint32_t buckets,
                              const std::vector<std::pair<uint32_t, Bytes>>& glyphs);

uint32_t ReadFontWord(const Bytes& bytes, size_t at);
void WriteFontWord(Bytes& bytes, size_t at, uint32_t value);

template <typename Value>
Bytes MakeGlyph(int32_t w, int32_t h, uint32_t format, Value value) {
    int32_t bits = format == 2 ? 1 : format == 4 ? 2 : format == 17 ? 8 : 4;
    Bytes out((static_cast<size_t>(w) * h * bits + 7) / 8, 0);
    size_t bit = 0;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x, bit += bits) {
            uint32_t v = static_cast<uint32_t>(value(x, y)) & ((1u << bits) - 1);
            out[bit / 8] |= static_cast<uint8_t>(v << (8 - bits - bit % 8));
        }
    }
    return out;
}

}  // namespace testsupport
