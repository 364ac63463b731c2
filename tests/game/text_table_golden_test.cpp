// Subtitle text tables ("KNFN" payloads) laid out by hand, byte by byte (little-endian): a "VOCA"
// container whose list 0 holds the glyph header, the glyph data and an "MBUN" string table, with
// the chunks stored in reverse of their entry order and strings without terminators; then the
// fixture writer's table for the same content.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datakit/subtitle_table.h"
#include "framework/task/ml_task_system.h"
#include "framework/text/ml_text.h"
#include "game/subtitle_window.h"
#include "scenegfx/font/ka_font.h"
#include "support/golden_bytes.h"

namespace text_table_golden {

using Bytes = std::vector<uint8_t>;

void PutChunkHeader(Bytes& bytes, size_t at, const char* tag, uint32_t dataSize) {
    golden::Run(bytes, at,
                {static_cast<uint8_t>(tag[0]), static_cast<uint8_t>(tag[1]), static_cast<uint8_t>(tag[2]),
                 static_cast<uint8_t>(tag[3])});
    golden::Le32(bytes, at + 4, dataSize);
    golden::Le32(bytes, at + 8, 16);  // header size
    golden::Le32(bytes, at + 12, 0);
}

// Glyphs of 2 x 2 pixels, 8 bits each (alpha high nibble, luminance low nibble).
const Bytes kGlyphA = {0xF0, 0x0F, 0xFF, 0x00};
const Bytes kGlyphB = {0x11, 0x22, 0x33, 0x44};

Bytes HandLaidTable() {
    Bytes t(244, 0);
    // 0: container header
    golden::Run(t, 0, {'V', 'O', 'C', 'A'});
    golden::Le32(t, 4, 212);  // data size: 244 - 16 - 16
    golden::Le32(t, 8, 16);   // header size: no user header
    // 16: list table: one list of three entries, its entry table at 32
    golden::Le32(t, 16, 1);
    golden::Le32(t, 20, 0);
    golden::Le32(t, 24, 32);
    golden::Le32(t, 28, 3);
    golden::Le32(t, 32, 172);  // entry 0: glyph header
    golden::Le32(t, 36, 104);  // entry 1: glyph data
    golden::Le32(t, 40, 44);   // entry 2: string table
    // 44: the string table, two entries none of which ends in a 0 unit
    PutChunkHeader(t, 44, "MBUN", 42);
    golden::Run(t, 60, {'M', 'B', 'U', 'N'});
    golden::Le32(t, 76, 2);  // count
    golden::Le32(t, 80, 0);  // entry 0 at 88 + 0
    golden::Le32(t, 84, 6);  // entry 1 at 88 + 6
    golden::Run(t, 88, {0xFF, 0xFE, 'A', 0x00, 'B', 0x00});
    golden::Run(t, 94, {0xFF, 0xFE, 'B', 0x00, 'A', 0x00, 'B', 0x00});
    // 104: glyph data: one bucket, chain A, B, end
    PutChunkHeader(t, 104, "GLDT", 52);
    golden::Le32(t, 128, 24);  // data offset
    golden::Le32(t, 136, 1);   // bucket count
    golden::Le32(t, 140, 24);  // entry bytes
    golden::Le32(t, 144, 0);   // bucket 0 at entry 0
    golden::Le32(t, 148, 'A');
    golden::Le32(t, 152, 16);
    golden::Le32(t, 156, 'B');
    golden::Le32(t, 160, 20);
    // 172: glyph header
    PutChunkHeader(t, 172, "GLHD", 40);
    golden::Le16(t, 204, 2);   // height
    golden::Le16(t, 206, 2);   // width
    golden::Le32(t, 216, 17);  // format
    golden::Run(t, 220, kGlyphA);
    golden::Run(t, 224, kGlyphB);
    // 228: end chunk
    PutChunkHeader(t, 228, "EOFC", 0);
    return t;
}

// The codes a grid row holds, in column order, empty cells left out.
std::u16string RowCodes(const MlText* text) {
    std::u16string codes;
    for (int32_t column = 0; column < 20; ++column) {
        const auto* cell = const_cast<MlText*>(text)->CellAt(column, 0);
        if (cell != nullptr && cell->code != 0 && cell->code != ' ')
            codes.push_back(static_cast<char16_t>(cell->code));
    }
    return codes;
}

TEST(TextTableGolden, AHandLaidTableShowsItsUnterminatedLinesWithItsGlyphs) {
    MlTaskSystem tasks;
    auto* root = new MlTask(&tasks);
    auto* window = new CFont(root, 0);
    const Bytes table = HandLaidTable();
    ASSERT_TRUE(window->BindTable(table.data(), table.size()));
    window->Setup(20, 1, 0.0f, 0.75f);
    EXPECT_EQ(window->GetStringCount(), 2);
    window->SetText(0);
    EXPECT_EQ(RowCodes(window->GetText()), u"AB");
    window->ClearText();
    window->SetText(1);
    EXPECT_EQ(RowCodes(window->GetText()), u"BAB") << "the last line ends where the table ends";

    KaFont* font = window->GetFont();
    ASSERT_NE(font, nullptr);
    struct Case {
        int32_t code;
        const Bytes* glyph;
    };
    for (const Case& c : {Case{'A', &kGlyphA}, Case{'B', &kGlyphB}}) {
        const int32_t cell = font->PrepareCharAlt(c.code);
        ASSERT_GE(cell, 0) << c.code;
        const int32_t x0 = KaFont::CellColumn(cell) * font->GetCacheCellSize();
        const int32_t y0 = KaFont::CellRow(cell) * font->GetCacheCellSize();
        for (int32_t i = 0; i < 4; ++i) {
            const uint8_t v = (*c.glyph)[static_cast<size_t>(i)];
            EXPECT_EQ(font->CacheTexel(x0 + i % 2, y0 + i / 2),
                      static_cast<uint16_t>((v >> 4) * 17 << 8 | (v & 15) * 17))
                << c.code << " pixel " << i;
        }
    }
    EXPECT_EQ(font->PrepareCharAlt('C'), -1);
    delete root;
}

TEST(TextTableGolden, TheWriterLaysOutTheHandLaidBytes) {
    // Chunks in entry order, each on a multiple of 4; glyphs of format 8 (2 bytes each) hashed
    // into four buckets; the string terminated.
    Bytes t(264, 0);
    golden::Run(t, 0, {'V', 'O', 'C', 'A'});
    golden::Le32(t, 4, 232);
    golden::Le32(t, 8, 16);
    golden::Le32(t, 16, 1);
    golden::Le32(t, 24, 32);
    golden::Le32(t, 28, 3);
    golden::Le32(t, 32, 44);
    golden::Le32(t, 36, 96);
    golden::Le32(t, 40, 200);
    PutChunkHeader(t, 44, "GLHD", 36);
    golden::Le16(t, 76, 2);
    golden::Le16(t, 78, 2);
    golden::Le32(t, 88, 8);
    golden::Run(t, 92, {0x12, 0x34});  // 'A'
    golden::Run(t, 94, {0x56, 0x70});  // 'B'
    PutChunkHeader(t, 96, "GLDT", 88);
    golden::Le32(t, 120, 24);  // data offset
    golden::Le32(t, 128, 4);   // buckets
    golden::Le32(t, 132, 48);  // six entries
    golden::Le32(t, 136, 0);   // bucket 0: entry 0, the end at once
    golden::Le32(t, 140, 1);   // bucket 1 ('A' % 4): entry 1
    golden::Le32(t, 144, 3);   // bucket 2 ('B' % 4): entry 3
    golden::Le32(t, 148, 5);   // bucket 3: entry 5
    golden::Le32(t, 160, 'A');
    golden::Le32(t, 164, 16);
    golden::Le32(t, 176, 'B');
    golden::Le32(t, 180, 18);
    PutChunkHeader(t, 200, "MBUN", 32);
    golden::Run(t, 216, {'M', 'B', 'U', 'N'});
    golden::Le32(t, 232, 1);
    golden::Le32(t, 236, 0);
    golden::Run(t, 240, {0xFF, 0xFE, 'A', 0x00, 'B', 0x00, 0x00, 0x00});
    PutChunkHeader(t, 248, "EOFC", 0);
    EXPECT_EQ(testsupport::SubtitleTable({u"AB"}, {{'A', {0x12, 0x34}}, {'B', {0x56, 0x70}}}, 2), t);
}

}  // namespace text_table_golden
