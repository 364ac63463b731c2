// Drawing the grid and asking the font for its glyphs. Double-byte and 16-bit glyphs are drawn
// in a first pass and single-byte characters in a second, so the font switches its texture
// (fixed page against glyph cache) once per pass rather than per character.
#include "framework/text/ml_text.h"
#include "scenegfx/font/ka_text_font.h"

namespace {

// A character takes one cell or two. The two half kinds cover a double-byte character whose first
// byte sits in the last column of a row and whose second byte opens the next row in the array.
enum class MlCellKind { kEmpty, kWidePair, kSjisPair, kSjisLeftHalf, kSjisRightHalf, kSingle };

// The byte value alone does not settle it: the high byte of a 16-bit code or the second byte of a
// pair can fall in the lead range too, so both flags must be clear.
bool MlTextIsLeadCell(const MlTextCell& cell) {
    return MlTextIsLeadByte(cell.code) && (cell.attribute & (ML_CELL_FIRST_WIDE | ML_CELL_SECOND)) == 0;
}

// Exactly the second flag must be set. A cell carrying both flags is neither a lead nor a second
// here.
bool MlTextIsSecond(const MlTextCell& cell) {
    return (cell.attribute & (ML_CELL_FIRST_WIDE | ML_CELL_SECOND)) == ML_CELL_SECOND;
}

// What the cell at (column) of a row starting at `cells` is; `index` is its index in the whole
// cell array, used to look at the neighbours of a character split over two rows.
MlCellKind MlTextClassify(const MlTextCell* all, int32_t total, int32_t index, int32_t column,
                          int32_t columns, bool singleByte) {
    const MlTextCell& cell = all[index];
    bool hasNext = column + 1 < columns;
    // The 16-bit pair is tested first and whatever singleByte says, because its cells hold raw
    // code bytes that the later tests would misread. It has to fit in one row; no half kinds exist
    // for it.
    if ((cell.attribute & ML_CELL_FIRST_WIDE) != 0 && (cell.attribute & ML_CELL_SECOND) == 0 && hasNext &&
        (all[index + 1].attribute & ML_CELL_SECOND) != 0) {
        return MlCellKind::kWidePair;
    }
    // A zero byte is blank only without the first-wide flag: U+0041 is stored as 0x00 and 0x41, so
    // its first cell holds 0 and still belongs to a character.
    if (cell.code == 0 && (cell.attribute & ML_CELL_FIRST_WIDE) == 0) return MlCellKind::kEmpty;
    if (!singleByte) {
        if (MlTextIsLeadCell(cell)) {
            if (hasNext && MlTextIsSecond(all[index + 1])) return MlCellKind::kSjisPair;
            // Neighbours are found by array index. With 40 columns, a lead in cell 39 pairs with
            // cell 40, column 0 of the next stored row; the test against total keeps the last cell
            // from reading beyond the array.
            if (!hasNext && index + 1 < total && MlTextIsSecond(all[index + 1])) return MlCellKind::kSjisLeftHalf;
        }
        // index 0 has no cell before it in memory.
        if (column == 0 && index > 0 && MlTextIsSecond(cell) && MlTextIsLeadCell(all[index - 1])) {
            return MlCellKind::kSjisRightHalf;
        }
    }
    // Leftovers land here as well, such as a lead byte whose second cell has been overwritten, and
    // are treated as one single-byte character.
    return MlCellKind::kSingle;
}

}  // namespace

void MlText::RequestGlyphs() {
    if (m_Font == nullptr || !HasArrays() || !m_MayHoldText) return;
    int32_t total = m_Columns * m_RowCount;
    for (int32_t r = 0; r < m_RowCount; ++r) {
        // Rows form a ring that starts at m_FirstRow, so scrolling need not move cells. With 5
        // rows and a first row of 3, r = 2 reads stored row 0.
        int32_t base = ((m_FirstRow + r) % m_RowCount) * m_Columns;
        for (int32_t c = 0; c < m_Columns; ++c) {
            int32_t i = base + c;
            const MlTextCell& cell = m_Cells[i];
            // This matches the cells classified as kEmpty, which would otherwise reach the default
            // case and request a glyph for code 0.
            if (cell.code == 0 && (cell.attribute & ML_CELL_FIRST_WIDE) == 0) continue;
            switch (MlTextClassify(m_Cells, total, i, c, m_Columns, IsSingleByte())) {
                case MlCellKind::kWidePair:
                    // The first cell holds the high byte: 0x30 and 0x42 give 0x3042.
                    m_Font->RequestWideGlyph(cell.code << 8 | m_Cells[i + 1].code);
                    ++c;
                    break;
                case MlCellKind::kSjisPair:
                    m_Font->RequestGlyph(cell.code << 8 | m_Cells[i + 1].code);
                    ++c;
                    break;
                case MlCellKind::kSjisRightHalf:
                    m_Font->RequestGlyph(m_Cells[i - 1].code << 8 | cell.code);
                    break;
                case MlCellKind::kSjisLeftHalf: break;  // requested with its right half
                default: m_Font->RequestGlyph(cell.code); break;
            }
        }
    }
}

