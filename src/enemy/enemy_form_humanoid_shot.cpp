// The humanoid forms' reaction to shots and defeat: hit effects and sounds, damage and credit,
// defeat voice, explosions and explosion-wave pushes.
#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/frame_timer.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_humanoid.h"
#include "enemy/rotation_helpers.h"
#include "enemy/shot_record.h"
#include "enemy/special_weapon_module.h"
#include "framework/base/vo_debug.h"
#include "game/achievement/achievement_system.h"
#include "game/data_mgr.h"
#include "game/game_mgr_entries.h"
#include "game/game_mgr_services.h"
#include "game/game_statistics.h"
#include "game/screen_layout.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "objects/attack_mark/attack_mark.h"
#include "physics/rigid_body.h"
#include "player/enemy_hit_services.h"
#include "player/player_mgr_services.h"
#include "player/player_tables.h"
#include "player/weapon_mgr_services.h"
#include "render/compositor/water_wave_technique.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"
#include "vfx/timer_obj.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

using namespace enemy;

namespace {

constexpr int32_t kEffectLayer = 11;
constexpr int32_t kScaleCameraChannel = 11;
constexpr int32_t kHeavyHitEffect = 300;
constexpr int32_t kSparkEffect = 244;
constexpr int32_t kCloseSparkEffect = 251;
constexpr int32_t kMidSparkEffect = 250;
constexpr int32_t kFarSparkEffect = 252;
constexpr int32_t kCannonHitEffect = 256;
constexpr int32_t kPowerHitEffect = 128;
constexpr int32_t kExplosionEffect = 155;
constexpr int32_t kBodyPartExplosionEffect = 345;
// CreditKill adds this to the kill score while the form has a shield.
constexpr int32_t kShieldKillBonus = 100;
// With an index of 0..3 the cues run from 0x8008D to 0x80090.
constexpr int32_t kFirstRandomHitCue = 0x8008D;
constexpr int32_t kRandomHitCueCount = 4;
constexpr int32_t kHeavyHitCueFirst = 0x40001;
constexpr int32_t kHeavyHitCueCount = 10;
constexpr int32_t kCriticalPart = 2;
// Largest distance from the shot's line to the body's centre that still counts as critical.
constexpr float kCriticalDistance = 0.2f;
constexpr int32_t kOwnGunWeaponKind = 0;

float Distance(const KaVector& a, float x, float y, float z) {
    const float dx = x - a.x, dy = y - a.y, dz = z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float Clamp01f(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Reads the translation from elements 12 to 14 of the world matrix. A null enemy leaves the
// identity matrix, so the result is the origin.
KaVector EnemyWorldPosition(const Enemy* enemy) {
    KaMatrix world;
    KaMatrixIdentity(&world);
    if (enemy != nullptr) enemy->GetWorldMatrix(&world);
    return KaVector{world.m[12], world.m[13], world.m[14], 1.0f};
}

// Both ends of a range are included, so a single type is written as a pair such as {10, 10}.
bool InList(int32_t type, std::initializer_list<std::pair<int32_t, int32_t>> ranges) {
    for (const auto& [first, last] : ranges)
        if (type >= first && type <= last) return true;
    return false;
}

// Picks evenly among first to first + count - 1.
void PlayRandomCue(int32_t first, int32_t count, float volume) {
    SoundMgr_PlaySE(first + KaMathRandInt(count), volume);
}

}  // namespace

float EnemyForm_Humanoid::DistanceFromCamera(float x, float y, float z) {
    KaVector eye{0.0f, 0.0f, 0.0f, 1.0f};
    CamCtrlMgr_GetCameraPos(&eye);
    return Distance(eye, x, y, z);
}

PlixEffect* EnemyForm_Humanoid::CreateCommonEffect(int32_t index, SceneNode* node, float delay) {
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, index);
    if (data == nullptr || node == nullptr) return nullptr;
    return PlixEffect_Create(nullptr, 0, data, node, kEffectLayer, KaVector{1.0f, 1.0f, 1.0f, 1.0f}, delay);
}

SceneNode* NewHitContactNode(const Contact& contact, bool alignNormal) {
    const RigidBody* body = contact.secondBody;
    SceneObj* owner = body != nullptr ? body->GetOwner() : nullptr;
    SceneNode* parent = owner != nullptr ? owner->GetNode() : nullptr;
    if (parent == nullptr) return nullptr;
    // The body is rigid: its frame's inverse is the transposed rotation after the translation.
    const D3DXMATRIX world = body->GetWorldMatrix();
    // For the point, the body's translation comes off first; the normal is a direction, so it is
    // only rotated.
    const float rel[3] = {contact.point.x - world._41, contact.point.y - world._42, contact.point.z - world._43};
    const float normal[3] = {contact.normal.x, contact.normal.y, contact.normal.z};
    float localPoint[3], localNormal[3];
    const float axes[3][3] = {{world._11, world._12, world._13}, {world._21, world._22, world._23},
                              {world._31, world._32, world._33}};
    // The rows of the matrix are the body's axes in world space, so each dot product gives one
    // local coordinate. With the x axis at (0, 0, -1) and rel (0, 0, -2), the local x is 2.
    for (int32_t i = 0; i < 3; ++i) {
        localPoint[i] = rel[0] * axes[i][0] + rel[1] * axes[i][1] + rel[2] * axes[i][2];
        localNormal[i] = normal[0] * axes[i][0] + normal[1] * axes[i][1] + normal[2] * axes[i][2];
    }
    // Stays at zero turn unless alignment is asked for. The turn is built from the local normal,
    // not the world one, because the new node hangs under the owner's node.
    SceneNodeRotation rotation{};
    if (alignNormal) {
        const float up[3] = {0.0f, 1.0f, 0.0f};
        RotationMatrix turn;
        RotationMatrixFromVectors(&turn, up, localNormal);
        float euler[3];
        RotationMatrixToEuler(turn, euler);
        Angle16 angles;
        RadiansToAngle16(&angles, euler[0], euler[1], euler[2]);
        rotation = SceneNodeRotation{angles.x, angles.y, angles.z};
    }
    return new SceneNode(parent, KaVector{localPoint[0], localPoint[1], localPoint[2], 1.0f}, rotation);
}

// Type 1 gets one effect at once and no timed sound. Type 0 picks its effect by stage, scene and
// camera distance, and delays both effect and sound by that distance. Other types do nothing. The
// contact node is aligned to the surface for type 0 only.
void EnemyForm_Humanoid::SpawnHitEffect(int32_t type, const Contact& contact) {
    if (type != 0 && type != 1) return;
    SceneNode* node = NewHitContactNode(contact, type == 0);
    if (node == nullptr) return;
    if (type == 1) {
        CreateCommonEffect(kCannonHitEffect, node, 0.0f);
        node->Release();
        return;
    }
    const float dist = DistanceFromCamera(contact.point.x, contact.point.y, contact.point.z);
    // The script value is the delay at 50 units from the camera and scales linearly: a value of 10
    // gives 5 frames at 25 units.
    const float delay = GetTuningNumber("ENEMY_HIT_EFFECT_DELAY_FRAME") * dist / 50.0f;
    const int32_t stage = GmMgr_GetStageNo();
    const int32_t scene = GmMgr_GetSceneNo();
    // This starting value, with -1 for no effect, survives only in the type 27 branch when the hit
    // is within CHAIN_CREATE_SPARK_DIST. The other branches overwrite it.
    int32_t effect = UsesHeavyHitEffect() ? kHeavyHitEffect : -1;
    if (stage == 2 && scene >= 6 && GetTypeId() == 27) {
        if (dist > GetTuningNumber("CHAIN_CREATE_SPARK_DIST")) effect = kSparkEffect;
    } else if (dist <= 4.0f) {
        // Applies within 4 units only. Stage 3 from scene 2 takes the close spark over that whole
        // span, stage 1 from scene 6 only up to 1 unit.
        const bool close = (stage == 3 && scene >= 2) || (stage == 1 && scene >= 6 && dist <= 1.0f);
        effect = close ? kCloseSparkEffect : kSparkEffect;
    } else if (dist < 6.5f) {
        effect = kSparkEffect;
    } else {
        // Draws of 0..33, 34..66 and 67..99 split far hits into 34, 33 and 33 percent.
        const int32_t r = KaMathRandInt(100);
        effect = r <= 33 ? kSparkEffect : (r <= 66 ? kMidSparkEffect : kFarSparkEffect);
    }
    // The effect is put on SpeederNOGS while the sound timer runs on SpeederGS, so the equal
    // delays need not end together when the two speeds differ.
    if (effect >= 0) {
        if (PlixEffect* created = CreateCommonEffect(effect, node, delay))
            created->m_TimeScaler = SpeederNOGS::GetInstance();
    }
    // The effect takes the contact node itself and ends it when it finishes, which may be before
    // the delay: the timer hangs beside it on the part's node.
    StartTimer(node->GetParent(), delay);
    node->Release();
}

// Adds a second effect to the one from SpawnHitEffect, with the same distance delay but always
// turned to the surface. It starts no sound timer, since SpawnHitEffect has already started one
// for a type 0 hit.
void EnemyForm_Humanoid::SpawnPowerHitEffect(int32_t /*type*/, const Contact& contact, const ShotRecord& /*shot*/) {
    SceneNode* node = NewHitContactNode(contact, true);
    if (node == nullptr) return;
    const float dist = DistanceFromCamera(contact.point.x, contact.point.y, contact.point.z);
    const float delay = GetTuningNumber("ENEMY_HIT_EFFECT_DELAY_FRAME") * dist / 50.0f;
    if (PlixEffect* created = CreateCommonEffect(kPowerHitEffect, node, delay))
        created->m_TimeScaler = SpeederNOGS::GetInstance();
    node->Release();
}

// The timer calls PlayHitSound on this form when it runs out. Both local references are released
// after the timer is attached, which leaves the node and its timer to the scene tree.
void EnemyForm_Humanoid::StartTimer(SceneNode* parent, float delay) {
    if (parent == nullptr) return;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* node = new SceneNode(parent, identity);
    auto* timer = new TimerObj(K::UTILITY::Delegate0<void>(this, &EnemyForm_Humanoid::PlayHitSound), delay, 1.0f,
                               SpeederGS::Instance());
    node->Attach(timer);
    timer->Release();
    node->Release();
}

// Runs when the timer ends, not at the moment of the hit, so it reads the m_LastHitPlayer of that
// later time; another shot may have changed it by then. The value -1 skips the laser sight test
// and leads to the sounds chosen by type.
void EnemyForm_Humanoid::PlayHitSound() {
    if ((m_LastHitPlayer == 0 || m_LastHitPlayer == 1) &&
        PlayerMgr_HasPowerUpWeapon(m_LastHitPlayer, player::kPowerUpLaserSight)) {
        PlayHeavyHitSound();
        return;
    }
    const int32_t type = GetTypeId();
    KaMatrix part, world, placed;
    GetBodyPartWorldMatrix(0, &part);
    KaMatrixIdentity(&world);
    if (Enemy* enemy = GetEnemy()) enemy->GetWorldMatrix(&world);
    // The part matrix is in model space, so it goes through the enemy's world matrix before the
    // camera distance is measured.
    KaMatrixMultiplyAffine(&placed, &part, &world);
    const float d = DistanceFromCamera(placed.m[12], placed.m[13], placed.m[14]);
    const float reference = type == 7 ? 100.0f : 30.0f;
    // Decibels turned into a gain: 0.5 at the reference distance, falling by 0.08 dB per unit
    // beyond it. With reference 30, distance 30 gives 0.5 and distance 105 about 0.25. Closer hits
    // are louder, up to about 0.66 at the camera; with reference 100 the clamp at 1 takes effect
    // below roughly 25 units.
    float volume = Clamp01f(std::pow(10.0f, ((d - reference) * -0.08f + 20.0f * std::log10(0.5f)) / 20.0f));
    // These types ignore distance and keep a fixed volume.
    if (type == 3 || type == 19 || type == 20) volume = 0.5f;
    // Cues 0x80004 to 0x8000E for the listed types, 0x8000F to 0x80013 for types 8 and 56. A type
    // in neither group makes no sound.
    if (InList(type, {{1, 7}, {10, 10}, {12, 14}, {19, 21}, {23, 26}, {28, 28}, {34, 34}, {37, 37}, {39, 41}, {51, 53}})) {
        PlayRandomCue(0x80004, 11, volume);
    } else if (type == 8 || type == 56) {
        if (GmMgr_GetStageNo() == 2 && GmMgr_GetSceneNo() == 5) volume = 0.1f;
        PlayRandomCue(0x8000F, 5, volume);
    }
}

// Plays at full volume whatever the distance, so the laser sight hit sound does not fade.
void EnemyForm_Humanoid::PlayHeavyHitSound() {
    PlayRandomCue(kHeavyHitCueFirst, kHeavyHitCueCount, 1.0f);
}

// Flag 0 picks a voice by type, and any other flag one shared set for types 1 to 6. Types 1 to 7
// also get a heavy hit cue under either flag, so types 4 and 7 are heard with flag 0 although they
// have no voice of their own there.
void EnemyForm_Humanoid::PlayDefeatVoice(int32_t flag) {
    const int32_t type = GetTypeId();
    const KaVector at = EnemyWorldPosition(GetEnemy());
    const float d = DistanceFromCamera(at.x, at.y, at.z);
    const float reference = type == 7 ? 100.0f : 30.0f;
    // Full volume up to the reference distance, then 0.1 dB less per unit: with reference 30,
    // distance 50 gives -2 dB, about 0.79.
    const float volume = Clamp01f(std::pow(10.0f, (d - reference) * -0.1f / 20.0f));
    if (flag == 0) {
        switch (type) {
            case 1: PlayRandomCue(0x3000E, 3, volume); break;
            case 2: PlayRandomCue(0x30011, 4, volume); break;
            case 3: PlayRandomCue(0x30015, 3, volume); break;
            case 5: PlayRandomCue(0x30018, 3, volume); break;
            case 6: PlayRandomCue(0x3001B, 3, volume); break;
            case 8:
                // Draws 4 to 9 pass, so the voice plays six times in ten.
                if (KaMathRandInt(10) > 3) PlayRandomCue(0x3001E, 2, volume);
                break;
            default: break;
        }
    } else if (type >= 1 && type <= 6) {
        PlayRandomCue(0x30003, 5, volume);
    }
    if (type >= 1 && type <= 7) PlayRandomCue(kHeavyHitCueFirst, kHeavyHitCueCount, volume);
}

// Critical means that part 2 was hit and the line of the shot passes close to the centre of its
// body. The depth of the contact point along the shot does not matter.
bool EnemyForm_Humanoid::IsCriticalHit(const Contact& contact, const ShotRecord& shot) {
    const int32_t state = GetState();
    // The second test is a range, so it depends on the order of the EFS values: a state inserted
    // between these two would also rule out criticals.
    if (state == EFS_TRANSFORM_IN || (state >= EFS_TRANSFORM_OUT && state <= EFS_TRANSFORM_DEAD_END)) return false;
    const RigidBody* body = contact.secondBody;
    const auto* collision = body != nullptr ? dynamic_cast<const EnemyCollision*>(body->GetOwner()) : nullptr;
    if (collision == nullptr || collision->GetBodyPart() != kCriticalPart) return false;
    const D3DXVECTOR3 centre = body->GetPosition();
    const float d[3] = {contact.point.x - centre.x, contact.point.y - centre.y, contact.point.z - centre.z};
    // Removes the share of d that lies along the shot, which needs a direction of unit length.
    // With direction (0, 0, 1) and d (0.1, 0.1, -0.4), p is (0.1, 0.1, 0), its length is about
    // 0.14 and the hit is critical.
    const float along = d[0] * shot.direction[0] + d[1] * shot.direction[1] + d[2] * shot.direction[2];
    const float p[3] = {d[0] - shot.direction[0] * along, d[1] - shot.direction[1] * along,
                        d[2] - shot.direction[2] * along};
    return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) <= kCriticalDistance;
}

