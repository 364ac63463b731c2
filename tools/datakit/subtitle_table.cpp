/*
 * Packs a glyph header, glyph data and encoded strings as three chunks in one list of a bank
 * image; the shorter overload only supplies two glyphs and passes on to the longer one.
 */
#include "datakit/subtitle_table.h"

#include "datakit/bank_writer.h"
#include "datakit/font_writer.h"
#include "datakit/mbun_writer.h"

namespace testsupport {

namespace {

constexpr int32_t kSubtitleGlyphSize = 16;
constexpr uint32_t kSubtitleGlyphFormat = 8;
constexpr uint32_t kSubtitleGlyphBuckets = 4;

}  // namespace

std::vector<uint8_t> SubtitleTable(const std::vector<std::u16string>& strings) {
    // Both letters share one bitmap, a diagonal ramp that repeats every 16 steps: pixel (10, 9)
    // has the value 19 & 15 = 3.
    const auto glyph = MakeGlyph(kSubtitleGlyphSize, kSubtitleGlyphSize, kSubtitleGlyphFormat,
                                 [](int32_t x, int32_t y) { return (x + y) & 15; });
    return SubtitleTable(strings, {{u'A', glyph}, {u'B', glyph}});
}

std::vector<uint8_t> SubtitleTable(const std::vector<std::u16string>& strings,
                                   const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& glyphs,
                                   int32_t glyphSize) {
    const HashedSource source =
        MakeHashedSource(glyphSize, glyphSize, kSubtitleGlyphFormat, kSubtitleGlyphBuckets, glyphs);
    BankImage image({{MakeChunk("GLHD", source.header), MakeChunk("GLDT", source.table),
                      MakeChunk("MBUN", MakeMbun(strings))}});
    return image.bytes();
}

}  // namespace testsupport
