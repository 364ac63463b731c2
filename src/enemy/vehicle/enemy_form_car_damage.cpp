// The vehicles' reaction to shots, damage, defeat and explosion waves, their contact sparks, the
// blast and the burning fragments they throw.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/frame_timer.h"
#include "enemy/ally_shield_mark.h"
#include "enemy/enemy_alloc.h"
#include "enemy/enemy_form_humanoid.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/shot_record.h"
#include "enemy/special_weapon_module.h"
#include "enemy/vehicle/enemy_form_car.h"
#include "enemy/vehicle/fragment_collsion.h"
#include "enemy/vehicle/vehicle_sounds.h"
#include "enemy/vehicle/vehicle_tuning.h"
#include "game/achievement/achievement_system.h"
#include "game/achievement_enums.h"
#include "game/data_mgr.h"
#include "game/game_mgr_entries.h"
#include "game/game_mgr_services.h"
#include "game/game_statistics.h"
#include "objects/attack_mark/attack_mark.h"
#include "objects/attack_mark/attack_mark_updater.h"
#include "physics/rigid_body.h"
#include "player/player_mgr_services.h"
#include "player/player_tables.h"
#include "player/weapon_mgr_services.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "scenegfx/model/ka_object3d.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"
#include "vfx/effect/plix_effect_variants.h"
#include "vfx/timer_obj.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

using namespace game;

namespace {

constexpr int32_t kCarEffectLayer = 11;
constexpr int32_t kCarBlastLayer = 13;
constexpr int32_t kCarScaleChannel = 11;
constexpr int32_t kCarSmokeTrailEffect = 2;
constexpr int32_t kCarWeaponHitEffect = 128;
constexpr int32_t kCarContactSparkEffect = 231;
constexpr int32_t kCarHitSparkEffect = 244;
constexpr int32_t kCarRandomHitSparkEffect = 250;
constexpr int32_t kCarSmallHitSparkEffect = 251;
constexpr int32_t kCarHalfHitSparkEffect = 252;
constexpr int32_t kCarBlastEffect = 253;
constexpr int32_t kCarCannonHitSparkEffect = 256;
constexpr int32_t kCarStage4 = 3;
constexpr int32_t kCarGatlingWeaponKind = 0;
constexpr float kCarSmokeTrailTime = 200.0f;
constexpr float kCarVolumeReferenceDistance = 30.0f;
constexpr float kCarFragmentMass = 1.0f;
constexpr float kCarFragmentGravity = 0.01f;
constexpr float kCarFragmentFriction = 0.255f;
constexpr uint32_t kCarQuietSurfaceFlag = 0x00800000u;
constexpr float kCarTwoPi = 6.2831855f;

float CarClamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// The eye starts at the world origin, so the distance is measured from there if the camera call
// leaves it unwritten.
float CarCameraDistance(float x, float y, float z) {
    KaVector eye{0.0f, 0.0f, 0.0f, 1.0f};
    CamCtrlMgr_GetCameraPos(&eye);
    const float dx = x - eye.x, dy = y - eye.y, dz = z - eye.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The delay grows in proportion to the camera distance and equals the tuning number at 50 units:
// with a number of 10, a hit 25 units away waits 5 and one 100 units away waits 20.
float CarHitEffectDelay(const Contact& hit) {
    const float d = CarCameraDistance(hit.point.x, hit.point.y, hit.point.z);
    return GetCarTuningNumber("ENEMY_HIT_EFFECT_DELAY_FRAME") * d / 50.0f;
}

// Picks one cue out of a run of count neighbours starting at first, so the sound ids of a group
// must stay consecutive and its count constant must match the run.
void PlayCarRandomCue(int32_t first, int32_t count, float volume) {
    SoundMgr_PlaySE(first + KaMathRandInt(count), volume);
}

bool IsAllyCarType(int32_t type) {
    return type == ENEMY_FORM_TYPE_CAR_ZEPHYRKIN || type == ENEMY_FORM_TYPE_CAR_VALORIN ||
           type == ENEMY_FORM_TYPE_CAR_CRAGWHEEL;
}

// The light colour 0xRRGGBB from a script number. A number beyond the integer range is cut in
// 64 bits before the mask, which keeps the low bits that a 32-bit cut keeps wherever it is defined.
uint32_t CarBlastLightColour(float value) {
    // An infinite or NaN number has no integer value to mask, so it becomes black.
    if (!std::isfinite(value)) return 0;
    const double clamped = std::clamp(static_cast<double>(value), -9.2e18, 9.2e18);
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(clamped)) & 0xFFFFFFu);
}

