/*
 * Builds scene nodes, shapes, bodies, collisions and effects for the gameplay objects, so that
 * callers need neither the concrete class headers nor the default arguments. Factories without a
 * pose parameter supply an identity matrix where the constructor wants one; the others mostly
 * forward what they are given. No factory keeps a pointer to its result. PlayRandomSE stands apart
 * and passes one cue from a list to the sound manager.
 */
#include "objects/object_helpers.h"

#include <cstring>

#include "enemy/enemy_rigid_body.h"
#include "objects/articles/article_meteorolite.h"
#include "objects/articles/camera_collision.h"
#include "objects/articles/follow_effects.h"
#include "physics/collision_shape.h"
#include "physics/rigid_body.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/plix_effect.h"

SceneNode* NewSceneNode(SceneNode* parent) {
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    return new SceneNode(parent, identity);
}

SceneNode* NewSceneNodeWithMatrix(SceneNode* parent, const KaMatrix& matrix) {
    return new SceneNode(parent, matrix);
}

SphereShape* NewSphereShape(float radius) {
    return new SphereShape(radius);
}

RigidBody* NewRigidBody(float mass, CollisionShape* shape) {
    D3DXMATRIX origin;
    D3DXMatrixIdentity(&origin);
    return new RigidBody(mass, shape, origin);
}

DebrisRigidBody* NewDebrisRigidBody(float mass, CollisionShape* shape, const KaMatrix& transform) {
    D3DXMATRIX start;
    // The two matrix types are separate but hold their elements in the same order, so a byte copy
    // converts one to the other without a transpose.
    std::memcpy(start.m, transform.m, sizeof transform.m);
    return new DebrisRigidBody(mass, shape, start, 0.5f);
}

// The constructor takes the body first and the article last, the reverse of this parameter order.
ArticleCollision* NewArticleCollision(ArticleObject* article, RigidBody* body, int32_t kinematic) {
    return new ArticleCollision(body, kinematic, article);
}

CameraCollision* NewCameraCollision(RigidBody* body) {
    return new CameraCollision(body, 1);
}

ArticleMeteorolite* NewArticleMeteorolite(int32_t scriptId, int32_t type, int32_t modelChoice) {
    return new ArticleMeteorolite(scriptId, type, modelChoice);
}

CrateElecEffect* NewCrateElecEffect(int32_t kind, const PlixEffectData* data, ArticleCrate* crate) {
    return new CrateElecEffect(kind, data, crate);
}

FollowEffectForCrate* NewFollowEffectForCrate(int32_t kind, const PlixEffectData* data) {
    return new FollowEffectForCrate(kind, data);
}

FollowEffectNoRot* NewFollowEffectNoRot(int32_t kind, const PlixEffectData* data) {
    return new FollowEffectNoRot(kind, data);
}

PlixEffect* NewPlixEffect(int32_t kind, const PlixEffectData* data) {
    return new PlixEffect(kind, data);
}

EntityNodeBinder* NewEntityNodeBinder(EntityObj* entity, int32_t nodeIndex) {
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    return new EntityNodeBinder(entity, nodeIndex, identity);
}

// Uses the constructor overload that takes a position and a rotation, so no matrix is built here.
EntityNodeBinder* NewEntityNodeBinderWithOffset(EntityObj* entity, int32_t nodeIndex, const KaVector& position,
                                                const SceneNodeRotation& rotation) {
    return new EntityNodeBinder(entity, nodeIndex, position, rotation);
}

void PlayRandomSE(const int32_t* cues, int32_t count, float volume) {
    // Must come before the draw: an empty list has no valid index, and a null list cannot be read.
    if (cues == nullptr || count < 1) return;
    SoundMgr_PlaySE(cues[KaMathRandInt(count)], volume);
}

