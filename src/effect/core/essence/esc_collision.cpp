/*
 * Builds a collision shape from its parameter block and registers it with world 0. The constructor
 * picks the size by type, allocates two buffers, fills the first and duplicates it into the entry.
 * A step that fails sets the failed flag and returns before registration, so the destructor has
 * only the buffers obtained so far to free.
 */
#include "effect/core/essence/esc_collision.h"

#include <cstring>

#include "effect/core/qmx_heap.h"

namespace {

// Size in bytes; 0 marks a type the constructor refuses.
uint32_t EscShapeSize(int32_t type) {
    switch (type) {
        case 1:
        case 2:
            return 32;
        case 3:
            return 20;
        case 8:
            return 16;
        case 9:
            return 64;
        default:
            return 0;
    }
}

void EscBuildShape(int32_t type, const float* p, float* shape) {
    switch (type) {
        case 1:
        case 2:
            shape[0] = p[0], shape[1] = p[1], shape[2] = p[2];
            shape[4] = p[3], shape[5] = p[4], shape[6] = p[5];
            break;
        case 3:
            shape[0] = p[0], shape[1] = p[1], shape[2] = p[2];
            shape[4] = p[3];
            break;
        case 8:
            shape[0] = p[0], shape[1] = p[1], shape[2] = p[2], shape[3] = p[3];
            break;
        case 9: {
            // The parameters are x, y, width and height: 10, 20, 30, 40 gives the corners (10,
            // 20), (10, 60), (40, 60), (40, 20).
            const float corners[4][2] = {{p[0], p[1]}, {p[0], p[1] + p[3]}, {p[0] + p[2], p[1] + p[3]}, {p[0] + p[2], p[1]}};
            for (int c = 0; c < 4; ++c) {
                shape[c * 4] = corners[c][0];
                shape[c * 4 + 1] = corners[c][1];
                shape[c * 4 + 2] = 0.0f;
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace

EscCollision::EscCollision(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record)
    : QmxEssence(control, record) {
    SetTag(ESC_TAG_COLLISION);
    m_Block = Block<const EscCollisionBlock>();
    if (m_Block == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_Entry.type = m_Block->type;
    m_Entry.groups = m_Block->groups;
    // The entry gets a zeroed segment, but no shape copy is made, so GetShapeCopy stays null for
    // this type.
    if (m_Block->type == 11) {
        m_Entry.type = 2;
        m_Entry.shape = QmxWorkAlloc(32, 4, __FILE__, __LINE__);
        if (m_Entry.shape != nullptr) std::memset(m_Entry.shape, 0, 32);
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    const uint32_t size = EscShapeSize(m_Block->type);
    if (size == 0) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_ShapeCopy = QmxWorkAlloc(size, 4, __FILE__, __LINE__);
    m_Entry.shape = QmxWorkAlloc(size, 4, __FILE__, __LINE__);
    if (m_ShapeCopy == nullptr || m_Entry.shape == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    EscBuildShape(m_Block->type, m_Block->parameters, static_cast<float*>(m_ShapeCopy));
    std::memcpy(m_Entry.shape, m_ShapeCopy, size);
    QmxCollisionSystem* world = QmxGetCollisionWorld(0);
    if (world == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    world->AddShape(&m_Entry);
    m_Registered = 1;
}

EscCollision::~EscCollision() {
    // The entry must leave the world before its shape buffer is freed below.
    Unregister();
    if (m_ShapeCopy != nullptr) QmxWorkFree(m_ShapeCopy, __FILE__, __LINE__);
    if (m_Entry.shape != nullptr) QmxWorkFree(m_Entry.shape, __FILE__, __LINE__);
}

int32_t EscCollision::Unregister() {
    if (m_Registered == 0) return 0;
    // Cleared before the world is asked, so a later call, such as the destructor's after an
    // explicit one, returns 0 without a second removal.
    m_Registered = 0;
    QmxCollisionSystem* world = QmxGetCollisionWorld(0);
    return world == nullptr ? 0 : world->RemoveShape(&m_Entry, 0);
}
