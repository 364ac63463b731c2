// MomMouseDrag (behaviour type 104): a rectangular hit field of mouse 0 follows the node, and
// pressing the drag button on it drags the node with the mouse. The behaviour owns its field from
// construction to destruction.
#pragma once

#include <cstdint>

#include "effect/behaviour/qmx_momentum.h"

struct MomMouseDragParams {
    int32_t button;     // 0-2 mouse button bit; others never drag
    int32_t fieldId;    // negative: the first free id from firstId
    int32_t firstId;    // 8
    uint32_t unused12;
    float x, y;         // 16 field offset
    float width, height;
    int32_t lockHorizontal;  // 32
    int32_t lockVertical;    // 36
};
static_assert(sizeof(MomMouseDragParams) == 40);

inline constexpr int32_t QMX_MOM_DRAG_ID_LIMIT = 1000000;
// The standard callback list of debug drawing.
inline constexpr int32_t QMX_MOM_DEBUG_CALLBACK_LIST = 3;

class MomMouseDrag : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 104;
    MomMouseDrag(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);
    ~MomMouseDrag() override;

    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) override;

    int32_t GetFieldId() const { return m_FieldId; }
    bool IsDragging() const { return m_Dragging; }
    const QmxVector& GetDragOffset() const { return m_DragOffset; }
    int32_t GetPendingCallback() const { return m_Callback; }

private:
    static int32_t DrawField(void* data, QmxQuimbel* node, int32_t, int32_t, void*);

    const MomMouseDragParams* m_Params = nullptr;
    int32_t m_FieldId = -1;
    int32_t m_FieldHandle = 0;
    QmxVector m_DragOffset{};
    QmxVector m_PendingDelta{};
    bool m_Dragging = false;
    int32_t m_Callback = -1;
};