// These matrices keep their translation in elements 12 to 14, and callers get it back as a point
// with w = 1.
KaVector CarMatrixTranslation(const KaMatrix& m) {
    return KaVector{m.m[12], m.m[13], m.m[14], 1.0f};
}

// The car's draw settings that a thrown piece takes over.
void CopyCarDrawSettings(const EntityObj* from, EntityObj* to) {
    if (from == nullptr || to == nullptr) return;
    to->SetDrawFlags(from->GetDrawFlags());
    to->SetPalette(from->GetPaletteEnable(), from->GetPaletteIndex());
    to->SetLayerOverride(from->GetLayerOverride(), from->GetLayerOverrideValue());
}

}  // namespace

// Looks the effect up in the common bank and hangs it on the node. The result is null when the
// bank has no such entry or there is no node, so a caller that goes on to set up the effect must
// test it. The caller keeps its own reference to the node and still has to release it.
PlixEffect* EnemyForm_CAR::CreateCommonEffect(int32_t index, SceneNode* node, int32_t layer, float delay) {
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, index);
    if (data == nullptr || node == nullptr) return nullptr;
    return PlixEffect_Create(nullptr, 0, data, node, layer, KaVector{1.0f, 1.0f, 1.0f, 1.0f}, delay);
}

// Without an enemy the matrix stays identity, and the result is the camera's distance from the
// world origin.
float EnemyForm_CAR::DistanceToEnemy() const {
    KaMatrix world;
    KaMatrixIdentity(&world);
    if (const Enemy* enemy = GetEnemy()) enemy->GetWorldMatrix(&world);
    return CarCameraDistance(world.m[12], world.m[13], world.m[14]);
}

// The part matrix is relative to the enemy, so it is multiplied by the enemy's world matrix before
// the translation is taken. SpawnExplosionEffect and SpawnFragment combine the two in the same
// order, part first.
KaVector EnemyForm_CAR::BodyPartWorldPosition(int32_t bodyPart) {
    KaMatrix part, world, placed;
    GetBodyPartWorldMatrix(bodyPart, &part);
    KaMatrixIdentity(&world);
    if (Enemy* enemy = GetEnemy()) enemy->GetWorldMatrix(&world);
    KaMatrixMultiplyAffine(&placed, &part, &world);
    return CarMatrixTranslation(placed);
}

