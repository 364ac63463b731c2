// Font inputs laid out by hand, byte by byte (little-endian): page images, proportional widths,
// the cache source, the pair list and the hashed source, with records in orders and at offsets
// the fixture writer never uses; then the writer's bytes for the same content.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "datakit/font_writer.h"
#include "scenegfx/font/ka_font.h"
#include "support/golden_bytes.h"

namespace ka_font_golden {

using Bytes = std::vector<uint8_t>;

KaFontBlob Blob(const Bytes& bytes) {
    return KaFontBlob{bytes.data(), bytes.size()};
}

constexpr uint16_t kEmpty = 0x00FF;

// Texel of intensity i (formats 2 to 16).
constexpr uint16_t Intensity(uint32_t i) {
    return static_cast<uint16_t>(0x00FF + i * 0x1100);
}

// Page image of 2 x 2 glyphs in format 16: the page stride is w x h x 16 / 16 = 4 bytes, twice
// the glyph's packed 2 bytes; the rest of each stride is `pad`.
Bytes PageGolden(uint8_t pad) {
    Bytes page(32 + 96 * 4, pad);
    golden::Run(page, 0, Bytes(32, 0));
    golden::Le16(page, 14, 0x0000);  // flags
    golden::Le16(page, 16, 2);       // glyph height
    golden::Le16(page, 18, 2);       // glyph width
    golden::Le32(page, 28, 16);      // format
    for (size_t code = 32; code < 128; ++code) golden::Run(page, 32 + 4 * (code - 32), {0x00, 0x00});
    golden::Run(page, 164, {0xF3, 0x0C});  // 'A' at 32 + 4 x 33: rows (15, 3) and (0, 12)
    golden::Run(page, 168, {0x50, 0x05});  // 'B' at 32 + 4 x 34: rows (5, 0) and (0, 5)
    return page;
}

// Proportional widths with the width bytes at `at`; 96 entries, code 32 is 5 wide, code 127 7.
Bytes WidthsGolden(uint32_t at, size_t count) {
    Bytes widths(at + count, 0xEE);
    golden::Run(widths, 0, {'K', 'F', 'P', 'R'});
    golden::Le32(widths, 4, 0);
    golden::Le32(widths, 8, at);
    golden::Le32(widths, 12, 0);
    for (size_t i = 0; i < count; ++i) widths[at + i] = 3;
    widths[at + 0] = 5;
    widths[at + count - 1] = 7;
    return widths;
}

TEST(KaFontGolden, PageImageGlyphsSitOnePageStrideApart) {
    const Bytes page = PageGolden(0xEE);
    KaFont font(Blob(page), {}, {}, {});
    ASSERT_TRUE(font.IsReady());
    EXPECT_EQ(font.GetGlyphWidth(), 2);
    EXPECT_EQ(font.GetGlyphHeight(), 2);
    EXPECT_FALSE(font.IsExtended());
    EXPECT_EQ(font.GetPageWidth(), 32);   // next power of two of 16 x 2
    EXPECT_EQ(font.GetPageHeight(), 16);  // of six rows of 2
    struct Texel {
        int32_t x, y;
        uint16_t texel;
    };
    // 'A' at column 1, row 2 (pixels 2, 4); 'B' at column 2 (pixels 4, 4). Intensity 0 stays empty.
    const Texel texels[] = {
        {2, 4, Intensity(15)}, {3, 4, Intensity(3)}, {2, 5, kEmpty}, {3, 5, Intensity(12)},
        {4, 4, Intensity(5)},  {5, 4, kEmpty},       {4, 5, kEmpty}, {5, 5, Intensity(5)},
    };
    for (const Texel& t : texels) EXPECT_EQ(font.PageTexel(t.x, t.y), t.texel) << t.x << "," << t.y;
    EXPECT_EQ(font.GetCharWidth('A'), 2);
}

TEST(KaFontGolden, ExtendedPageWithWidthsAtTheirOwnOffset) {
    // 8 x 1 glyphs of 1 bit: the page stride is one byte. Flag bits other than 1 are not read.
    Bytes page(32 + 224, 0);
    golden::Le16(page, 14, 0x8003);
    golden::Le16(page, 16, 1);
    golden::Le16(page, 18, 8);
    golden::Le32(page, 28, 2);
    page[32 + 1] = 0xA0;  // code 33: pixels 0 and 2
    const Bytes widths = WidthsGolden(40, 224);
    KaFont font(Blob(page), {}, {}, Blob(widths));
    ASSERT_TRUE(font.IsReady());
    ASSERT_TRUE(font.IsExtended());
    ASSERT_TRUE(font.HasWidthTable());
    EXPECT_EQ(font.GetCharWidth(32), 5);
    EXPECT_EQ(font.GetCharWidth(33), 3);
    EXPECT_EQ(font.GetCharWidth(255), 7);
    EXPECT_EQ(font.GetPageWidth(), 128);
    const KaFontUV* uv = font.GetCharUV(33);
    ASSERT_NE(uv, nullptr);
    EXPECT_FLOAT_EQ(uv->u0, 6.0f / 128);  // after 5 + 1 pixels of code 32
    EXPECT_EQ(font.PageTexel(6, 0), 0xFFFF);
    EXPECT_EQ(font.PageTexel(7, 0), kEmpty);
    EXPECT_EQ(font.PageTexel(8, 0), 0xFFFF);
}

// 8 x 4 glyphs of 1 bit, one byte a row: the cache stride is 4 bytes.
const Bytes kG8140 = {0x80, 0x40, 0x20, 0x10};
const Bytes kG8141 = {0xFF, 0x00, 0xFF, 0x00};
const Bytes kG9040 = {0x01, 0x02, 0x04, 0x08};
const Bytes kG9041 = {0xC3, 0x3C, 0xC3, 0x3C};
const Bytes kG8890 = {0x18, 0x18, 0x18, 0x18};
const Bytes kG8891 = {0xAA, 0x55, 0xAA, 0x55};
const Bytes kG8480 = {0x0F, 0x0F, 0xF0, 0xF0};
const Bytes kGEAA4 = {0x81, 0x42, 0x24, 0x18};

// A cache source whose second kanji table comes before the first, and whose first table holds
// only its first two glyphs.
Bytes CacheSourceGolden() {
    Bytes source(56, 0);
    golden::Le16(source, 16, 4);   // glyph height
    golden::Le16(source, 18, 8);   // glyph width
    golden::Le32(source, 20, 48);  // first kanji table
    golden::Le32(source, 24, 40);  // second kanji table
    golden::Le32(source, 28, 2);   // format
    golden::Run(source, 32, kG8140);
    golden::Run(source, 36, kG8141);
    golden::Run(source, 40, kG9040);
    golden::Run(source, 44, kG9041);
    golden::Run(source, 48, kG8890);
    golden::Run(source, 52, kG8891);
    return source;
}

// Two pairs, the second's glyph first.
Bytes PairListGolden() {
    Bytes pairs(40, 0);
    golden::Le32(pairs, 4, 16);       // byte size of the pairs
    golden::Le32(pairs, 16, 0xEAA4);  // pair 0: glyph at 16 + 20
    golden::Le32(pairs, 20, 20);
    golden::Le32(pairs, 24, 0x8480);  // pair 1: glyph at 16 + 16
    golden::Le32(pairs, 28, 16);
    golden::Run(pairs, 32, kG8480);
    golden::Run(pairs, 36, kGEAA4);
    return pairs;
}

// The cell's 8 x 4 texels against a 1-bit glyph.
void ExpectOneBitCell(const KaFont& font, int32_t cell, const Bytes& glyph, uint32_t code) {
    const int32_t x0 = KaFont::CellColumn(cell) * font.GetCacheCellSize();
    const int32_t y0 = KaFont::CellRow(cell) * font.GetCacheCellSize();
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            const bool set = (glyph[static_cast<size_t>(y)] & (0x80 >> x)) != 0;
            ASSERT_EQ(font.CacheTexel(x0 + x, y0 + y), set ? 0xFFFF : kEmpty)
                << std::hex << code << " pixel " << std::dec << x << "," << y;
        }
    }
}

