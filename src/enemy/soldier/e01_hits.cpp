// The soldier's reaction to shots: side and scar of the hit, the damage rule, the choice of the
// hurt, the defeat handler and the small hurt queries.
#include <algorithm>
#include <cmath>

#include "enemy/enemy_collision.h"
#include "enemy/enemy_enums.h"
#include "enemy/soldier/e01_form.h"
#include "enemy/weapon/weapon_enemy_light_gun.h"
#include "game/achievement/achievement_system.h"
#include "game/achievement_enums.h"
#include "game/game_mgr_entries.h"
#include "game/game_mgr_services.h"
#include "game/script_globals.h"
#include "objects/attack_mark/attack_mark.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "player/player_mgr_services.h"
#include "player/player_tables.h"
#include "player/weapon_mgr_services.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "sound/sound_ids.h"
#include "sound/sound_mgr.h"
#include "ui/attackmark/ui_attack_mark_base.h"
#include "vfx/effect/plix_effect.h"

#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>

using namespace enemy;

namespace e01_hits {

constexpr int32_t kHeadPart = 2;
constexpr int32_t kScarEffect = 192;
constexpr float kScarEffectTimeRate = 1.5f;
constexpr int32_t kMaxScars = 2;
constexpr int32_t kWoundedSoundCount = 10;
// Added to m_HurtEndTime in IsHurtPlayEnded, so it is in the units of the game time.
constexpr int32_t kHurtPlayEndDelay = 30;
constexpr float kSideCameraLimit = 0.7853982f;  // 45 degrees
// Indices into m_Joints, used by BreakEnemy.
constexpr int32_t kBreakingJoints[] = {1, 2, 4, 6, 8};
constexpr int32_t kQuietShotMode = 1;

// Maps a hit body part to a hurt type and a scar: part 19 gives type 3 and scar 26. The chest and
// head are absent because ReactToShot works out their side from the contact point. A part found in
// neither place keeps -1 for both values.
struct PartReaction {
    int32_t part;
    int32_t hurtType;
    int32_t scar;
};

constexpr PartReaction kPartReactions[] = {
    {11, 1, 29}, {12, 0, 32}, {15, 1, 30}, {16, 0, 33}, {19, 3, 26}, {20, 2, 24}, {23, 3, 25}, {24, 2, 23},
};

// The position of a scar's effect in the local space of the node that the scar resolves to;
// PlaceScarEffect turns it into a world position.
struct ScarOffset {
    int32_t scar;
    float x, y, z;
};

constexpr ScarOffset kScarOffsets[] = {
    {28, -0.315f, 0.1494f, 0.3813f},   {27, 0.0997f, 0.4008f, 0.3743f},   {29, 0.0043f, -0.0724f, 0.3282f},
    {30, -0.1917f, -0.6171f, 0.251f},  {32, -0.0471f, 0.1443f, -0.2653f}, {33, 0.1684f, 0.4199f, -0.2333f},
    {25, 0.0894f, -0.8873f, 0.3865f},  {26, 0.3677f, -0.2099f, 0.0461f},  {23, -0.3908f, 1.4162f, -0.0197f},
    {24, -0.3289f, 0.2077f, -0.1687f},
};

// Returns -1 when there is no second body or its owner is not an EnemyCollision, so callers must
// expect a part that matches nothing.
int32_t HitPart(const Contact& contact) {
    const RigidBody* body = contact.secondBody;
    const auto* collision = body != nullptr ? dynamic_cast<const EnemyCollision*>(body->GetOwner()) : nullptr;
    return collision != nullptr ? collision->GetBodyPart() : -1;
}

D3DXVECTOR3 Row(const KaMatrix& m, int32_t i) {
    return D3DXVECTOR3(m.m[i * 4], m.m[i * 4 + 1], m.m[i * 4 + 2]);
}

float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return D3DXVECTOR3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float Chance() {
    return KaMathRandFloat(1.0f);
}

}  // namespace e01_hits