int32_t EnemyForm_Humanoid::NextHitSoundIndex() {
    int32_t index = KaMathRandInt(kRandomHitCueCount);
    // A repeat moves on to the next index, with 3 going to 0. After index 1 the draws 0, 1, 2, 3
    // give 0, 2, 2, 3, so the next index in line is twice as likely. The initial -1 never matches,
    // which leaves the first draw as it is.
    if (index == m_LastHitSoundIndex) index = (index + 1) % kRandomHitCueCount;
    m_LastHitSoundIndex = index;
    return index;
}

void EnemyForm_Humanoid::DropSpecialItem(int32_t player) {
    if (SpecialWeaponModule* module = GetSpecialWeaponModule()) module->DropItem(player, EnemyWorldPosition(GetEnemy()));
}

// Gives the player the score, the statistics entry and the item drop for one kill. OnShot calls it
// for ray type 0 and OnDefeated for kills through attack marks; ray type 1 does its own scoring in
// OnShot, without the shield bonus.
void EnemyForm_Humanoid::CreditKill(int32_t player) {
    Enemy* enemy = GetEnemy();
    if (enemy == nullptr) return;
    const int32_t score = enemy->GetKillScore() + (HasShield() ? kShieldKillBonus : 0);
    PlayerMgr_Command(player, player::CMD_ADD_SCORE, score, 0, enemy->GetTypeId());
    GameStatistics_Record(2, player, 0, 0);
    DropSpecialItem(player);
}

