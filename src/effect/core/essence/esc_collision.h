// `EscCollision` turns a collision-shape block of the effect data into a shape entry of
// collision world 0: an untouched copy built from the block, and the live shape the collision
// behaviour moves with the node. Registration happens at construction, and is undone at
// destruction.
//
// Parameter block (36 bytes): 0 i32 shape type   4 7 x f32 parameters p0..p6   32 u32 groups
// Shapes: 1 plane (32 bytes: point at words 0-2, normal at 4-6), 2 segment (32: start 0-2,
// end 4-6), 3 sphere (20: centre 0-2, radius word 4), 8 rectangle (16: x, y, width, height),
// 9 quadrilateral (64: four corners of x, y, z = 0, w), 11 an empty segment that is never
// registered.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/behaviour/qmx_collision_system.h"
#include "effect/core/qmx_essence.h"

struct EscCollisionBlock {
    int32_t type;          // 0
    float parameters[7];   // 4
    uint32_t groups;       // 32
};
static_assert(sizeof(EscCollisionBlock) == 36);
static_assert(offsetof(EscCollisionBlock, groups) == 32);

inline constexpr uint32_t ESC_TAG_COLLISION = VoMakeTag("ECLS");

class EscCollision : public QmxEssence {
public:
    static constexpr uint32_t kTypeId = 1001;
    EscCollision(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
    ~EscCollision() override;
    uint32_t GetType() const override { return kTypeId; }

    QmxCollisionShapeEntry* GetShapeEntry() { return &m_Entry; }
    const void* GetShapeCopy() const { return m_ShapeCopy; }
    // The block's type word (11 stays 11 here while the entry reads 2); -1 without a block.
    int32_t GetShapeType() const { return m_Block == nullptr ? -1 : m_Block->type; }
    bool IsRegistered() const { return m_Registered != 0; }
    // Removes the entry from world 0 when registered; the world's result, 0 when not registered.
    int32_t Unregister();

private:
    const EscCollisionBlock* m_Block = nullptr;
    void* m_ShapeCopy = nullptr;
    QmxCollisionShapeEntry m_Entry{0, nullptr, 0, 0, 0};
    int32_t m_Registered = 0;
};