// Sparks and shaking come first and do not depend on the remaining hit points; damage and rewards
// follow only while some are left. Kind 0 credits the player in the shot record, kind 1 the player
// who has the ally cannon, and other kinds do no damage here. The shot pointer must refer to a
// ShotRecord.
void EnemyForm_CAR::OnShot(int32_t hitKind, const Contact& hit, void* shot) {
    Enemy* enemy = GetEnemy();
    if (enemy == nullptr || shot == nullptr) return;
    const ShotRecord& record = *static_cast<const ShotRecord*>(shot);
    const int32_t player = record.player;
    // Taken before any damage, so that the test at the end can tell the shot that brought the car
    // to zero from later shots into a wreck.
    const bool wasAlive = enemy->GetHitPoints() > 0.0f;
    SpawnHitEffect(hitKind, hit);
    if (PlayerMgr_HasPowerUpWeapon(player, player::kPowerUpMachineGun))
        SpawnWeaponHitEffect(hitKind, hit, shot);
    // The tuning number acts as a percentage: at 30, about three shots in ten ask for a shake. A
    // derived form may still turn the request down, as the trucks do by hit kind.
    if (KaMathRandFloat(100.0f) < GetCarTuningNumber("ENEMY_CAR_SHAKE_RATE")) StartShake(hitKind, hit);
    const KaVector hitPoint{hit.point.x, hit.point.y, hit.point.z, 1.0f};
    if (hitKind == 0 && enemy->GetHitPoints() > 0.0f) {
        if (enemy->IsKillable()) {
            PlayerMgr_Command(player, player::CMD_COUNT_HIT, 0, 0, 0);
            GameStatistics_Record(1, player, 0, 0);
        }
        float damage = record.damage;
        // Twice the maximum is more than a car can have left at or below its maximum: with a
        // maximum of 80 the damage is 160, whatever the record says.
        if (PlayerMgr_GetPowerUpWeapon(player) == player::kPowerUpLaserSight)
            damage = 2.0f * enemy->GetMaxHitPoints();
        // The score is read before the damage, because afterwards the enemy may no longer be
        // attached to this form.
        const int32_t score = enemy->GetKillScore();
        enemy->ApplyDamage(damage);
        // The enemy is fetched again since applying damage can end its link to the form; from here
        // on the old pointer must not be used.
        if ((enemy = GetEnemy()) == nullptr) return;
        if (enemy->GetHitPoints() <= 0.0f) {
            // Stage number 3 gives no weapon achievements, while score, bonus, statistics and item
            // drop below still apply. Elsewhere the chain raises one event at most, and the
            // gatling is tested before the power-ups.
            if (GmMgr_GetStageNo() != kCarStage4) {
                if (WeaponMgr_GetWeaponKind(player) == kCarGatlingWeaponKind)
                    RaiseAchievementEvent(ACHIEVEMENT_MSG_KILLED_BY_GATLING, 0);
                else if (PlayerMgr_HasPowerUpWeapon(player, player::kPowerUpMachineGun))
                    RaiseAchievementEvent(ACHIEVEMENT_MSG_KILLED_BY_MACHINE_GUN, 0);
                else if (PlayerMgr_HasPowerUpWeapon(player, player::kPowerUpLaserSight))
                    RaiseAchievementEvent(ACHIEVEMENT_MSG_KILLED_BY_LASER_GUN, 0);
            }
            PlayerMgr_Command(player, player::CMD_ADD_SCORE, score, 0, GetTypeId());
            PlayerMgr_Command(player, player::CMD_VEHICLE_BONUS, 0, 0, 0);
            GameStatistics_Record(2, player, 0, 0);
            PlayDefeatSound();
            if (SpecialWeaponModule* module = GetSpecialWeaponModule()) module->DropItem(player, hitPoint);
            RaiseAchievementEvent(ACHIEVEMENT_MSG_KILL_TARGET_ENEMY, 0);
        }
        // Allied cars are not killable: the player is only warned.
        if (IsAllyCarType(GetTypeId()) && m_AllyShieldMark != nullptr) m_AllyShieldMark->Show();
    } else if (hitKind == 1 && enemy->GetHitPoints() > 0.0f) {
        // The cannon branch has its own, shorter reward path: no hit count, no statistics and no
        // weapon achievement, and the item is dropped for player 0 instead of the cannon's player.
        const int32_t score = enemy->GetKillScore();
        enemy->ApplyDamage(record.damage);
        if ((enemy = GetEnemy()) == nullptr) return;
        if (enemy->GetHitPoints() <= 0.0f) {
            const int32_t cannonPlayer = PlayerMgr_GetAllyCannonPlayer();
            PlayerMgr_Command(cannonPlayer, player::CMD_ADD_SCORE, score, 0, GetTypeId());
            PlayerMgr_Command(cannonPlayer, player::CMD_VEHICLE_BONUS, 0, 0, 0);
            PlayDefeatSound();
            if (SpecialWeaponModule* module = GetSpecialWeaponModule()) module->DropItem(0, hitPoint);
        }
    }
    // The enemy pointer is valid here, because both damage branches return when it has become
    // null. The kill goes to the weapon of the player in the shot record, for either hit kind.
    if (wasAlive && enemy->GetHitPoints() <= 0.0f &&
        WeaponMgr_GetWeaponKind(player) == kCarGatlingWeaponKind) {
        if (KV2Weapon* weapon = WeaponMgr_GetWeapon(player)) weapon->AddKillCount();
    }
}