// Effects come first and appear even on a dead enemy. Damage, score and achievements need an enemy
// that was alive when the shot arrived, and the kill rewards also need its hit points to reach
// zero through this shot.
void EnemyForm_Humanoid::OnShot(int32_t rayType, const Contact& contact, void* shot) {
    Enemy* enemy = GetEnemy();
    if (enemy == nullptr || shot == nullptr) return;
    const ShotRecord& record = *static_cast<const ShotRecord*>(shot);
    // Taken before any damage. Together with the hit points read afterwards it marks the one shot
    // that kills, so later shots into the body earn nothing.
    const bool wasAlive = enemy->GetHitPoints() > 0.0f;
    SpawnHitEffect(rayType, contact);
    if (PlayerMgr_HasPowerUpWeapon(record.player, player::kPowerUpMachineGun))
        SpawnPowerHitEffect(rayType, contact, record);
    // PlayHitSound reads this when the timer ends. Ray types other than 0 store -1 so that no
    // player's laser sight affects their sound.
    m_LastHitPlayer = rayType == 0 ? record.player : -1;
    if (rayType == 1 && wasAlive) {
        enemy->ApplyDamage(record.damage);
        // The form may lose its enemy during ApplyDamage, so the pointer is fetched again before
        // its hit points are read.
        if ((enemy = GetEnemy()) == nullptr) return;
        if (enemy->GetHitPoints() <= 0.0f) {
            PlayerMgr_Command(PlayerMgr_GetAllyCannonPlayer(), player::CMD_ADD_SCORE, enemy->GetKillScore(), 0,
                              enemy->GetTypeId());
            PlayDefeatVoice(0);
            DropSpecialItem(0);
        }
    } else if (rayType == 0 && wasAlive) {
        if (!m_AttackMarks.empty()) m_OwnerShotSignal.Emit();
        // Only the hit count and its statistics entry depend on IsKillable; the damage below is
        // applied either way.
        if (enemy->IsKillable()) {
            PlayerMgr_Command(record.player, player::CMD_COUNT_HIT, 0, 0, 0);
            GameStatistics_Record(1, record.player, 0, 0);
        }
        // Decided before ApplyDamage, so that the state it tests is the one at impact.
        const bool critical = IsCriticalHit(contact, record);
        float damage = record.damage;
        // The laser sight outranks the critical bonus: an enemy with 80 maximum hit points takes
        // 160. Otherwise a critical hit turns 10 damage into 15. The critical flag still counts
        // for the kill rewards below when the laser sight set the damage.
        if (PlayerMgr_HasPowerUpWeapon(record.player, player::kPowerUpLaserSight))
            damage = enemy->GetMaxHitPoints() * 2.0f;
        else if (critical)
            damage = record.damage * 1.5f;
        enemy->ApplyDamage(damage);
        if ((enemy = GetEnemy()) == nullptr) return;
        if (enemy->GetHitPoints() <= 0.0f) {
            PlayDefeatVoice(0);
            if (GetTypeId() == 5) RaiseAchievementEvent(26, 0);
            // At most one of the three events is raised. The weapon kind is tested first, then the
            // machine gun, then the laser sight, and stage 3 raises none of them.
            if (GmMgr_GetStageNo() != 3) {
                if (WeaponMgr_GetWeaponKind(record.player) == kOwnGunWeaponKind)
                    RaiseAchievementEvent(41, 0);
                else if (PlayerMgr_HasPowerUpWeapon(record.player, player::kPowerUpMachineGun))
                    RaiseAchievementEvent(40, 0);
                else if (PlayerMgr_HasPowerUpWeapon(record.player, player::kPowerUpLaserSight))
                    RaiseAchievementEvent(42, 0);
            }
            if (critical) {
                RaiseAchievementEvent(17, 0);
                PlayerMgr_Command(record.player, player::CMD_GREAT_SHOT, 0, 0, 0);
            }
            CreditKill(record.player);
        }
        // Sounds at once and at full volume, on killing and non-killing hits alike, apart from the
        // delayed sound of StartTimer.
        if (record.mode == 0) SoundMgr_PlaySE(kFirstRandomHitCue + NextHitSoundIndex(), 1.0f);
    }
    // Shared by both ray types. The enemy pointer is valid here because each damage branch has
    // returned if it became null.
    if (wasAlive && enemy->GetHitPoints() <= 0.0f) {
        PlayerMgr_AddComboHit(record.player);
        if (WeaponMgr_GetWeaponKind(record.player) == kOwnGunWeaponKind)
            if (KV2Weapon* weapon = WeaponMgr_GetWeapon(record.player)) weapon->AddKillCount();
    }
}

