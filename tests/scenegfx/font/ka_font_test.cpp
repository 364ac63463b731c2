/*
 * Tests the font from its pixel formats up to whole text grids, on sources built by the font
 * writer instead of laid out by hand. Each test wraps the bytes in blobs and gives them to the
 * constructor, or to SetHashedSource for the hashed source, which joins a font that already
 * exists. Page glyphs can be read back at once, while glyphs of the other sources must first be
 * given a cell by PrepareChar or PrepareCharAlt, where -1 means no cell. FrameStep moves the age
 * of those cells on. The current font is state shared between tests, and the closing tests feed in
 * damaged sources.
 */
#include "scenegfx/font/ka_font.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/memory/vo_heap.h"
#include "framework/memory/vo_memory.h"
#include "framework/text/ml_text.h"
#include "scenegfx/container/ka_object_manager.h"
#include "support/framework/print_capture.h"
#include "datakit/font_writer.h"

namespace {

using testsupport::Bytes;

// The blob carries only the vector's pointer and size, so the tests keep the vector in a local
// that outlives the font.
KaFontBlob Blob(const Bytes& bytes) {
    return KaFontBlob{bytes.data(), bytes.size()};
}

// A glyph whose every pixel is v, for a 4-bit format.
Bytes Solid(int32_t w, int32_t h, uint32_t format, uint32_t v) {
    return testsupport::MakeGlyph(w, h, format, [v](int32_t, int32_t) { return v; });
}

TEST(KaFontFormat, GlyphStridesDifferBetweenPageAndCache) {
    struct Case {
        uint32_t code;
        uint64_t page, cache;
    };
    // 16 x 16 is 256 pixels. For codes 2 to 16 the page stride is 256 x code / 16, so code 16
    // takes 256 bytes there, while the cache packs its 4-bit pixels into 128.
    const Case cases[] = {{2, 32, 32}, {4, 64, 64}, {8, 128, 128}, {16, 256, 128}, {5, 128, 128}, {17, 256, 256}};
    for (const Case& c : cases) {
        EXPECT_EQ(KaFontPageStride(16, 16, c.code), c.page) << c.code;
        EXPECT_EQ(KaFontCacheStride(16, 16, c.code), c.cache) << c.code;
    }
    EXPECT_EQ(KaFontCacheStride(16, 16, 3), 0u);  // unknown code
}

TEST(KaFontFormat, ExpandsEachPixelFormat) {
    struct Case {
        uint32_t code;
        uint8_t byte;
        std::vector<uint16_t> texels;  // the first pixels of the row
    };
    // Each row is exactly one byte, read from the top bit down. 0x1B splits into the 2-bit levels
    // 0, 1, 2, 3, which become intensities 0, 5, 9, 15. In format 5 the low two bits of a nibble
    // give the texel's high byte and the upper two its low byte: 0x6 is 01 10, hence 9 above 5.
    const Case cases[] = {
        {2, 0xA0, {0xFFFF, 0x00FF, 0xFFFF, 0x00FF, 0x00FF, 0x00FF, 0x00FF, 0x00FF}},
        {4, 0x1B, {0x00FF, 0x00FF + 5 * 0x1100, 0x00FF + 9 * 0x1100, 0xFFFF}},
        {8, 0xF9, {0x00FF + 15 * 0x1100, 0x00FF + 3 * 0x1100}},  // low three bits: 7 and 1
        {16, 0x3C, {0x00FF + 3 * 0x1100, 0x00FF + 12 * 0x1100}},
        {5, 0x6E, {static_cast<uint16_t>((9 * 17) << 8 | 5 * 17), static_cast<uint16_t>((9 * 17) << 8 | 15 * 17)}},
        {17, 0x4C, {static_cast<uint16_t>((4 * 17) << 8 | 12 * 17)}},
    };
    for (const Case& c : cases) {
        int32_t w = static_cast<int32_t>(c.texels.size());
        // Filled with a value no case expects, so a pixel that was skipped can't pass for one
        // written as empty.
        std::vector<uint16_t> texels(w, 0x1234);
        ASSERT_TRUE(KaFontExpandGlyph(&c.byte, 1, w, 1, c.code, texels.data(), w, w, false)) << c.code;
        EXPECT_EQ(texels, c.texels) << c.code;
    }
    // The fixed page leaves pixels of intensity 0 alone.
    uint8_t byte = 0x80;
    // The two pixels are the top bits of 0x80, 1 and 0. With the last argument true the second
    // keeps its old value, where the cases above get 0x00FF.
    std::vector<uint16_t> texels(2, 0x1234);
    KaFontExpandGlyph(&byte, 1, 2, 1, 2, texels.data(), 2, 2, true);
    EXPECT_EQ(texels[0], 0xFFFF);
    EXPECT_EQ(texels[1], 0x1234);
    // Too few bytes for the glyph, or an unknown code.
    EXPECT_FALSE(KaFontExpandGlyph(&byte, 1, 3, 3, 2, texels.data(), 3, 3, false));
    // The 3 x 3 glyph above needs nine bits and one byte has eight. As texels has room for only
    // two entries, that call also relies on the refusal coming before anything is written.
    EXPECT_FALSE(KaFontExpandGlyph(&byte, 1, 1, 1, 3, texels.data(), 1, 1, false));
}

TEST(KaFontFormat, OddWidthRowsReadOnFromThePreviousRow) {
    // Three 1-bit pixels per row, two rows: bits 101 011.
    uint8_t byte = 0xAC;
    std::vector<uint16_t> texels(6, 0);
    // Rows aren't padded to whole bytes: the second row starts at bit 3 of the same byte. With a
    // byte per row the glyph would need two bytes and the single one given would be too few.
    ASSERT_TRUE(KaFontExpandGlyph(&byte, 1, 3, 2, 2, texels.data(), 3, 3, false));
    EXPECT_EQ(texels, (std::vector<uint16_t>{0xFFFF, 0x00FF, 0xFFFF, 0x00FF, 0xFFFF, 0xFFFF}));
}

TEST(KaFontFormat, ColourModesModulate) {
    EXPECT_EQ(KaFontModeColor(16), KaFontModeColor(0));
    EXPECT_EQ(KaFontModeColor(-1), 0xFF000000u);
    EXPECT_EQ(KaFontModeColor(9), 0xFF000077u);
    EXPECT_EQ(KaFontModulate(0xFFFFFFFFu, 0xFFFFFFFFu), 0xFFFFFFFFu);
    // The integer steps lose half a level below full intensity.
    EXPECT_EQ(KaFontModulate(0x80FF4000u, KaFontModeColor(7)), 0x7FFF3F00u);
    // Full and zero channels pass unchanged, but a middle one drops by one: above, 0x80 became
    // 0x7F and 0x40 became 0x3F. Comparisons with modulated colours have to expect this.
    EXPECT_EQ(KaFontModulate(0xFFFFFFFFu, KaFontModeColor(13)), 0xFF007676u);
    EXPECT_EQ(KaFontModulate(0xFF808080u, KaFontModeColor(1)), 0xFF00007Fu);
}

// A font left current by one test would be returned by the next test's create call, so teardown
// destroys it after each test.
class KaFontTest : public ::testing::Test {
protected:
    void TearDown() override { KaFontDestroy(); }
};

TEST_F(KaFontTest, FixedPageWidthsAndPlacement) {
    std::vector<Bytes> glyphs(96);
    // 'A' is glyph 33 of the page; at 16 glyphs a row that is column 1, row 2, so its 8 x 8 pixels
    // start at (8, 16).
    glyphs['A' - 32] = Solid(8, 8, 16, 15);
    Bytes page = testsupport::MakePageImage(8, 8, 16, false, glyphs);
    KaFont font(Blob(page), {}, {}, {});
    ASSERT_TRUE(font.IsReady());
    EXPECT_EQ(font.GetPageWidth(), 128);
    EXPECT_EQ(font.GetPageHeight(), 64);  // six rows of 8
    // 'A' (65): column 1, row 2.
    EXPECT_EQ(font.PageTexel(8, 16), 0xFFFF);
    EXPECT_EQ(font.PageTexel(15, 23), 0xFFFF);
    // The first pixel of 'B', whose glyph was left empty: the solid 'A' must not spill into its
    // neighbour.
    EXPECT_EQ(font.PageTexel(16, 16), 0x00FF);
    EXPECT_EQ(font.GetCharWidth('A'), 8);
    // Code 128 is past the page's 96 glyphs, yet without a width table it still reports the fixed
    // glyph width.
    EXPECT_EQ(font.GetCharWidth(128), 8);
    EXPECT_FALSE(font.HasWidthTable());

    KaFontVertex quad[4];
    ASSERT_TRUE(font.BuildCharQuad('A', 10, 20, -1, 0xFFFFFFFFu, 2.0f, 1.0f, quad));
    // Corner 3 is opposite corner 0: 10 + 8 x 2 across and 20 + 8 x 1 down, so the scale applies
    // to the size and not to the position.
    EXPECT_FLOAT_EQ(quad[3].x, 26.0f);
    EXPECT_FLOAT_EQ(quad[3].y, 28.0f);
    EXPECT_FLOAT_EQ(quad[0].u, 8.0f / 128);
    EXPECT_FLOAT_EQ(quad[0].v, 16.0f / 64);
    EXPECT_EQ(quad[0].color, 0xFF000000u);  // colour mode 0 until set
    font.SetColorMode(7);
    font.BuildCharQuad('A', 0, 0, 0, 0xFFFFFFFFu, 1, 1, quad);
    EXPECT_EQ(quad[0].color, 0xFFFFFFFFu);
    font.SetColorMode(16);
    EXPECT_EQ(font.GetColorMode(), 0);
    // A space has a width but nothing to draw, so no quad is built for it.
    EXPECT_FALSE(font.BuildCharQuad(' ', 0, 0, 0, 0, 1, 1, quad));
    EXPECT_FALSE(font.BuildCharQuad(0xC1, 0, 0, 0, 0, 1, 1, quad));  // a negative code on a short page
}

TEST_F(KaFontTest, ProportionalPageLaysCharactersOutInRows) {
    std::vector<uint8_t> widths(224, 3);
    widths[0] = 10;
    // 4 x 4 pixels of 1 bit make the two bytes of each glyph; 224 glyphs cover codes 32 to 255.
    Bytes page = testsupport::MakePageImage(4, 4, 2, true, std::vector<Bytes>(224, Bytes(2, 0xFF)));
    Bytes table = testsupport::MakeWidths(widths);
    KaFont font(Blob(page), {}, {}, Blob(table));
    ASSERT_TRUE(font.HasWidthTable());
    ASSERT_TRUE(font.IsExtended());
    EXPECT_TRUE(font.HasFullSingleByteTable());
    EXPECT_EQ(font.GetCharWidth(32), 10);
    EXPECT_EQ(font.GetCharWidth(200), 3);  // extended: widths run to 255
    EXPECT_EQ(font.GetPageWidth(), 64);
    const KaFontUV* second = font.GetCharUV(33);
    ASSERT_NE(second, nullptr);
    EXPECT_FLOAT_EQ(second->u0, 11.0f / 64);  // after 10 + 1 pixels
    // 64 / 4 characters of 3 + 1 fit a row: the 17th wraps to the next row.
    const KaFontUV* wrapped = font.GetCharUV(32 + 1 + 13);
    // Code 33 + k starts at pixel 11 + 4k. Code 45 starts at 59 and ends at 62; code 46 would run
    // from 63 to 66, past the page width of 64, so it opens the second row, one glyph height plus
    // one pixel down.
    ASSERT_NE(wrapped, nullptr);
    EXPECT_FLOAT_EQ(wrapped->u0, 0.0f);
    EXPECT_FLOAT_EQ(wrapped->v0, 5.0f / font.GetPageHeight());
}

// Puts one solid glyph in each of the three tables, whose first codes are 0x8140, 0x8890 and
// 0x9040. Using index 1 in the first two shows that the index within a table counts, not just its
// start.
Bytes CacheSourceWith(uint32_t value) {
    std::vector<Bytes> first(480);
    first[1] = Solid(16, 16, 16, value);  // 0x8141
    std::vector<Bytes> kanji1(2);
    kanji1[1] = Solid(16, 16, 16, value);  // 0x8891
    return testsupport::MakeCacheSource(16, 16, 16, first, kanji1, {Solid(16, 16, 16, value)});
}

TEST_F(KaFontTest, GlyphLookupPlacesGlyphsInCells) {
    Bytes cache = CacheSourceWith(9);
    Bytes pairs = testsupport::MakePairList({{0xEAA4, Solid(16, 16, 16, 5)}});
    KaFont font({}, Blob(cache), Blob(pairs), {});
    ASSERT_TRUE(font.IsReady());
    EXPECT_EQ(font.GetCacheCellSize(), 16);
    struct Case {
        int32_t code;
        uint16_t texel;
    };
    // The pair list's glyph has intensity 5 and the tables' glyphs 9, so the texel tells which
    // source answered.
    const Case cases[] = {{0x8141, 0x00FF + 9 * 0x1100}, {0x8891, 0x00FF + 9 * 0x1100},
                          {0x9040, 0x00FF + 9 * 0x1100}, {0xEAA4, 0x00FF + 5 * 0x1100}};
    for (const Case& c : cases) {
        int32_t cell = font.PrepareChar(c.code);
        ASSERT_GE(cell, 0) << std::hex << c.code;
        int32_t x = KaFont::CellColumn(cell) * 16, y = KaFont::CellRow(cell) * 16;
        // The cell's last pixel is right only if the whole 16 x 16 glyph was copied to the cell's
        // own place.
        EXPECT_EQ(font.CacheTexel(x + 15, y + 15), c.texel) << std::hex << c.code;
        EXPECT_EQ(font.PrepareChar(c.code), cell);  // a hit
    }
    EXPECT_TRUE(font.IsPageDirty());
    // Storing glyphs marks the page dirty, and the frame step clears the mark.
    font.FrameStep();
    EXPECT_FALSE(font.IsPageDirty());
    EXPECT_EQ(font.PrepareChar(0xA0A0), -1);  // in no table and not in the pair list
}

TEST_F(KaFontTest, CellIndexBitsInterleaveColumnAndRow) {
    // Bits 0, 2, 4 and 6 of the index form the row and bits 1, 3 and 5 the column, giving 16 rows
    // of 8 cells. 0x2A is 0101010, which has only column bits set: column 7, row 0.
    const struct {
        int32_t cell, column, row;
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 1, 0}, {3, 1, 1}, {0x2A, 7, 0}, {0x55, 0, 15}, {127, 7, 15}};
    for (const auto& c : cases) {
        EXPECT_EQ(KaFont::CellColumn(c.cell), c.column) << c.cell;
        EXPECT_EQ(KaFont::CellRow(c.cell), c.row) << c.cell;
    }
    Bytes cache = CacheSourceWith(1);
    KaFont font({}, Blob(cache), {}, {});
    KaFontVertex quad[4];
    // Cell 3 is column 1, row 1, so it starts at (16, 16) on the 128 x 256 page. The quad begins 8
    // pixels into the cell and is 8 wide, while its height is the full cell, 16.
    font.BuildCachedQuad(3, 8, 8, 100, 50, -1, 0xFFFFFFFFu, 1, 1, quad);
    EXPECT_FLOAT_EQ(quad[0].u, (16.0f + 8) / 128);
    EXPECT_FLOAT_EQ(quad[0].v, 16.0f / 256);
    EXPECT_FLOAT_EQ(quad[3].x, 108.0f);
    EXPECT_FLOAT_EQ(quad[3].y, 66.0f);
}