// Kind 1 gets one fixed spark at once, without delay or sound. Kind 0 gets a spark chosen by
// distance and chance, with a sound scheduled for the same moment. Other kinds leave no trace.
// Each path that has made the contact node releases this method's reference before it returns.
void EnemyForm_CAR::SpawnHitEffect(int32_t hitKind, const Contact& hit) {
    if (hitKind != 0 && hitKind != 1) return;
    SceneNode* node = NewHitContactNode(hit, hitKind == 0);
    if (node == nullptr) return;
    if (hitKind == 1) {
        CreateCommonEffect(kCarCannonHitSparkEffect, node, kCarEffectLayer, 0.0f);
        node->Release();
        return;
    }
    const float d = CarCameraDistance(hit.point.x, hit.point.y, hit.point.z);
    // One value serves both the spark and the sound, which keeps them together; it follows the
    // same formula as CarHitEffectDelay, so the weapon effect for that hit matches too.
    const float delay = GetCarTuningNumber("ENEMY_HIT_EFFECT_DELAY_FRAME") * d / 50.0f;
    const int32_t r = KaMathRandInt(100);
    int32_t effect = kCarHalfHitSparkEffect;
    // Nearness decides first and makes the random draw irrelevant. Farther away the draw splits
    // roughly into thirds: 0 to 33 and 34 to 66 select the next two sparks, and 67 to 99 keeps the
    // default set above.
    if (d < kCarSmallSparkDistance)
        effect = kCarSmallHitSparkEffect;
    else if (r <= 33)
        effect = kCarHitSparkEffect;
    else if (r <= 66)
        effect = kCarRandomHitSparkEffect;
    CreateCommonEffect(effect, node, kCarEffectLayer, delay);
    ScheduleHitSound(node, delay);
    node->Release();
}

// Adds a second effect on a contact node of its own, on top of the one from SpawnHitEffect, when
// the shooter has the machine gun power-up.
void EnemyForm_CAR::SpawnWeaponHitEffect(int32_t /*hitKind*/, const Contact& hit, const void* /*shot*/) {
    SceneNode* node = NewHitContactNode(hit, true);
    if (node == nullptr) return;
    CreateCommonEffect(kCarWeaponHitEffect, node, kCarEffectLayer, CarHitEffectDelay(hit));
    node->Release();
}

// Hangs a timer on a child of the contact node, and the timer calls PlayHitSound on this form once
// the delay has run out. The two releases give up only the references made here; the attachments
// keep the timer and its node in the scene.
void EnemyForm_CAR::ScheduleHitSound(SceneNode* node, float delay) {
    if (node == nullptr) return;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* timerNode = new SceneNode(node, identity);
    auto* timer = new TimerObj(K::UTILITY::Delegate0<void>(this, &EnemyForm_CAR::PlayHitSound), delay, 1.0f,
                               SpeederGS::Instance());
    timerNode->Attach(timer);
    timer->Release();
    timerNode->Release();
}

void EnemyForm_CAR::PlayHitSound() {
    const float d = DistanceToEnemy();
    // The level is worked out in decibels: half volume, about -6 dB, at 30 units, and 0.08 dB less
    // for each unit beyond. At 130 units that is -14 dB, a volume of about 0.2; right at the
    // camera it is about 0.66.
    const float volume = CarClamp01(
        std::pow(10.0f, ((d - kCarVolumeReferenceDistance) * -0.08f + 20.0f * std::log10(0.5f)) / 20.0f));
    if (m_HeavyHitSoundCoolDown > 0.0f) m_HeavyHitSoundCoolDown -= FrameTimer_GetDeltaNOGS();
    const int32_t type = GetTypeId();
    // The test relies on the order of the type enum, where the car types run from C01 to F04
    // inclusive; a type outside that range makes no hit sound.
    if (type < ENEMY_FORM_TYPE_C01 || type > ENEMY_FORM_TYPE_F04) return;
    PlayCarRandomCue(SND_SE_HIT_HIT_ENEMYBODY_01, kCarBodyHitCueCount, volume);
    // A heavy cue needs an expired cool-down and a draw that succeeds 75 times in 100. Only a
    // played cue restarts the cool-down, so after a failed draw the next hit may try again.
    if (m_HeavyHitSoundCoolDown <= 0.0f && KaMathRandInt(100) < 75) {
        m_HeavyHitSoundCoolDown = GetCarTuningNumber("ENEMY_PLAY_HEAVY_HIT_SOUND_CDTIME");
        PlayCarRandomCue(SND_SE_ENEMYWOUNDED_HIT_ENEMYBODY_31, kCarHeavyHitCueCount, volume);
    }
}

