// The impact effects and sounds of shots on the world: effects on new nodes under the scene
// root at the hit's placement, the machine-gun blast of the power-up weapon and the random cue
// players.
#pragma once

#include <cstdint>

#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_math_types.h"
#include "vfx/effect/effect_data.h"

class PlixEffect;

// Where an impact shows: the hit point and the surface's rotation.
struct WorldHitPlacement {
    KaVector position{0.0f, 0.0f, 0.0f, 1.0f};
    SceneNodeRotation rotation;
};

// The rotation that turns the up axis onto the surface normal, in 16-bit angle units.
SceneNodeRotation WorldHit_SurfaceRotation(const float normal[3]);

// A common effect on a new node under the root at the placement, draw layer 11, scale 1, started
// after `delay` real-time frames. Nothing without a scene root.
void WorldHit_SpawnEffect(int32_t effectId, const WorldHitPlacement& placement, float delay);

// An effect placed like WorldHit_SpawnEffect whose own time runs in real time.
class HitEffectPlacement {
public:
    HitEffectPlacement(const KaVector& position, const SceneNodeRotation& rotation, float delay);
    // Null without a scene root; the node holds the effect.
    PlixEffect* Spawn(const PlixEffectData* data, float scale) const;

private:
    WorldHitPlacement m_Placement;
    float m_Delay;
};

// Counts every request on the shared blast counter and shows the blast (common effect 128) when
// the counter was 0; the counter wraps at MACHINEGUN_BLAST_NUM_DELTA (0 or 1: every request).
void SpawnMachineGunBlast(const WorldHitPlacement& placement, float scale, float delay);

// Each plays the cue at index KaMathRandInt(count).
void PlaySoundRandomOf5(const int32_t cues[5], float volume);
void PlaySoundRandomOf17(const int32_t cues[17], float volume);
// The random player for a cue set of 1, 4, 5, 17 or 39 cues; nothing for other sizes.
void WorldHit_PlayCueSet(const int32_t* cues, int32_t count, float volume);