TEST(KaFontGolden, CacheSourceTablesAndPairsAreFoundWhereverTheyLie) {
    const Bytes source = CacheSourceGolden();
    const Bytes pairs = PairListGolden();
    KaFont font({}, Blob(source), Blob(pairs), {});
    ASSERT_TRUE(font.IsReady());
    EXPECT_EQ(font.GetCacheCellSize(), 8);
    struct Case {
        uint32_t code;
        const Bytes* glyph;  // null: not found
    };
    const Case cases[] = {
        {0x8140, &kG8140}, {0x8141, &kG8141}, {0x8890, &kG8890}, {0x8891, &kG8891}, {0x9040, &kG9040},
        {0x9041, &kG9041}, {0x8480, &kG8480}, {0xEAA4, &kGEAA4}, {0x8240, nullptr},  // first table index 192:
                                                                                     // past the source
        {0xEAA5, nullptr},  // in no table and no pair
    };
    for (const Case& c : cases) {
        const int32_t cell = font.PrepareChar(static_cast<int32_t>(c.code));
        if (c.glyph == nullptr) {
            EXPECT_EQ(cell, -1) << std::hex << c.code;
            continue;
        }
        ASSERT_GE(cell, 0) << std::hex << c.code;
        ExpectOneBitCell(font, cell, *c.glyph, c.code);
    }
}

