/*
 * Sends node commands when the cursor or mouse meets a rectangle that follows the node.
 * MomCursorCollision owns a rectangle listed in collision world 0; its Apply moves it and queues
 * HitTest for a later phase, which compares the result with the previous one. MomMouseCollision
 * registers a rectangle with mouse 0 instead and reads enter, leave, hover and button states
 * directly in Apply. In both, a callback is queued again by each Apply that needs it and clears
 * its own handle when it runs, and the destructors cancel those still pending.
 */
#include "effect/behaviour/mom_collision.h"

#include "effect/behaviour/mom_matrix_math.h"
#include "effect/behaviour/mom_time_state.h"
#include "effect/behaviour/qmx_momentum_record.h"
#include "effect/core/draw/qmx_debug_draw.h"
#include "effect/core/essence/esc_matrix.h"
#include "effect/core/input/qmx_input.h"
#include "effect/core/input/qmx_input_backend.h"
#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_geometry.h"
#include "effect/core/qmx_heap.h"
#include "effect/core/qmx_node_record.h"
#include "effect/scene/qmx_quimbel.h"

namespace {

constexpr int32_t kLastFreeId = 1000000;

bool DebugBit(const QmxQuimbel* node) {
    // The top bit of the node record's flags turns the debug rectangles on; a node without a
    // record has none.
    return node->GetRecord() != nullptr && (node->GetRecord()->flags & 0x80000000u) != 0;
}

// Device 0 pad 0, 1 mouse 0, 2 keyboard 0: the code released in this frame; a missing device
// or another number never.
bool CursorRowReleased(const MomButtonRow& row) {
    const auto code = static_cast<int32_t>(row.second);
    switch (row.first) {
        case 0: {
            QmxPad* pad = QmxGetPad(0);
            return pad != nullptr && pad->IsButtonReleased(code) != 0;
        }
        case 1: {
            QmxMouse* mouse = QmxGetMouse(0);
            return mouse != nullptr && mouse->IsButtonReleased(code) != 0;
        }
        case 2: {
            QmxKeyboard* keyboard = QmxGetKeyboard(0);
            return keyboard != nullptr && keyboard->IsKeyReleased(code) != 0;
        }
        default:
            return false;
    }
}

QmxMouseRect* RectangleOf(QmxMouse* mouse, int32_t id) {
    // The cast also gives null when the id belongs to a field that is not a rectangle, so callers
    // treat both cases as missing.
    return mouse != nullptr ? dynamic_cast<QmxMouseRect*>(mouse->FindField(id)) : nullptr;
}

}  // namespace

MomCursorCollision::MomCursorCollision(QmxQuimbel* node, const void* record, QmxEssence** essences,
                                       int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("CCLS"));
    qmx::mom::RecordAccess access(this, node);
    m_Params = access.Block<MomCursorCollisionParams>("parameter block");
    QmxCollisionSystem* world = QmxCollisionWorldGet(0);
    if (m_Params == nullptr || world == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_HitCommands = access.Array(m_Params->hit, m_Params->hitCount, "hit commands");
    m_ReleaseCommands = access.Array(m_Params->release, m_Params->releaseCount, "release commands");
    m_Rows = access.Array(m_Params->rows, m_Params->rowCount, "button rows");
    // Returning before the allocation leaves the shape out of the world, so there is nothing to
    // remove later.
    if (access.Refused()) return;
    auto* rect = static_cast<QmxRect*>(QmxWorkAlloc(sizeof(QmxRect), 4, __FILE__, __LINE__));
    if (rect == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    *rect = QmxRect{0.0f, 0.0f, m_Params->width, m_Params->height};
    // Stored before Add, so the destructor frees the rectangle even if the world does not take the
    // shape. m_InWorld keeps it from removing a shape that was not added.
    m_Shape.shape = rect;
    m_InWorld = world->Add(&m_Shape) != 0;
    if (!m_InWorld) AddFlags(QMX_FLAG_FAILED);
}

MomCursorCollision::~MomCursorCollision() {
    // The queued callbacks carry this object as their data pointer and must not run once it is
    // gone.
    qmx::mom::CancelCallback(&m_HitHandle, MOM_PHASE_TEST);
    qmx::mom::CancelCallback(&m_DrawHandle, MOM_PHASE_DEBUG_DRAW);
    // The world lists the shape, not a copy: it leaves the world before its geometry goes.
    if (m_InWorld) {
        if (QmxCollisionSystem* world = QmxCollisionWorldGet(0)) world->Remove(&m_Shape, 0);
    }
    if (m_Shape.shape != nullptr) QmxWorkFree(m_Shape.shape, __FILE__, __LINE__);
}

void MomCursorCollision::Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) {
    const QmxMatrix* world = node->GetWorldMatrix();
    QmxVector p{m_Params->offsetX, m_Params->offsetY, 0.0f, 0.0f};
    if (world != nullptr) p = qmx::mom::TransformPoint(p, *world);
    auto* rect = static_cast<QmxRect*>(m_Shape.shape);
    // Only the position follows the node. Width and height keep the values from the constructor,
    // so scaling the node does not resize the area.
    rect->x = p.x;
    rect->y = p.y;
    qmx::mom::TranslateLocal(output, p);
    output->m[3][3] = 1.0f;
    *flag = 1;
    // The test is queued rather than run here, so commands are sent from the test phase and not in
    // the middle of Apply.
    qmx::mom::QueueCallback(&m_HitHandle, &MomCursorCollision::HitTestCallback, MOM_PHASE_TEST, this, node);
    if (DebugBit(node))
        qmx::mom::QueueCallback(&m_DrawHandle, &MomCursorCollision::DebugDrawCallback, MOM_PHASE_DEBUG_DRAW, this,
                                node);
}

