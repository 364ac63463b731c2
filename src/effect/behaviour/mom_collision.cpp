/*
 * Turns a parameter record and the node's collision essence into a deferred test that sends node
 * commands. The constructor fetches parameters, commands and both shapes; afterwards Apply
 * rewrites the shared world shape from the node's world matrix and queues HitTest, which reads
 * that shape when the callback list runs. The callback handles tie these steps together: each
 * holds a ticket while its callback is pending, gives it up when the callback starts, and is
 * cancelled by the destructor.
 */
#include "effect/behaviour/mom_collision.h"

#include <cstring>

#include "effect/behaviour/mom_matrix_math.h"
#include "effect/behaviour/mom_time_state.h"
#include "effect/behaviour/qmx_momentum_record.h"
#include "effect/core/draw/qmx_debug_draw.h"
#include "effect/core/draw/qmx_std_callback.h"
#include "effect/core/essence/esc_collision.h"
#include "effect/core/qmx_camera.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_geometry.h"
#include "effect/core/qmx_node_record.h"
#include "effect/scene/qmx_quimbel.h"

namespace qmx::mom {

void QueueCallback(int32_t* handle, int32_t (*fn)(void*, QmxQuimbel*, int32_t, int32_t, void*), int32_t list,
                   void* data, QmxQuimbel* node) {
    if (*handle != MOM_NO_CALLBACK) return;
    // Every negative result is folded into MOM_NO_CALLBACK, the one value the pending check
    // compares with, so a later call can try again.
    const int32_t ticket = QmxAddStdCallback(fn, list, 0, data, node, 0, 0);
    *handle = ticket >= 0 ? ticket : MOM_NO_CALLBACK;
}

// The list must be the one the callback was queued on: m_HitHandle goes with MOM_PHASE_TEST and
// m_DrawHandle with MOM_PHASE_DEBUG_DRAW.
void CancelCallback(int32_t* handle, int32_t list) {
    if (*handle == MOM_NO_CALLBACK) return;
    QmxRemoveStdCallback(list, *handle);
    *handle = MOM_NO_CALLBACK;
}

}  // namespace qmx::mom

namespace {

// Gives the byte count PlaceWorldShape copies; 0 tells it to leave the shape alone.
uint32_t LocalShapeBytes(int32_t type) {
    switch (type) {
        case QMX_SHAPE_PLANE:
        case QMX_SHAPE_SEGMENT: return sizeof(QmxSegment);
        case QMX_SHAPE_SPHERE: return sizeof(QmxSphere);
        case QMX_SHAPE_RECT: return sizeof(QmxRect);
        case QMX_SHAPE_QUAD: return sizeof(QmxQuad);
        default: return 0;
    }
}

bool DebugBitSet(const QmxQuimbel* node) {
    return node->GetRecord() != nullptr && (node->GetRecord()->flags & 0x80000000u) != 0;
}

QmxVector PointThrough(float x, float y, float z, const QmxMatrix& m) {
    return qmx::mom::TransformPoint(QmxVector{x, y, z, 0.0f}, m);
}

}  // namespace

MomCollision::MomCollision(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("MCLS"));
    qmx::mom::RecordAccess access(this, node);
    m_Params = access.Block<MomCollisionParams>("parameter block");
    m_Essence = static_cast<EscCollision*>(FindEssence(EscCollision::kTypeId));
    if (m_Params == nullptr || m_Essence == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_Commands = access.Array(m_Params->commands, m_Params->commandCount, "command array");
    // Returning early leaves m_WorldShape null. PlaceWorldShape and HitTest check that pointer
    // before they use m_Essence or m_Params, so it must be set only after those two are known to
    // be non-null.
    if (access.Refused()) return;
    m_LocalShape = m_Essence->GetShapeCopy();
    m_WorldShape = m_Essence->GetShapeEntry();
    // A camera segment is built from the camera and the node's position, so it alone may lack a
    // local shape.
    if (m_LocalShape == nullptr && m_Essence->GetShapeType() != QMX_SHAPE_CAMERA_SEGMENT) AddFlags(QMX_FLAG_FAILED);
}

MomCollision::~MomCollision() {
    // Both callbacks carry this object as their data, so a pending one must be removed before the
    // object is gone.
    qmx::mom::CancelCallback(&m_HitHandle, MOM_PHASE_TEST);
    qmx::mom::CancelCallback(&m_DrawHandle, MOM_PHASE_DEBUG_DRAW);
    if (m_WorldShape != nullptr) {
        m_WorldShape->hit = 0;
        m_WorldShape->hitGroups = 0;
    }
}

