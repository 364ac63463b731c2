/*
 * Keeps a grid of character cells and prints into it at a cursor. The Put functions pass through
 * FillCell, which copies the current colour, scale, offsets and attribute into the cell, so a
 * later change of these settings affects only cells written afterwards. Rows are addressed
 * relative to m_FirstRow; when the cursor runs off the bottom, NewLine empties the oldest row and
 * reuses it as the last one. Row metrics are copied in as the cursor enters a row, and the align
 * functions then set a row's x from the advances stored in its cells. Without its two arrays the
 * grid has no cells, and printing or moving does nothing.
 */
#include "framework/text/ml_text.h"

#include <cstring>

#include "app/app_alloc.h"
#include "framework/base/vo_debug.h"
#include "scenegfx/font/ka_text_font.h"

namespace {

struct MlTextWideWidth {
    char code;
    int8_t width;
};

constexpr MlTextWideWidth kMlTextWideWidths[] = {
    {'A', 29}, {'B', 24}, {'C', 26}, {'D', 26}, {'E', 23}, {'F', 23}, {'G', 27}, {'H', 26}, {'I', 12},
    {'J', 20}, {'K', 26}, {'L', 24}, {'M', 28}, {'N', 25}, {'O', 28}, {'P', 23}, {'Q', 28}, {'R', 24},
    {'S', 23}, {'T', 25}, {'U', 26}, {'V', 26}, {'W', 31}, {'X', 29}, {'Y', 25}, {'Z', 28}, {'a', 21},
    {'b', 23}, {'c', 21}, {'d', 22}, {'e', 21}, {'f', 17}, {'g', 23}, {'h', 22}, {'i', 12}, {'j', 15},
    {'k', 22}, {'l', 12}, {'m', 30}, {'n', 22}, {'o', 21}, {'p', 23}, {'q', 23}, {'r', 17}, {'s', 19},
    {'t', 17}, {'u', 22}, {'v', 23}, {'w', 30}, {'x', 24}, {'y', 22}, {'z', 21}, {',', 12}, {'.', 12},
    {' ', 14}, {'$', 23}, {'?', 23}, {'!', 12}, {'"', 19}, {'0', 23}, {'1', 15}, {'2', 22}, {'3', 23},
    {'4', 24}, {'5', 23}, {'6', 23}, {'7', 22}, {'8', 23}, {'9', 23}, {'\'', 10}, {'/', 15}, {'(', 16},
    {')', 16}, {'`', 12}, {'-', 16}, {'#', 23},
};
// Guards the table against a lost or doubled entry; adding a character means changing this count
// too.
static_assert(sizeof(kMlTextWideWidths) / sizeof(kMlTextWideWidths[0]) == 76);

}  // namespace

// Linear search by exact code. The cast keeps the comparison free of char's signedness, and a
// 16-bit code above 0xFF can't match, so it gets -1.
int32_t MlTextWideAdvance(int32_t code) {
    for (const MlTextWideWidth& entry : kMlTextWideWidths) {
        if (static_cast<unsigned char>(entry.code) == code) return entry.width;
    }
    return -1;
}