int32_t MomCursorCollision::HitTestCallback(void* data, QmxQuimbel* node, int32_t, int32_t, void*) {
    auto* self = static_cast<MomCursorCollision*>(data);
    // Cleared before the test, since this callback has now been used up; the next Apply can queue
    // a new one and the destructor has nothing stale to cancel.
    self->m_HitHandle = MOM_NO_CALLBACK;
    self->HitTest(node);
    return 0;
}

void MomCursorCollision::HitTest(QmxQuimbel* node) {
    QmxCollisionSystem* world = QmxCollisionWorldGet(0);
    if (world == nullptr) return;
    const MomCursorCollisionParams& p = *m_Params;
    const uint32_t h = world->HitTest(&m_Shape, p.groupMask);
    // Commands go out on changes between zero and nonzero only. Results of 0, 4, 6, 0 send the hit
    // commands at 4, nothing at 6 and the release commands at the last 0.
    if (p.sendHit != 0 && h != 0 && m_Previous == 0) MomSendCommands(node, m_HitCommands, p.hitCount);
    if (p.sendRelease != 0 && h == 0 && m_Previous != 0) MomSendCommands(node, m_ReleaseCommands, p.releaseCount);
    // Unlike the hit commands, the rows are checked in every test that hits, so a button released
    // while the cursor stays inside still sends its command.
    if (p.useRows != 0 && h != 0) {
        for (int32_t i = 0; i < p.rowCount; ++i) {
            if (CursorRowReleased(m_Rows[i])) MomSendCommands(node, &m_Rows[i].command, 1);
        }
    }
    // Stored last, because both comparisons above need the result of the test before.
    m_Previous = h;
}

int32_t MomCursorCollision::DebugDrawCallback(void* data, QmxQuimbel*, int32_t, int32_t, void*) {
    auto* self = static_cast<MomCursorCollision*>(data);
    self->m_DrawHandle = MOM_NO_CALLBACK;
    const auto* r = static_cast<const QmxRect*>(self->m_Shape.shape);
    QmxDrawRect2D(r->x, r->y, r->width, r->height, MOM_COLLISION_DEBUG_COLOUR, nullptr);
    return 0;
}

MomMouseCollision::MomMouseCollision(QmxQuimbel* node, const void* record, QmxEssence** essences,
                                     int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("MCLS"));
    qmx::mom::RecordAccess access(this, node);
    m_Params = access.Block<MomMouseCollisionParams>("parameter block");
    QmxMouse* mouse = QmxGetMouse(0);
    if (m_Params == nullptr || mouse == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_Enter = access.Array(m_Params->enter, m_Params->enterCount, "enter commands");
    m_Leave = access.Array(m_Params->leave, m_Params->leaveCount, "leave commands");
    m_Rows = access.Array(m_Params->buttons, m_Params->buttonCount, "button rows");
    if (access.Refused()) return;
    // ResolveId uses the mouse without checking it, so it has to follow the null test above. A
    // negative result covers a failed search as well as an unknown negative setting such as -3.
    m_Id = ResolveId(node);
    if (m_Id < 0) {
        access.Refuse("rectangle id", "has no free id");
        return;
    }
    // Registered at the origin; the first Apply moves it to the node.
    m_Handle = mouse->AddRect(m_Id, 0.0f, 0.0f, m_Params->width, m_Params->height, static_cast<int32_t>(m_Params->value));
    if (m_Handle == 0) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    // Buttons indexes this array once per row, so it is needed exactly when there are rows.
    if (m_Params->buttonCount > 0) {
        m_Presses = qmx::mom::AllocateStates<int32_t>(this, m_Params->buttonCount);
        if (m_Presses == nullptr) return;
    }
    m_Vertex = static_cast<EscVertex*>(FindEssence(EscVertex::kTypeId));
}

