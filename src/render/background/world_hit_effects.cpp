/*
 * Turns hits on the world into visible effects and sounds. Each effect gets a node of its own
 * under the scene root, and the three spawners share CreateImpactEffect, differing in where the
 * effect data comes from, the scale and the time scaler. The machine-gun blast takes its count
 * from WorldHit_Counters, so requests from different callers advance the same counter. Cue sets
 * are played by size, which selects the matching random player.
 */
#include "render/background/world_hit_effects.h"

#include "app/frame_timer.h"
#include "enemy/rotation_helpers.h"
#include "enemy/troop/troop_hit_sound.h"
#include "game/data_mgr.h"
#include "game/screen_layout.h"
#include "game/script_globals.h"
#include "objects/breakables/breakable_sounds.h"
#include "objects/object_helpers.h"
#include "render/background/world_hit_table.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scenegfx/math/ka_random.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"
#include "vfx/effect/effect_unit_pool.h"

namespace {

constexpr int32_t kImpactLayer = 11;

// A new node under the root at the placement; null without a scene root.
SceneNode* NewImpactNode(const WorldHitPlacement& placement) {
    SceneNode* root = SceneMgr_GetRootNode();
    if (root == nullptr) return nullptr;
    return new SceneNode(root, placement.position, placement.rotation);
}

PlixEffect* CreateImpactEffect(const PlixEffectData* data, const WorldHitPlacement& placement, float scale,
                               float delay) {
    SceneNode* node = NewImpactNode(placement);
    if (node == nullptr) return nullptr;
    PlixEffect* effect =
        PlixEffect_Create(nullptr, 0, data, node, kImpactLayer, KaVector{scale, scale, scale, 1.0f}, delay);
    // Runs for a null effect too, so this function keeps no hold on the node; the pointer must not
    // be used after it.
    node->Release();
    return effect;
}

}  // namespace

// Builds the turn as a matrix, reads Euler angles in radians from it and converts those to the
// 16-bit units that scene nodes take. The normal is passed on as given, without normalising it
// here.
SceneNodeRotation WorldHit_SurfaceRotation(const float normal[3]) {
    const float up[3] = {0.0f, 1.0f, 0.0f};
    RotationMatrix turn;
    RotationMatrixFromVectors(&turn, up, normal);
    float euler[3];
    RotationMatrixToEuler(turn, euler);
    Angle16 angles;
    RadiansToAngle16(&angles, euler[0], euler[1], euler[2]);
    return SceneNodeRotation{angles.x, angles.y, angles.z};
}

void WorldHit_SpawnEffect(int32_t effectId, const WorldHitPlacement& placement, float delay) {
    // DataMgr_GetCameraMotion supplies the effect data here, whatever its name says.
    CreateImpactEffect(DataMgr_GetCameraMotion(kCommonEffectBank, effectId), placement, 1.0f, delay);
}

HitEffectPlacement::HitEffectPlacement(const KaVector& position, const SceneNodeRotation& rotation, float delay)
    : m_Placement{position, rotation}, m_Delay(delay) {}

PlixEffect* HitEffectPlacement::Spawn(const PlixEffectData* data, float scale) const {
    PlixEffect* effect = CreateImpactEffect(data, m_Placement, scale, m_Delay);
    // Replaces the time scaler after creation, hence the null check for a missing scene root.
    if (effect != nullptr) effect->m_TimeScaler = SpeederNOGS::GetInstance();
    return effect;
}

void SpawnMachineGunBlast(const WorldHitPlacement& placement, float scale, float delay) {
    const auto n = static_cast<uint32_t>(GetScriptGlobalInt("MACHINEGUN_BLAST_NUM_DELTA"));
    uint32_t& counter = WorldHit_Counters().blast;
    if (counter == 0) {
        CreateImpactEffect(DataMgr_GetCameraMotion(kCommonEffectBank, kWorldHitMachineGunBlastEffect), placement,
                           scale, delay);
    }
    // With a delta of 3 the counter runs 0, 1, 2, 0, so requests 1, 4 and 7 show the blast. It
    // advances even if no effect could be made, and a delta lowered below the current count sends
    // it back to 0.
    counter = counter + 1 < n ? counter + 1 : 0;
}

void PlaySoundRandomOf5(const int32_t cues[5], float volume) {
    SoundMgr_PlaySE(cues[KaMathRandInt(5)], volume);
}

void PlaySoundRandomOf17(const int32_t cues[17], float volume) {
    SoundMgr_PlaySE(cues[KaMathRandInt(17)], volume);
}

void WorldHit_PlayCueSet(const int32_t* cues, int32_t count, float volume) {
    if (cues == nullptr) return;
    // The count must be the real length of the array, because each player indexes its full fixed
    // range.
    switch (count) {
        case 1: SoundMgr_PlaySE(cues[0], volume); break;
        case 4: PlaySoundRandomOf4(cues, volume); break;
        case 5: PlaySoundRandomOf5(cues, volume); break;
        case 17: PlaySoundRandomOf17(cues, volume); break;
        case kRandomHitSeCount: PlayRandomHitSe(cues, volume); break;
        default: break;
    }
}