// The credit goes to the player stored in the mark with the highest part id, since the map is
// ordered by part, and only if that player is 0 or 1. The marks are set defeated even when nobody
// is credited.
void EnemyForm_Humanoid::OnDefeated() {
    Enemy* enemy = GetEnemy();
    if (enemy != nullptr && enemy->GetHitPoints() <= 0.0f && !m_AttackMarks.empty()) {
        const AttackMark* last = m_AttackMarks.rbegin()->second;
        const int32_t player = last != nullptr ? last->m_LastHitPlayer : -1;
        if (player == 0 || player == 1) CreditKill(player);
    }
    for (auto& [part, mark] : m_AttackMarks)
        if (mark != nullptr) mark->SetDefeated();
}

// Meant for one call per frame, as each call both pushes the bodies and lowers the energy of the
// records.
void EnemyForm_Humanoid::ApplyExplosionPush(const PartBodyMap& bodies) {
    Enemy* enemy = GetEnemy();
    if (enemy == nullptr) return;
    const float speed = GmMgr_GetGameSpeed();
    for (ExplosionHit& hit : enemy->GetExplosionHits()) {
        // The energy before this frame's loss drives the push: a record with energy 5, loss 0.5
        // and delta 1 pushes with 5 and keeps 4.5.
        const float strength = hit.energy;
        hit.energy -= hit.energyLoss * FrameTimer_GetDeltaGS();
        float d[3] = {hit.direction[0], hit.direction[1], hit.direction[2]};
        for (const auto& [part, body] : bodies) {
            // The lift adds up from body to body in order of part id, so the third entry gets 0.09
            // while the first gets 0.03. A null body still counts toward it, and each record
            // starts afresh.
            d[1] += 0.03f;
            btRigidBody* library = body != nullptr ? body->GetLibraryBody() : nullptr;
            if (library == nullptr) continue;
            const btVector3 push(d[0] * strength * speed, d[1] * strength * speed, d[2] * strength * speed);
            // The linear factor keeps an axis locked in Bullet at rest. The push changes velocity
            // directly, so mass plays no part.
            library->setLinearVelocity(library->getLinearVelocity() + push * library->getLinearFactor());
            // Setting a velocity does not wake a sleeping body in Bullet, so without this call a
            // body at rest would not react.
            library->activate(true);
        }
    }
}