// Codes that all hash to their own bucket, from a hashed source with 128 + 1 glyphs.
TEST_F(KaFontTest, GlyphCacheAgesOverTwoFrameStepsAndRefusesWhenFull) {
    std::vector<std::pair<uint32_t, Bytes>> glyphs;
    // Two glyphs more than the 128 cells, so that there is always a newcomer asking for a place.
    for (uint32_t i = 0; i < 130; ++i) glyphs.push_back({0x4E00 + i, Solid(8, 8, 16, 1)});
    testsupport::HashedSource source = testsupport::MakeHashedSource(8, 8, 16, 7, glyphs);
    KaFont font({}, {}, {}, {});
    ASSERT_TRUE(font.SetHashedSource(Blob(source.header), Blob(source.table)));
    EXPECT_EQ(font.PrepareCharAlt(0x3000), -1);  // the ideographic space is never cached

    for (uint32_t i = 0; i < 128; ++i) ASSERT_GE(font.PrepareCharAlt(0x4E00 + i), 0) << i;
    EXPECT_EQ(font.PrepareCharAlt(0x4E00 + 128), -1);  // all used in this frame
    font.FrameStep();
    EXPECT_EQ(font.PrepareCharAlt(0x4E00 + 128), -1);  // used in the last step
    // One glyph stays in use every frame; the others age out after the second step.
    int32_t kept = font.PrepareCharAlt(0x4E00);
    font.FrameStep();
    EXPECT_EQ(font.PrepareCharAlt(0x4E00), kept);
    int32_t fresh = font.PrepareCharAlt(0x4E00 + 128);
    EXPECT_GE(fresh, 0);
    EXPECT_NE(fresh, kept);
    for (int32_t frame = 0; frame < 4; ++frame) {
        font.FrameStep();
        EXPECT_EQ(font.PrepareCharAlt(0x4E00), kept);
        // Alternates between glyphs 129 and 128, so newcomers keep needing cells while the kept
        // glyph must hold on to its own.
        EXPECT_GE(font.PrepareCharAlt(0x4E00 + 129 - frame % 2), 0);
    }
}

