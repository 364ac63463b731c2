/*
 * Converts the rows of an instance table into an owned array of copy records, all of them or none.
 */
#include "scenegfx/xwobject/xw_multi_object_data.h"

#include <new>

#include "effect/core/essence/esc_matrix.h"
#include "effect/core/qmx_buffer_heap.h"
#include "scenegfx/xwobject/xw_multi_draw_param.h"
#include "xw/math/xw_math_types.h"

xwMultiObjectData::xwMultiObjectData(const EscPlacement* table) {
    if (table == nullptr) return;
    const int32_t rows = table->GetRowCount();
    if (rows == 0) return;
    if (rows < 0 || !table->HoldsRows()) {
        m_Refused = true;
        return;
    }
    void* block = qmx::BufferAlloc(uint64_t(rows) * sizeof(xwMultiDrawParam));
    if (block == nullptr) {
        m_Refused = true;
        return;
    }
    m_Params = static_cast<xwMultiDrawParam*>(block);
    m_Count = static_cast<uint32_t>(rows);
    for (uint32_t i = 0; i < m_Count; ++i) {
        // The block is raw memory, so each record is constructed in place first; this zeroes the
        // header and the unused fourth components, which no column fills.
        xwMultiDrawParam* p = new (&m_Params[i]) xwMultiDrawParam();
        auto column = [&](uint32_t c) { return table->GetRowValue(i, c); };
        for (uint32_t k = 0; k < 3; ++k) {
            p->position[k] = column(k);
            p->rotation[k] = column(3 + k);
            p->scale[k] = column(6 + k);
        }
        // The fraction is dropped: 2.9 selects motion 2, and -1.0 stays -1, the request for a
        // random motion.
        p->motionIndex = xwmath::TruncToInt32(column(9));
        p->speed = column(10);
        p->startFrame = column(11);
        p->orderFlag = column(12) != 0.0f ? 1 : 0;
    }
}

xwMultiObjectData::~xwMultiObjectData() {
    qmx::BufferFree(m_Params);
}