// Places the blast at body part 1 plus the offset, on the scene root instead of the form's node,
// so it does not follow the enemy. The water wave is added even when the effect cannot be created.
void EnemyForm_Humanoid::SpawnExplosion(float scale, const KaVector& offset) {
    Enemy* enemy = GetEnemy();
    SceneNode* root = SceneMgr_GetRootNode();
    if (enemy == nullptr || root == nullptr) return;
    KaMatrix part, moved, world, placed;
    GetBodyPartWorldMatrix(1, &part);
    KaMatrixTranslate(&moved, &part, &offset);
    enemy->GetWorldMatrix(&world);
    KaMatrixMultiplyAffine(&placed, &moved, &world);
    const KaVector at{placed.m[12], placed.m[13], placed.m[14], 1.0f};

    KaVector v{0.0f, 0.0f, 0.0f, 1.0f};
    if (EntityObj* placeholder = enemy->GetPlaceholder()) placeholder->GetMotionNodeVelocity(&v, enemy->GetPathNodeIndex());
    // A nearly still enemy gets a random drift in place of its own speed. If KaMathRandFloat(n)
    // spans 0..n, x and z fall in -4..4 and y in 0..2, so the drift never points down.
    if (std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) <= 0.001f) {
        const float r1 = KaMathRandFloat(2.0f), r2 = KaMathRandFloat(0.5f), r3 = KaMathRandFloat(2.0f);
        v = KaVector{(r1 - 1.0f) * 4.0f, r2 * 4.0f, (r3 - 1.0f) * 4.0f, 1.0f};
    }
    // The lower limit of 1 avoids a division by zero. At 60 frames a second the deceleration
    // cancels v in that many frames: v.x 2 and 30 frames give -4, which uses up 2 in half a
    // second.
    const float frames = std::max(GetTuningNumber("BLAST_SPEED_REDUCTION_FRAME"), 1.0f);
    const KaVector a{-v.x * 60.0f / frames, -v.y * 60.0f / frames, -v.z * 60.0f / frames, 1.0f};
    const float size = CalcScaleByCameraDistance(at, kScaleCameraChannel,
                                                 GetTuningNumber("ENEMY_EXPLODE_MAX_SIZE_REFERENCE_DISTANCE"),
                                                 GetTuningNumber("ENEMY_EXPLODE_MIN_SIZE_REFERENCE_DISTANCE"), 1.0f) *
                       scale;

    auto* node = new SceneNode(root, placed);
    if (PlixEffect* effect = CreateCommonEffect(kExplosionEffect, node, 0.0f)) {
        effect->m_Velocity = KaVector{v.x * 0.5f, v.y * 0.5f, v.z * 0.5f, 1.0f};
        effect->m_Acceleration = a;
        effect->SetScale(KaVector{size, size, size, 1.0f});
        SetBlastLight(effect);
    }
    node->Release();

    const float range = GetTuningNumber("ENEMY_EXPLOSION_WAVE_WATER_EFFECT_DIST");
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    const float c = std::clamp(DistanceFromCamera(at.x, at.y, at.z), 0.0f, std::max(range, 0.0f));
    const float t = range > 0.0f ? c / range : 0.0f;
    // Shrinks the radius linearly with camera distance: with range 50, minimum 1 and maximum 5, a
    // blast at 25 gets 3. A range of zero or less gives the maximum radius.
    const float radius = t * GetTuningNumber("ENEMY_EXPLOSION_WAVE_WATER_EFFECT_MIN_RADIUS") +
                         (1.0f - t) * GetTuningNumber("ENEMY_EXPLOSION_WAVE_WATER_EFFECT_MAX_RADIUS");
    WaterWave_Add(at.x, at.y, at.z, radius, 0.01f, 0.001f, 1.0f, 0.04f);
}

