/*
 * Fires visible tracers in bursts and, separately, a real shot. Both Main methods step the same
 * m_BurstState cycle: idle silences the gun, firing counts m_ShotTimer down and spends
 * m_ShotsLeft, and pausing hands over to EndPause. A VoidShriek shot is a run of EmitFeignBullet
 * calls, while the patterned guns make one call through m_Pattern, which Thudd can switch and
 * EvilValorin sets once. Each pattern launches its tracer and then replaces the single muzzle
 * flash the gun keeps. m_BurstSoundFlag records that the looping sound was started, until
 * StopBurst clears it.
 */
#include "enemy/weapon/weapon_light_gun_void_shriek.h"

#include <algorithm>
#include <cstdint>
#include <cmath>

#include "app/frame_timer.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form.h"
#include "enemy/weapon/bullet_ensure_hit.h"
#include "enemy/weapon/bullet_light_gun.h"
#include "enemy/weapon/light_gun_variant_effects.h"
#include "enemy/weapon/weapon_real_shot.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"

namespace {

constexpr int32_t kThuddSprayFlashEffect = 376;
constexpr int32_t kVoidShriekSparkEffect = 202;
constexpr float kVoidShriekSparkReach = 30.0f;
constexpr float kVoidShriekSparkLife = 20.0f;
constexpr int32_t kEvilValorinUpperBarrelPart = 16;
// Bullets of one shot or circle at most: a tuning value past it would stall the frame.
constexpr int32_t kBulletCountMax = 256;

// Never below 1, because ChooseMissOffset divides by the result and takes a remainder with it; a
// script value of 0 is lifted to 1.
int32_t VoidShriekCirclePoints() {
    return std::max(1, GetScriptGlobalIntChecked("VOIDSHRIEK_BULLET_NUM_PER_CIRCLE", 0, kBulletCountMax, 1));
}

const PlixEffectData* VoidShriekTracerData() { return DataMgr_GetCameraMotion(kCommonEffectBank, kTracerEffect); }

void VoidShriekSparkAlong(const KaVector& start, const KaVector& direction) {
    WeaponEnemyLightGun::SpawnImpactSpark(start, direction, kVoidShriekSparkReach, kVoidShriekSparkEffect, kVoidShriekSparkLife);
}

}  // namespace

// ---- VoidShriek ----

WeaponEnemyLightGunVoidShriek::WeaponEnemyLightGunVoidShriek(EnemyForm* form, int32_t bodyPart, const KaMatrix& offset)
    : WeaponEnemyLightGun(form, bodyPart, offset), m_CircleIndex(KaMathRandInt(VoidShriekCirclePoints())) {}

WeaponEnemyLightGunVoidShriek::~WeaponEnemyLightGunVoidShriek() {
    // The sound loops and the flash is held by pointer, so both are ended here in case the gun
    // goes in the middle of a burst.
    SoundMgr_StopSEPort(m_SoundPort);
    StopBurstEffects();
}

void WeaponEnemyLightGunVoidShriek::StopBurstEffects() { StopAndDropEffect(m_MuzzleFlash); }

// Main calls this on every idle frame, so it has to stay harmless when nothing is playing.
// Clearing the flag lets the next burst start its sound again.
void WeaponEnemyLightGunVoidShriek::StopBurst() {
    SoundMgr_StopSEPort(m_SoundPort);
    m_BurstSoundFlag = 0;
    StopBurstEffects();
}

void WeaponEnemyLightGunVoidShriek::Main() {
    // The flag describes the current frame only, so it is reset before any early return.
    m_ShotFlag = 0;
    if (m_BurstState == kIdle) {
        StopBurst();
    } else if (m_BurstState == kFiring) {
        // The timer keeps falling while the gun is held, so an overdue shot leaves on the first
        // frame after the hold ends. Time past zero is not carried over, because the next cooldown
        // is assigned and not added.
        m_ShotTimer -= FrameTimer_GetDeltaGS();
        if (m_ShotTimer > 0.0f || IsHeld()) return;
        // Read at each shot, so a script change takes effect within a burst. With 0 bullets the
        // shot still counts against m_ShotsLeft.
        const int32_t bullets = GetScriptGlobalIntChecked("VOIDSHRIEK_BULLET_NUM_PER_SHOT", 0, kBulletCountMax, 0);
        for (int32_t i = 0; i < bullets; ++i) EmitFeignBullet(i);
        m_ShotsLeft -= 1;
        if (m_ShotsLeft <= 0) {
            m_BurstState = kPausing;
            m_PauseTimer = m_BurstInterval;
        } else {
            m_ShotTimer = ShotCooldown();
        }
    } else if (m_BurstState == kPausing) {
        EndPause(BurstLength());
    }
}

