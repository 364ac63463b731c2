/*
 * Lets the user drag a node with mouse 0 through a rectangle that is moved to the node on each
 * Apply. The constructor reserves a field id and adds the field without a real position yet; Apply
 * then places it, updates the drag state and adds the mouse movement to a lasting offset. That
 * offset goes onto the world matrix and the output whether or not a drag is running, so the node
 * stays where it was dropped. For nodes with the debug flag, Apply also queues DrawField, and
 * m_Callback tells whether one is pending.
 */
#include "effect/behaviour/mom_mouse_drag.h"

#include "effect/behaviour/mom_matrix_math.h"
#include "effect/behaviour/qmx_momentum_record.h"
#include "effect/core/draw/qmx_debug_draw.h"
#include "effect/core/draw/qmx_std_callback.h"
#include "effect/core/input/qmx_input.h"
#include "effect/core/input/qmx_input_backend.h"
#include "effect/core/qmx_node_record.h"
#include "effect/scene/qmx_quimbel.h"

namespace {

constexpr uint32_t kDragFieldColour = 0x80FF0000u;

QmxMouseRect* DragFieldOf(int32_t id) {
    QmxMouse* mouse = QmxGetMouse(0);
    // Mouse fields are all rectangles.
    return mouse != nullptr ? static_cast<QmxMouseRect*>(mouse->FindField(id)) : nullptr;
}

}  // namespace

MomMouseDrag::MomMouseDrag(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("MDRG"));
    qmx::mom::RecordAccess access(this, node);
    m_Params = access.Block<MomMouseDragParams>("parameter block");
    if (m_Params == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    QmxMouse* mouse = QmxGetMouse(0);
    if (mouse == nullptr) {
        access.Refuse("mouse", "does not exist");
        return;
    }
    int32_t id = m_Params->fieldId;
    if (id < 0) id = mouse->FindFreeFieldId(m_Params->firstId, QMX_MOM_DRAG_ID_LIMIT);
    if (id < 0) {
        access.Refuse("hit field id", "has no free id");
        return;
    }
    m_FieldHandle = mouse->AddRectField(id, 0.0f, 0.0f, m_Params->width, m_Params->height, 0);
    if (m_FieldHandle == 0) {
        access.Refuse("hit field", "could not be added");
        return;
    }
    // Set only once the field exists, so m_FieldId stays -1 after a refusal.
    m_FieldId = id;
}

MomMouseDrag::~MomMouseDrag() {
    // A pending DrawField holds this object as its data pointer, so it must leave the list before
    // the object goes.
    if (m_Callback != -1) QmxRemoveStdCallback(QMX_MOM_DEBUG_CALLBACK_LIST, m_Callback);
    QmxMouse* mouse = QmxGetMouse(0);
    if (mouse != nullptr && m_FieldHandle != 0) mouse->RemoveField(m_FieldHandle);
}

int32_t MomMouseDrag::DrawField(void* data, QmxQuimbel*, int32_t, int32_t, void*) {
    auto* self = static_cast<MomMouseDrag*>(data);
    // Cleared first: the entry counts as used up once it runs, so Apply may queue another and the
    // destructor has nothing to remove.
    self->m_Callback = -1;
    if (QmxMouseRect* field = DragFieldOf(self->m_FieldId)) {
        float x, y, width, height;
        field->GetRect(&x, &y, &width, &height);
        QmxDrawRect2D(x, y, width, height, kDragFieldColour, static_cast<const QmxMatrix*>(nullptr));
    }
    return 0;
}

void MomMouseDrag::Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) {
    QmxMatrix* world = node->GetWorldMatrix();
    if (world == nullptr) return;
    QmxMouse* mouse = QmxGetMouse(0);
    QmxMouseRect* field = DragFieldOf(m_FieldId);
    if (mouse == nullptr || field == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    const MomMouseDragParams& p = *m_Params;
    const QmxVector at = qmx::mom::TransformPoint(m_DragOffset, *world);
    field->SetRect(p.x + at.x, p.y + at.y, p.width, p.height);

    const QmxNodeRecord* record = node->GetRecord();
    if (record != nullptr && (record->flags & QMX_NODE_FLAG_DEBUG) != 0 && m_Callback == -1) {
        m_Callback = QmxAddStdCallback(&MomMouseDrag::DrawField, QMX_MOM_DEBUG_CALLBACK_LIST, 0, this, node, 0, 0);
    }

    const bool button = p.button >= 0 && p.button <= 2;
    if (m_Dragging) {
        // The field is not tested again while dragging, so a quick movement that leaves the
        // rectangle does not drop the node.
        if (!button || mouse->IsButtonOn(p.button, 0) == 0) m_Dragging = false;
    } else if (button && mouse->IsFieldHit(m_FieldId) != 0 && mouse->IsButtonRepeat(p.button) != 0) {
        m_Dragging = true;
    }
    if (m_Dragging) {
        mouse->GetDelta(&m_PendingDelta);
        if (p.lockHorizontal != 0) m_PendingDelta.x = 0.0f;
        if (p.lockVertical != 0) m_PendingDelta.y = 0.0f;
        m_PendingDelta.z = 0.0f;
    }
    m_DragOffset = qmx::Add(m_DragOffset, m_PendingDelta);
    qmx::mom::TranslateLocal(world, m_DragOffset);
    qmx::mom::TranslateLocal(output, m_DragOffset);
    *flag = 1;
    // Without this reset the last movement would be added again on every frame after the release.
    m_PendingDelta = {};
}