// Unlike SpawnExplosion, this hangs the effect under the form's node, so it moves with the enemy,
// and it sets no velocity and adds no water wave.
void EnemyForm_Humanoid::SpawnBodyPartExplosion(int32_t part) {
    if (GetFormNode() == nullptr) return;
    KaMatrix node, offset, local;
    GetBodyPartWorldMatrix(part, &node);
    GetBodyPartOffsetMatrix(&offset, part);
    // The offset is applied first, in the part's own frame, and then the part's pose.
    KaMatrixMultiplyAffine(&local, &offset, &node);
    auto* at = new SceneNode(GetFormNode(), local);
    // The node is new, so its world matrix must be computed before the position is read for the
    // camera scale.
    at->UpdateWorldMatrix();
    const KaMatrix& world = at->GetWorldMatrix();
    const KaVector position{world.m[12], world.m[13], world.m[14], 1.0f};
    const float size = CalcScaleByCameraDistance(position, kScaleCameraChannel,
                                                 GetTuningNumber("ENEMY_EXPLODE_MAX_SIZE_REFERENCE_DISTANCE"),
                                                 GetTuningNumber("ENEMY_EXPLODE_MIN_SIZE_REFERENCE_DISTANCE"), 1.0f);
    if (PlixEffect* effect = CreateCommonEffect(kBodyPartExplosionEffect, at, 0.0f)) {
        effect->SetScale(KaVector{size, size, size, 1.0f});
        SetBlastLight(effect);
    }
    at->Release();
}

