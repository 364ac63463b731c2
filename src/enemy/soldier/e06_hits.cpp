// What happens to the E06 when it is shot and when it dies: the flinch overlays, double damage
// while attacking, the three ways it falls, the blast on the spine, the laser-sight effect of a
// power-up kill and the death states that hand the body to the ragdoll, darken, fade and remove it.
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>
#include <cstring>
#include <new>

#include "app/frame_timer.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_enums.h"
#include "enemy/rotation_helpers.h"
#include "enemy/soldier/e06_form.h"
#include "enemy/soldier/soldier_blast.h"
#include "enemy/troop/unrotatable_plix_effect.h"
#include "game/data_mgr.h"
#include "game/game_mgr_entries.h"
#include "game/game_mgr_services.h"
#include "game/script_globals.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "player/player_mgr_services.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/entity/motion_slot.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "sound/sound_ids.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"

using namespace enemy;

namespace e06_hits {

// Compared with game-time differences by a strict greater-than, so a reaction exactly 30 after the
// last one is still refused.
constexpr double kReactionGate = 30.0;
constexpr int32_t kOverlayMode = 2;
constexpr float kOverlayFadeOut = 18.0f;
constexpr int32_t kLaserSightWeapon = 4;
constexpr int32_t kLaserSightEffect = 97;
constexpr float kLaserSightScale = 0.55f;
constexpr float kLaserSightLife = 60.0f;
constexpr int32_t kBlastEffect = 232;
constexpr int32_t kBlastLayer = 11;
constexpr float kQuietBoom = 0.25f;
constexpr float kBoom = 0.42f;
constexpr float kAirborneFallFrames = 5.0f;
// Covers kDarkenFrames plus kFadeFrames (60 + 20 = 80). UpdateFallen counts down through both in
// turn, so a change to one of the three has to keep the sum or the darkening no longer starts from
// zero.
constexpr float kFallenFrames = 80.0f;
constexpr float kFacingFallFrames = 21.0f;
constexpr float kFallBlendFrames = 10.0f;
constexpr float kFadeFrames = 20.0f;
constexpr float kDarkenFrames = 60.0f;
constexpr float kFadedAlpha = 0.2f;
constexpr int32_t kFadingDrawWord = 126;
// Cosine of 30 degrees: the body counts as facing the camera within a 60 degree cone.
constexpr float kFacingCosine = 0.866f;
constexpr int32_t kImpactBrokenJoints[] = {1, 3, 5};
// Motions of bank 20 in which a defeat skips the animated fall and goes to the ragdoll after
// kAirborneFallFrames.
constexpr int32_t kAirborneMotions[] = {7, 9, 10, 47, 48, 49};


// Slot filter for the wound overlays: nodes 2 to 18 take the overlay, while the root nodes 0 and 1
// and the nodes from 19 up stay with the base motion.
int32_t UpperBody(int32_t node) {
    return node >= 2 && node <= 18 ? 1 : 0;
}

// Gives -1 when the struck body's owner is not an EnemyCollision; ReactionFor turns that into
// reaction 0.
int32_t HitPart(const Contact& contact) {
    const auto* collision = dynamic_cast<const EnemyCollision*>(GetGrabableOwner(contact.secondBody));
    return collision != nullptr ? collision->GetBodyPart() : -1;
}

// 2 (left) on the +X side of the spine body, else 3 (right).
int32_t SpineSide(const Contact& contact) {
    // Without a struck body there is no side to measure, so the hit counts as right.
    if (contact.secondBody == nullptr) return 3;
    const D3DXMATRIX body = contact.secondBody->GetWorldMatrix();
    const D3DXVECTOR3 offset(contact.point.x - body._41, contact.point.y - body._42, contact.point.z - body._43);
    // Projects the offset from the body's centre onto its X axis, which is the first matrix row,
    // so the answer turns with the body. For an unrotated body at x = 10, a hit at x = 10.2 gives
    // 0.2 and returns 2; a hit exactly on the centre gives 0 and returns 3.
    return offset.x * body._11 + offset.y * body._12 + offset.z * body._13 > 0.0f ? 2 : 3;
}

// Maps a body part to the codes PlayHitReaction takes. The spine has no fixed side and is decided
// by the contact point; unlisted parts, and -1, give 0.
int32_t ReactionFor(int32_t part, const Contact& contact) {
    switch (part) {
        case 2:
            return 1;
        case 1:
            return SpineSide(contact);
        case 11:
        case 15:
        case 19:
        case 23:
            return 2;
        case 12:
        case 16:
        case 20:
        case 24:
            return 3;
        default:
            return 0;
    }
}

// The null test comes first so that "no motion" cannot match a lookup that finds nothing.
bool IsMotion(const KaMotion* motion, int32_t index) {
    return motion != nullptr && motion == DataMgr_GetNodeMotion(kE06Bank, index);
}

// Carries a node pose from the form's space into world space. Vectors are rows here, so the pose
// stands on the left and the world matrix on the right.
D3DXMATRIX Placed(const KaMatrix& pose, const D3DXMATRIX& world) {
    D3DXMATRIX m, out;
    std::memcpy(&m, &pose, sizeof(m));
    D3DXMatrixMultiply(&out, &m, &world);
    return out;
}

}  // namespace e06_hits