MlText::MlText(int32_t columns, int32_t rows, KaTextFont* font) {
    m_Font = font != nullptr ? font : KaGetDefaultTextFont();
    if (m_Font != nullptr) {
        m_FontWidth = static_cast<int16_t>(m_Font->GetTextCharWidth());
        m_FontHeight = static_cast<int16_t>(m_Font->GetTextCharHeight());
        if (m_Font->HasFullSingleByteTable()) AddFlags(ML_TEXT_SINGLE_BYTE);
        if (m_Font->HasWidthTable()) AddFlags(ML_TEXT_PROPORTIONAL);
    }
    // The cell width is taken from the font here, and SetCharSize leaves it alone; PutChar,
    // PutSjis and Put16 derive their fixed advances from it.
    m_CellWidth = m_FontWidth;
    m_RowHeight = m_FontHeight;
    int64_t cellCount = static_cast<int64_t>(columns) * rows;
    // Sizes and cursor are stored as int16_t, so larger dimensions get no arrays, just like zero
    // or negative ones.
    if (columns > 0 && rows > 0 && columns <= INT16_MAX && rows <= INT16_MAX) {
        size_t cellBytes = static_cast<size_t>(cellCount) * sizeof(MlTextCell);
        size_t rowBytes = static_cast<size_t>(rows) * sizeof(MlTextRow);
        m_Cells = static_cast<MlTextCell*>(App_Alloc(cellBytes));
        m_Rows = static_cast<MlTextRow*>(App_Alloc(rowBytes));
        // Both arrays or neither: the column and row counts stay 0 unless both allocations
        // succeed, and HasArrays then turns the other methods away.
        if (m_Cells == nullptr || m_Rows == nullptr) {
            VoPrintObject(this, "MlText: no memory for %d x %d cells.\n", columns, rows);
            App_Free(m_Cells);
            App_Free(m_Rows);
            m_Cells = nullptr;
            m_Rows = nullptr;
        } else {
            std::memset(m_Cells, 0, cellBytes);
            std::memset(m_Rows, 0, rowBytes);
            m_Columns = static_cast<int16_t>(columns);
            m_RowCount = static_cast<int16_t>(rows);
        }
    }
    Clear();
}

MlText::~MlText() {
    App_Free(m_Cells);
    App_Free(m_Rows);
    m_Cells = nullptr;
    m_Rows = nullptr;
    SetTag(VO_TAG_DEAD);
}

MlTextCell* MlText::CellAt(int32_t column, int32_t row) {
    // The caller may write text through the pointer unseen, so the flag is set in advance, even
    // when the position turns out to be outside the grid.
    m_MayHoldText = true;
    return GridCell(column, row);
}

// Unlike CellAt, this leaves m_MayHoldText alone, so recolouring a rectangle doesn't make an empty
// grid count as holding text.
MlTextCell* MlText::GridCell(int32_t column, int32_t row) {
    if (!HasArrays() || column < 0 || column >= m_Columns || row < 0 || row >= m_RowCount) return nullptr;
    // With 4 rows and m_FirstRow 3, row 2 is stored at (3 + 2) % 4 = 1.
    int32_t ringRow = (m_FirstRow + row) % m_RowCount;
    return &m_Cells[ringRow * m_Columns + column];
}

MlTextRow* MlText::RowAt(int32_t row) {
    if (!HasArrays() || row < 0 || row >= m_RowCount) return nullptr;
    return &m_Rows[(m_FirstRow + row) % m_RowCount];
}

MlTextCell* MlText::CursorCell() {
    return GridCell(m_CursorColumn, m_CursorRow);
}

void MlText::CopyRowMetrics(MlTextRow& row) const {
    row.shiftX = m_RowShiftX;
    row.height = m_RowHeight;
    row.x = m_RowX;
    row.y = m_RowY;
}

int32_t MlText::Clear() {
    if (!HasArrays()) return 0;
    int32_t count = m_Columns * m_RowCount;
    for (int32_t i = 0; i < count; ++i) {
        MlTextCell& cell = m_Cells[i];
        // Code 0 with attribute 0 marks an empty cell, which is where RowWidth stops.
        cell = MlTextCell{};
        cell.offsetX = m_CharOffsetX;
        cell.offsetY = m_CharOffsetY;
        cell.color = 0xFFFFFFFFu;
        cell.scaleX = m_ScaleX;
        cell.scaleY = m_ScaleY;
    }
    m_MayHoldText = false;
    m_CursorColumn = 0;
    m_CursorRow = 0;
    // Only the top row gets the current metrics now; the others receive theirs when NewLine
    // reaches them. m_FirstRow needs no reset, because every row is empty and rows are counted
    // from it.
    CopyRowMetrics(m_Rows[m_FirstRow]);
    m_LastLineHeight = 0;
    return m_Rows[m_FirstRow].y;
}