// The effect must not be null; both callers test it first. The cast keeps the bits of a colour
// whose script integer is negative.
void EnemyForm_Humanoid::SetBlastLight(PlixEffect* effect) {
    effect->SetBlastLight(1, GetTuningNumber("BLAST_LIGHT_FRAME"),
                          static_cast<uint32_t>(GetScriptGlobalInt("BLAST_LIGHT_COLOR")),
                          GetTuningNumber("BLAST_LIGHT_FALLOFF_START"), GetTuningNumber("BLAST_LIGHT_FALLOFF_END"));
}

// Enemy 12 and value 2.5 give "EnemyIgnoreDamage(12,2.500000)". The buffer is emptied first, so a
// failed call does not leave an old statement behind.
bool FormatIgnoreDamageStatement(char* out, size_t size, int32_t enemyId, float value) {
    if (out == nullptr || size == 0) return false;
    out[0] = '\0';
    // NaN and infinity would be written as words, which are not numbers to the script.
    if (!std::isfinite(value)) return false;
    // std::to_chars ignores the global locale: the decimal point is always '.'.
    char number[64];
    // The longest float in this format takes 47 characters, a sign, 39 digits, the point and 6
    // decimals, so 64 are enough.
    const auto [end, error] = std::to_chars(number, number + sizeof number, value, std::chars_format::fixed, 6);
    if (error != std::errc()) return false;
    // std::to_chars writes no terminating zero, so the precision argument limits how much of
    // number is read.
    const int written = std::snprintf(out, size, "EnemyIgnoreDamage(%d,%.*s)", enemyId,
                                      static_cast<int>(end - number), number);
    // snprintf returns the length the full text needs, so a result of size or more means it was
    // cut. The partial statement is cleared so that it cannot be run.
    if (written < 0 || static_cast<size_t>(written) >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}

void EnemyForm_Humanoid::IgnoreDamage(float value) {
    Enemy* enemy = GetEnemy();
    if (enemy == nullptr) return;
    // The longest statement is 78 characters plus the terminator, so with this buffer only a
    // non-finite value makes the formatting fail.
    char statement[96];
    if (!FormatIgnoreDamageStatement(statement, sizeof statement, enemy->GetId(), value)) {
        VoPrintError("EnemyIgnoreDamage: enemy %d: value not sent to the script (not a finite number)", enemy->GetId());
        return;
    }
    RunScriptString(statement);
}