// The humanoid's handler runs last and receives the same record, so a damage value raised here is
// already in place when it reads the shot.
void EnemyForm_E06::OnShot(int32_t rayType, const Contact& contact, void* shot) {
    using namespace e06_hits;
    Enemy* enemy = GetEnemy();
    auto* record = static_cast<ShotRecord*>(shot);
    // Only a living enemy updates the last-hit fields, so later shots at the body leave the
    // direction that OnDefeated reads untouched.
    if ((rayType == 0 || rayType == 1) && enemy != nullptr && enemy->GetHitPoints() > 0.0f) {
        m_LastHitKind = rayType;
        m_LastHitPart = HitPart(contact);
        // Without a record the direction is zero, which makes OnDefeated choose the left fall.
        m_LastShotDirection = record != nullptr
                                  ? D3DXVECTOR3(record->direction[0], record->direction[1], record->direction[2])
                                  : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        // An attacking E06 does not flinch; OnDamaged doubles the damage in that state instead.
        if (GetState() != EFS_ATTACKING) {
            const int32_t reaction = ReactionFor(m_LastHitPart, contact);
            const float p = static_cast<float>(static_cast<uint32_t>(
                                GetTuningInt("ENEMY_HURT_PROBABILITY_PERCENTAGE"))) /
                            100.0f;
            // Reaction 0 is passed on as well: it plays nothing but still restarts the gate,
            // holding back the next flinch.
            if (ShouldPlayHurt(p)) PlayHitReaction(reaction);
        }
        // A head hit by a player holding this power-up deals the full maximum hit points, whatever
        // the shot was worth. The kill flag, which later lets AttachLaserSightEffect act, is set
        // only if the enemy can be killed.
        if (record != nullptr && PlayerMgr_HasPowerUpWeapon(record->player, kLaserSightWeapon) &&
            m_LastHitPart == kE06PartHead) {
            record->damage = enemy->GetMaxHitPoints();
            if (enemy->IsKillable()) m_LaserSightKill = 1;
        }
    }
    // Outside the ray-type test, so any kind of shot can trigger the voice, but only once in the
    // form's life. With r from 0 to 99 the three cues get 34, 33 and 33 chances.
    if (enemy != nullptr && enemy->IsKillable() && m_WoundVoicePlayed == 0) {
        const int32_t r = KaMathRandInt(100);
        SoundMgr_PlaySE(r < 34   ? SND_SE_ENEMYWOUNDED_V_WOUNDED_E06_01
                        : r < 67 ? SND_SE_ENEMYWOUNDED_V_WOUNDED_E06_02
                                 : SND_SE_ENEMYWOUNDED_V_WOUNDED_E06_03,
                        1.0f);
        m_WoundVoicePlayed = 1;
    }
    EnemyForm_Humanoid::OnShot(rayType, contact, shot);
}