void EnemyForm_CAR::PlayDefeatSound() {
    // Full volume up to 30 units, where the clamp cuts values above 1, then 0.1 dB less per unit:
    // at 130 units -10 dB, or about 0.32.
    const float volume =
        CarClamp01(std::pow(10.0f, (DistanceToEnemy() - kCarVolumeReferenceDistance) * -0.1f / 20.0f));
    const int32_t type = GetTypeId();
    // The sounds add up: four types get the boom, three of those also a voice from their own
    // group, and the heavy body cue at the end plays for each type.
    if (type == ENEMY_FORM_TYPE_C01 || type == ENEMY_FORM_TYPE_C02 || type == ENEMY_FORM_TYPE_C03 ||
        type == ENEMY_FORM_TYPE_C11)
        SoundMgr_PlaySE(SND_SE_ENEMYDIE_DIE_BOOM, volume);
    if (type == ENEMY_FORM_TYPE_C01)
        PlayCarRandomCue(SND_SE_ENEMYDIE_V_DIE_E01_01, kCarDieVoiceE01Count, volume);
    if (type == ENEMY_FORM_TYPE_C02)
        PlayCarRandomCue(SND_SE_ENEMYDIE_V_DIE_E02_01, kCarDieVoiceE02Count, volume);
    if (type == ENEMY_FORM_TYPE_C03)
        PlayCarRandomCue(SND_SE_ENEMYDIE_V_DIE_E03_01, kCarDieVoiceE03Count, volume);
    PlayCarRandomCue(SND_SE_ENEMYWOUNDED_HIT_ENEMYBODY_31, kCarHeavyHitCueCount, volume);
}

void EnemyForm_CAR::OnDamaged(float damage) {
    Enemy* enemy = GetEnemy();
    AttackMarkUpdater* updater = m_AttackMark != nullptr ? m_AttackMark->GetUpdater() : nullptr;
    if (enemy == nullptr || updater == nullptr) return;
    const float max = enemy->GetMaxHitPoints();
    // The attack mark gets the remaining share of hit points, so 30 of 120 reports 0.25. Hit
    // points below zero report 0, and a maximum of zero does too instead of dividing by it.
    const float ratio = max > 0.0f ? CarClamp01(enemy->GetHitPoints() / max) : 0.0f;
    updater->NotifyDamage(damage, ratio, 0);
}

// Raises the defeat events, marks the attack mark as defeated and starts the explosion through the
// enemy. Score, sound and item drop are not handled here; for a shot they come from OnShot.
void EnemyForm_CAR::OnDefeated() {
    RaiseAchievementEvent(ACHIEVEMENT_MSG_KILL_ONE_CAR, 0);
    const int32_t type = GetTypeId();
    if (type == ENEMY_FORM_TYPE_C01) RaiseAchievementEvent(ACHIEVEMENT_MSG_KILL_ONE_E01, 0);
    // This type raises two events, so a defeat counts towards both goals.
    if (type == ENEMY_FORM_TYPE_C02) {
        RaiseAchievementEvent(ACHIEVEMENT_MSG_KILL_ONE_C02, 0);
        RaiseAchievementEvent(ACHIEVEMENT_MSG_KILL_ONE_E02, 0);
    }
    if (m_AttackMark != nullptr) m_AttackMark->SetDefeated();
    if (Enemy* enemy = GetEnemy()) enemy->Explode(0);
}

// The way out for a car caught in another blast: it calls the form's own Explode instead of going
// through the enemy and raises only the general car event. No shot means no hit point or shooter,
// so the item appears at body part 2 and goes to player 0.
void EnemyForm_CAR::OnDefeatedByExplosionWave() {
    if (m_AttackMark != nullptr) m_AttackMark->SetDefeated();
    Explode(0);
    RaiseAchievementEvent(ACHIEVEMENT_MSG_KILL_ONE_CAR, 0);
    if (SpecialWeaponModule* module = GetSpecialWeaponModule()) module->DropItem(0, BodyPartWorldPosition(2));
}