void MlText::Draw() {
    if (m_Font == nullptr || !HasArrays()) return;
    m_Font->SetTextDrawMode(7);
    m_Font->BeginText();
    if (m_MayHoldText) {
        DrawPass(0);
        DrawPass(1);
    }
    m_Font->EndText();
}

// Both passes walk every cell and advance the pen identically; the pass number only gates the draw
// calls. Any change to the advance must therefore stay outside those tests, or the two passes
// drift apart.
void MlText::DrawPass(int32_t pass) {
    int32_t total = m_Columns * m_RowCount;
    int32_t runningShift = 0;
    int32_t runningY = 0;
    for (int32_t r = 0; r < m_RowCount; ++r) {
        int32_t ringRow = (m_FirstRow + r) % m_RowCount;
        const MlTextRow& row = m_Rows[ringRow];
        // The shift and height of the first displayed row are not added, so they act only from the
        // second row on. With heights 20, 24 and 24 the rows start at 0, 24 and 48, each plus its
        // own row.y.
        if (r > 0) {
            runningShift += row.shiftX;
            runningY += row.height;
        }
        float x = static_cast<float>(row.x + runningShift);
        float y = static_cast<float>(row.y + runningY);
        int32_t base = ringRow * m_Columns;
        for (int32_t c = 0; c < m_Columns; ++c) {
            int32_t i = base + c;
            const MlTextCell& cell = m_Cells[i];
            MlCellKind kind = MlTextClassify(m_Cells, total, i, c, m_Columns, IsSingleByte());
            float px = x + static_cast<float>(cell.offsetX) + m_OriginX;
            float py = y + static_cast<float>(cell.offsetY) + m_OriginY;
            const MlTextCell* advanceCell = &cell;
            switch (kind) {
                case MlCellKind::kWidePair:
                    if (pass == 0) {
                        m_Font->DrawWideWhole(cell.code << 8 | m_Cells[i + 1].code, px, py, m_Z, cell.color,
                                              cell.scaleX, cell.scaleY);
                    }
                    // A pair moves the pen once, by the advance stored in its second cell; the
                    // advance in the first cell is not used.
                    advanceCell = &m_Cells[i + 1];
                    ++c;
                    break;
                case MlCellKind::kSjisPair:
                    if (pass == 0) {
                        m_Font->DrawSjisWhole(cell.code << 8 | m_Cells[i + 1].code, px, py, m_Z, cell.color,
                                              cell.scaleX, cell.scaleY);
                    }
                    advanceCell = &m_Cells[i + 1];
                    ++c;
                    break;
                case MlCellKind::kSjisLeftHalf:
                    if (pass == 0) {
                        m_Font->DrawSjisLeftHalf(cell.code << 8 | m_Cells[i + 1].code, px, py, m_Z, cell.color,
                                                 cell.scaleX, cell.scaleY);
                    }
                    break;
                case MlCellKind::kSjisRightHalf:
                    if (pass == 0) {
                        m_Font->DrawSjisRightHalf(m_Cells[i - 1].code << 8 | cell.code, px, py, m_Z, cell.color,
                                                  cell.scaleX, cell.scaleY);
                    }
                    break;
                case MlCellKind::kSingle:
                    if (pass == 1) {
                        m_Font->DrawSingleByte(cell.code, px, py, m_Z, cell.color, cell.scaleX, cell.scaleY);
                    }
                    break;
                case MlCellKind::kEmpty: break;
            }
            // The cell offsets went into px and py only, so they displace one glyph without moving
            // those after it. The y step accumulates along the row and is dropped when the next
            // row computes y afresh.
            x += static_cast<float>(advanceCell->advanceX);
            y += static_cast<float>(advanceCell->stepY);
        }
    }
}
