// The E05's shots and hurts, its death (slide, fall, darkening and fade) and the head and forearms
// that break off as fragments.
#include <algorithm>
#include <cmath>

#include "enemy/enemy.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/soldier/e05_form.h"
#include "enemy/soldier/soldier_physics.h"
#include "game/data_mgr.h"
#include "game/game_mgr_entries.h"
#include "game/game_statistics.h"
#include "game/script_globals.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "player/player_mgr_services.h"
#include "player/player_tables.h"
#include "scene/entity/motion_slot.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "sound/sound_ids.h"
#include "sound/sound_mgr.h"

using namespace enemy;

namespace e05_hits {

constexpr float kOverlayFade = 5.0f;
constexpr int32_t kHeadPart = 2;
constexpr int32_t kRootNode = 1;
constexpr float kDeathBlendFrames = 10.0f;
constexpr float kExplodeVolume = 0.7f;
// A velocity is the distance covered in 50 frames, so with t = 1 a frame moves the body by a
// fiftieth of it. Gravity works on the same scale: 25 / 50 takes 0.5 off the vertical velocity per
// frame.
constexpr float kFallFrames = 50.0f;
constexpr float kFallGravity = 25.0f;
constexpr float kDarkenFrames = 25.0f;
constexpr float kDarkest = -5.0f;
constexpr float kAlphaFloor = 0.2f;

KaMotion* Motion(int32_t index) {
    return DataMgr_GetNodeMotion(kE05Bank, index);
}

// Nodes 0 and 1 (the root) are left to the placement.
int32_t SkipRootNodes(int32_t node) {
    return node > kRootNode ? 1 : 0;
}

// Reads the body part from the owner of the contact's second body. The answer is -1 when there is
// no body or its owner is no EnemyCollision, so callers must not use it as an index unchecked.
int32_t PartOfContact(const Contact& contact) {
    const RigidBody* body = contact.secondBody;
    const auto* collision = body != nullptr ? dynamic_cast<const EnemyCollision*>(body->GetOwner()) : nullptr;
    return collision != nullptr ? collision->GetBodyPart() : -1;
}

// The guarded damage: divided by the defence coefficient truncated to a whole number. A coefficient
// that truncates below 1 (or is no number) leaves the damage undivided.
float GuardedDamage(float amount, bool guard, float coefficient) {
    // The test against 1 also keeps zero and negative coefficients away from the division. With
    // the guard up, 100 damage and a coefficient of 2.9 give 100 / 2 = 50, while 1.9 truncates to
    // 1 and gives the full 100.
    if (!guard || !std::isfinite(coefficient) || coefficient < 1.0f) return amount;
    return amount / std::trunc(coefficient);
}

}  // namespace e05_hits

