// Pieces the transforming vehicle forms share: the separate transform-model entity that plays a
// transform motion in the car's place, the per-stage texture lists and the spark struck where a
// transforming car touches the ground.
#pragma once

#include <cstdint>

class EntityObj;
class KaMotion;
class SceneNode;

inline constexpr int32_t kCarSparkEffect = 231;
inline constexpr int32_t kCarSparkLayer = 11;
inline constexpr uint32_t kCarSparkGroundMask = 0x00800000u;
inline constexpr uint32_t kSnowSurfaceKind = 5;

struct StageTexture {
    int32_t slot;
    int32_t index;
};

void ApplyStageTextures(EntityObj* entity, const StageTexture* textures, int32_t count);

// Removes the entity from the scene, drops the held reference and clears the pointer.
void ReleaseTransformEntity(EntityObj*& entity);
// A new entity on object `object` of `bank` (owned by it), with the car's drawing settings (draw
// flags, palette and sort-group override); the caller holds its one reference. Null when the bank
// lacks the object.
EntityObj* NewTransformEntity(const EntityObj* car, int32_t bank, int32_t object);
// Plays the motion once (null: the entity stands still), hangs the entity on a new child node of
// the car's node and hides the car.
void ShowTransformEntity(EntityObj* car, EntityObj* entity, KaMotion* motion);

// A car spark (common effect 231) on a new child of the node at its origin, when a short ray from
// just above the origin finds ground that is not snow. True when one was started.
bool SpawnGroundSpark(SceneNode* node);