// True when the camera is on the enemy's minus x side and more than angleLimit (radians) away from
// its forward axis. With up (0,1,0), forward (0,0,1) and a limit of 45 degrees, a camera towards
// (-1,0,0) gives a cross product of (0,-1,0) and an angle of 90 degrees, hence true; one towards
// (1,0,0) gives false.
bool EnemyForm_E01::IsCameraOnMinusSide(float angleLimit) const {
    using namespace e01_hits;
    KaMatrix world;
    KaMatrixIdentity(&world);
    if (Enemy* enemy = GetEnemy()) enemy->GetWorldMatrix(&world);
    const D3DXVECTOR3 up = Row(world, 1);
    const D3DXVECTOR3 forward = Row(world, 2);
    KaVector eye{0.0f, 0.0f, 0.0f, 1.0f};
    CamCtrlMgr_GetCameraPos(&eye);
    D3DXVECTOR3 v(eye.x - world.m[12], eye.y - world.m[13], eye.z - world.m[14]);
    // Removing the part along the up axis means that the camera's height has no influence on the
    // angle.
    v -= up * Dot(v, up);
    const float length = std::sqrt(Dot(v, v));
    if (length > 0.0f) v /= length;
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos returns
    // NaN, hence the clamp.
    const float angle = std::acos(std::clamp(Dot(v, forward), -1.0f, 1.0f));
    return Dot(Cross(forward, v), up) <= 0.0f && angle > angleLimit;
}

// Picks the reaction from the current state and then hands the shot to the base handler. The order
// matters: ReactToShot and the laser sight rule write the damage into the record, and the base
// handler receives that same record. The shot pointer must be null or point to a ShotRecord.
void EnemyForm_E01::OnShot(int32_t rayType, const Contact& contact, void* shot) {
    // This leaves before the base handler too, so a soldier with its reactions switched off
    // ignores the shot entirely.
    if (m_Traits.hasShotReactionSwitch && m_ShotReactions == 0) return;
    Enemy* enemy = GetEnemy();
    auto* record = static_cast<ShotRecord*>(shot);
    const bool wasAlive = enemy != nullptr && enemy->GetHitPoints() > 0.0f;
    if ((rayType == 0 || rayType == 1) && wasAlive) {
        m_LastShooterKind = rayType;
        m_LastHitPart = e01_hits::HitPart(contact);
        for (int32_t i = 0; i < 3; ++i)
            m_LastShotDirection[i] = record != nullptr ? record->direction[i] : 0.0f;
        auto* gun = dynamic_cast<WeaponEnemyLightGun*>(GetWeapon());
        // With any other kind of weapon the cast gives null and facing is false. The attacking
        // case below can therefore use gun without a check of its own.
        const bool facing = gun != nullptr && gun->IsFacingTarget();
        switch (GetState()) {
            case EFS_ATTACK_IN:
                if (!facing) PerformAttackHurt();
                break;
            case EFS_ATTACKING:
                if (facing) {
                    m_WeaponFeignRunning = 0;
                    gun->StopFeignAttack();
                    ReactToShot(contact, record);
                }
                break;
            case EFS_MOVING:
            case EFS_ATTACK_OUT:
                ReactToShot(contact, record);
                break;
            default:
                break;
        }
        // Comes after the state switch so that a laser sight hit to the head deals full damage
        // even in states that skip ReactToShot, and replaces any damage set there.
        if (record != nullptr && PlayerMgr_GetPowerUpWeapon(record->player) == player::kPowerUpLaserSight) {
            if (m_LastHitPart == e01_hits::kHeadPart) record->damage = enemy->GetMaxHitPoints();
            if (enemy->IsKillable()) m_LaserSightKill = 1;
        }
    }
    EnemyForm_Humanoid::OnShot(rayType, contact, shot);
    // Only the shot that kills counts: a falling body is still shot at.
    if (!m_Traits.notifiesWeaponKills || !wasAlive) return;
    // The enemy is fetched again because the base handler has run in between. Having been alive
    // before and having no hit points now means that this very shot killed it.
    enemy = GetEnemy();
    if (enemy == nullptr || enemy->GetHitPoints() > 0.0f) return;
    if (GmMgr_GetStageNo() != 1 || GmMgr_GetSceneNo() != 4) return;
    // The kill is credited to the weapons of both players, whoever fired.
    for (int32_t player = 0; player < 2; ++player)
        if (KV2Weapon* weapon = WeaponMgr_GetWeapon(player)) weapon->AddKillCount();
}

