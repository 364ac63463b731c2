/*
 * Checks a text grid that turns printed text into cells and later draws them through a font.
 * Narrow and wide text with "@" markup changes the current settings or writes cells; measuring,
 * row alignment, glyph requests and drawing then work from the text or the stored cells.
 * RecordingTextFont stands in for a real font and logs its calls, so the tests can compare cell
 * contents as well as the order and coordinates of font calls. Font metrics have to be set before
 * a grid is built, as the constructor takes them over.
 */
#include "framework/text/ml_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/framework/print_capture.h"
#include "support/scenegfx/recording_text_font.h"

namespace {

using testsupport::RecordingTextFont;

// Wide text is accepted only with a leading U+FEFF, so the tests add it here.
std::u16string Marked(const std::u16string& text) {
    return u"\uFEFF" + text;
}

TEST(MlText, ConstructionTakesTheFontMetricsAndFlags) {
    RecordingTextFont font;
    font.charWidth = 16;
    font.charHeight = 20;
    font.widthTable = true;
    font.fullTable = true;
    MlText grid(8, 3, &font);
    EXPECT_EQ(grid.m_Columns, 8);
    EXPECT_EQ(grid.m_RowCount, 3);
    EXPECT_EQ(grid.m_CellWidth, 16);
    EXPECT_EQ(grid.m_RowHeight, 20);
    EXPECT_EQ(grid.m_FontWidth, 16);
    EXPECT_EQ(grid.m_FontHeight, 20);
    EXPECT_TRUE(grid.IsSingleByte());
    EXPECT_TRUE(grid.IsProportional());
    EXPECT_EQ(grid.m_Attribute, 7);
    EXPECT_FLOAT_EQ(grid.m_Z, -1.0f);

    MlText empty(0, 5, &font);
    EXPECT_FALSE(empty.HasArrays());
    EXPECT_EQ(empty.m_Columns, 0);
    EXPECT_EQ(empty.Print("abc"), 0);  // every operation does nothing without arrays
    empty.MoveTo(3, 3);
    empty.Draw();
    EXPECT_EQ(empty.m_CursorColumn, 0);
    EXPECT_TRUE(font.calls.empty());
}

TEST(MlText, MarkupChangesTheCurrentSettings) {
    struct Case {
        const char* text;
        uint32_t color;
        int16_t cellWidth, stepY, offsetX, offsetY, column, row;
    };
    // The fields after the text are the settings expected once it has been printed. @V reads bare
    // hexadecimal digits, so A0 gives 0x000000A0 with no alpha added. @S moves relative to the
    // cursor: from column 3, row 1, the step -1,1 leads to column 2, row 2.
    const Case cases[] = {
        {"@C2", 0xFFFF0000u, 24, 0, 0, 0, 0, 0},
        {"@c13:x", 0xFF008080u, 24, 0, 0, 0, 1, 0},  // ":" ends the number and is consumed
        {"@C16", 0xFFFFFFFFu, 24, 0, 0, 0, 0, 0},    // no such colour: nothing changes
        {"@V80ff00ff", 0x80FF00FFu, 24, 0, 0, 0, 0, 0},
        {"@vA0:", 0x000000A0u, 24, 0, 0, 0, 0, 0},
        {"@FM30,4", 0xFFFFFFFFu, 30, 4, 0, 0, 0, 0},
        {"@FI-2,3", 0xFFFFFFFFu, 24, 0, -2, 3, 0, 0},
        {"@T3,1", 0xFFFFFFFFu, 24, 0, 0, 0, 3, 1},
        {"@T3,1@S-1,1", 0xFFFFFFFFu, 24, 0, 0, 0, 2, 2},
        {"@T99,-4", 0xFFFFFFFFu, 24, 0, 0, 0, 9, 0},  // clamped into the grid
    };
    for (const Case& c : cases) {
        RecordingTextFont font;
        MlText grid(10, 4, &font);
        grid.Print(c.text);
        EXPECT_EQ(grid.m_Color, c.color) << c.text;
        EXPECT_EQ(grid.m_CellWidth, c.cellWidth) << c.text;
        EXPECT_EQ(grid.m_StepY, c.stepY) << c.text;
        EXPECT_EQ(grid.m_CharOffsetX, c.offsetX) << c.text;
        EXPECT_EQ(grid.m_CharOffsetY, c.offsetY) << c.text;
        EXPECT_EQ(grid.m_CursorColumn, c.column) << c.text;
        EXPECT_EQ(grid.m_CursorRow, c.row) << c.text;
    }
}

TEST(MlText, MarkupPrintsOrDropsCharacters) {
    struct Case {
        const char* text;
        std::string codes;  // codes of the first row's cells, up to the first empty one
    };
    const Case cases[] = {
        {"a@@b", "a@b"},
        {"@Qx", "Qx"},    // only the "@" is dropped
        {"@FZy", "Zy"},   // "@F" dropped, the letter printed
        {"@LQ", "Q"},
        {"ab@", "ab"},    // a final "@" ends the text
        {"@W0,0", ""},    // "@W" cut short: nothing read past the end
        {"x@X", ""},      // clear
        {"a\rb", "b"},
    };
    for (const Case& c : cases) {
        RecordingTextFont font;
        MlText grid(10, 2, &font);
        grid.Print(c.text);
        std::string codes;
        for (int32_t col = 0; col < 10 && grid.CellAt(col, 0)->code != 0; ++col) codes.push_back(static_cast<char>(grid.CellAt(col, 0)->code));
        EXPECT_EQ(codes, c.codes) << c.text;
    }
}

TEST(MlText, RectangleColourStaysInsideTheGrid) {
    RecordingTextFont font;
    MlText grid(4, 3, &font);
    grid.Print("@W1,1;2,2;ff00ff00:");
    EXPECT_EQ(grid.CellAt(1, 1)->color, 0xFF00FF00u);
    EXPECT_EQ(grid.CellAt(2, 2)->color, 0xFF00FF00u);
    EXPECT_EQ(grid.CellAt(0, 1)->color, 0xFFFFFFFFu);
    EXPECT_EQ(grid.CellAt(3, 2)->color, 0xFFFFFFFFu);
    // A rectangle that does not fit is refused whole, not clipped: column 3 plus width 2 exceeds
    // the 4 columns, and cell 3,0 keeps its colour although it lies inside the grid.
    EXPECT_EQ(grid.SetRectColor(3, 0, 2, 1, 0xFF000000u), 0);  // reaches past the right edge
    EXPECT_EQ(grid.SetRectColor(0, 2, 1, 2, 0xFF000000u), 0);
    EXPECT_EQ(grid.CellAt(3, 0)->color, 0xFFFFFFFFu);
}

TEST(MlText, CharacterSizeRefusesZero) {
    RecordingTextFont font;
    font.charWidth = 20;
    font.charHeight = 10;
    MlText grid(4, 2, &font);
    testsupport::PrintCapture capture;
    grid.Print("@FS 0,0");
    EXPECT_FLOAT_EQ(grid.m_ScaleX, 1.0f);
    EXPECT_NE(capture.Text().find("refused"), std::string::npos);
    // The scale is the requested size over the font's own: 40 / 20 = 2 and 5 / 10 = 0.5.
    grid.Print("@FS40,5");
    EXPECT_FLOAT_EQ(grid.m_ScaleX, 2.0f);
    EXPECT_FLOAT_EQ(grid.m_ScaleY, 0.5f);
    EXPECT_EQ(grid.m_FontWidth, 40);
    EXPECT_EQ(grid.SetCharSize(-1, 5), 1);
    EXPECT_FLOAT_EQ(grid.m_ScaleX, 2.0f);
}

TEST(MlText, PrintingPastTheLastRowScrolls) {
    RecordingTextFont font;
    MlText grid(3, 2, &font);
    grid.m_CellWidth = 8;
    grid.Print("a\nb\nc");
    // The third line does not fit in two rows, so the first visible row moves on by one while the
    // cursor stays on row 1. CellAt counts from that first row, which is why row 0 now holds "b".
    EXPECT_EQ(grid.m_FirstRow, 1);
    EXPECT_EQ(grid.m_CursorRow, 1);
    EXPECT_EQ(grid.CellAt(0, 0)->code, 'b');
    EXPECT_EQ(grid.CellAt(0, 1)->code, 'c');
    // The reused row was reset with the current advance.
    EXPECT_EQ(grid.CellAt(1, 1)->code, 0);
    EXPECT_EQ(grid.CellAt(1, 1)->advanceX, 8);
    EXPECT_EQ(grid.m_LastLineHeight, 24);
    grid.Clear();
    EXPECT_EQ(grid.m_LastLineHeight, 0);
}

TEST(MlText, SingleByteCodesAboveTheAsciiRange) {
    for (bool fullTable : {false, true}) {
        RecordingTextFont font;
        font.fullTable = fullTable;
        MlText grid(4, 1, &font);
        // Both switches change together: with the full table and single-byte mode the code is
        // kept, without them a space is stored in its place.
        grid.SetSingleByte(fullTable);
        const char text[] = {static_cast<char>(0xB1), 0};  // not a lead byte
        grid.Print(text);
        EXPECT_EQ(grid.CellAt(0, 0)->code, fullTable ? 0xB1 : ' ');
    }
}

TEST(MlText, ShiftJisPairsWrapAndNeverReadPastTheText) {
    RecordingTextFont font;
    MlText grid(3, 3, &font);
    grid.Print("ab\x82\xa0");  // the pair does not fit after "ab"
    // A pair needs two neighbouring cells and just one is left in the row, so it moves whole to
    // the next row.
    EXPECT_EQ(grid.m_CursorRow, 1);
    EXPECT_EQ(grid.CellAt(0, 1)->code, 0x82);
    // The two high attribute bits tell how a cell is read: zero for the first half of a Shift-JIS
    // pair, ML_CELL_SECOND for its second half.
    EXPECT_EQ(grid.CellAt(0, 1)->attribute & 0xC0, 0);
    EXPECT_EQ(grid.CellAt(1, 1)->code, 0xA0);
    EXPECT_EQ(grid.CellAt(1, 1)->attribute & 0xC0, ML_CELL_SECOND);

    // A lead byte right before the terminator, in a buffer of exactly that size.
    std::unique_ptr<char[]> cut(new char[2]{static_cast<char>(0x82), 0});
    MlText other(4, 1, &font);
    other.Print(cut.get());
    EXPECT_EQ(other.CellAt(0, 0)->code, 0);
}

TEST(MlText, WideTextUsesTheAdvanceTableAndSixteenBitPairs) {
    RecordingTextFont font;
    // Without single glyphs, the ASCII characters of wide text also take a pair of cells: "A" uses
    // 0 and 1, "~" 2 and 3, and the two 16-bit codes 4 to 7.
    font.singleGlyphs = false;
    MlText grid(12, 2, &font);
    grid.m_ScaleY = 2.0f;
    // The source escapes give a backslash followed by the letter n, not a newline character; a
    // second backslash ends the text.
    std::u16string text = Marked(u"A~\u3042@U30A2:\\n\\");
    grid.PrintWide(text.c_str());
    // The doubling comes from m_ScaleY, the one scale changed here: (29 - 3) * 2 = 52.
    EXPECT_EQ(grid.CellAt(0, 0)->advanceX, (29 - 3) * 2);
    EXPECT_EQ(grid.CellAt(1, 0)->attribute & 0xC0, ML_CELL_FIRST_WIDE | ML_CELL_SECOND);
    EXPECT_EQ(grid.CellAt(2, 0)->advanceX, 24);  // "~" is not in the table
    EXPECT_EQ(grid.CellAt(4, 0)->code, 0x30);
    EXPECT_EQ(grid.CellAt(5, 0)->code, 0x42);
    EXPECT_EQ(grid.CellAt(4, 0)->attribute & 0xC0, ML_CELL_FIRST_WIDE);
    EXPECT_EQ(grid.CellAt(6, 0)->code, 0x30);
    EXPECT_EQ(grid.CellAt(7, 0)->code, 0xA2);
    EXPECT_EQ(grid.m_CursorRow, 1);  // "\n" made a new line, the lone backslash was dropped
    EXPECT_EQ(grid.m_CursorColumn, 0);

    MlText unmarked(4, 1, &font);
    EXPECT_EQ(unmarked.PrintWide(u"AB"), 0);
    EXPECT_EQ(unmarked.CellAt(0, 0)->code, 0);
}

TEST(MlText, MeasuresSkipMarkup) {
    RecordingTextFont font;
    MlText grid(4, 1, &font);
    int32_t width = -1, lines = -1;
    grid.Measure("ab@C3c@@\n\x82\xa0x@", &width, &lines);
    // The first line counts a, b, c and the "@" from the doubled sign, 4 in all; the second has 3,
    // its final "@" adding nothing. The larger width is reported, and lines counts line breaks.
    EXPECT_EQ(width, 4);
    EXPECT_EQ(lines, 1);
    std::u16string wide = Marked(u"a\u3042@U3042\nbc");
    grid.MeasureWide(wide.c_str(), &width, &lines);
    EXPECT_EQ(width, 4);  // a (1) + wide code (2) + @U (1)
    EXPECT_EQ(lines, 1);
    grid.CountWide(wide.c_str(), &width, &lines);
    // CountWide gives 3 where MeasureWide gives 4 for the same text, so one cannot replace the
    // other.
    EXPECT_EQ(width, 3);
    grid.MeasureWide(u"abc", &width, &lines);
    EXPECT_EQ(width, 0);
}

TEST(MlText, AlignsRowsByTheirWidth) {
    RecordingTextFont font;
    MlText grid(8, 3, &font);
    grid.m_CellWidth = 10;  // single-byte advance 5
    grid.Print("abcd\nab\nx");
    EXPECT_EQ(grid.RowWidth(0), 20);
    // Mode 1 centres: four characters of advance 5 make 20, and (100 - 20) / 2 = 40. Mode 2 aligns
    // right, so the single character starts at 100 - 5 = 95.
    EXPECT_EQ(grid.AlignRows(1, 100), 3);
    EXPECT_EQ(grid.RowAt(0)->x, 40);
    EXPECT_EQ(grid.RowAt(1)->x, 45);
    EXPECT_EQ(grid.AlignRows(2, 100), 3);
    EXPECT_EQ(grid.RowAt(2)->x, 95);
    // The row concerned is the one above the cursor, here row 1; with the cursor on row 0 there is
    // none and the result is -1.
    EXPECT_EQ(grid.AlignLastRow(0, 100), 0);
    EXPECT_EQ(grid.RowAt(1)->x, 0);
    EXPECT_EQ(grid.AlignLastRow(5, 100), 3);
    grid.MoveTo(0, 0);
    EXPECT_EQ(grid.AlignLastRow(0, 100), -1);
}

TEST(MlText, DrawsDoubleByteGlyphsBeforeSingleBytesRowByRow) {
    RecordingTextFont font;
    font.charWidth = 20;
    MlText grid(4, 2, &font);
    grid.m_OriginX = 100.0f;
    grid.m_OriginY = 50.0f;
    grid.Print("a\x82\xa0@LM3,30\nb@U1234");
    grid.Draw();
    ASSERT_GE(font.calls.size(), 2u);
    EXPECT_EQ(font.calls.front().op, "mode");
    EXPECT_EQ(font.calls.front().code, 7);
    EXPECT_EQ(font.calls[1].op, "begin");
    EXPECT_EQ(font.calls.back().op, "end");
    std::vector<testsupport::TextFontCall> draws = font.Draws();
    ASSERT_EQ(draws.size(), 4u);
    // Pass 0: the Shift-JIS pair, then the 16-bit pair of the second row.
    EXPECT_EQ(draws[0].op, "sjis");
    EXPECT_EQ(draws[0].code, 0x82A0);
    EXPECT_EQ(draws[0].width, 20);
    EXPECT_FLOAT_EQ(draws[0].x, 110.0f);  // after "a": half a cell of 20
    EXPECT_EQ(draws[1].op, "wide");
    EXPECT_EQ(draws[1].code, 0x1234);
    EXPECT_FLOAT_EQ(draws[1].x, 100.0f + 3 + 10);  // the second row's shift, after "b"
    // The 30 given by @LM is the distance from the first row and replaces the font height instead
    // of adding to it.
    EXPECT_FLOAT_EQ(draws[1].y, 50.0f + 30);
    // Pass 1: the single-byte characters.
    EXPECT_EQ(draws[2].op, "single");
    EXPECT_EQ(draws[2].code, 'a');
    EXPECT_FLOAT_EQ(draws[2].x, 100.0f);
    EXPECT_EQ(draws[3].code, 'b');
}

TEST(MlText, CharacterSplitOverTwoRowsDrawsBothHalves) {
    RecordingTextFont font;
    font.charWidth = 20;
    MlText grid(2, 2, &font);
    // Only direct cell writes can split a pair: the printer wraps it first.
    *grid.CellAt(1, 0) = MlTextCell{0x82, 0, 0, 0, 20, 0, 0xFFFFFFFFu, 1, 1};
    *grid.CellAt(0, 1) = MlTextCell{0xA0, ML_CELL_SECOND, 0, 0, 20, 0, 0xFFFFFFFFu, 1, 1};
    grid.RequestGlyphs();
    grid.Draw();
    std::vector<testsupport::TextFontCall> draws = font.Draws();
    ASSERT_EQ(draws.size(), 2u);
    // The last cell of row 0 draws the left 10 units of the 20-wide glyph and the first cell of
    // row 1 draws the rest, starting at 10. Both need the full code, so each half must find its
    // partner across the row break.
    EXPECT_EQ(draws[0].code, 0x82A0);
    EXPECT_EQ(draws[0].left, 0);
    EXPECT_EQ(draws[0].width, 10);
    EXPECT_EQ(draws[1].code, 0x82A0);
    EXPECT_EQ(draws[1].left, 10);
    ASSERT_FALSE(font.calls.empty());
    EXPECT_EQ(font.calls[0].op, "request");
    EXPECT_EQ(font.calls[0].code, 0x82A0);

    // A second cell at the very first cell has nothing before it in memory.
    RecordingTextFont other;
    MlText first(2, 1, &other);
    *first.CellAt(0, 0) = MlTextCell{0xA0, ML_CELL_SECOND, 0, 0, 20, 0, 0xFFFFFFFFu, 1, 1};
    first.Draw();
    ASSERT_EQ(other.Draws().size(), 1u);
    EXPECT_EQ(other.Draws()[0].op, "single");
}

// A cleared grid skips its cells; every way of writing one after a Clear is drawn and requested.
TEST(MlText, EveryWriteAfterAClearIsDrawn) {
    struct Write {
        const char* name;
        void (*write)(MlText&);
    };
    // The last entry writes through the pointer from CellAt and so calls no print method, yet the
    // grid must still treat the cell as content.
    const Write writes[] = {
        {"print", [](MlText& grid) { grid.Print("a"); }},
        {"character", [](MlText& grid) { grid.PutChar('a'); }},
        {"shift-jis pair", [](MlText& grid) { grid.PutSjis(0x889F); }},
        {"16-bit pair", [](MlText& grid) { grid.Put16(0x4E00); }},
        {"wide text", [](MlText& grid) { grid.PrintWide(Marked(u"a").c_str()); }},
        {"cell written directly",
         [](MlText& grid) { *grid.CellAt(1, 1) = MlTextCell{'a', 0, 0, 0, 8, 0, 0xFFFFFFFFu, 1, 1}; }},
    };
    for (const Write& write : writes) {
        SCOPED_TRACE(write.name);
        RecordingTextFont font;
        MlText grid(4, 2, &font);
        grid.Print("z");
        grid.Clear();
        grid.Draw();
        EXPECT_TRUE(font.Draws().empty());
        write.write(grid);
        // Printing may already have called the font, so the log is emptied to show that
        // RequestGlyphs itself makes calls.
        font.calls.clear();
        grid.RequestGlyphs();
        EXPECT_FALSE(font.calls.empty());
        grid.Draw();
        EXPECT_EQ(font.Draws().size(), 1u);
    }
}

TEST(MlText, RequestsEveryGlyphItHolds) {
    RecordingTextFont font;
    MlText grid(6, 1, &font);
    grid.Print("a\x88\x9f@U4E00");
    font.calls.clear();
    grid.RequestGlyphs();
    // Five cells hold three glyphs, and a pair is requested once, with its halves joined into one
    // code.
    ASSERT_EQ(font.calls.size(), 3u);
    EXPECT_EQ(font.calls[0].code, 'a');
    EXPECT_EQ(font.calls[1].code, 0x889F);
    EXPECT_EQ(font.calls[2].op, "request16");
    EXPECT_EQ(font.calls[2].code, 0x4E00);
}

}  // namespace
