// The oil drum: pushed and damaged by shots; a player's kill sets off an explosion wave, and its
// break shows the blast (unless the wave that broke it had no full reactions left) and leaves the
// scene at once.
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "enemy/special_weapon_module.h"
#include "framework/base/vo_debug.h"
#include "framework/timer/vo_timer.h"
#include "game/achievement/achievement_system.h"
#include "game/data_mgr.h"
#include "game/game_mgr_services.h"
#include "game/script_globals.h"
#include "objects/breakables/breakable_props.h"
#include "objects/common/hit_spark.h"
#include "objects/common/object_math.h"
#include "objects/object_helpers.h"
#include "physics/rigid_body.h"
#include "player/enemy_hit_services.h"
#include "player/player_mgr_services.h"
#include "player/shot_hit_info.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/entity/entity_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_random.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"

namespace {

constexpr int32_t kOildrumBank = 130;
// Intact and damaged model per variant.
constexpr int32_t kOildrumModels[2][2] = {{2, 3}, {0, 1}};
// The last cue is the first plus 10, 0x8000E, so the count has to change together with the range.
constexpr int32_t kDrumHitCueFirst = 0x80004;  // package 8, cues 4 to 14
constexpr int32_t kDrumHitCueCount = 11;
constexpr int32_t kDrumBreakSound = 0x30021;  // package 3, cue 33
constexpr int32_t kBlastEffect = 253;
constexpr int32_t kEarlyStage2BlastSortGroup = 1;
constexpr int32_t kDrumHitEffect = 244;
constexpr uint64_t kDrumBreakSoundSpacingMs = 500;
constexpr int32_t kDrawFlagForDamaged = 8;

// Milliseconds of timer channel 0 when a drum's break sound last played; -1 for never.
int64_t g_LastBreakSoundMs = -1;

// Decides two things for a drum: the smaller hit budget of its wave and the sort group of its
// blast.
bool InEarlySceneOfStage2() {
    return GmMgr_GetStageNo() == 2 && GmMgr_GetSceneNo() <= 3;
}

// 0.5 at 30 units from the camera, -0.08 dB per unit beyond.
float HitSoundVolume(const D3DXVECTOR3& at) {
    // At 80 units the factor is 10 to the power -0.2, which gives about 0.32. Closer than 30 units
    // the sound grows louder, up to about 0.66 at the camera.
    return std::clamp(0.5f * std::pow(10.0f, -0.004f * (DistanceToCamera(at) - 30.0f)), 0.0f, 1.0f);
}


// Everything but the model is the same for both variants.
BreakablePropDesc OildrumDesc(int32_t model) {
    BreakablePropDesc desc;
    desc.typeName = "BreakableOildrum";
    desc.bodyOffsetY = 0.75f;
    desc.shape = 21;
    desc.mass = 1000.0f;
    desc.mask = 0x14808000u;
    desc.settings = BreakableSleepySettings(0.8f, -1.0f, 0.1f, 0.85f);
    desc.obstacleKind = 4;
    desc.bank = kOildrumBank;
    desc.model = model;
    return desc;
}

}  // namespace

void BreakableOildrum_ResetBreakSoundTime() {
    g_LastBreakSoundMs = -1;
}

BreakableOildrum::BreakableOildrum(int32_t id, const D3DXMATRIX& placement, int32_t variant)
    : BreakableObjSimpleBase(id), m_Variant(variant) {
    // An unknown variant is only reported. The drum is still built, with -1 as its model, and
    // ModelOf can be called here because m_Variant is set in the initializer list.
    if (ModelOf(0) < 0) VoPrintf("[Breakable] oil drum %d: variant %d has no model\n", id, variant);
    BuildProp(OildrumDesc(ModelOf(0)), placement, HitListener(this, &BreakableOildrum::OnHit));
}

int32_t BreakableOildrum::ModelOf(int32_t look) const {
    // Keeps a variant from the script from indexing outside the table. The look is not checked, so
    // callers must pass 0 or 1.
    if (m_Variant < 0 || m_Variant > 1) return -1;
    return kOildrumModels[m_Variant][look];
}