// Relies on m_LastHitPart, which OnShot stores before calling. A null shot skips the damage but
// can still leave a scar and play a hurt.
void EnemyForm_E01::ReactToShot(const Contact& contact, ShotRecord* shot) {
    using namespace e01_hits;
    Enemy* enemy = GetEnemy();
    const int32_t part = m_LastHitPart;
    int32_t sideType = -1;
    int32_t scar = -1;
    if (part == kE01PartChest || part == kHeadPart) {
        const RigidBody* body = contact.secondBody;
        if (body != nullptr) {
            const D3DXMATRIX world = body->GetWorldMatrix();
            const D3DXVECTOR3 rel(contact.point.x - world._41, contact.point.y - world._42,
                                  contact.point.z - world._43);
            // The contact point, relative to the body's centre, is projected onto the body's own
            // axes, so the result doesn't depend on how the soldier is turned. A chest hit at plus
            // x and minus y gives type 1 and scar 28; a head hit gets a side but no scar.
            const bool plusX = Dot(rel, D3DXVECTOR3(world._11, world._12, world._13)) > 0.0f;
            const bool plusY = Dot(rel, D3DXVECTOR3(world._21, world._22, world._23)) > 0.0f;
            sideType = plusX ? 1 : 0;
            if (part == kE01PartChest) scar = plusY ? 27 : 28;
        }
    } else {
        for (const PartReaction& r : kPartReactions) {
            if (r.part != part) continue;
            sideType = r.hurtType;
            scar = r.scar;
        }
    }
    // The count is tested first, so MarkScar isn't called once the limit is reached, and the
    // effect appears only for a scar that MarkScar accepts.
    if (m_ScarCount < kMaxScars && MarkScar(scar)) PlaceScarEffect(scar);

    if (shot != nullptr && shot->mode != kQuietShotMode && enemy != nullptr) {
        if (part == kHeadPart) {
            shot->damage = enemy->GetMaxHitPoints();
            SoundMgr_PlaySE(SND_SE_ENEMYWOUNDED_HIT_ENEMYBODY_31 + KaMathRandInt(kWoundedSoundCount), 1.0f);
        } else {
            const float maxHp = enemy->GetMaxHitPoints();
            const bool both = PlayerMgr_GetPlayingSide(0, 0) == 2;
            // A body hit takes a third of the maximum with both players in the game and half with
            // one, before the bonus: 120 hit points give 40 or 60.
            shot->damage = (both ? maxHp / 3.0f : maxHp * 0.5f) + m_Traits.bodyShotDamageBonus;
            const float shorten = GetTuningNumber("ENEMY_E01_ATTACK_MARK_DECREASE_TIMER");
            for (const auto& [markPart, mark] : GetAttackMarks())
                if (mark != nullptr) mark->ReduceBorderTime(shorten);
            RaiseAchievementEvent(game::ACHIEVEMENT_MSG_SHOT_NONE_HEAD_BODY_PART, 0);
        }
    }

    KaMatrix hit, chest;
    GetBodyPartWorldMatrix(part, &hit);
    GetBodyPartWorldMatrix(kE01PartChest, &chest);
    // The offset is measured from the chest along world axes, and is zero when the chest itself
    // was hit.
    m_LastHitOffset[0] = hit.m[12] - chest.m[12];
    m_LastHitOffset[1] = hit.m[13] - chest.m[13];
    m_LastHitOffset[2] = hit.m[14] - chest.m[14];

    const int32_t type = ChooseHurtType(sideType);
    const bool snipe = GetScriptGlobalBool("SNIPE_IS_ENABLE");
    float probability = 1.0f;
    if (type == 0 || type == 1)
        probability = GetTuningNumber("ENEMY_HURT_PROBABILITY_PERCENTAGE") / 100.0f;
    else if (!snipe && GetState() == EFS_ATTACK_IN)
        return;
    if (!ShouldPlayHurt(probability)) return;
    if (snipe)
        PerformHurtSnipe(type);
    else
        PerformHurt(type);
}

// Starts from the side that was hit and lets each later rule override the earlier ones, so the
// order of the steps decides the result.
int32_t EnemyForm_E01::ChooseHurtType(int32_t sideType) {
    using namespace e01_hits;
    Enemy* enemy = GetEnemy();
    const int32_t pose = enemy != nullptr ? enemy->GetPose() : -1;
    const float wholeBodyChance = GetTuningNumber("ENEMY_E01_PERFORM_WHOLE_BODY_PERCENTAGE") / 100.0f;
    int32_t type = sideType;
    if (pose == 3 || pose == 8) {
        // These two poses fold type 2 into 0 and type 3 into 1, unless the random draw picks type
        // 4 instead.
        const int32_t mapped = sideType == 2 ? 0 : (sideType == 3 ? 1 : sideType);
        type = Chance() < wholeBodyChance ? 4 : mapped;
    }
    // In the attack states the camera's side replaces the side that was hit: a type 1 becomes 0
    // when the camera is far enough round on the minus side.
    if ((type == 0 || type == 1) && InAttackStates()) type = IsCameraOnMinusSide(kSideCameraLimit) ? 0 : 1;
    if (GetScriptGlobalBool("ENABLE_ENEMY_E01_PERFORM_WHOLE_BODY_HURT_RANDOM_FRAME") &&
        m_WholeBodyHurtEnabled != 0) {
        KaVector v{0.0f, 0.0f, 0.0f, 1.0f};
        if (enemy != nullptr) enemy->GetMoveVelocity(&v);
        // Only an enemy that is exactly at rest qualifies; without an enemy the velocity stays
        // zero and also counts as at rest.
        if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f && Chance() < wholeBodyChance) type = 5;
    }
    // Avoids showing the same side hurt twice in a row: with a previous type of 1, another 1 turns
    // into 5. A repeated 5 stays 5.
    if (type == m_PreviousHurtType) type = 5;
    return type;
}