void MomCollision::PlaceWorldShape(const QmxMatrix& world) {
    if (m_WorldShape == nullptr || m_WorldShape->shape == nullptr) return;
    if (m_Essence->GetShapeType() == QMX_SHAPE_CAMERA_SEGMENT) {
        auto* segment = static_cast<QmxSegment*>(m_WorldShape->shape);
        QmxCameraRecord* camera = g_QmxEnv != nullptr ? g_QmxEnv->GetCamera() : nullptr;
        // Without a camera the start point keeps its last value while the end still follows the
        // node.
        if (camera != nullptr) camera->GetPosition(&segment->start);
        segment->end = qmx::mom::Translation(world);
        return;
    }
    const int32_t type = m_WorldShape->type;
    const uint32_t bytes = LocalShapeBytes(type);
    if (bytes == 0 || m_LocalShape == nullptr) return;
    // Copying the local shape afresh on each call keeps transforms from accumulating, and brings
    // over the parts the switch does not touch, such as a rectangle's width and height.
    std::memcpy(m_WorldShape->shape, m_LocalShape, bytes);
    auto* points = static_cast<QmxVector*>(m_WorldShape->shape);
    const auto* local = static_cast<const QmxVector*>(m_LocalShape);
    switch (type) {
        case QMX_SHAPE_PLANE:  // the normal is not turned
        case QMX_SHAPE_SPHERE:  // nor the radius scaled
            qmx::StoreXyz(&points[0], qmx::mom::TransformPoint(local[0], world));
            break;
        case QMX_SHAPE_SEGMENT:
            qmx::StoreXyz(&points[0], qmx::mom::TransformPoint(local[0], world));
            qmx::StoreXyz(&points[1], qmx::mom::TransformPoint(local[1], world));
            break;
        case QMX_SHAPE_RECT: {
            auto* rect = static_cast<QmxRect*>(m_WorldShape->shape);
            const auto* from = static_cast<const QmxRect*>(m_LocalShape);
            // Only the corner moves: a local corner (2, 3) under a pure translation of (10, 20)
            // lands at (12, 23).
            const QmxVector origin = PointThrough(from->x, from->y, 0.0f, world);
            rect->x = origin.x;
            rect->y = origin.y;
            break;
        }
        case QMX_SHAPE_QUAD:
            for (int c = 0; c < 4; ++c)
                qmx::StoreXyz(&points[c], PointThrough(local[c].x, local[c].y, 0.0f, world));
            break;
        default:
            break;
    }
}

void MomCollision::Apply(QmxQuimbel* node, QmxMatrix*, int32_t*) {
    if (IsFinished()) return;
    const QmxMatrix* world = node->GetWorldMatrix();
    if (world != nullptr) PlaceWorldShape(*world);
    qmx::mom::QueueCallback(&m_HitHandle, &MomCollision::HitTestCallback, MOM_PHASE_TEST, this, node);
    if (DebugBitSet(node))
        qmx::mom::QueueCallback(&m_DrawHandle, &MomCollision::DebugDrawCallback, MOM_PHASE_DEBUG_DRAW, this, node);
}

int32_t MomCollision::HitTestCallback(void* data, QmxQuimbel* node, int32_t, int32_t, void*) {
    auto* self = static_cast<MomCollision*>(data);
    // The handle is cleared first so that the next Apply can queue the test again.
    self->m_HitHandle = MOM_NO_CALLBACK;
    self->HitTest(node);
    return 0;
}

void MomCollision::HitTest(QmxQuimbel* node) {
    QmxCollisionSystem* world = QmxCollisionWorldGet(0);
    if (world == nullptr || m_WorldShape == nullptr) return;
    const uint32_t mask = m_Params->groupMask;
    bool holds = false;
    switch (m_Params->condition) {
        case MOM_COLLIDE_HIT: holds = world->HitTest(m_WorldShape, mask) != 0; break;
        case MOM_COLLIDE_NO_HIT: holds = world->HitTest(m_WorldShape, mask) == 0; break;
        // Equality counts as not nearer: with a threshold of 5 and a distance of 5 this is false
        // and the next condition true.
        case MOM_COLLIDE_NEARER: holds = m_Params->threshold > world->Distance(m_WorldShape, mask); break;
        case MOM_COLLIDE_NOT_NEARER: holds = m_Params->threshold <= world->Distance(m_WorldShape, mask); break;
        case MOM_COLLIDE_IN_FRONT: holds = world->Side(m_WorldShape, mask) >= 0; break;
        case MOM_COLLIDE_BEHIND: holds = world->Side(m_WorldShape, mask) < 0; break;
        case MOM_COLLIDE_NOTHING: return;
        default: break;
    }
    if (!holds) {
        // Forgetting the last success re-arms repeat mode 0, which sends only on a change: results
        // true, true, false, true send on the first and fourth test.
        m_Previous = 0;
        return;
    }
    if (m_Params->repeatMode == 0 && m_Previous == 1) return;
    // Modes 1 and 2 finish the behaviour, so Apply stops queueing tests after this one send.
    if (m_Params->repeatMode == 1 || m_Params->repeatMode == 2) AddFlags(QMX_MOM_FLAG_FINISHED);
    if (m_Params->repeatMode == 2) m_Essence->Unregister();
    MomSendCommands(node, m_Commands, m_Params->commandCount);
    m_Previous = 1;
}

int32_t MomCollision::DebugDrawCallback(void* data, QmxQuimbel*, int32_t, int32_t, void*) {
    auto* self = static_cast<MomCollision*>(data);
    self->m_DrawHandle = MOM_NO_CALLBACK;
    const QmxCollisionShapeEntry* shape = self->m_WorldShape;
    if (shape == nullptr || shape->shape == nullptr) return 0;
    // Only rectangles and quads are drawn; other shape types show nothing.
    if (shape->type == QMX_SHAPE_RECT) {
        const auto* r = static_cast<const QmxRect*>(shape->shape);
        QmxDrawRect2D(r->x, r->y, r->width, r->height, MOM_COLLISION_DEBUG_COLOUR, nullptr);
    } else if (shape->type == QMX_SHAPE_QUAD) {
        QmxDrawQuadStrip2D(static_cast<const QmxQuad*>(shape->shape)->corner, MOM_COLLISION_DEBUG_COLOUR, -1.0f);
    }
    return 0;
}