// Places the blast under the scene root, at body part 0, so that it does not hang on the car's own
// nodes. It starts with the car's speed and brakes to a stop instead of freezing in the air where
// the car was hit.
void EnemyForm_CAR::SpawnExplosionEffect() {
    Enemy* enemy = GetEnemy();
    SceneNode* root = SceneMgr_GetRootNode();
    if (enemy == nullptr || root == nullptr) return;
    KaMatrix part, world, placed;
    GetBodyPartWorldMatrix(0, &part);
    enemy->GetWorldMatrix(&world);
    KaMatrixMultiplyAffine(&placed, &part, &world);
    auto* node = new SceneNode(root, placed);
    // The new node's world matrix is read on the next line, so it has to be brought up to date
    // first.
    node->UpdateWorldMatrix();
    const KaVector at = CarMatrixTranslation(node->GetWorldMatrix());

    // Without a placeholder the velocity stays zero and the blast stands still.
    KaVector v{0.0f, 0.0f, 0.0f, 1.0f};
    if (EntityObj* placeholder = enemy->GetPlaceholder())
        placeholder->GetMotionNodeVelocity(&v, enemy->GetPathNodeIndex());
    // At least one frame, since the braking below divides by this number.
    const float frames = std::max(GetCarTuningNumber("BLAST_SPEED_REDUCTION_FRAME"), 1.0f);
    const float size = CalcScaleByCameraDistance(
        at, kCarScaleChannel, GetCarTuningNumber("ENEMY_EXPLODE_MAX_SIZE_REFERENCE_DISTANCE"),
        GetCarTuningNumber("ENEMY_EXPLODE_MIN_SIZE_REFERENCE_DISTANCE"), 1.0f);
    if (PlixEffect* effect = CreateCommonEffect(kCarBlastEffect, node, kCarBlastLayer, 0.0f)) {
        effect->m_Velocity = KaVector{v.x, v.y, v.z, 1.0f};
        // Braking that uses up the starting speed after the given number of frames at 60 per
        // second. With v.x = 12 and 30 frames it is -24, and after half a second 12 - 24 * 0.5 =
        // 0.
        effect->m_Acceleration =
            KaVector{-v.x / frames * 60.0f, -v.y / frames * 60.0f, -v.z / frames * 60.0f, 1.0f};
        effect->SetScale(KaVector{size, size, size, 1.0f});
        effect->SetBlastLight(1, GetCarTuningNumber("BLAST_LIGHT_FRAME"),
                              CarBlastLightColour(GetCarTuningNumber("BLAST_LIGHT_COLOR")),
                              GetCarTuningNumber("BLAST_LIGHT_FALLOFF_START"),
                              GetCarTuningNumber("BLAST_LIGHT_FALLOFF_END"));
    }
    node->Release();
}