void EnemyForm_E06::PlayWoundOverlay(int32_t motion) {
    MotionSlot overlay(DataMgr_GetNodeMotion(kE06Bank, motion), e06_hits::kOverlayMode);
    if (overlay.motion == nullptr) return;
    // The flinch starts at full strength on the frame of the hit and only its end is blended.
    overlay.fadeIn = 0.0f;
    overlay.fadeOut = e06_hits::kOverlayFadeOut;
    overlay.allChannelsFilter = &e06_hits::UpperBody;
    PlayOverlayMotion(overlay);
}

void EnemyForm_E06::PlayHitReaction(int32_t reaction) {
    const double now = GmMgr_GetGameTimeGS();
    // With the last reaction at 100, a hit at 130 is dropped and one at 131 passes. The stored
    // time starts at 0, so no reaction plays until game time is past 30.
    if (!(now - static_cast<double>(m_LastReactionTime) > e06_hits::kReactionGate)) return;
    m_LastReactionTime = static_cast<float>(now);
    switch (reaction) {
        case 1:
            PlayWoundOverlay(kE06MotionHeadWound);
            break;
        case 2:
            PlayWoundOverlay(kE06MotionRightWound);
            break;
        case 3:
            PlayWoundOverlay(kE06MotionLeftWound);
            break;
        default:
            break;
    }
}

// Applies the same damage a second time while attacking, so 10 becomes 20. The flag stops the
// extra ApplyDamage from doubling again if it leads back here.
void EnemyForm_E06::OnDamaged(float damage) {
    if (m_InOnDamaged != 0) return;
    m_InOnDamaged = 1;
    if (GetState() == EFS_ATTACKING)
        if (Enemy* enemy = GetEnemy()) enemy->ApplyDamage(damage);
    m_InOnDamaged = 0;
}

bool EnemyForm_E06::IsFacingCamera() const {
    KaMatrix pose;
    GetNodeMatrix(&pose, 1, 1);
    const D3DXMATRIX m = e06_hits::Placed(pose, FormWorld());
    KaVector eye{0.0f, 0.0f, 0.0f, 1.0f};
    CamCtrlMgr_GetCameraPos(&eye);
    // Height is dropped from both vectors, so a high or low camera does not change the answer. If
    // either flattened vector has no length there is no direction to compare, and the result is
    // false.
    D3DXVECTOR3 ahead(m._31, 0.0f, m._33);
    D3DXVECTOR3 toCamera(eye.x - m._41, 0.0f, eye.z - m._43);
    if (!(D3DXVec3Length(&ahead) > 0.0f) || !(D3DXVec3Length(&toCamera) > 0.0f)) return false;
    D3DXVec3Normalize(&ahead, &ahead);
    D3DXVec3Normalize(&toCamera, &toCamera);
    return D3DXVec3Dot(&ahead, &toCamera) >= e06_hits::kFacingCosine;
}