void WeaponEnemyLightGunVoidShriek::ChooseMissOffset() {
    const int32_t points = VoidShriekCirclePoints();
    // Advances by a small random step from the last index, so successive misses wander round the
    // circle. The remainder also brings the index back in range when the script has lowered the
    // point count.
    m_CircleIndex = (m_CircleIndex + KaMathRandInt(5)) % points;
    // Turns the index into a fraction of 65536 units per full turn, then into radians. With 8
    // points, index 2 gives 16384 units or a quarter turn, so the offset is 0.5 in x and about 0
    // in y. The index stays below 256, so the product fits an int32.
    const float angle = static_cast<float>(m_CircleIndex * 65536 / points) * (6.2831853f / 65536.0f);
    m_MissOffset = KaVector{0.5f * std::sin(angle), 0.5f * std::cos(angle), 0.0f, 1.0f};
}

void WeaponEnemyLightGunVoidShriek::PlayBurstSoundOnce() {
    // Every bullet of a shot comes through here, and without this test each would start the loop
    // again.
    if (m_BurstSoundFlag != 0) return;
    PlayLoopingFireSound(m_SoundPort, 1.0f);
    m_BurstSoundFlag = 1;
}

void WeaponEnemyLightGunVoidShriek::ReplaceMuzzleFlash(const KaVector& move, int32_t effect) {
    // The old flash must end before its pointer is overwritten, or nothing could stop it later.
    // When one shot emits several bullets, only the last one's flash remains.
    StopBurstEffects();
    m_MuzzleFlash = StartSizedFlashAtBodyPart(m_Form, m_BodyPart, BodyPartOffsetMoved(m_Form, m_BodyPart, move), effect);
}

void WeaponEnemyLightGunVoidShriek::EmitFeignBullet(int32_t /*index*/) {
    if (IsHeld()) return;
    const float m = GetTuningNumber("VOIDSHRIEK_BULLET_EMIT_OFFSET_MAX");
    // Draws from a range of 2m and shifts it by m, which centres the spread on the gun: with m at
    // 0.5, a draw of 0.75 gives 0.25. The z offset is drawn separately, so starts fill a square,
    // not a line.
    const float x = KaMathRandFloat(2.0f * m) - m;
    const float z = KaMathRandFloat(2.0f * m) - m;
    const KaVector start = GunPoint(GetNode(), KaVector{x, -0.5f, z, 1.0f});
    const KaVector direction = GunDirection(GetNode(), KaVector{0.0f, 1.0f, 0.0f, 0.0f});
    // The last two arguments are the length and speed that Thudd takes from tuning; here they are
    // fixed at 0 and 1.
    LaunchTracer(new BulletLightGunForward(start, direction, KaVector{0.0f, 0.0f, 0.0f, 0.0f}, VoidShriekTracerData(), 0.0f, 1.0f));
    VoidShriekSparkAlong(start, direction);
    ReplaceMuzzleFlash(KaVector{0.0f, 0.0f, 0.0f, 1.0f}, kVoidShriekMuzzleFlashEffect);
    PlayBurstSoundOnce();
}

void WeaponEnemyLightGunVoidShriek::Attack(int32_t /*kind*/) {
    const KaVector aim = RandomNearAimPoint();
    // Does not go through PrepareRealShot, so neither the stored power nor the difficulty tables
    // affect this shot.
    const int32_t damage = GetScriptExParamNum() > 0 ? ExParamShotDamage(kVoidShriekRealShotDamage, "VoidShriek gun")
                                                      : kVoidShriekRealShotDamage;
    // The 2 stands for both players, so no victim is worked out from the aim point.
    RealShot shot = PrepareFixedRealShot(GetNode(), aim, 2, damage);
    LaunchRealShot(shot, new BulletEnsureHit(RealShotStart(shot.cameraFrame), shot.aim, shot.player, shot.damage,
                                             m_Form != nullptr ? m_Form->GetTypeId() : 0));
    SoundMgr_PlaySE(kEnsureHitImpactSound, 1.0f);
}

// ---- patterned guns ----

