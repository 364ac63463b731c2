// MlText: a scrolling grid of character cells printed into with an inline markup language and
// drawn with a font. Rows form a ring starting at m_FirstRow, so printing past the last row
// scrolls. Every cell keeps its own colour, scale, offsets and advance.
//
// Markup (8-bit and 16-bit text; letters in either case; numbers decimal with an optional "-",
// a ":" right after a number is consumed; hex runs to a consumed ":" or the first other
// character; pairs are "a,b"):
//   @@ "@"   @C n colour index   @V hex colour   @FI x,y char offset   @FM w,h cell width, step
//   @FS w,h char size   @LI x,y row offset   @LM a,b row metrics   @S dx,dy move by
//   @T x,y move to   @U hex 16-bit code   @W x,y?w,h?hex rectangle colour (? = any separator)
//   @X clear
// Any other character after "@" drops only the "@"; "@F"/"@L" with another letter drops the
// pair. In 16-bit text "\n" is a new line and a lone backslash is dropped.
#pragma once

#include <cstdint>

#include "framework/base/vo_base.h"

class KaTextFont;

inline constexpr uint32_t ML_TEXT_SINGLE_BYTE = 0x4000;
inline constexpr uint32_t ML_TEXT_PROPORTIONAL = 0x8000;

inline constexpr uint8_t ML_CELL_ATTR_MASK = 0x1F;
inline constexpr uint8_t ML_CELL_FIRST_WIDE = 0x40;  // first cell of a 16-bit code
inline constexpr uint8_t ML_CELL_SECOND = 0x80;      // second cell of a pair

struct MlTextCell {
    uint8_t code;
    uint8_t attribute;
    int16_t offsetX;
    int16_t offsetY;
    int16_t advanceX;
    int16_t stepY;
    uint32_t color;
    float scaleX;
    float scaleY;
};

struct MlTextRow {
    int16_t x;
    int16_t y;
    int16_t shiftX;  // added to the x of this and later rows
    int16_t height;  // added to the y of this and later rows
};

class MlText : public VoBase {
public:
    // A null font takes the default font.
    MlText(int32_t columns, int32_t rows, KaTextFont* font);
    ~MlText() override;

    int32_t Clear();
    int32_t SetColorIndex(int32_t index);
    void SetColor(uint32_t argb) { m_Color = argb; }
    void SetCharOffset(int32_t x, int32_t y);
    // Refuses a size of 0 or less with a message; 1 when width < 0.
    int32_t SetCharSize(int32_t width, int32_t height);
    void SetRowOffset(int32_t x, int32_t y);
    void SetRowMetrics(int32_t shift, int32_t height);
    void MoveTo(int32_t column, int32_t row);
    void MoveBy(int32_t dColumn, int32_t dRow);
    // 1 when nothing was clamped.
    int32_t ClampCursor(int32_t& column, int32_t& row) const;
    int32_t SetRectColor(int32_t column, int32_t row, int32_t width, int32_t height, uint32_t argb);
    int32_t AlignRows(int32_t mode, int32_t width);
    int32_t AlignLastRow(int32_t mode, int32_t width);
    int32_t Center(int32_t width) { return AlignRows(1, width); }

    int32_t NewLine();
    int32_t PutChar(int32_t code);
    int32_t PutControl(int32_t code);
    int32_t PutSjis(int32_t code);
    int32_t Put16(int32_t code);
    int32_t PutWide(int32_t code);

    int32_t Print(const char* text);
    // 16-bit text starting with 0xFEFF; units are read with memcpy, so any alignment is fine.
    int32_t PrintWide(const char16_t* text);
    void Measure(const char* text, int32_t* width, int32_t* lines) const;
    void MeasureWide(const char16_t* text, int32_t* width, int32_t* lines) const;
    void CountWide(const char16_t* text, int32_t* count, int32_t* lines) const;

    void RequestGlyphs();
    void Draw();

    bool IsSingleByte() const { return (m_Flags & ML_TEXT_SINGLE_BYTE) != 0; }
    bool IsProportional() const { return (m_Flags & ML_TEXT_PROPORTIONAL) != 0; }
    void SetSingleByte(bool on) { on ? AddFlags(ML_TEXT_SINGLE_BYTE) : ClearFlags(ML_TEXT_SINGLE_BYTE); }
    void SetProportional(bool on) { on ? AddFlags(ML_TEXT_PROPORTIONAL) : ClearFlags(ML_TEXT_PROPORTIONAL); }

    bool HasArrays() const { return m_Cells != nullptr && m_Rows != nullptr; }
    // A cell to write to directly; the grid counts itself as holding text until the next Clear.
    MlTextCell* CellAt(int32_t column, int32_t row);
    MlTextRow* RowAt(int32_t row);  // row counted from m_FirstRow
    int32_t RowWidth(int32_t row) const;

    // Aliases of the names other pieces use.
    int32_t SetString(const char16_t* text) { return PrintWide(text); }
    void SetRowOffsets(int32_t x, int32_t y) { SetRowOffset(x, y); }
    void RegisterGlyphs() { RequestGlyphs(); }

    KaTextFont* m_Font = nullptr;
    MlTextCell* m_Cells = nullptr;
    MlTextRow* m_Rows = nullptr;
    int16_t m_Columns = 0, m_RowCount = 0;
    int16_t m_FirstRow = 0;
    float m_ScaleX = 1.0f, m_ScaleY = 1.0f;
    int16_t m_CellWidth = 0;
    int16_t m_StepY = 0;
    int16_t m_RowShiftX = 0, m_RowHeight = 0;
    int16_t m_CharOffsetX = 0, m_CharOffsetY = 0;
    int16_t m_RowX = 0, m_RowY = 0;
    int16_t m_CursorColumn = 0, m_CursorRow = 0;
    int16_t m_Attribute = 7;
    float m_OriginX = 0.0f, m_OriginY = 0.0f, m_Z = -1.0f;
    uint32_t m_Color = 0xFFFFFFFFu;
    int16_t m_FontWidth = 24, m_FontHeight = 24;
    int32_t m_LastLineHeight = 0;

private:
    friend struct MlTextMarkup;
    MlTextCell* GridCell(int32_t column, int32_t row);
    MlTextCell* CursorCell();
    void FillCell(MlTextCell& cell, int32_t code, uint8_t pairBits, int32_t advance);
    int32_t PutPair(int32_t code, uint8_t firstBits, uint8_t secondBits, int32_t advance);
    void CopyRowMetrics(MlTextRow& row) const;
    void DrawPass(int32_t pass);

    // False from a Clear until a character is put or a cell is handed out: a grid that holds
    // nothing (most subtitle grids, most frames) is drawn and asked for glyphs without a scan.
    bool m_MayHoldText = false;
};

inline constexpr uint32_t ML_COLOR_PALETTE[16] = {
    0xFF000000u, 0xFF0000FFu, 0xFFFF0000u, 0xFFFF00FFu, 0xFF00FF00u, 0xFF00FFFFu, 0xFFFFFF00u, 0xFFFFFFFFu,
    0xFF000000u, 0xFF000080u, 0xFF800000u, 0xFF800080u, 0xFF008000u, 0xFF008080u, 0xFF808000u, 0xFF808080u,
};

// Advance of a two-cell Latin character (PutWide), or -1 when the code is not in the table.
int32_t MlTextWideAdvance(int32_t code);
// Shift-JIS lead bytes as the grid sees them: 0x81-0x9F and 0xE0-0xFF.
inline bool MlTextIsLeadByte(uint32_t byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFF);
}