// 2 x 2 glyphs of 8 bits (alpha high nibble, luminance low nibble): the stride is 4 bytes.
const Bytes kGC = {0x12, 0x34, 0x56, 0x78};
const Bytes kGA = {0xF0, 0x0F, 0xFF, 0x00};
const Bytes kGB = {0x11, 0x22, 0x33, 0x44};

// Glyphs C, A, B at header offsets 16, 20, 24 (from 16).
Bytes HashedHeaderGolden() {
    Bytes header(44, 0);
    golden::Le16(header, 16, 2);   // height
    golden::Le16(header, 18, 2);   // width
    golden::Le32(header, 28, 17);  // format
    golden::Run(header, 32, kGC);
    golden::Run(header, 36, kGA);
    golden::Run(header, 40, kGB);
    return header;
}

// Two buckets behind eight bytes of padding; bucket 1's chain (A, C) comes before bucket 0's (B).
Bytes HashedTableGolden() {
    Bytes table(80, 0);
    golden::Le32(table, 8, 32);    // data offset
    golden::Le32(table, 16, 2);    // bucket count
    golden::Le32(table, 20, 40);   // entry bytes: five entries
    golden::Le32(table, 32, 3);    // bucket 0 starts at entry 3
    golden::Le32(table, 36, 0);    // bucket 1 at entry 0
    golden::Le32(table, 40, 'A');  // entry 0
    golden::Le32(table, 44, 20);
    golden::Le32(table, 48, 'C');  // entry 1
    golden::Le32(table, 52, 16);
    // entry 2 at 56: zero, the end of bucket 1's chain
    golden::Le32(table, 64, 'B');  // entry 3
    golden::Le32(table, 68, 24);
    // entry 4 at 72: zero
    return table;
}

uint16_t ByteTexel(uint8_t value) {
    return static_cast<uint16_t>((value >> 4) * 17 << 8 | (value & 15) * 17);
}