// Sorts hits into three paths: a player's shot gets the full treatment, the ally cannon the plain
// HandleShot, and anything else only leaves a mark.
void BreakableOildrum::OnHit(E_RAYCAST_TYPE kind, const Contact& contact, void* data) {
    if (kind != RAYCAST_TYPE_PLAYER && kind != RAYCAST_TYPE_ALLY_CANNON) {
        PlaceShotMark(kind, contact);
        return;
    }
    if (kind == RAYCAST_TYPE_ALLY_CANNON) {
        // No wave, effect or sound for the partner's shell.
        HandleShot(kind, contact, data, BreakableShotReaction{});
        return;
    }
    PlaceShotMark(kind, contact);
    // Without shot data there is no damage or player to work with, so the hit ends with its mark.
    if (data == nullptr) return;
    const auto& shot = *static_cast<const ShotHitInfo*>(data);
    BreakableShotReaction push;
    push.impulse = 800.0f;
    // Stands outside the test of the hit points, so a drum that has none left is still pushed.
    PushBody(shot, contact, push);
    // Tested before and after the damage, so only the shot that takes the points from above 0 to 0
    // or below pays the score, drops the item and sets off the wave. Later hits cannot pay again.
    if (GetHp() > 0.0f) {
        // Set around the damage so that a Break called from within it can tell a shot from other
        // causes.
        m_ShotInProgress = 1;
        ApplyDamage(shot.damage);
        m_ShotInProgress = 0;
        if (GetHp() <= 0.0f) {
            RaiseAchievementEvent(22, 0);
            RaiseAchievementEvent(43, 0);
            PayScore(shot.player);
            GetSpecialWeaponModule()->DropItem(shot.player,
                                               KaVector{contact.point.x, contact.point.y, contact.point.z, 1.0f});
            SpawnWave(shot.player);
        }
    }
    SpawnHitEffect(kDrumHitEffect, HitEffectMatrix(contact));
    SoundMgr_PlaySE(kDrumHitCueFirst + KaMathRandInt(kDrumHitCueCount), HitSoundVolume(contact.point));
}

void BreakableOildrum::SpawnWave(int32_t player) {
    SceneNode* root = SceneMgr_GetRootNode();
    // With no body there is no place for the wave, and it is left out without a message.
    if (root == nullptr || GetBody() == nullptr) return;
    auto* wave = new ExplosionWave(player, 0, 300.0f, 6.0f, 1.0f);
    // The wave may then give just one full reaction, which limits how far a row of drums sets
    // itself off.
    if (InEarlySceneOfStage2()) wave->SetHitBudget(1);
    // The wave hangs on the root and not on the drum's own node, because a breaking drum leaves
    // the scene while the wave still has to grow.
    SceneNode* node = NewSceneNodeWithMatrix(root, ToKaMatrix(GetBody()->GetWorldMatrix()));
    node->Attach(wave);
    wave->Release();
    node->Release();
}

void BreakableOildrum::Break(int32_t stage) {
    if (stage <= GetStage()) return;
    if (stage == 1) {
        if (ModelOf(1) >= 0) {
            // The flag is changed only for the swap and then put back, so that whatever is created
            // afterwards is not affected. A variant without a damaged model skips the swap but
            // still reaches stage 1.
            const int32_t saved = SceneMgr_GetDrawFlag(0);
            SceneMgr_SetDrawFlag(0, kDrawFlagForDamaged);
            SwapEntity(kOildrumBank, ModelOf(1));
            SceneMgr_SetDrawFlag(0, saved);
        }
    } else if (stage == 2) {
        SceneNode* root = SceneMgr_GetRootNode();
        if (!IsWaveBudgetExhausted() && root != nullptr) {
            D3DXVECTOR3 at;
            // Read before TakeBodyOut below, while the drum is still in place. Only the position
            // is used, so a toppled drum shows its blast upright.
            GetPosition(&at);
            D3DXMATRIX m;
            MatrixTranslationFromVector(&m, at);
            SceneNode* node = NewSceneNodeWithMatrix(root, ToKaMatrix(m));
            PlixEffect* blast = SpawnBlastFlash(node, kBlastEffect);
            // In the early scenes of stage 2 a blast not set off by a shot draws with priority 1.
            if (blast != nullptr && InEarlySceneOfStage2() && m_ShotInProgress == 0) {
                blast->m_SortGroupOn = 1;
                blast->m_SortGroup = kEarlyStage2BlastSortGroup;
            }
            node->Release();
        }
        if (GetEntity() != nullptr) GetEntity()->SetVisible(0);
        TakeBodyOut(0, 0, true);
        SetDead();
        RemoveFromScene();
        const int64_t now = static_cast<int64_t>(VoTimer0TicksToMs(VoTimer0GetElapsedTicks()));
        // The time is shared by all drums, so a chain of breaks does not pile up the same sound.
        // With breaks at 1000, 1300 and 1500 ms the first and the third are heard: the silent one
        // does not move the stored time, and a gap of exactly 500 is enough.
        if (g_LastBreakSoundMs < 0 || now - g_LastBreakSoundMs >= static_cast<int64_t>(kDrumBreakSoundSpacingMs)) {
            g_LastBreakSoundMs = now;
            const int32_t scene = GmMgr_GetSceneNo();
            const bool quieter = GmMgr_GetStageNo() == 2 && (scene == 4 || scene == 5);
            SoundMgr_PlaySE(kDrumBreakSound, quieter ? 0.85f : 1.0f);
        }
    }
    // Reached by every later stage, including one without a branch above, which is then only
    // recorded.
    SetStage(stage);
}