// Throws one piece of the car: a rigid body that flies, the model hung on it and a smoke trail.
// The method takes over the caller's reference to the model, which is why the early return
// releases it; the shape is neither released here nor on that return.
void EnemyForm_CAR::SpawnFragment(KaObject3D* model, CollisionShape* shape, const KaVector& offset,
                                  const float spread[2]) {
    Enemy* enemy = GetEnemy();
    SceneNode* root = SceneMgr_GetRootNode();
    if (enemy == nullptr || root == nullptr || shape == nullptr) {
        if (model != nullptr) model->Release();
        return;
    }
    KaMatrix world, moved, part, start;
    enemy->GetWorldMatrix(&world);
    KaMatrixTranslate(&moved, &world, &offset);
    GetBodyPartWorldMatrix(0, &part);
    KaMatrixMultiplyAffine(&start, &part, &moved);

    auto* body = new FragmentRigidBody(kCarFragmentMass, shape, *reinterpret_cast<const D3DXMATRIX*>(&start),
                                       kCarFragmentGravity);
    body->SetContactCallback(ContactCallback(&FragmentDustCallback));
    const float minFactor = GetCarTuningNumber("EXPLOSION_IMPULSE_FACTOR_MIN");
    // A random strength between the two tuning numbers; it sets both the lift below and the size
    // of the impulse.
    const float f =
        minFactor + KaMathRandFloat(GetCarTuningNumber("EXPLOSION_IMPULSE_FACTOR_MAX") - minFactor);
    D3DXVECTOR3 position = body->GetPosition();
    // Lifts the start by the strength, but by no more than 1 unit: 0.4 lifts by 0.4, and 3 lifts
    // by 1.
    position.y += std::min(f, 1.0f);
    body->SetPosition(position);
    KaVector velocity{0.0f, 0.0f, 0.0f, 1.0f};
    enemy->GetMoveVelocity(&velocity);
    if (btRigidBody* library = body->GetLibraryBody()) {
        // The piece starts with the car's own speed, and the impulse below is added to it. Zero
        // damping lets it keep that speed in flight.
        library->setLinearVelocity(btVector3(velocity.x, velocity.y, velocity.z));
        library->setDamping(0.0f, 0.0f);
        library->setFriction(kCarFragmentFriction);
        library->setRestitution(GetCarTuningNumber("ENEMY_FRAGMENTS_RESTITUTION"));
        // A random angle picks a point on an ellipse around the centre, with spread[1] as its x
        // radius and spread[0] as its z radius. Bullet expects the point of an impulse as a
        // world-space offset from the centre of mass, hence the rotation by the body's basis.
        // Pushing off centre is what makes the piece tumble.
        const float a = KaMathRandFloat(kCarTwoPi);
        const btVector3 local(spread[1] * std::cos(a), 0.0f, spread[0] * std::sin(a));
        const btVector3 arm = library->getWorldTransform().getBasis() * local;
        // Bullet stores the inverse mass, and zero there means an immovable body; such a body gets
        // a zero impulse instead of a division by zero.
        const float mass = library->getInvMass() > 0.0f ? 1.0f / library->getInvMass() : 0.0f;
        // Scaling by the mass makes the change in speed the same for light and heavy pieces. With
        // mass 1, strength 2, first = 3 and second = 8 the impulse is (6, 14, -4): strongly
        // upwards, with a sideways part from -5 to 4 times k.
        const float k = mass * f;
        const int32_t first = KaMathRandInt(10);
        const int32_t second = KaMathRandInt(10);
        library->applyImpulse(
            btVector3(static_cast<float>(second - 5) * k, 7.0f * k, static_cast<float>(first - 5) * k), arm);
    }

    EntityObj* piece = CreateEntityObj(model, 1);
    auto* collision = new FragmentCollsion(body, piece);
    body->Release();
    auto* bodyNode = new SceneNode(root, start);
    bodyNode->Attach(collision);
    collision->Release();
    if (piece != nullptr) {
        auto* modelNode =
            new SceneNode(bodyNode, KaVector{-offset.x, -offset.y, -offset.z, 1.0f}, SceneNodeRotation{});
        CopyCarDrawSettings(GetEntity(0), piece);
        modelNode->Attach(piece);
        piece->Release();
        modelNode->Release();
    }
    // The trail hangs on the body node and not on the model node, so it follows the body's centre
    // and is made even when there is no model piece.
    auto* trailNode = new SceneNode(bodyNode, KaVector{0.0f, 0.0f, 0.0f, 1.0f}, SceneNodeRotation{});
    if (const PlixEffectData* smoke = DataMgr_GetCameraMotion(kCommonEffectBank, kCarSmokeTrailEffect))
        PlixEmitter_Create(nullptr, 0, smoke, kCarSmokeTrailTime, trailNode, kCarEffectLayer,
                           KaVector{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f);
    trailNode->Release();
    bodyNode->Release();
}

// Filters the car's contacts down to occasional sparks: slow contacts are dropped, then those too
// soon after the last spark, and finally certain surfaces stay without one.
void EnemyForm_CAR::OnBodyContact(const Contact* contact) {
    if (contact == nullptr) return;
    const D3DXVECTOR3 rv = contact->GetRelativeVelocity();
    // Squared speed against a squared limit, which saves the root; a car resting or rolling gently
    // on something stays below it.
    if (rv.x * rv.x + rv.y * rv.y + rv.z * rv.z <= kCarRestingContactSpeedSq) return;
    const double now = GmMgr_GetGameTimeGS();
    if (now - static_cast<double>(m_LastSparkTime) < kCarContactSparkSpacing) return;
    // The time is noted before the node and the surface are checked, so a contact that ends up
    // without a spark also uses up the interval. A negative time becomes 0, because converting it
    // to an unsigned number is undefined.
    m_LastSparkTime = now > 0.0 ? static_cast<uint64_t>(now) : 0;
    // The spark sits on the car's own body, the contact's first one.
    Contact onFirst = *contact;
    onFirst.secondBody = contact->firstBody;
    SceneNode* node = NewHitContactNode(onFirst, true);
    if (node == nullptr) return;
    const uint32_t attribute = contact->secondAttribute;
    // Bits 4 to 7 hold the surface number. An attribute of 0x00800050 has the flag and surface 5
    // and gives no spark, while 0x50 lacks the flag and does.
    const uint32_t surface = (attribute >> 4) & 0xFu;
    const bool quietSurface = (attribute & kCarQuietSurfaceFlag) != 0 && (surface == 5 || surface == 8);
    if (!quietSurface) CreateCommonEffect(kCarContactSparkEffect, node, kCarBlastLayer, 0.0f);
    node->Release();
}
