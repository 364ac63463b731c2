// SoldierMovingDust: watches one foot node of a model and raises a dust puff where the foot lands
// after it has moved down for enough frames.
#pragma once

#include <cstdint>

#include "scene/node/scene_obj.h"
#include "scenegfx/math/ka_math_types.h"

class EntityObj;

inline constexpr int32_t kWalkDustEffect = 399;
inline constexpr float kWalkDustEmitterTime = 60.0f;
inline constexpr float kWalkDustLifeFrames = 60.0f;
inline constexpr int32_t kWalkDustLayer = 13;
// Frames of falling that make a landing; slower downward speeds (units per second) do not count.
inline constexpr int32_t kWalkDustFallFrames = 5;
inline constexpr float kWalkDustFallSpeed = -0.5f;

class SoldierMovingDust : public SceneObj {
public:
    // The entity is not counted; its destruction stops the watcher.
    SoldierMovingDust(EntityObj* entity, int32_t node, const KaVector& offset);
    ~SoldierMovingDust() override;

    void Main() override;

    int32_t GetFallCounter() const { return m_FallCounter; }
    int32_t GetWatchedNode() const { return m_Node; }
    const KaVector& GetOffset() const { return m_Offset; }
    EntityObj* GetWatchedEntity() const { return m_Entity; }

private:
    void SpawnPuff();
    void OnEntityDestroyed() { m_Entity = nullptr; }
    K::UTILITY::Delegate0<void> EntityDestroyedListener();

    EntityObj* m_Entity;
    int32_t m_Node;
    int32_t m_FallCounter = 0;
    KaVector m_Offset;
};