int32_t MlText::SetColorIndex(int32_t index) {
    // An index outside 0 to 15 keeps the current colour, and the index is returned either way.
    if (index >= 0 && index < 16) m_Color = ML_COLOR_PALETTE[index];
    return index;
}

void MlText::SetCharOffset(int32_t x, int32_t y) {
    m_CharOffsetX = static_cast<int16_t>(x);
    m_CharOffsetY = static_cast<int16_t>(y);
}

int32_t MlText::SetCharSize(int32_t width, int32_t height) {
    int32_t result = width < 0 ? 1 : 0;
    if (m_Font == nullptr) return result;
    // The current size is the divisor of the next change, so a zero size would divide by zero.
    if (width <= 0 || height <= 0 || m_FontWidth <= 0 || m_FontHeight <= 0) {
        VoPrintObject(this, "MlText: character size %d x %d refused.\n", width, height);
        return result;
    }
    // The scale is relative to the size in force until now: going from 24 to 36 stores 1.5. The
    // new size then replaces the old one.
    m_ScaleX = static_cast<float>(width) / static_cast<float>(m_FontWidth);
    m_ScaleY = static_cast<float>(height) / static_cast<float>(m_FontHeight);
    m_FontWidth = static_cast<int16_t>(width);
    m_FontHeight = static_cast<int16_t>(height);
    return result;
}

void MlText::SetRowOffset(int32_t x, int32_t y) {
    m_RowX = static_cast<int16_t>(x);
    m_RowY = static_cast<int16_t>(y);
    // The members serve rows entered later; the row under the cursor already has its copy, so it
    // is updated as well.
    if (MlTextRow* row = RowAt(m_CursorRow)) {
        row->x = m_RowX;
        row->y = m_RowY;
    }
}

void MlText::SetRowMetrics(int32_t shift, int32_t height) {
    m_RowShiftX = static_cast<int16_t>(shift);
    m_RowHeight = static_cast<int16_t>(height);
    if (MlTextRow* row = RowAt(m_CursorRow)) {
        row->shiftX = m_RowShiftX;
        row->height = m_RowHeight;
    }
}

int32_t MlText::ClampCursor(int32_t& column, int32_t& row) const {
    // Without arrays both limits are 0, so any position becomes 0, 0.
    int32_t maxColumn = HasArrays() ? m_Columns - 1 : 0;
    int32_t maxRow = HasArrays() ? m_RowCount - 1 : 0;
    int32_t clampedColumn = column < 0 ? 0 : (column > maxColumn ? maxColumn : column);
    int32_t clampedRow = row < 0 ? 0 : (row > maxRow ? maxRow : row);
    bool unchanged = clampedColumn == column && clampedRow == row;
    column = clampedColumn;
    row = clampedRow;
    return unchanged ? 1 : 0;
}

void MlText::MoveTo(int32_t column, int32_t row) {
    if (!HasArrays()) return;
    ClampCursor(column, row);
    m_CursorColumn = static_cast<int16_t>(column);
    m_CursorRow = static_cast<int16_t>(row);
}

void MlText::MoveBy(int32_t dColumn, int32_t dRow) {
    MoveTo(m_CursorColumn + dColumn, m_CursorRow + dRow);
}

int32_t MlText::SetRectColor(int32_t column, int32_t row, int32_t width, int32_t height, uint32_t argb) {
    if (!HasArrays()) return 0;
    // The sums are 64-bit so that a huge width or height can't wrap round and pass the range
    // check. A rectangle that sticks out is refused whole, not clipped; an empty one inside the
    // grid returns 1 and changes nothing.
    int64_t right = static_cast<int64_t>(column) + width;
    int64_t bottom = static_cast<int64_t>(row) + height;
    if (column < 0 || row < 0 || width < 0 || height < 0 || right > m_Columns || bottom > m_RowCount) return 0;
    for (int32_t r = row; r < bottom; ++r) {
        // Only the stored colour changes. A character put here later brings m_Color with it, so
        // the rectangle has to be coloured after its text is printed.
        for (int32_t c = column; c < right; ++c) GridCell(c, r)->color = argb;
    }
    return 1;
}

