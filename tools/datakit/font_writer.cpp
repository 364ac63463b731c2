/*
 * Lays out font data as byte vectors: page images, width tables, cache sources, pair lists and
 * hashed sources. The image formats share a 32-byte header from GlyphHeader, whose unused words
 * the callers fill in. Glyphs in page and cache images are forced to a fixed stride, while pair
 * lists and hashed sources keep each glyph's own size and find it by a stored offset.
 */
#include "datakit/font_writer.h"

#include <cstring>

#include "scenegfx/font/ka_font_format.h"

namespace testsupport {

uint32_t ReadFontWord(const Bytes& bytes, size_t at) {
    uint32_t value = 0;
    // memcpy allows any byte offset, aligned or not, and uses the host's byte order.
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

void WriteFontWord(Bytes& bytes, size_t at, uint32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
}

namespace {

void WriteHalf(Bytes& bytes, size_t at, uint16_t value) {
    std::memcpy(bytes.data() + at, &value, 2);
}

Bytes GlyphHeader(int32_t w, int32_t h, uint32_t format) {
    Bytes out(32, 0);
    WriteHalf(out, 16, static_cast<uint16_t>(h));
    WriteHalf(out, 18, static_cast<uint16_t>(w));
    WriteFontWord(out, 28, format);
    return out;
}

// Writes exactly count slots of stride bytes. Short glyphs are padded with zeros, long ones cut,
// and missing ones left blank, so a slot's position depends only on its index.
void AppendGlyphs(Bytes& out, const std::vector<Bytes>& glyphs, size_t count, uint64_t stride) {
    for (size_t i = 0; i < count; ++i) {
        Bytes glyph = i < glyphs.size() ? glyphs[i] : Bytes{};
        glyph.resize(stride, 0);
        out.insert(out.end(), glyph.begin(), glyph.end());
    }
}

}  // namespace

Bytes MakePageImage(int32_t w, int32_t h, uint32_t format, bool extended, const std::vector<Bytes>& glyphs) {
    Bytes out = GlyphHeader(w, h, format);
    WriteHalf(out, 14, extended ? 2 : 0);
    // Codes start at 32, so 96 slots reach code 127 and 224 slots reach 255.
    AppendGlyphs(out, glyphs, extended ? 224 : 96, KaFontPageStride(w, h, format));
    return out;
}

Bytes MakeWidths(const std::vector<uint8_t>& widths) {
    Bytes out(16, 0);
    std::memcpy(out.data(), "KFPR", 4);
    WriteFontWord(out, 8, 16);
    out.insert(out.end(), widths.begin(), widths.end());
    return out;
}

Bytes MakeCacheSource(int32_t w, int32_t h, uint32_t format, const std::vector<Bytes>& firstTable,
                      const std::vector<Bytes>& kanji1, const std::vector<Bytes>& kanji2) {
    uint64_t stride = KaFontCacheStride(w, h, format);
    Bytes out = GlyphHeader(w, h, format);
    AppendGlyphs(out, firstTable, 480, stride);
    // Taken before the append, so it is the start of the first kanji table: 32 + 480 * stride.
    WriteFontWord(out, 20, static_cast<uint32_t>(out.size()));
    AppendGlyphs(out, kanji1, kanji1.size(), stride);
    WriteFontWord(out, 24, static_cast<uint32_t>(out.size()));
    AppendGlyphs(out, kanji2, kanji2.size(), stride);
    return out;
}

Bytes MakePairList(const std::vector<std::pair<uint32_t, Bytes>>& pairs) {
    Bytes out(16 + 8 * pairs.size(), 0);
    WriteFontWord(out, 4, static_cast<uint32_t>(8 * pairs.size()));
    for (size_t i = 0; i < pairs.size(); ++i) {
        WriteFontWord(out, 16 + 8 * i, pairs[i].first);
        // Offsets count from byte 16, where the pairs start. With two pairs the first glyph lies
        // at byte 32 and is stored as 16.
        WriteFontWord(out, 16 + 8 * i + 4, static_cast<uint32_t>(out.size() - 16));
        out.insert(out.end(), pairs[i].second.begin(), pairs[i].second.end());
    }
    return out;
}

HashedSource MakeHashedSource(int32_t w, int32_t h, uint32_t format, uint32_t buckets,
                              const std::vector<std::pair<uint32_t, Bytes>>& glyphs) {
    HashedSource source;
    source.header = GlyphHeader(w, h, format);
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> chains(buckets);
    for (const auto& [code, glyph] : glyphs) {
        // Glyph offsets again count from byte 16, so the first glyph, at byte 32, gets 16. buckets
        // must not be zero because of the modulo.
        chains[code % buckets].push_back({code, static_cast<uint32_t>(source.header.size() - 16)});
        source.header.insert(source.header.end(), glyph.begin(), glyph.end());
    }
    source.table.assign(24, 0);
    WriteFontWord(source.table, 8, 24);
    WriteFontWord(source.table, 16, buckets);
    std::vector<uint32_t> firsts;
    Bytes entries;
    for (const auto& chain : chains) {
        // Records an entry index, not a byte offset. With 4 buckets and codes 33, 37 and 34, the
        // chains start at entries 0, 1, 4 and 6.
        firsts.push_back(static_cast<uint32_t>(entries.size() / 8));
        for (const auto& [code, offset] : chain) {
            Bytes entry(8, 0);
            WriteFontWord(entry, 0, code);
            WriteFontWord(entry, 4, offset);
            entries.insert(entries.end(), entry.begin(), entry.end());
        }
        // The zero entry ends the chain. An empty bucket gets one too, so its first index still
        // points at a terminator.
        entries.insert(entries.end(), 8, 0);
    }
    WriteFontWord(source.table, 20, static_cast<uint32_t>(entries.size()));
    for (uint32_t first : firsts) {
        Bytes word(4, 0);
        WriteFontWord(word, 0, first);
        source.table.insert(source.table.end(), word.begin(), word.end());
    }
    source.table.insert(source.table.end(), entries.begin(), entries.end());
    return source;
}

}  // namespace testsupport
