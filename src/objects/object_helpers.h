// One-line scene, physics and sound helpers of the gameplay objects: factories that allocate an
// object and construct it (the caller holds the one reference), and the random-cue players.
#pragma once

#include <cstdint>

#include "scenegfx/math/ka_math_types.h"
#include "vfx/effect/effect_data.h"

class ArticleCollision;
class ArticleCrate;
class ArticleMeteorolite;
class ArticleObject;
class CameraCollision;
class CollisionShape;
class CrateElecEffect;
class DebrisRigidBody;
class FollowEffectForCrate;
class FollowEffectNoRot;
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
// A debris body at the transform (the game matrix), with the extra value 0.5.
DebrisRigidBody* NewDebrisRigidBody(float mass, CollisionShape* shape, const KaMatrix& transform);
// The collision of an article and its body (kinematic by default).
ArticleCollision* NewArticleCollision(ArticleObject* article, RigidBody* body, int32_t kinematic = 1);
CameraCollision* NewCameraCollision(RigidBody* body);
ArticleMeteorolite* NewArticleMeteorolite(int32_t scriptId, int32_t type, int32_t modelChoice);
CrateElecEffect* NewCrateElecEffect(int32_t kind, const PlixEffectData* data, ArticleCrate* crate);
FollowEffectForCrate* NewFollowEffectForCrate(int32_t kind, const PlixEffectData* data);
FollowEffectNoRot* NewFollowEffectNoRot(int32_t kind, const PlixEffectData* data);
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