WeaponLightGunPatterned::WeaponLightGunPatterned(EnemyForm* form, int32_t bodyPart, const KaMatrix& offset,
                                                 Pattern pattern)
    : WeaponEnemyLightGunVoidShriek(form, bodyPart, offset), m_Pattern(pattern) {}

void WeaponLightGunPatterned::Main() {
    m_ShotFlag = 0;
    // Serves both as the gap between shots and as the pause after a burst, unlike VoidShriek,
    // which pauses for m_BurstInterval.
    const float cooldown = GetTuningNumber("WEAPON_LIGHT_GUN_EMIT_BULLET_CD_TIME_THUDD");
    if (m_BurstState == kIdle) {
        StopBurst();
    } else if (m_BurstState == kFiring) {
        m_ShotTimer -= FrameTimer_GetDeltaGS();
        if (m_ShotTimer > 0.0f || IsHeld()) return;
        (this->*m_Pattern)();
        // Spent even when the pattern returned without firing, as EvilValorin's does while its
        // form is in another state.
        m_ShotsLeft -= 1;
        if (m_ShotsLeft > 0) {
            m_ShotTimer = cooldown;
        } else {
            m_BurstState = kPausing;
            m_PauseTimer = cooldown;
        }
    } else if (m_BurstState == kPausing) {
        EndPause(GetTuningInt("WEAPON_LIGHT_GUN_EMIT_BULLET_NUMBER_THUDD"));
    }
}

// ---- Thudd ----

WeaponEnemyLightGunThudd::WeaponEnemyLightGunThudd(EnemyForm* form, int32_t bodyPart, const KaMatrix& offset)
    : WeaponLightGunPatterned(form, bodyPart, offset, static_cast<Pattern>(&WeaponEnemyLightGunThudd::FireThuddPattern)) {}

void WeaponEnemyLightGunThudd::TogglePattern() {
    // The switch shows from the next shot on; burst state, timer and remaining shots are
    // untouched. The cast to a base-class member pointer is valid only because the object it is
    // called on is a Thudd.
    m_Pattern = IsSprayPattern() ? static_cast<Pattern>(&WeaponEnemyLightGunThudd::FireThuddPattern)
                                 : static_cast<Pattern>(&WeaponEnemyLightGunThudd::FireSprayPattern);
}

namespace {
constexpr KaVector kThuddFlashMove{-0.5f, 2.2f, -0.3f, 1.0f};
constexpr KaVector kThuddBarrels[4] = {
    {-0.41f, -0.5f, 0.17f, 1.0f}, {-0.41f, -0.5f, -0.18f, 1.0f}, {-0.78f, -0.5f, 0.17f, 1.0f}, {-0.78f, -0.5f, -0.18f, 1.0f}};
}  // namespace

void WeaponEnemyLightGunThudd::FireThuddPattern() {
    if (IsHeld()) return;
    // Steps before use, so from the initial 0 the barrels fire in the order 1, 2, 3, 0. The index
    // is kept across bursts.
    m_BarrelIndex = (m_BarrelIndex + 1) % 4;
    const KaVector start = GunPoint(GetNode(), kThuddBarrels[m_BarrelIndex]);
    const KaVector direction = GunDirection(GetNode(), KaVector{0.0f, 1.0f, 0.0f, 0.0f});
    LaunchTracer(new BulletLightGunForward(start, direction, KaVector{0.0f, 0.0f, 0.0f, 0.0f}, VoidShriekTracerData(),
                                           GetTuningNumber("WEAPON_LIGHT_GUN_BULLET_LENGTH_THUDD"),
                                           GetTuningNumber("WEAPON_LIGHT_GUN_BULLET_SPEED_THUDD")));
    VoidShriekSparkAlong(start, direction);
    ReplaceMuzzleFlash(kThuddFlashMove, kVoidShriekMuzzleFlashEffect);
    PlayBurstSoundOnce();
}