// Ray type 0 is scored to the player in the shot record, type 1 to the ally cannon's player. Any
// other type gets as far as the hit effect and does no damage here.
void EnemyForm_E05::OnShot(int32_t rayType, const Contact& contact, void* shot) {
    using namespace e05_hits;
    if (!IsVisible()) return;
    Enemy* enemy = GetEnemy();
    if (enemy == nullptr) return;
    const float coefficient = GetTuningNumber("ENEMY_E05_DEFENCE_COEFFICIENT");
    SpawnHitEffect(rayType, contact);
    const ShotRecord* record = static_cast<const ShotRecord*>(shot);
    // The break record is written before any damage is applied, so the shot that kills is already
    // on record when the parts break off. Shots at an enemy without hit points leave the record as
    // it was.
    if ((rayType == 0 || rayType == 1) && enemy->GetHitPoints() > 0.0f) {
        m_HasBreakRecord = true;
        m_BreakMode = rayType;
        m_BreakPart = PartOfContact(contact);
        m_BreakDirection = record != nullptr
                               ? D3DXVECTOR3(record->direction[0], record->direction[1], record->direction[2])
                               : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        // The first shot at a moving form raises the guard instead of playing a hurt. The damage
        // below reads m_Guard after this, so that same shot is already divided unless it is
        // critical.
        if (GetState() == EFS_MOVING) {
            if (!m_Guard)
                m_Guard = true;
            else
                PlayHurt(1);
        }
    }
    // Without a record there is no damage or player to credit, but the effect and the break record
    // above have still been handled.
    if (record == nullptr) return;
    const float amount = record->damage;
    if (rayType == 0 && enemy->GetHitPoints() > 0.0f) {
        const int32_t player = record->player;
        if (enemy->IsKillable()) {
            PlayerMgr_Command(player, player::CMD_COUNT_HIT, 0, 0, 0);
            GameStatistics_Record(1, player, 0, 0);
        }
        // A critical hit passes the full amount and ignores the guard; a kill by it earns the
        // great-shot command and the other defeat voice.
        if (IsCriticalHit(contact, *record)) {
            enemy->ApplyDamage(amount);
            // The enemy is fetched again after the damage rather than trusting the old pointer. If
            // the form no longer has one, the voice, score and statistics are skipped.
            if ((enemy = GetEnemy()) == nullptr) return;
            if (enemy->GetHitPoints() <= 0.0f) {
                PlayerMgr_Command(player, player::CMD_GREAT_SHOT, 0, 0, 0);
                PlayDefeatVoice(1);
            }
        } else {
            enemy->ApplyDamage(GuardedDamage(amount, m_Guard, coefficient));
            if ((enemy = GetEnemy()) == nullptr) return;
            if (enemy->GetHitPoints() <= 0.0f) PlayDefeatVoice(0);
        }
        // The branch was entered with hit points above zero, so reaching zero here means that this
        // shot made the kill, and later shots cannot score it again.
        if (enemy->GetHitPoints() <= 0.0f) {
            PlayerMgr_Command(player, player::CMD_ADD_SCORE, enemy->GetKillScore(), 0, ENEMY_FORM_TYPE_E05);
            GameStatistics_Record(2, player, 0, 0);
        }
    } else if (rayType == 1 && enemy->GetHitPoints() > 0.0f) {
        // Cannon damage has no critical case, so a raised guard divides it whichever part is hit.
        enemy->ApplyDamage(GuardedDamage(amount, m_Guard, coefficient));
        if ((enemy = GetEnemy()) == nullptr) return;
        if (enemy->GetHitPoints() <= 0.0f) {
            PlayerMgr_Command(PlayerMgr_GetAllyCannonPlayer(), player::CMD_ADD_SCORE, enemy->GetKillScore(), 0,
                              ENEMY_FORM_TYPE_E05);
            PlayDefeatVoice(0);
        }
    }
}

void EnemyForm_E05::PlayHurt(int32_t part) {
    using namespace e05_hits;
    const float now = static_cast<float>(GmMgr_GetGameTimeGS());
    // The negated comparison also refuses the hurt when the interval is not a number. A gap
    // exactly equal to the interval is still too short, and part 0 means no hurt.
    if (!(now - m_LastHurtTime > GetTuningNumber("ENEMY_E05_HURT_INTERVAL")) || part == 0) return;
    // The time is stored before the sub-state is examined, so a request that ends without an
    // overlay still starts a new interval.
    m_LastHurtTime = now;
    KaMotion* overlay = nullptr;
    float speed = 1.0f;
    if (E05IsGaitSubState(m_SubState)) {
        overlay = Motion(kE05HurtMotion);
    } else if (m_SubState == E05_SUBSTATE_ATTACKING_UNDER_GROUND) {
        overlay = Motion(part == kHeadPart ? kE05HurtHeadMotion : kE05HurtBodyMotion);
        speed = GetTuningNumber("ENEMY_E05_HURT_MOTION_SPEED");
    } else {
        return;
    }
    m_HurtPart = part;
    MotionSlot slot(overlay, 0);
    slot.speed = speed;
    slot.fadeIn = kOverlayFade;
    slot.fadeOut = kOverlayFade;
    PlayOverlayMotion(slot);
}

