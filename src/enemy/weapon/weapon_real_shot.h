// What the light guns and the cannon share: hanging the weapon on its form's body part, and the
// camera-space frame, node, aim point, victim and damage of one real shot.
#pragma once

#include <cstdint>

#include "scenegfx/math/ka_math_types.h"

class EnemyForm;
class SceneNode;
class SceneObj;
struct SideCounters;

// A new binder on the body part's model node with local matrix `offset`, then the body part's
// offset matrix; the binder takes the weapon over (the creator's reference is dropped). Without
// the part's entity or its node the weapon stays unattached and keeps the creator's reference.
void AttachWeaponToBodyPart(SceneObj* weapon, EnemyForm* form, int32_t bodyPart, const KaMatrix& offset);

struct RealShot {
    KaMatrix cameraFrame;  // the weapon node's world matrix, then the camera's view matrix
    KaVector aim;          // camera-space aim point
    int32_t player;        // 0, 1 or 2
    int32_t damage;        // truncated
    SceneNode* node;       // new node under the camera node at cameraFrame (one reference), or null
};

// The set target point, else a random one with the counters; the target player, else the side of
// the aim point; the stored power, else the per-stage "Pow".
RealShot PrepareRealShot(SceneNode* weaponNode, EnemyForm* form, const KaVector& targetPoint, int32_t targetPlayer,
                         float power, SideCounters& counters);
// The camera-space frame and node of a shot whose aim point, victim and damage are already known.
RealShot PrepareFixedRealShot(SceneNode* weaponNode, const KaVector& aim, int32_t player, int32_t damage);
// A fixed shot's damage from the script's EX_PARAM1: a number no int32 holds (NaN, an infinity,
// 1e30) keeps the gun's default after a warning naming the gun.
int32_t ExParamShotDamage(int32_t fallback, const char* gun);
// Puts the bullet on the shot's node and drops the creating references of both.
void LaunchRealShot(RealShot& shot, SceneObj* bullet);