int32_t MlText::RowWidth(int32_t row) const {
    if (!HasArrays() || row < 0 || row >= m_RowCount) return 0;
    const MlTextCell* cells = &m_Cells[((m_FirstRow + row) % m_RowCount) * m_Columns];
    int32_t width = 0;
    for (int32_t c = 0; c < m_Columns; ++c) {
        // The attribute is tested too because a 16-bit code below 0x100 has 0 in its first cell,
        // where ML_CELL_FIRST_WIDE still marks it as used. Text after a gap left by a cursor move
        // isn't counted.
        if (cells[c].code == 0 && cells[c].attribute == 0) break;
        // Both cells of a pair store the full advance, so the second is skipped: a pair of 24 and
        // a single of 12 make 36, not 60.
        if ((cells[c].attribute & ML_CELL_SECOND) == 0) width += cells[c].advanceX;
    }
    return width;
}

namespace {
// For a width of 100 and a row of 60, mode 1 gives 20 and mode 2 gives 40. A row wider than the
// width gets a negative x, so when centred it sticks out on both sides.
int32_t MlTextAlignedX(int32_t mode, int32_t width, int32_t rowWidth, int32_t current) {
    switch (mode) {
        case 0: return 0;
        case 1: return (width - rowWidth) / 2;
        case 2: return width - rowWidth;
        default: return current;
    }
}
}  // namespace

int32_t MlText::AlignRows(int32_t mode, int32_t width) {
    if (!HasArrays()) return 0;
    int32_t handled = 0;
    // Runs from the top row through the cursor's row and returns how many rows that was; rows
    // below the cursor keep their x.
    for (int32_t r = 0; r <= m_CursorRow; ++r, ++handled) {
        MlTextRow* row = RowAt(r);
        row->x = static_cast<int16_t>(MlTextAlignedX(mode, width, RowWidth(r), row->x));
    }
    return handled;
}

int32_t MlText::AlignLastRow(int32_t mode, int32_t width) {
    if (!HasArrays()) return 0;
    if (m_CursorRow == 0) return m_CursorRow - 1;
    if (mode < 0 || mode > 2) return mode - 2;
    // The row above the cursor is the line that NewLine has just finished, also after a scroll,
    // when the cursor stays on the bottom row.
    MlTextRow* row = RowAt(m_CursorRow - 1);
    row->x = static_cast<int16_t>(MlTextAlignedX(mode, width, RowWidth(m_CursorRow - 1), row->x));
    return row->x;
}

int32_t MlText::NewLine() {
    if (!HasArrays()) return 0;
    ++m_CursorRow;
    m_CursorColumn = 0;
    if (m_CursorRow >= m_RowCount) {
        m_CursorRow = static_cast<int16_t>(m_RowCount - 1);
        // The oldest row must be emptied before m_FirstRow moves on, since it then becomes the
        // bottom row. With 4 rows and m_FirstRow 0, stored row 0 is cleared, m_FirstRow becomes 1,
        // and cursor row 3 maps to (1 + 3) % 4 = 0. Without a scroll the row entered keeps its
        // cells.
        MlTextCell* oldest = &m_Cells[m_FirstRow * m_Columns];
        for (int32_t c = 0; c < m_Columns; ++c) {
            MlTextCell& cell = oldest[c];
            cell = MlTextCell{};
            cell.color = 0xFFFFFFFFu;
            cell.scaleX = m_ScaleX;
            cell.scaleY = m_ScaleY;
            cell.offsetX = m_CharOffsetX;
            cell.offsetY = m_CharOffsetY;
            cell.advanceX = m_CellWidth;
            cell.stepY = m_StepY;
        }
        m_FirstRow = static_cast<int16_t>(m_FirstRow + 1 >= m_RowCount ? 0 : m_FirstRow + 1);
    }
    // Looked up after m_FirstRow has changed, so the metrics go to the row the cursor is now on.
    CopyRowMetrics(*RowAt(m_CursorRow));
    m_LastLineHeight = m_FontHeight;
    return m_FontHeight;
}

