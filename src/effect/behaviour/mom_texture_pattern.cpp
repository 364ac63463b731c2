/*
 * Plays a texture sheet on a node's texture essence by writing a UV window and selecting a
 * texture. The constructor checks the record, derives the cell size and picks the starting
 * texture, repeat and cell. Apply publishes that state first and only then advances the clock, so
 * the starting cell is shown before any step. The three counters nest like digits: the cell moves
 * fastest, then the repeat, then the texture.
 */
#include "effect/behaviour/mom_texture_pattern.h"

#include <algorithm>

#include "effect/behaviour/qmx_momentum_record.h"
#include "effect/core/draw/esc_texture.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qmx_quimbel.h"

namespace {

constexpr int32_t kPatternRowByRow = 0;
constexpr int32_t kPatternColumnByColumn = 1;
constexpr int32_t kPatternTable = 2;

}  // namespace

MomTexturePatternAnimation::MomTexturePatternAnimation(QmxQuimbel* node, const void* record, QmxEssence** essences,
                                                       int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("MTPA"));
    qmx::mom::RecordAccess access(this, node);
    m_Params = access.Block<MomTexturePatternParams>("parameter block");
    if (m_Params == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    const MomTexturePatternParams& p = *m_Params;
    // Layouts 0 and 1 divide cell numbers by the column count.
    if ((p.layout == kPatternRowByRow || p.layout == kPatternColumnByColumn) && p.columns <= 0) {
        access.Refuse("column count", "is not positive");
        return;
    }
    if (p.layout == kPatternTable) m_Table = access.Array(p.table, p.tableCount, "UV table");
    m_Essence = static_cast<EscTexture*>(FindEssence(QMX_ESSENCE_TEXTURE));
    if (access.Refused() || m_Essence == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_Rows = p.rows > 0 ? p.rows : p.columns;
    // Four columns give a width of 0.25. The zero test matters for the table layout, which is
    // accepted with no columns at all.
    m_Width = p.columns != 0 ? 1.0f / float(p.columns) : 1.0f;
    m_Height = m_Rows != 0 ? 1.0f / float(m_Rows) : 1.0f;
    // The random start draws from the essence's whole item list, not from firstTexture to
    // lastTexture, so it may begin outside the range that the steps use.
    m_Texture = p.randomTexture != 0 ? QmxRandIntRange(0, int32_t(m_Essence->GetItemCount()) - 1) : p.firstTexture;
    // A negative start cell randomizes the repeat as well. A fixed one is limited only from above:
    // with lastCell 7, a start of 9 becomes 7, while a start below firstCell is kept.
    if (p.startCell < 0) {
        m_Cell = QmxRandIntRange(p.firstCell, p.lastCell);
        m_Repeat = QmxRandIntRange(p.firstRepeat, p.lastRepeat);
    } else {
        m_Cell = std::min(p.startCell, p.lastCell);
        m_Repeat = p.firstRepeat;
    }
    m_Essence->m_Word = p.modeWord;
}

void MomTexturePatternAnimation::WriteWindow() {
    float* window = m_Essence->m_Values;
    if (m_Params->layout == kPatternTable) {
        const MomUvRect whole{0.0f, 0.0f, 1.0f, 1.0f};
        // A cell outside the table shows the whole texture instead of reading past the array.
        const MomUvRect& r = m_Cell >= 0 && m_Cell < m_Params->tableCount ? m_Table[m_Cell] : whole;
        window[0] = r.uMin, window[1] = r.vMin, window[2] = r.uMax, window[3] = r.vMax;
    } else if (m_Params->layout == kPatternRowByRow || m_Params->layout == kPatternColumnByColumn) {
        const bool rows = m_Params->layout == kPatternRowByRow;
        // With 4 columns and 2 rows, cell 5 is column 1, row 1 when counted by rows, giving the
        // window 0.25, 0.5, 0.5, 1.0. Counted by columns it is column 2, row 1. Both divisors are
        // positive because the constructor refuses these layouts otherwise.
        const int32_t column = rows ? m_Cell % m_Params->columns : m_Cell / m_Rows;
        const int32_t row = rows ? m_Cell / m_Params->columns : m_Cell % m_Rows;
        window[0] = float(column) * m_Width;
        window[1] = float(row) * m_Height;
        window[2] = float(column + 1) * m_Width;
        window[3] = float(row + 1) * m_Height;
    }
    m_Essence->MarkChanged();
}

// Cells 0 to 3 with repeats 0 to 1 play 0 1 2 3 0 1 2 3 before the texture changes. Without wrap,
// the last cell of the last repeat and texture stays.
void MomTexturePatternAnimation::StepForward() {
    const MomTexturePatternParams& p = *m_Params;
    if (m_Cell + 1 <= p.lastCell) {
        ++m_Cell;
    } else if (m_Repeat + 1 <= p.lastRepeat) {
        ++m_Repeat, m_Cell = p.firstCell;
    } else if (m_Texture + 1 <= p.lastTexture) {
        ++m_Texture, m_Repeat = p.firstRepeat, m_Cell = p.firstCell;
    } else if (p.wrap != 0) {
        m_Texture = p.firstTexture, m_Repeat = p.firstRepeat, m_Cell = p.firstCell;
    }
}

// Mirror of StepForward: a counter that would pass its first value borrows from the next one and
// restarts at its own last value.
void MomTexturePatternAnimation::StepBackward() {
    const MomTexturePatternParams& p = *m_Params;
    if (m_Cell - 1 >= p.firstCell) {
        --m_Cell;
    } else if (m_Repeat - 1 >= p.firstRepeat) {
        --m_Repeat, m_Cell = p.lastCell;
    } else if (m_Texture - 1 >= p.firstTexture) {
        --m_Texture, m_Repeat = p.lastRepeat, m_Cell = p.lastCell;
    } else if (p.wrap != 0) {
        m_Texture = p.lastTexture, m_Repeat = p.lastRepeat, m_Cell = p.lastCell;
    }
}

void MomTexturePatternAnimation::StepRandom() {
    const MomTexturePatternParams& p = *m_Params;
    const int32_t texture = QmxRandIntRange(p.firstTexture, p.lastTexture);
    const int32_t repeat = QmxRandIntRange(p.firstRepeat, p.lastRepeat);
    int32_t cell = QmxRandIntRange(p.firstCell, p.lastCell);
    // A draw equal to the current state moves on one cell, from the last back to the first, so the
    // picture repeats only when the range holds a single cell.
    if (texture == m_Texture && repeat == m_Repeat && cell == m_Cell) cell = cell + 1 > p.lastCell ? p.firstCell : cell + 1;
    m_Texture = texture, m_Repeat = repeat, m_Cell = cell;
}

void MomTexturePatternAnimation::Apply(QmxQuimbel* node, QmxMatrix*, int32_t*) {
    WriteWindow();
    m_Essence->SelectItem(uint32_t(m_Texture), 0);
    m_Clock += node->GetTimeScale();
    // The negated comparison also stops stepping when the cell time is NaN.
    if (!(m_Params->cellTime >= 0.0f) || m_Clock < m_Params->cellTime) return;
    // The excess is dropped, not carried over: a cell time of 2.5 at time scale 1 steps on every
    // third call. At most one step happens per call.
    m_Clock = 0.0f;
    switch (m_Params->step) {
        case 0: StepForward(); break;
        case 1: StepBackward(); break;
        case 2: StepRandom(); break;
        default: break;
    }
}