// Hands the body over from its motion to the simple fall in UpdateFallingDown. The root position
// and the path velocity must be read before the death motion starts, because they come from what
// was playing at the moment of defeat.
void EnemyForm_E05::OnDefeated() {
    using namespace e05_hits;
    EnemyForm_Humanoid::OnDefeated();
    SetMotionSpeed(0.0f);
    Enemy* enemy = GetEnemy();
    EntityObj* placeholder = enemy != nullptr ? enemy->GetPlaceholder() : nullptr;
    SceneNode* placeNode = placeholder != nullptr ? placeholder->GetNode() : nullptr;
    if (GetMotion() != nullptr && placeNode != nullptr) {
        // The placeholder jumps to the body's root.
        KaMatrix root, moved;
        GetMotionNodeMatrix(&root, GetMotion(), GetMotionFrame(), kRootNode);
        // Only the root's translation is carried over, taken through the placeholder's world
        // matrix. With an unturned placeholder at (10, 0, 5) and the root at (0, 0, 2), the
        // placeholder moves to (10, 0, 7). Without this the body would jump back, since the death
        // motion leaves out the root nodes.
        KaMatrix shift;
        KaMatrixIdentity(&shift);
        shift.m[12] = root.m[12], shift.m[13] = root.m[13], shift.m[14] = root.m[14];
        placeNode->UpdateWorldMatrix();
        KaMatrixMultiplyAffine(&moved, &shift, &placeNode->GetWorldMatrix());
        if (m_OnGround) moved.m[13] = m_GroundPoint.y;
        placeNode->SetLocalMatrix(moved);
        placeNode->UpdateWorldMatrix();
    }
    KaVector v{0.0f, 0.0f, 0.0f, 1.0f};
    // The velocity comes from whichever entity carries the path. With neither, v stays zero and
    // the body drops straight down.
    EntityObj* mover = m_ReferenceEntity != nullptr ? m_ReferenceEntity : placeholder;
    if (mover != nullptr && enemy != nullptr) mover->GetMotionNodeVelocity(&v, enemy->GetPathNodeIndex());
    // Sideways and vertical speed are kept apart so that the phase scaling below changes the slide
    // and not the fall.
    m_DriftVelocity = D3DXVECTOR3(v.x, 0.0f, v.z);
    m_FallVelocity = D3DXVECTOR3(0.0f, v.y, 0.0f);
    const int32_t state = GetState();
    if (m_PhaseState == E05_PHASE_STAGE1B_1) {
        m_DriftVelocity *= 0.1f;
    } else if (m_PhaseState == E05_PHASE_STAGE1B_2 && state >= EFS_ATTACK_IN && state <= EFS_ATTACK_OUT) {
        m_DriftVelocity *= 2.0f;
    }
    PlayMotion(Motion(kE05DeathMotion));
    SetBlendFrames(kDeathBlendFrames);
    // Starting a motion clears the slot's filter: it goes on the death motion itself.
    SetSlotFilter(0, &SkipRootNodes);
    if (enemy != nullptr) enemy->Explode(0);
    m_DeathTimer = kE05DeathFrames;
    SetState(EFS_FALLING_DOWN);
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    // The ground tilt that SnapToGround put on the form node is removed, and clearing m_OnGround
    // stops a later snap from putting it back. From here the placeholder alone places the body.
    if (SceneNode* node = GetFormNode()) node->SetLocalMatrix(identity);
    m_OnGround = false;
    m_ReferencePathSpeed = 0.0f;
}