void MlText::FillCell(MlTextCell& cell, int32_t code, uint8_t pairBits, int32_t advance) {
    m_MayHoldText = true;
    cell.code = static_cast<uint8_t>(code);
    // The mask keeps m_Attribute out of the two pair bits, which RowWidth relies on.
    cell.attribute = static_cast<uint8_t>((m_Attribute & ML_CELL_ATTR_MASK) | pairBits);
    cell.scaleX = m_ScaleX;
    cell.scaleY = m_ScaleY;
    cell.offsetX = m_CharOffsetX;
    cell.offsetY = m_CharOffsetY;
    cell.stepY = m_StepY;
    cell.color = m_Color;
    cell.advanceX = static_cast<int16_t>(advance);
}

int32_t MlText::PutChar(int32_t code) {
    MlTextCell* cell = CursorCell();
    if (cell == nullptr) return 0;
    // The mask turns a negative char into its byte value. Codes below 32, and those above 126
    // unless the single-byte flag is on, are printed as spaces, so they still take up a cell.
    code &= 0xFF;
    if (code < 32 || (code > 126 && !IsSingleByte())) code = ' ';
    int32_t advance = m_CellWidth / 2;
    if (IsProportional() && m_Font != nullptr) {
        advance = static_cast<int32_t>(static_cast<float>(m_Font->GetSingleByteWidth(code)) * m_ScaleX);
    }
    FillCell(*cell, code, 0, advance);
    // Wrapping as soon as the last column is filled keeps the cursor inside the grid for the next
    // call. The result is then the line height from NewLine instead of 1.
    if (++m_CursorColumn >= m_Columns) return NewLine();
    return 1;
}

int32_t MlText::PutControl(int32_t code) {
    if (code == '\n') return NewLine();
    if (code == '\r') {
        // Only the column changes; the row's cells stay until new characters overwrite them.
        m_CursorColumn = 0;
        return 1;
    }
    return PutChar(code);
}

int32_t MlText::PutPair(int32_t code, uint8_t firstBits, uint8_t secondBits, int32_t advance) {
    if (!HasArrays() || m_Columns < 2) return 0;
    // A pair is never split over two rows: with 10 columns and the cursor at 9, it goes to columns
    // 0 and 1 of the next row. A grid narrower than 2 columns was turned away above, as first[1]
    // would lie outside the row.
    if (m_CursorColumn >= m_Columns - 1) NewLine();
    MlTextCell* first = CursorCell();
    FillCell(first[0], (code >> 8) & 0xFF, firstBits, advance);
    FillCell(first[1], code & 0xFF, secondBits, advance);
    m_CursorColumn = static_cast<int16_t>(m_CursorColumn + 2);
    if (m_CursorColumn >= m_Columns) return NewLine();
    return 1;
}

int32_t MlText::PutSjis(int32_t code) {
    return PutPair(code, 0, ML_CELL_SECOND, m_CellWidth);
}

int32_t MlText::Put16(int32_t code) {
    return PutPair(code, ML_CELL_FIRST_WIDE, ML_CELL_FIRST_WIDE | ML_CELL_SECOND, m_CellWidth);
}

int32_t MlText::PutWide(int32_t code) {
    int32_t tableWidth = MlTextWideAdvance(code);
    // At scale 1, 'A' advances 29 - 3 = 26. A code missing from the table takes the whole cell
    // width, unscaled.
    int32_t advance = tableWidth < 0 ? m_CellWidth
                                     : static_cast<int32_t>(static_cast<float>(tableWidth - 3) * m_ScaleY);
    return PutPair(code, ML_CELL_FIRST_WIDE, ML_CELL_FIRST_WIDE | ML_CELL_SECOND, advance);
}