// Picks one of three falls: a short delay before the ragdoll for the airborne motions, the ragdoll
// at once when turned away from the camera, or an animated sideways fall when facing it. Explode
// leaves EFS_FALLING_DOWN, so each path sets its own timer and state after calling it.
void EnemyForm_E06::OnDefeated() {
    using namespace e06_hits;
    EnemyForm_Humanoid::OnDefeated();
    Enemy* enemy = GetEnemy();
    KaMotion* current = GetBaseSlot(0).motion;
    for (int32_t index : kAirborneMotions) {
        if (!IsMotion(current, index)) continue;
        // Called directly, not through PlayHitReaction, so a recent flinch cannot suppress it.
        PlayWoundOverlay(kE06MotionHeadWound);
        m_LoopMotion = 0;
        m_DefeatImpulse = 1;
        if (enemy != nullptr) enemy->Explode(0);
        m_DeathTimer = kAirborneFallFrames;
        SetState(EFS_FALLING_DOWN);
        return;
    }
    if (!IsFacingCamera()) {
        m_LoopMotion = 0;
        if (enemy != nullptr) enemy->Explode(0);
        m_DefeatImpulse = 1;
        SetRagdoll(true);
        m_DeathTimer = kFallenFrames;
        SetState(EFS_FALLEN);
        return;
    }
    // The motion is cut off partway, so the fixed travel from E06CatchUpMove would be too long.
    // The root node's position at the current frame is used instead: a root at (0.3, 1.1, 2.0)
    // moves the placeholder by (0.3, 0, 2.0) in its own frame.
    if (current != nullptr) {
        KaMatrix root;
        GetMotionNodeMatrix(&root, current, GetBaseSlot(0).frame, 1);
        D3DXMATRIX step;
        D3DXMatrixTranslation(&step, root.m[12], 0.0f, root.m[14]);
        MovePlaceholder(step);
    }
    // The placeholder now holds the travel, so the outgoing motion must not drive the root nodes
    // during the blend, or the distance would count twice.
    if (!E06IsInPlaceMotion(current)) SetSlotFilter(0, E06RootFilter());
    KaMatrix pose;
    GetNodeMatrix(&pose, 1, 1);
    const D3DXMATRIX body = Placed(pose, FormWorld());
    // Shot direction along the body's X axis: a positive value falls right, zero or negative falls
    // left.
    const float side = m_LastShotDirection.x * body._11 + m_LastShotDirection.y * body._12 +
                       m_LastShotDirection.z * body._13;
    PlayMotion(DataMgr_GetNodeMotion(kE06Bank, side > 0.0f ? kE06MotionFallRight : kE06MotionFallLeft));
    SetBlendFrames(kFallBlendFrames);
    m_LoopMotion = 0;
    m_DefeatImpulse = 0;
    if (enemy != nullptr) enemy->Explode(0);
    m_DeathTimer = kFacingFallFrames;
    SetState(EFS_FALLING_DOWN);
}

void EnemyForm_E06::Explode(int32_t /*kind*/) {
    using namespace e06_hits;
    if (GetWaveReaction() != 0) SpawnExplosion(0.3f, KaVector{0.0f, 0.0f, 0.0f, 0.0f});
    AttachLaserSightEffect();
    // Snaps the aim weight to its end, so the head does not keep turning toward the target during
    // the fall.
    SetHeadAim(false, true);
    SoundMgr_PlaySE(SND_SE_ENEMYDIE_DIE_BOOM, GmMgr_GetStageNo() == 1 && GmMgr_GetSceneNo() == 0 ? kQuietBoom : kBoom);
    SetState(EFS_FALLING_DOWN);
}

void EnemyForm_E06::SpawnExplosion(float /*scale*/, const KaVector& /*offset*/) {
    using namespace e06_hits;
    KaMatrix pose;
    GetNodeMatrix(&pose, GetBodyPartNode(kE06PartSpine), 1);
    const D3DXMATRIX w = Placed(pose, FormWorld());
    KaMatrix local;
    std::memcpy(&local, &w, sizeof(local));
    auto* node = new SceneNode(SceneMgr_GetRootNode(), local);
    // The ripple below reads its position from this node's world matrix, so it is computed first.
    node->UpdateWorldMatrix();
    if (const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, kBlastEffect)) {
        if (auto* blast = new (std::nothrow) UnrotatablePlixEffect(0, data)) {
            blast->SetDrawLayer(kBlastLayer);
            blast->Start();
            blast->m_AutoRemove = 1;
            BlastLightKeys keys;
            keys.falloffStart = "BLAST_LIGHT_FALLOFF_START_SMALL";
            keys.falloffEnd = "BLAST_LIGHT_FALLOFF_END_SMALL";
            SoldierSetBlastLight(blast, keys);
            node->Attach(blast);
            // The form keeps no pointer to the blast and gives up its reference once the node has
            // it; auto-remove ends the effect.
            blast->Release();
        }
    }
    const KaMatrix& at = node->GetWorldMatrix();
    SoldierAddBlastRipple(D3DXVECTOR3(at.m[12], at.m[13], at.m[14]), RippleClamp::Ordered);
    node->Release();
}

