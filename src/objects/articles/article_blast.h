// The articles' explosion: an effect on a new node under the scene root that drifts with an
// entity's motion and slows to rest, sized by its distance to the camera and lit by the blast
// light, and the explosion sound whose volume falls with the distance to the camera.
#pragma once

#include <cstdint>

#include "scenegfx/math/ka_math_types.h"
#include "vfx/effect/effect_data.h"

class EntityObj;
class PlixEffect;
class Speeder;

struct ArticleBlast {
    const PlixEffectData* effect = nullptr;
    int32_t layer = 13;
    float startScale = 0.3f;
    // Uniform scale by the distance between ENEMY_EXPLODE_MIN_ and _MAX_SIZE_REFERENCE_DISTANCE.
    bool scaleByDistance = true;
    // The drift: this entity's motion velocity at the node (none without an entity), slowed to
    // rest over BLAST_SPEED_REDUCTION_FRAME frames.
    const EntityObj* driftEntity = nullptr;
    int32_t driftNode = 0;
    // The effect's clock; null keeps the game-speed clock.
    const Speeder* clock = nullptr;
    bool blastLight = true;
};

// The effect at `at` (null without a scene root or effect data).
PlixEffect* ArticleBlast_Spawn(const KaMatrix& at, const ArticleBlast& blast);
// 10^(-0.05 (d - 30) / 20) in [0, 1].
float ArticleBlast_Volume(float distance);
// The sound at the volume for the distance from the camera to `at`.
void ArticleBlast_PlaySound(int32_t sound, const KaVector& at);
// Distance from the game camera's position.
float ArticleBlast_DistanceToCamera(const KaVector& at);

// The burst light of a crate or debris: common effect 162 at `at` under the scene root, on the
// real-time clock, lit by the blast light.
void ArticleBlast_SpawnBurstLight(const KaVector& at);
