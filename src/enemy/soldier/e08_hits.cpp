// What shots do to the E08 (jump bullets, hit reactions, sparks, the explosion wave of a killing
// shot) and what follows its defeat: the achievement events, explode or crash fall, the fade.
#include <algorithm>
#include <cmath>

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_type.h"
#include "enemy/shot_record.h"
#include "enemy/soldier/e08_form.h"
#include "enemy/soldier/soldier_enums.h"
#include "enemy/weapon/weapon.h"
#include "game/achievement/achievement_system.h"
#include "game/achievement_enums.h"
#include "game/data_mgr.h"
#include "game/game_math.h"
#include "game/game_mgr_entries.h"
#include "game/game_mgr_services.h"
#include "game/script_globals.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "player/enemy_hit_services.h"
#include "player/weapon_mgr_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "sound/engine_sound_mgr.h"
#include "vfx/effect/plix_effect.h"

using namespace enemy;

namespace e08_hits {

// Turns shots on the E08 into reactions and effects, then carries a defeated one through its fall
// and fade. OnShot stores the kind, part and direction of the last hit on a living E08, may
// overlay a reaction motion, and starts the explosion wave when a shot takes the last hit points.
// OnDefeated works out the carried velocity and raises the events before it enters the falling
// state. From there UpdateFallingDown moves the wreck until the fall ends, and UpdateFallen counts
// m_FadeCountdown down through a wait, a darkening and a fade-out. The two velocities and the
// last-hit fields set here are read again when the blast and the ragdoll are built.
constexpr int32_t kAllyCannonWeaponKind = 4;
// Least gap in game time between two reactions. The test is strict: after one at 100, a hit at 120
// plays nothing and one at 121 does.
constexpr float kReactionGap = 20.0f;
constexpr int32_t kReactionFadeIn = 10;
constexpr int32_t kReactionFadeOut = 15;
constexpr int32_t kReactionMode = 2;
constexpr int32_t kSparkRandom = 239;
constexpr int32_t kSpark = 238;
constexpr int32_t kOtherSpark = 256;
constexpr int32_t kCrashBlend = 5;
// Added to the vertical fall velocity once per update, not scaled by the frame delta.
constexpr float kMode4FallStep = -2.0f;
constexpr uint32_t kFadedMask = 0x808000u;
// Colour offset at full darkening; SetColor receives its negative on all three channels.
constexpr float kDarkenStrength = 4.0f;
// Stage numbers count from zero, so the third stage is 2 and the fourth is 3.
constexpr int32_t kStage3 = 2;
constexpr int32_t kStage4 = 3;

// Reaction motions 1..10 of bank 22.
constexpr int32_t kReactionMotions[] = {11, 15, 18, 8, 13, 12, 19, 17, 16, 14};

// Placements whose defeat raises no special-kill (stage 4, scene 0) or show-kill (stage 3) event.
constexpr int32_t kStage4SpecialExcluded[] = {305, 323, 330, 336, 352, 217, 218, 221};
// Scenes 0 to 2 of the stage share this one list.
constexpr int32_t kStage3ShowExcluded[] = {305, 306, 307, 312, 313, 314, 322,
                                              323, 324, 333, 334, 335, 336, 337};

template <size_t N>
bool Holds(const int32_t (&ids)[N], int32_t id) {
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

// Channel filter for a hit while moving: it returns 1 for nodes 0 and 1 only, so the reaction is
// kept off the other nodes.
int32_t NodesZeroAndOne(int32_t node) {
    return node == 0 || node == 1 ? 1 : 0;
}

// Channel filter for a hit while attacking: it returns 0 for nodes 5 and 6 and 1 for the rest.
int32_t AllButEngines(int32_t node) {
    return node == 5 || node == 6 ? 0 : 1;
}

// Gives -1 when there is no body or its owner is not an EnemyCollision, so callers can tell such a
// hit from one on a known part.
int32_t PartOf(const RigidBody* body) {
    const auto* collision = body != nullptr ? dynamic_cast<const EnemyCollision*>(body->GetOwner()) : nullptr;
    return collision != nullptr ? collision->GetBodyPart() : -1;
}

}  // namespace e08_hits

// Reactions count from 1 and the table from 0, so reaction 6 reads index 5 and gives motion 12.
// Anything outside 1..10, including the "no reaction" value 0, gives null.
KaMotion* E08ReactionMotion(int32_t reaction) {
    if (reaction < 1 || reaction > 10) return nullptr;
    return DataMgr_GetNodeMotion(kE08Bank, e08_hits::kReactionMotions[reaction - 1]);
}

// Picks the reaction from the part and the side that was hit, in the hit body's own frame. A hit
// on the body at localX -1, localZ 2 gives 5, and at localX 1 it gives 6; the same hit with localZ
// at or below 0 gives 0, which means no reaction. The engines and sub cannons ignore the position,
// while the cannons look only at the sign of localZ.
int32_t E08ReactionForHit(int32_t part, float localX, float localZ) {
    switch (part) {
        case kE08PartSpine:
        case kE08PartHead:
        case kE08PartBody:
            return localZ > 0.0f ? (localX >= 0.0f ? 6 : 5) : 0;
        case kE08PartLeftEngine:
        case kE08PartLeftSubCannon:
            return 10;
        case kE08PartRightEngine:
        case kE08PartRightSubCannon:
            return 8;
        case kE08PartLeftCannon:
            return localZ > 0.0f ? 9 : 10;
        case kE08PartRightCannon:
            return localZ > 0.0f ? 7 : 8;
        default:
            return 0;
    }
}

// Returns the extra event for this defeat or -1 for none; the caller raises only values from 0 up.
// With stage 3 and scene 0, id 304 gives the special kill and id 305 gives -1. With stage 2, scene
// 2 still counts for the show kill and scene 3 does not.
int32_t E08DefeatEvent(int32_t stage, int32_t scene, int32_t enemyId) {
    using namespace e08_hits;
    if (stage == kStage4 && scene == 0)
        return Holds(kStage4SpecialExcluded, enemyId) ? -1 : game::ACHIEVEMENT_MSG_KILL_SPECIAL_E08;
    if (stage == kStage3 && scene <= 2)
        return Holds(kStage3ShowExcluded, enemyId) ? -1 : game::ACHIEVEMENT_MSG_KILL_ONE_SHOW_E08;
    return -1;
}

void EnemyForm_E08::OnShot(int32_t rayType, const Contact& contact, void* shot) {
    using namespace e08_hits;
    Enemy* enemy = GetEnemy();
    if (enemy == nullptr) return;
    const auto* record = static_cast<const ShotRecord*>(shot);
    // Read before the base class handles the shot, because the test at the end compares it with
    // the hit points left afterwards to find the killing shot.
    const bool wasAlive = enemy->GetHitPoints() > 0.0f;
    if (rayType == 0 && wasAlive && record != nullptr &&
        WeaponMgr_GetWeaponKind(record->player) == kAllyCannonWeaponKind) {
        JumpBulletSpawn bullet{};
        bullet.player = record->player;
        // The fourth component is 1 for a point and 0 for the normal and direction, so a
        // translation would move only the point.
        const float point[4] = {contact.point.x, contact.point.y, contact.point.z, 1.0f};
        const float normal[4] = {contact.normal.x, contact.normal.y, contact.normal.z, 0.0f};
        std::copy(std::begin(point), std::end(point), bullet.point);
        std::copy(std::begin(normal), std::end(normal), bullet.normal);
        for (int32_t i = 0; i < 3; ++i) bullet.direction[i] = record->direction[i];
        bullet.direction[3] = 0.0f;
        JumpBullet_Spawn(bullet);
    }
    // The last-hit fields change only while the enemy is alive, so shots at the wreck cannot alter
    // the direction that the ragdoll uses for its pushes.
    if ((rayType == 0 || rayType == 1) && wasAlive) {
        m_LastHitKind = rayType;
        m_LastHitPart = PartOf(contact.secondBody);
        m_LastShotDirection = record != nullptr
                                  ? D3DXVECTOR3(record->direction[0], record->direction[1], record->direction[2])
                                  : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        // A direction that is no finite vector counts as none (it would reach the break-up pushes).
        if (!std::isfinite(m_LastShotDirection.x) || !std::isfinite(m_LastShotDirection.y) ||
            !std::isfinite(m_LastShotDirection.z))
            m_LastShotDirection = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        const int32_t state = GetState();
        if ((state == EFS_MOVING || state == EFS_ATTACKING || state == EFS_ATTACK_OUT) && contact.secondBody != nullptr) {
            // The hit point in the hit body's frame, relative to its centre.
            const D3DXMATRIX w = contact.secondBody->GetWorldMatrix();
            // The rows of the matrix are the body's axes, so the two dot products below turn the
            // offset into the body's frame. For a body turned so that its z row is (1, 0, 0) and
            // its x row is (0, 0, -1), an offset of (2, 0, 0) gives localX 0 and localZ 2. The y
            // value is left out because no reaction depends on it.
            const D3DXVECTOR3 rel(contact.point.x - w._41, contact.point.y - w._42, contact.point.z - w._43);
            const float localX = rel.x * w._11 + rel.y * w._12 + rel.z * w._13;
            const float localZ = rel.x * w._31 + rel.y * w._32 + rel.z * w._33;
            const int32_t reaction = E08ReactionForHit(m_LastHitPart, localX, localZ);
            if (m_GodMode == 0) PlayHitReaction(reaction);
        }
    }
    EnemyForm_Humanoid::OnShot(rayType, contact, shot);
    // Fetched again after the base call rather than trusting the earlier pointer, since the enemy
    // may be gone by then.
    if ((enemy = GetEnemy()) == nullptr) return;
    // Only the shot that kills starts the wave; later shots at the wreck do not.
    if (wasAlive && enemy->GetHitPoints() <= 0.0f && rayType == 0 && m_ExplodeWithWave != 0) StartExplosionWave();
}

// Places the wave at the node of the part that was hit last, so OnShot must have stored
// m_LastHitPart first. The node's matrix is taken relative to the form and then multiplied by the
// form's world matrix; without a form node the identity stands in.
void EnemyForm_E08::StartExplosionWave() {
    SceneNode* root = SceneMgr_GetRootNode();
    if (root == nullptr) return;
    KaMatrix bone, formWorld, at;
    GetNodeMatrix(&bone, GetBodyPartNode(m_LastHitPart), 1);
    KaMatrixIdentity(&formWorld);
    if (SceneNode* node = GetNode()) formWorld = node->GetWorldMatrix();
    KaMatrixMultiplyAffine(&at, &bone, &formWorld);
    auto* node = new SceneNode(root, at);
    // The third argument is the hit points of the E08 type plus 10, so a type with 500 passes 510.
    auto* wave = new ExplosionWave(2, 1, GetEnemyTypeHp(ENEMY_FORM_TYPE_E08) + 10.0f,
                                   GetTuningNumber("ENEMY_E08_EXPLODE_RADIUS"), 1.0f);
    // Attach comes before both releases: this method gives up its own references and the scene
    // keeps the wave going.
    node->Attach(wave);
    wave->Release();
    node->Release();
}

// Overlays a reaction on the running motion. Reaction 0 returns before the time is stamped, so a
// hit without a reaction does not delay the next one.
void EnemyForm_E08::PlayHitReaction(int32_t reaction) {
    using namespace e08_hits;
    if (reaction == 0) return;
    const float now = static_cast<float>(GmMgr_GetGameTimeGS());
    if (!(now > m_LastReactionTime + kReactionGap)) return;
    // Stamped before the motion is looked up, so a motion that is not found still uses up the gap.
    m_LastReactionTime = now;
    KaMotion* motion = E08ReactionMotion(reaction);
    if (motion == nullptr) return;
    MotionSlot slot(motion, kReactionMode);
    slot.fadeIn = kReactionFadeIn;
    slot.fadeOut = kReactionFadeOut;
    // The state decides which nodes the overlay may touch; in states other than these two the slot
    // keeps its default filter.
    const int32_t state = GetState();
    if (state == EFS_MOVING)
        slot.allChannelsFilter = &NodesZeroAndOne;
    else if (state == EFS_ATTACKING)
        slot.allChannelsFilter = &AllButEngines;
    PlayOverlayMotion(slot);
}

// Handles ray types 0 and 1 only. Type 0 picks one of two sparks, the first in 51 of 100 draws,
// and puts it on its own time scaler; type 1 has a single spark.
void EnemyForm_E08::SpawnHitEffect(int32_t type, const Contact& contact) {
    using namespace e08_hits;
    if (type != 0 && type != 1) return;
    SceneNode* node = NewHitContactNode(contact, type == 0);
    if (node == nullptr) return;
    if (type == 0) {
        const int32_t effect = KaMathRandInt(100) < 51 ? kSparkRandom : kSpark;
        if (PlixEffect* created = CreateCommonEffect(effect, node, 0.0f))
            created->m_TimeScaler = SpeederNOGS::GetInstance();
        StartTimer(node, 0.0f);
    } else {
        CreateCommonEffect(kOtherSpark, node, 0.0f);
    }
    node->Release();
}

// Runs once the E08 is beaten. The velocities are settled first because StartCrash spawns an
// explosion that takes their sum as its own velocity. Every death type ends in the falling state
// here; an exploded one leaves it at its first UpdateFallingDown.
void EnemyForm_E08::OnDefeated() {
    Enemy* enemy = GetEnemy();
    RaiseAchievementEvent(game::ACHIEVEMENT_MSG_KILL_ONE_E08, 0);
    const int32_t event = E08DefeatEvent(GmMgr_GetStageNo(), GmMgr_GetSceneNo(), enemy != nullptr ? enemy->GetId() : 0);
    if (event >= 0) RaiseAchievementEvent(event, 0);
    // The velocity is the last body movement over the frame time: 2 units in 0.05 seconds give 40
    // units per second.
    m_Substate = E08_SUBSTATE_ESCAPE;
    // A frame without game time (speed 0) gives no velocity.
    m_MoveVelocity = m_FrameSeconds > 0.0f ? (m_BodyPosition - m_PrevBodyPosition) / m_FrameSeconds
                                           : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_FallVelocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    EngineSoundMgr_RemoveOwner(this);
    EnemyForm_Humanoid::OnDefeated();
    if (Weapon* weapon = GetWeapon()) weapon->StopFeignAttack();
    SetBodyAim(false);
    SetCannonAim(false);
    if (m_DeathType == E08_DEATH_EXPLODED) {
        if ((enemy = GetEnemy()) != nullptr) enemy->Explode(0);
    } else if (m_DeathType == E08_DEATH_CRASH) {
        StartCrash();
    }
    SetState(EFS_FALLING_DOWN);
    if ((enemy = GetEnemy()) != nullptr) enemy->GetExplosionHits().clear();
}

// Begins the crash with an explosion at the place where the E08 still is, then swaps to the
// falling motion.
void EnemyForm_E08::StartCrash() {
    using namespace e08_hits;
    SpawnExplosion(1.0f, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    if (m_PerformMode == E08_PERFORM_WORLD_PATH_IN_MOTION) {
        if (SceneNode* node = GetNode()) {
            KaMatrix bone;
            // In this mode the path lies in the motion itself, so the current place of its node 1
            // is copied to the scene node. This must come before SetMotion below, which replaces
            // the motion being read; otherwise the wreck would jump away from where it was seen.
            GetMotionNodeMatrix(&bone, GetMotion(), GetMotionFrame(), 1);
            node->SetPosition(KaVector{bone.m[12], bone.m[13], bone.m[14], 1.0f});
        }
    }
    SetMotion(GetActionMotion(6, -1.0f, -1, -1), kCrashBlend);
    SetMotionSpeed(GetTuningNumber("ENEMY_E08_FALLING_DOWN_MOTION_SPEED"));
    if (GmMgr_GetSpeedAffectsHurtDeadMotion())
        SetMotionSpeeder(SpeederGS::Instance());
    else
        SetMotionSpeeder(SpeederNOGS::GetInstance());
    m_FallVelocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

// Moves a crashing E08 until the set number of frames has passed or the motion ends, whichever is
// first, then starts the fade.
void EnemyForm_E08::UpdateFallingDown() {
    using namespace e08_hits;
    if (m_DeathType == E08_DEATH_EXPLODED) {
        m_FadeCountdown = m_FadeDelayFrames + m_DarkenFrames + m_FadeOutFrames;
        SetState(EFS_FALLEN);
        return;
    }
    // Any other death type keeps the form falling without a move.
    if (m_DeathType != E08_DEATH_CRASH) return;
    const float t = GetMotionFrame();
    const float t0 = GetBaseSlot(0).StartFrame();
    const float frames = GetTuningNumber("ENEMY_E08_FALLING_DOWN_TOTAL_FRAME_BEFORE_RAGDOLL");
    if (t < t0 + frames && !IsMotionEnd()) {
        // Velocities are scaled by the share of the whole fall that this frame covers. With 60
        // frames and a delta of 1, k is 1/60 and a move velocity of 30 gives a step of 0.5.
        const float k = FrameTimer_GetDeltaGS() / frames;
        if (m_PerformMode == E08_PERFORM_WORLD_PATH_IN_MOTION) {
            // The fall speeds up by 2 per update: with k at 1/60 the first step adds -2/60 in y
            // and the second -4/60.
            m_FallVelocity.y += kMode4FallStep;
            if (SceneNode* node = GetNode()) {
                const KaVector at = node->GetPosition();
                const D3DXVECTOR3 step = (m_FallVelocity + m_MoveVelocity) * k;
                node->SetPosition(KaVector{at.x + step.x, at.y + step.y, at.z + step.z, 1.0f});
            }
            return;
        }
        // In the camera modes the step uses the fall velocity alone; the others also carry on the
        // speed the E08 had when it was beaten.
        const bool inCamera = m_PerformMode == E08_PERFORM_NORMAL || m_PerformMode == E08_PERFORM_CAMERA_PATH_TO_CAMERA ||
                              m_PerformMode == E08_PERFORM_WORLD_PATH_TO_CAMERA ||
                              m_PerformMode == E08_PERFORM_WORLD_PATH_TO_CAMERA_WALL;
        m_FallVelocity.y += GetScriptGlobalNumber(inCamera ? "ENEMY_E08_FALLING_DOWN_IN_CAMERA"
                                                           : "ENEMY_E08_FALLING_DOWN_IN_WORLD");
        if (SceneNode* node = PlaceholderNode()) {
            const KaMatrix& local = node->GetLocalMatrix();
            const D3DXVECTOR3 step = (inCamera ? m_FallVelocity : m_FallVelocity + m_MoveVelocity) * k;
            node->SetPosition(KaVector{local.m[12] + step.x, local.m[13] + step.y, local.m[14] + step.z, 1.0f});
        }
        return;
    }
    // Set before Explode, so the countdown that UpdateRagdoll tests for the last blast already
    // holds its full value.
    m_FadeCountdown = m_FadeDelayFrames + m_DarkenFrames + m_FadeOutFrames;
    if (Enemy* enemy = GetEnemy()) enemy->Explode(0);
    SetState(EFS_FALLEN);
}

// Takes 1 off per call and picks the phase from what is left. With a delay of 30, darkening of 90
// and fade-out of 30, the count starts at 150: nothing changes above 120, the colour darkens from
// 120 to 30, the alpha falls below 30, and at 0 the enemy is finished and removed.
void EnemyForm_E08::UpdateFallen() {
    using namespace e08_hits;
    m_FadeCountdown -= 1.0f;
    const float c = m_FadeCountdown;
    if (c <= 0.0f) {
        if (Enemy* enemy = GetEnemy()) {
            enemy->SetFinished();
            enemy->RemoveFromScene();
        }
    } else if (c < m_FadeOutFrames) {
        const float a = c / m_FadeOutFrames;
        // The second test looks back by one delta, so the masks change as the alpha crosses one
        // half and not on each later frame. With 30 fade-out frames and a delta of 1, count 14
        // passes (15.0001 / 30) and count 13 does not.
        if (a < 0.5f && (c + FrameTimer_GetDeltaGS() + 0.0001f) / m_FadeOutFrames >= 0.5f) SetAllBodyMasks(kFadedMask);
        SetAlpha(a);
    } else if (c <= m_FadeOutFrames + m_DarkenFrames) {
        // Grows from 0 to 1 as the darkening runs out: with 30 fade-out and 90 darkening frames, a
        // count of 75 gives 0.5 and a colour of -2.
        const float dark = std::clamp(1.0f - (c - m_FadeOutFrames) / m_DarkenFrames, 0.0f, 1.0f);
        SetColor(-kDarkenStrength * dark, -kDarkenStrength * dark, -kDarkenStrength * dark);
    }
}

// Changes the mask of hit volumes and ragdoll bodies alike. The setter takes both values, so each
// body's own group is read back and passed on.
void EnemyForm_E08::SetAllBodyMasks(uint32_t mask) {
    for (const auto& [part, body] : GetPartBodies())
        if (body != nullptr) body->SetCollisionCategories(body->GetGroup(), mask);
    for (const auto& [part, body] : m_RagdollBodies)
        if (body != nullptr) body->SetCollisionCategories(body->GetGroup(), mask);
}

// The counterpart of SetAllBodyMasks: sets the group and keeps each body's mask.
void EnemyForm_E08::SetAllBodyGroups(uint32_t group) {
    for (const auto& [part, body] : GetPartBodies())
        if (body != nullptr) body->SetCollisionCategories(group, body->GetMask());
    for (const auto& [part, body] : m_RagdollBodies)
        if (body != nullptr) body->SetCollisionCategories(group, body->GetMask());
}