void EnemyForm_E05::UpdateFallingDown(float t) {
    using namespace e05_hits;
    // OnDefeated sets the timer to exactly kE05DeathFrames, so the first update skips this and the
    // parts break off on the next one. Later calls change nothing because SetBroken ignores a
    // repeated value.
    if (m_DeathTimer < kE05DeathFrames) SetBroken(true);
    m_DeathTimer -= t;
    Enemy* enemy = GetEnemy();
    if (m_DeathTimer <= 0.0f) {
        if (enemy != nullptr) {
            enemy->SetFinished();
            enemy->RemoveFromScene();
        }
        SetState(EFS_FALLEN);
        return;
    }
    const float k = t / kFallFrames;
    m_FallVelocity.y += -kFallGravity * k;
    EntityObj* placeholder = enemy != nullptr ? enemy->GetPlaceholder() : nullptr;
    if (SceneNode* placeNode = placeholder != nullptr ? placeholder->GetNode() : nullptr) {
        KaMatrix local = placeNode->GetLocalMatrix();
        float p[3] = {local.m[12] + k * (m_DriftVelocity.x + m_FallVelocity.x),
                      local.m[13] + k * (m_DriftVelocity.y + m_FallVelocity.y),
                      local.m[14] + k * (m_DriftVelocity.z + m_FallVelocity.z)};
        // The height is held at the last probed ground point, but the drift is left alone, so a
        // landed body goes on sliding.
        if (m_GroundPoint.y >= p[1]) p[1] = m_GroundPoint.y;
        local.m[12] = p[0], local.m[13] = p[1], local.m[14] = p[2];
        placeNode->SetLocalMatrix(local);
    }
    if (m_DeathTimer > kDarkenFrames) {
        // Darkening runs over the 50 frames before the fade: at timer 75 c is 0, at 50 it is 0.5
        // and the colour is -2.5, and towards 25 it nears -5. Earlier than 75 the clamp keeps the
        // colour at 0.
        const float c = std::clamp(1.0f - (m_DeathTimer - kDarkenFrames) / 50.0f, 0.0f, 1.0f);
        SetColor(kDarkest * c, kDarkest * c, kDarkest * c);
    } else {
        // The fade takes the last 25 frames and ends at the floor, not at zero: timer 12.5 gives
        // 0.5 + 0.2 * 0.5 = 0.6. The colour keeps its last dark value meanwhile.
        const float a = m_DeathTimer / kDarkenFrames;
        SetAlpha(a + kAlphaFloor * (1.0f - a));
    }
}

// The kind is ignored. A wave reaction of 0 suppresses the visible explosion, while the sound
// plays either way.
void EnemyForm_E05::Explode(int32_t /*kind*/) {
    using namespace e05_hits;
    if (GetWaveReaction() != 0) SpawnExplosion(1.0f, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    SoundMgr_PlaySE(SND_SE_ENEMYDIE_DIE_BOOM, kExplodeVolume);
}

void EnemyForm_E05::SetBroken(bool on) {
    // Repeated calls with the same value must do nothing: the falling update calls this again and
    // again, and BreakParts should run once.
    if (on == m_Broken) return;
    m_Broken = on;
    if (on)
        BreakParts();
    else
        ClearFragments();
}

void EnemyForm_E05::ClearFragments() {
    for (auto it = m_Fragments.begin(); it != m_Fragments.end();) {
        if (it->second != nullptr) {
            // The body leaves the physics world before the form gives up its reference. The loop
            // advances through the iterator that erase returns, since the erased one is no longer
            // valid.
            PhysicsWorld_RemoveBody(it->second);
            it->second->Release();
        }
        it = m_Fragments.erase(it);
    }
}

// Makes the drawn parts follow their physics bodies. The form's world matrix is refreshed first
// because each override is expressed relative to it; a stale one would shift the fragments.
void EnemyForm_E05::SyncFragmentNodes() {
    if (!m_Broken || m_Fragments.empty()) return;
    SceneNode* formNode = GetFormNode();
    if (formNode == nullptr) return;
    formNode->UpdateWorldMatrix();
    const KaMatrix reference = formNode->GetWorldMatrix();
    for (const auto& [part, body] : m_Fragments) {
        if (body == nullptr) continue;
        // Undoing the part's table offset turns the body's placement into that of the node it
        // hangs on, which is then brought into the form's space.
        const KaMatrix nodeWorld = SoldierBodyNodeWorld(SoldierPartUnoffset(E05BodyPartTable::Get(), part), *body);
        const KaMatrix local = SoldierNodeOverride(nodeWorld, reference);
        SetNodeMatrix(GetBodyPartNode(part), &local, 1);
    }
}