TEST(KaFontGolden, HashedSourceChainsInAnyOrder) {
    const Bytes header = HashedHeaderGolden();
    const Bytes table = HashedTableGolden();
    KaFont font({}, {}, {}, {});
    ASSERT_TRUE(font.SetHashedSource(Blob(header), Blob(table)));
    EXPECT_EQ(font.GetCacheCellSize(), 2);
    struct Case {
        int32_t code;
        const Bytes* glyph;
    };
    const Case cases[] = {{'A', &kGA},    {'B', &kGB},    {'C', &kGC},
                          {'D', nullptr}, {'E', nullptr}, {0x3000, nullptr}};
    for (const Case& c : cases) {
        const int32_t cell = font.PrepareCharAlt(c.code);
        if (c.glyph == nullptr) {
            EXPECT_EQ(cell, -1) << c.code;
            continue;
        }
        ASSERT_GE(cell, 0) << c.code;
        const int32_t x0 = KaFont::CellColumn(cell) * 2, y0 = KaFont::CellRow(cell) * 2;
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(font.CacheTexel(x0 + i % 2, y0 + i / 2), ByteTexel((*c.glyph)[static_cast<size_t>(i)]))
                << c.code << " pixel " << i;
    }
}

TEST(KaFontGolden, TheWriterLaysOutTheHandLaidBytes) {
    // Page image and widths: the writer pads strides with zeros and puts the widths at 16.
    std::vector<Bytes> glyphs(96);
    glyphs['A' - 32] = {0xF3, 0x0C};
    glyphs['B' - 32] = {0x50, 0x05};
    EXPECT_EQ(testsupport::MakePageImage(2, 2, 16, false, glyphs), PageGolden(0x00));
    std::vector<uint8_t> widths(96, 3);
    widths.front() = 5;
    widths.back() = 7;
    Bytes widthsGolden = WidthsGolden(16, 96);
    EXPECT_EQ(testsupport::MakeWidths(widths), widthsGolden);

    // Cache source: the whole first table of 480 glyphs, then the first kanji table, the second.
    Bytes source(32 + 480 * 4 + 8 + 8, 0);
    golden::Le16(source, 16, 4);
    golden::Le16(source, 18, 8);
    golden::Le32(source, 20, 1952);
    golden::Le32(source, 24, 1960);
    golden::Le32(source, 28, 2);
    golden::Run(source, 32, kG8140);
    golden::Run(source, 36, kG8141);
    golden::Run(source, 1952, kG8890);
    golden::Run(source, 1956, kG8891);
    golden::Run(source, 1960, kG9040);
    golden::Run(source, 1964, kG9041);
    EXPECT_EQ(testsupport::MakeCacheSource(8, 4, 2, {kG8140, kG8141}, {kG8890, kG8891}, {kG9040, kG9041}),
              source);

    // Pair list: pairs and glyphs in the same order.
    Bytes pairs(40, 0);
    golden::Le32(pairs, 4, 16);
    golden::Le32(pairs, 16, 0x8480);
    golden::Le32(pairs, 20, 16);
    golden::Le32(pairs, 24, 0xEAA4);
    golden::Le32(pairs, 28, 20);
    golden::Run(pairs, 32, kG8480);
    golden::Run(pairs, 36, kGEAA4);
    EXPECT_EQ(testsupport::MakePairList({{0x8480, kG8480}, {0xEAA4, kGEAA4}}), pairs);

    // Hashed source: the glyphs in the order given, the table right behind its 24-byte head with
    // the chains in bucket order.
    Bytes table(72, 0);
    golden::Le32(table, 8, 24);
    golden::Le32(table, 16, 2);
    golden::Le32(table, 20, 40);
    golden::Le32(table, 24, 0);  // bucket 0 at entry 0
    golden::Le32(table, 28, 2);  // bucket 1 at entry 2
    golden::Le32(table, 32, 'B');
    golden::Le32(table, 36, 24);
    golden::Le32(table, 48, 'C');
    golden::Le32(table, 52, 16);
    golden::Le32(table, 56, 'A');
    golden::Le32(table, 60, 20);
    const testsupport::HashedSource written =
        testsupport::MakeHashedSource(2, 2, 17, 2, {{'C', kGC}, {'A', kGA}, {'B', kGB}});
    EXPECT_EQ(written.header, HashedHeaderGolden());
    EXPECT_EQ(written.table, table);
}

}  // namespace ka_font_golden