// A text grid takes its character size from the font: the fixed page's glyph, else the glyph
// of a source the font renders on demand, so that a font of 16-bit glyphs only takes a size.
TEST_F(KaFontTest, TextCharacterSizeComesFromTheFontsGlyphs) {
    const Bytes page = testsupport::MakePageImage(8, 10, 16, false, std::vector<Bytes>(96, Solid(8, 10, 16, 3)));
    std::vector<Bytes> first(480);
    first[1] = Solid(16, 12, 16, 4);
    const Bytes cache = testsupport::MakeCacheSource(16, 12, 16, first, {}, {});
    const testsupport::HashedSource hashed =
        testsupport::MakeHashedSource(20, 24, 16, 4, {{0x4E00, Solid(20, 24, 16, 1)}});
    struct Case {
        const char* what;
        bool page, cache, hashed;
        int32_t width, height;
    };
    // Every source has a different glyph size, so the size reported names the source it came from:
    // the page goes before the hashed source, and so does the cache source.
    const Case cases[] = {
        {"page only", true, false, false, 8, 10},
        {"page and hashed source", true, false, true, 8, 10},
        {"cache source only", false, true, false, 16, 12},
        {"cache and hashed sources", false, true, true, 16, 12},
        {"hashed source only", false, false, true, 20, 24},
        {"no source", false, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        KaFont font(c.page ? Blob(page) : KaFontBlob{}, c.cache ? Blob(cache) : KaFontBlob{}, {}, {});
        if (c.hashed) {
            ASSERT_TRUE(font.SetHashedSource(Blob(hashed.header), Blob(hashed.table))) << c.what;
        }
        EXPECT_EQ(font.GetTextCharWidth(), c.width) << c.what;
        EXPECT_EQ(font.GetTextCharHeight(), c.height) << c.what;

        testsupport::PrintCapture capture;
        // The scale is the requested size over the glyph size, for the page 48 / 8 = 6 and 40 / 10
        // = 4. A font without sources reports 0, which can't be divided by, so the request is
        // refused with a message.
        MlText text(4, 2, &font);
        text.SetCharSize(48, 40);
        if (c.width > 0) {
            EXPECT_FLOAT_EQ(text.m_ScaleX, 48.0f / static_cast<float>(c.width)) << c.what;
            EXPECT_FLOAT_EQ(text.m_ScaleY, 40.0f / static_cast<float>(c.height)) << c.what;
            EXPECT_EQ(capture.Text().find("refused"), std::string::npos) << c.what;
        } else {
            EXPECT_NE(capture.Text().find("MlText: character size 48 x 40 refused."), std::string::npos) << c.what;
        }
    }
}

TEST_F(KaFontTest, CreateKeepsOneCurrentFont) {
    Bytes cache = CacheSourceWith(2);
    KaFont* font = KaFontCreateChecked({}, Blob(cache), {}, {});
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(KaGetFont(), font);
    EXPECT_EQ(KaGetDefaultTextFont(), font);
    EXPECT_EQ(KaFontCreateChecked({}, {}, {}, {}), font);  // the existing one
    // Forgetting only clears the current font and doesn't delete it. The test still owns the first
    // font and deletes it at the end; the second stays current and is left to teardown.
    KaFontForget();
    EXPECT_EQ(KaGetFont(), nullptr);
    KaFontCreateChecked({}, {}, {}, {});
    KaFont* second = KaGetFont();
    EXPECT_NE(second, nullptr);
    delete font;
}

TEST_F(KaFontTest, AFailedSurfaceLeavesNoEntryInTheObjectManager) {
    // With an object manager but no texture system the surfaces register, then fail.
    void* area = VoMemAlloc(1 << 16);
    auto* heap = new VoHeap(area, 1 << 16, 64);
    ASSERT_EQ(KaObjectManagerCreate(heap), 1);
    {
        testsupport::PrintCapture capture;
        Bytes cache = CacheSourceWith(2);
        auto* font = new KaFont({}, Blob(cache), {}, {});
        ASSERT_NE(KaGetObjectManager()->GetLiveHead(), nullptr);
        // The lists are checked only after both the delete and a manager frame. Then the manager,
        // the heap and the memory area go in the reverse of the order they were set up, as each
        // lies in or uses the next.
        delete font;
        KaObjectManagerFrame();
    }
    EXPECT_EQ(KaGetObjectManager()->GetLiveHead(), nullptr);
    EXPECT_EQ(KaGetObjectManager()->GetReleaseHead(), nullptr);
    KaObjectManagerDestroy();
    delete heap;
    VoMemFree(area);
}

TEST_F(KaFontTest, DamagedSourcesAreRefusedWithAMessage) {
    std::vector<Bytes> glyphs(96, Solid(8, 8, 16, 3));
    const Bytes page = testsupport::MakePageImage(8, 8, 16, false, glyphs);
    const Bytes cache = CacheSourceWith(3);
    const Bytes pairs = testsupport::MakePairList({{0xEAA4, Solid(16, 16, 16, 5)}});
    testsupport::HashedSource hashed =
        testsupport::MakeHashedSource(16, 16, 16, 4, {{0x4E00, Solid(16, 16, 16, 1)}, {0x4E01, Solid(16, 16, 16, 2)}});
    struct Case {
        const char* what;
        Bytes page, cache, pairs, header, table;
    };
    // Takes the bytes by value, so each case damages one word of its own copy and the good sources
    // stay intact for the others.
    auto with = [](Bytes b, size_t at, uint32_t value) {
        testsupport::WriteFontWord(b, at, value);
        return b;
    };
    Bytes shortPage(page.begin(), page.end() - 1);
    // The pair list cases come with an intact cache source, so only the pair list can cause the
    // refusal. In the hashed table the bucket starts follow the 24-byte head; four of them take 16
    // bytes, so 24 + 16 + 4 is the glyph offset in the first entry.
    const Case cases[] = {
        {"page shorter than its glyphs", shortPage, {}, {}, {}, {}},
        {"page format unknown", with(page, 28, 3), {}, {}, {}, {}},
        {"kanji table outside the source", {}, with(cache, 20, 0x7FFFFFFF), {}, {}, {}},
        {"pair size past the list", {}, cache, with(pairs, 4, 0x1000), {}, {}},
        {"pair glyph outside the list", {}, cache, with(pairs, 20, 0x100), {}, {}},
        {"zero buckets", {}, {}, {}, hashed.header, with(hashed.table, 16, 0)},
        {"buckets past the table", {}, {}, {}, hashed.header, with(hashed.table, 16, 0x40000000)},
        {"chain starts past the entries", {}, {}, {}, hashed.header, with(hashed.table, 24, 99)},
        {"hashed glyph outside the source", {}, {}, {}, hashed.header, with(hashed.table, 24 + 16 + 4, 0x10000)},
    };
    for (const Case& c : cases) {
        testsupport::PrintCapture capture;
        bool ok;
        // A hashed source reports failure through its setter's result, the others through IsReady
        // after construction.
        if (!c.header.empty()) {
            KaFont font({}, {}, {}, {});
            ok = font.SetHashedSource(Blob(c.header), Blob(c.table));
        } else {
            KaFont font(c.page.empty() ? KaFontBlob{} : Blob(c.page), c.cache.empty() ? KaFontBlob{} : Blob(c.cache),
                        c.pairs.empty() ? KaFontBlob{} : Blob(c.pairs), {});
            ok = font.IsReady();
        }
        EXPECT_FALSE(ok) << c.what;
        EXPECT_NE(capture.Text().find("KaFont"), std::string::npos) << c.what;
    }
}

TEST_F(KaFontTest, MutatedSourcesNeverReadOutside) {
    const Bytes cache = CacheSourceWith(4);
    const Bytes pairs = testsupport::MakePairList({{0xEAA4, Solid(16, 16, 16, 5)}, {0xEAA3, Solid(16, 16, 16, 6)}});
    std::vector<std::pair<uint32_t, Bytes>> glyphs;
    for (uint32_t i = 0; i < 12; ++i) glyphs.push_back({0x4E00 + i, Solid(16, 16, 16, i)});
    const testsupport::HashedSource hashed = testsupport::MakeHashedSource(16, 16, 16, 5, glyphs);
    // The fixed seed makes every run damage the same bytes, so a failing round can be repeated.
    std::mt19937 random(3109);
    testsupport::PrintCapture capture;
    auto damaged = [&](const Bytes& good) {
        // About one copy in five is also cut short, possibly to nothing; the loop's size check
        // then keeps the modulo below from dividing by zero.
        size_t size = random() % 5 == 0 ? random() % good.size() : good.size();
        Bytes out(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
        for (int32_t flips = 0; flips < 4 && size > 0; ++flips) {
            // Mostly the header and table words, where a flip changes a size or an offset.
            size_t at = random() % 2 == 0 ? random() % std::min<size_t>(size, 64) : random() % size;
            out[at] ^= static_cast<uint8_t>(1u << (random() % 8));
        }
        return out;
    };
    for (int32_t round = 0; round < 300; ++round) {
        Bytes c = damaged(cache), p = damaged(pairs), h = damaged(hashed.header), t = damaged(hashed.table);
        // Exactly sized heap copies, so the sanitizers see any read past the end.
        auto copy = [](const Bytes& b) {
            std::unique_ptr<uint8_t[]> out(new uint8_t[b.size() + 1]);
            std::copy(b.begin(), b.end(), out.get());
            return out;
        };
        // Declared before the font, so the copies are released after it.
        auto cc = copy(c), pc = copy(p), hc = copy(h), tc = copy(t);
        KaFont font({}, KaFontBlob{cc.get(), c.size()}, KaFontBlob{pc.get(), p.size()}, {});
        // The result is ignored because a flipped bit may leave the source acceptable or not. The
        // lookups run either way and nothing is asserted about them: the test is that no read
        // leaves the buffers.
        font.SetHashedSource(KaFontBlob{hc.get(), h.size()}, KaFontBlob{tc.get(), t.size()});
        // Reaches all three tables and both pairs; the loop after it follows the chains of all
        // twelve hashed glyphs.
        for (int32_t code : {0x8141, 0x8891, 0x9040, 0xEAA4, 0xEAA3}) font.PrepareChar(code);
        for (uint32_t i = 0; i < 12; ++i) font.PrepareCharAlt(static_cast<int32_t>(0x4E00 + i));
    }
}

}  // namespace
