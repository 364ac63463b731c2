// One-line scene, physics and sound helpers of the gameplay objects: factories that allocate an
// object and construct it (the caller holds the one reference), and the random-cue players.
#pragma once

#include <cstdint>

#include "scenegfx/math/ka_math_types.h"
#include "vfx/effect/effect_data.h"

class CollisionShape;
class EntityNodeBinder;
class EntityObj;
class Grabable;
class PlixEffect;
class RigidBody;
class SceneNode;
class SphereShape;
struct SceneNodeRotation;

// A new scene node under the parent with the identity, or the given, local matrix.
SceneNode* NewSceneNode(SceneNode* parent);
SceneNode* NewSceneNodeWithMatrix(SceneNode* parent, const KaMatrix& matrix);
SphereShape* NewSphereShape(float radius);
// A body of the shape at the origin with no rotation.
RigidBody* NewRigidBody(float mass, CollisionShape* shape);
// An effect of one data set, not started and not placed.
PlixEffect* NewPlixEffect(int32_t kind, const PlixEffectData* data);
// A node on model node `nodeIndex` of the entity, with the identity or the given offset.
EntityNodeBinder* NewEntityNodeBinder(EntityObj* entity, int32_t nodeIndex);
EntityNodeBinder* NewEntityNodeBinderWithOffset(EntityObj* entity, int32_t nodeIndex, const KaVector& position,
                                                const SceneNodeRotation& rotation);

// Releases the held object, if any, and empties the slot.
template <typename T>
void GrabablePtr_Reset(T** slot) {
    if (*slot == nullptr) return;
    T* held = *slot;
    *slot = nullptr;
    held->Release();
}

// Plays cues[KaMathRandInt(count)]; nothing for a count below 1.
void PlayRandomSE(const int32_t* cues, int32_t count, float volume);