int32_t MomMouseCollision::ResolveId(const QmxQuimbel* node) const {
    const int32_t id = m_Params->rectangleId;
    if (id >= 0) return id;
    // Siblings sharing one record get different ids this way: base 100 and sibling number 3 give
    // 103.
    if (id == -2) return m_Params->idBase + node->GetSiblingNumber();
    if (id != -1) return id;
    QmxMouse* mouse = QmxGetMouse(0);
    // Searches upward from the base, with a negative base counted as 0.
    return mouse->LowestFreeFieldId(m_Params->idBase < 0 ? 0 : m_Params->idBase, kLastFreeId);
}

MomMouseCollision::~MomMouseCollision() {
    qmx::mom::CancelCallback(&m_DrawHandle, MOM_PHASE_DEBUG_DRAW);
    qmx::BufferFree(m_Presses);
    if (m_Handle != 0) {
        // The rectangle belongs to the mouse's list, so it is taken out by the handle AddRect
        // returned, provided the mouse still exists.
        if (QmxMouse* mouse = QmxGetMouse(0)) mouse->RemoveRect(m_Handle);
    }
}

void MomMouseCollision::Apply(QmxQuimbel* node, QmxMatrix*, int32_t*) {
    QmxMouse* mouse = QmxGetMouse(0);
    QmxMouseRect* rect = RectangleOf(mouse, m_Id);
    // Also the case when the mouse is gone, so the code below, Buttons included, can rely on
    // having one.
    if (rect == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    const QmxMatrix* world = node->GetWorldMatrix();
    const QmxVector at = world != nullptr ? qmx::mom::Translation(*world) : QmxVector{};
    const MomMouseCollisionParams& p = *m_Params;
    if (p.sizeSource == 1 && m_Vertex != nullptr) {
        const float* b = m_Vertex->GetBounds();
        // Elements 0 and 1 are the lower corner and 4 and 5 the upper one. Bounds from x = -10 to
        // 30 on a node at x = 100 give a rectangle at 90 with width 40. The record's offset is not
        // used here.
        rect->SetRect(b[0] + at.x, b[1] + at.y, b[4] - b[0], b[5] - b[1]);
    } else {
        // A width or height of -1 keeps the registered size.
        rect->SetRect(p.offsetX + at.x, p.offsetY + at.y, -1.0f, -1.0f);
    }
    if (p.sendEnter != 0 && rect->IsEntered() != 0) MomSendCommands(node, m_Enter, p.enterCount);
    if (p.sendLeave != 0 && rect->IsLeft() != 0) MomSendCommands(node, m_Leave, p.leaveCount);
    if (p.useButtons != 0) Buttons(node, rect->GetHoverCount() > 0);
    if (DebugBit(node))
        qmx::mom::QueueCallback(&m_DrawHandle, &MomMouseCollision::DebugDrawCallback, MOM_PHASE_DEBUG_DRAW, this,
                                node);
}

void MomMouseCollision::Buttons(QmxQuimbel* node, bool over) {
    QmxMouse* mouse = QmxGetMouse(0);
    for (int32_t i = 0; i < m_Params->buttonCount; ++i) {
        const MomButtonRow& row = m_Rows[i];
        const auto button = static_cast<int32_t>(row.first);
        const bool released = mouse->IsButtonReleased(button) != 0;
        if (!over) {
            // Letting go outside cancels a press begun over the rectangle, so mode 2 does not fire
            // for it later. Leaving and coming back with the button still down keeps the press.
            if (released) m_Presses[i] = 0;
            continue;
        }
        bool send = false;
        switch (row.second) {
            case 0: send = mouse->IsButtonRepeat(button) != 0; break;
            case 1: send = released; break;
            case 2:
                // Mode 2 needs two steps over the rectangle: the button reported down, which sets
                // the count to 1, then its release, which sends the command and sets it back to 0.
                if (m_Presses[i] == 0 && mouse->IsButtonRepeat(button) != 0) {
                    ++m_Presses[i];
                } else if (m_Presses[i] > 0 && released) {
                    send = true;
                    m_Presses[i] = 0;
                }
                break;
            default: break;
        }
        if (send) MomSendCommands(node, &row.command, 1);
    }
}

int32_t MomMouseCollision::DebugDrawCallback(void* data, QmxQuimbel*, int32_t, int32_t, void*) {
    auto* self = static_cast<MomMouseCollision*>(data);
    self->m_DrawHandle = MOM_NO_CALLBACK;
    // Looked up again by id, because the rectangle may have been removed since Apply queued this
    // callback.
    QmxMouseRect* rect = RectangleOf(QmxGetMouse(0), self->m_Id);
    if (rect == nullptr) return 0;
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    rect->GetRect(&x, &y, &width, &height);
    QmxDrawRect2D(x, y, width, height, MOM_COLLISION_DEBUG_COLOUR, nullptr);
    return 0;
}