void WeaponEnemyLightGunThudd::FireSprayPattern() {
    if (IsHeld()) return;
    // Eight of the ten values, 0 to 7, give the positive side, so the spray leans that way about
    // 80% of the time.
    const float g = KaMathRandInt(10) <= 7 ? 1.0f : -1.0f;
    // The positive side gives a from 0.1 to 0.25 and the negative side from -0.1 to 0.05, so the
    // two are not mirror images; b simply takes the sign of g.
    const float a = KaMathRandFloat(0.15f) + 0.1f * g;
    const float b = g * KaMathRandFloat(0.1f);
    const KaVector start = GunPoint(GetNode(), KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    const KaVector direction = GunDirection(GetNode(), KaVector{a, 0.0f, b, 0.0f});
    LaunchTracer(new BulletLightGunForwardB2C(start, direction));
    VoidShriekSparkAlong(start, direction);
    ReplaceMuzzleFlash(kThuddFlashMove, kThuddSprayFlashEffect);
    PlayBurstSoundOnce();
}

// ---- EvilValorin ----

WeaponEnemyLightGunEvilValorin::WeaponEnemyLightGunEvilValorin(EnemyForm* form, int32_t bodyPart,
                                                               const KaMatrix& offset)
    : WeaponLightGunPatterned(form, bodyPart, offset,
                              static_cast<Pattern>(&WeaponEnemyLightGunEvilValorin::FireEvilValorinPattern)) {}

namespace {
constexpr KaVector kEvilValorinSidePoints[4] = {
    {0.0f, 0.5f, 0.5f, 1.0f}, {0.0f, -0.5f, 0.5f, 1.0f}, {0.0f, 0.5f, -0.5f, 1.0f}, {0.0f, -0.5f, -0.5f, 1.0f}};
constexpr KaVector kEvilValorinBarrels[4] = {
    {-0.31f, -3.0f, 0.17f, 1.0f}, {-0.31f, -3.0f, -0.18f, 1.0f}, {0.28f, -3.0f, 0.17f, 1.0f}, {0.28f, -3.0f, -0.18f, 1.0f}};

// The random part is added on top of the base, not centred on it: base 10 with offset 4 gives 10
// to 14.
float FeignTargetCoordinate(const char* base, const char* offset) {
    return GetScriptGlobalNumber(base) + KaMathRandFloat(GetScriptGlobalNumber(offset));
}
}  // namespace

void WeaponEnemyLightGunEvilValorin::FireEvilValorinPattern() {
    // The form is dereferenced below, so null must leave here. This pattern tests the form's state
    // itself and does not call IsHeld.
    if (m_Form == nullptr || m_Form->GetState() != enemy::EFS_NONE) return;
    // Advances in both branches, although only the aiming one reads it, so the barrel sequence
    // moves on during side shots too.
    m_BarrelIndex = (m_BarrelIndex + 1) % 4;
    const bool upper = m_BodyPart == kEvilValorinUpperBarrelPart;
    if (!m_Form->IsAimEnabled()) {
        // Without aim, the tracer leaves sideways along local -X from a random side point and is
        // given a scripted target position.
        const KaVector start = GunPoint(GetNode(), kEvilValorinSidePoints[KaMathRandInt(4)]);
        const KaVector direction = GunDirection(GetNode(), KaVector{-1.0f, 0.0f, 0.0f, 0.0f});
        const float x = FeignTargetCoordinate("EVILVALORIN_FEIGN_ATTACK_TARGET_X", "EVILVALORIN_FEIGN_ATTACK_TARGET_OFFSET_X");
        const float y = FeignTargetCoordinate("EVILVALORIN_FEIGN_ATTACK_TARGET_Y", "EVILVALORIN_FEIGN_ATTACK_TARGET_OFFSET_Y");
        const float z = FeignTargetCoordinate("EVILVALORIN_FEIGN_ATTACK_TARGET_Z", "EVILVALORIN_FEIGN_ATTACK_TARGET_OFFSET_Z");
        LaunchTracer(new BulletLightGunTargetEvilValorin(start, direction, KaVector{x, y, z, 1.0f}));
    } else {
        // The upper part fires along local +Y and any other part along -Y; the flash below is
        // moved 3 units the same way.
        const KaVector direction = GunDirection(GetNode(), KaVector{0.0f, upper ? 1.0f : -1.0f, 0.0f, 0.0f});
        const KaVector start = GunPoint(GetNode(), kEvilValorinBarrels[m_BarrelIndex]);
        LaunchTracer(new BulletLightGunForwardEvilValorin(start, direction, VoidShriekTracerData()));
    }
    ReplaceMuzzleFlash(KaVector{0.0f, upper ? 3.0f : -3.0f, 0.0f, 1.0f}, kVoidShriekMuzzleFlashEffect);
    if (GetScriptGlobalBool("EVILVALORIN_ENABLE_FEIGN_ATTACK_SE")) {
        PlayLoopingFireSound(m_SoundPort, 1.0f);
        m_BurstSoundFlag = 1;
    }
}