void EnemyForm_E06::AttachLaserSightEffect() {
    using namespace e06_hits;
    // At most one effect per form. Unlike the blast, it is not released here, because
    // m_LaserSightEffect keeps the reference.
    if (m_LaserSightKill == 0 || m_LaserSightEffect != nullptr) return;
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, kLaserSightEffect);
    if (data == nullptr) return;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* node = new SceneNode(SceneMgr_GetRootNode(), identity);
    m_LaserSightEffect = new (std::nothrow) PlixEffect(0, data);
    if (m_LaserSightEffect != nullptr) {
        m_LaserSightEffect->Start();
        m_LaserSightEffect->SetScale(KaVector{kLaserSightScale, kLaserSightScale, kLaserSightScale, 1.0f});
        m_LaserSightEffect->SetLifeTime(kLaserSightLife);
        node->Attach(m_LaserSightEffect);
    }
    node->Release();
}

// Advances the death states by the game-speed frame time. Falling leads to EFS_FALLEN, and a blast
// wave or an impact joins the same path, so removal happens in UpdateFallen alone.
void EnemyForm_E06::UpdateBehaviour() {
    using namespace e06_hits;
    const float dt = FrameTimer_GetDeltaGS();
    switch (GetState()) {
        case EFS_FALLING_DOWN:
            m_DeathTimer -= dt;
            if (m_DeathTimer <= 0.0f) {
                m_DeathTimer = kFallenFrames;
                SetRagdoll(true);
                SetState(EFS_FALLEN);
            }
            break;
        case EFS_FALLEN:
            UpdateFallen(dt);
            break;
        case EFS_EXPLOSION_WAVE:
            // The push works on the ragdoll's bodies, so the ragdoll is switched on first.
            // SetState lets a wave leave only to EFS_FALLING_DOWN, which is why this does not go
            // straight to EFS_FALLEN.
            SetRagdoll(true);
            ApplyExplosionPush(m_RagdollBodies);
            SetState(EFS_FALLING_DOWN);
            break;
        case EFS_IMPACT:
            UpdateImpact(dt);
            break;
        default:
            break;
    }
}

void EnemyForm_E06::UpdateFallen(float dt) {
    using namespace e06_hits;
    m_DeathTimer -= dt;
    const float t = m_DeathTimer;
    if (t <= 0.0f) {
        if (Enemy* enemy = GetEnemy()) {
            enemy->SetFinished();
            enemy->RemoveFromScene();
        }
    } else if (t <= kFadeFrames) {
        // Blends alpha from 1 down to 0.2, not to 0: with 10 frames left it is 0.5 * 0.2 + 0.5 =
        // 0.6. The body is removed while still faintly visible.
        SetAlpha((1.0f - t / kFadeFrames) * kFadedAlpha + t / kFadeFrames);
        SetLayerOverride(1, kFadingDrawWord);
    } else {
        // Runs from 0 at 80 frames left to 1 at 20; at 50 left q is 0.5 and each colour channel is
        // -2.
        const float q = Clamp01(1.0f - (t - kFadeFrames) / kDarkenFrames);
        SetColor(-4.0f * q, -4.0f * q, -4.0f * q);
    }
}

void EnemyForm_E06::UpdateImpact(float dt) {
    using namespace e06_hits;
    // The impact flag makes the setup run once; later frames only advance the time.
    if (GetImpactFlag() == 0) {
        SetImpactFlag(1);
        m_ImpactTime = 0.0f;
        m_DeathTimer = kFallenFrames;
        SetRagdoll(true);
        BreakJoints(kImpactBrokenJoints, 3, 0.0f);
        if (RigidBody* spine = GetRagdollBody(kE06PartSpine)) {
            if (btRigidBody* library = spine->GetLibraryBody()) {
                const float* v = GetImpactVector();
                // Scaling the impulse by the mass makes the impact vector a change of velocity: at
                // mass 5, a vector of 3 gives an impulse of 15 and still adds 3. A body with no
                // inverse mass is immovable and gets zero.
                const btScalar mass = library->getInvMass() > 0.0f ? 1.0f / library->getInvMass() : 0.0f;
                library->applyCentralImpulse(btVector3(v[0], v[1], v[2]) * mass);
                // Applying an impulse does not wake a sleeping Bullet body, so it is activated
                // explicitly.
                library->activate(true);
            }
        }
    }
    m_ImpactTime += dt;
    // m_DeathTimer is not counted down during the impact, so the full 80 frames of darkening and
    // fading follow.
    if (m_ImpactTime >= GetImpactParameter()) SetState(EFS_FALLEN);
}