void EnemyForm_E01::PlaceScarEffect(int32_t scar) {
    using namespace e01_hits;
    const ScarOffset* offset = nullptr;
    for (const ScarOffset& o : kScarOffsets)
        if (o.scar == scar && offset == nullptr) offset = &o;
    SceneNode* root = SceneMgr_GetRootNode();
    // A scar without an entry in the offset table, such as -1, gets no effect.
    if (offset == nullptr || root == nullptr) return;
    KaMatrix nodeMatrix, formWorld, world;
    GetNodeMatrix(&nodeMatrix, GetAliasedBodyPartNode(scar), 1);
    KaMatrixIdentity(&formWorld);
    if (SceneNode* node = GetNode()) formWorld = node->GetWorldMatrix();
    KaMatrixMultiplyAffine(&world, &nodeMatrix, &formWorld);
    const float* m = world.m;
    // Transforms the offset as a row vector by the node's world matrix, with the translation in
    // elements 12 to 14.
    const KaVector at{offset->x * m[0] + offset->y * m[4] + offset->z * m[8] + m[12],
                      offset->x * m[1] + offset->y * m[5] + offset->z * m[9] + m[13],
                      offset->x * m[2] + offset->y * m[6] + offset->z * m[10] + m[14], 1.0f};
    // The node hangs under the scene root at a fixed point, so the effect stays where the hit
    // happened and doesn't follow the soldier.
    auto* node = new SceneNode(root, at, SceneNodeRotation{});
    if (PlixEffect* effect = CreateCommonEffect(kScarEffect, node, 0.0f))
        effect->m_TimeScale = kScarEffectTimeRate;
    // Gives up this function's own reference once the effect has been created with the node.
    node->Release();
}

void EnemyForm_E01::OnDefeated() {
    EnemyForm_Humanoid::OnDefeated();
    if (m_Traits.raisesKillAchievement) RaiseAchievementEvent(game::ACHIEVEMENT_MSG_KILL_ONE_E01, 0);
    // In EFS_NONE the enemy is not exploded; the base handling and the achievement still take
    // place.
    if (GetState() != EFS_NONE)
        if (Enemy* enemy = GetEnemy()) enemy->Explode(0);
}

bool EnemyForm_E01::QueryFormFlagA() {
    return m_HurtType != -1 || GmMgr_GetGameTimeGS() < static_cast<double>(m_HurtEndTime);
}

// Turns true only some time after QueryFormFlagA has turned false. With m_HurtType at -1 and
// m_HurtEndTime at 100, the query is true below 100 and this is true above 130; in between, both
// are false.
bool EnemyForm_E01::IsHurtPlayEnded() {
    return m_HurtType == -1 &&
           GmMgr_GetGameTimeGS() > static_cast<double>(m_HurtEndTime) + e01_hits::kHurtPlayEndDelay;
}

// A missing mark or marker also gives false, so callers can't tell it from a highlight that is
// still running.
bool EnemyForm_E01::IsHighLightFinished() {
    const AttackMark* mark = GetAttackMark(-1);
    if (mark == nullptr) return false;
    UIAttackMarkBase* marker = mark->GetMarker();
    return marker != nullptr && marker->IsFinished() != 0;
}

// Does nothing unless m_RagdollOn is 1. With a threshold of zero, Bullet disables a joint when it
// next solves it, so the body comes apart in the following simulation step and not inside this
// call.
void EnemyForm_E01::BreakEnemy() {
    if (m_RagdollOn != 1) return;
    for (int32_t slot : e01_hits::kBreakingJoints)
        if (m_Joints[slot] != nullptr) m_Joints[slot]->setBreakingImpulseThreshold(0.0f);
}
