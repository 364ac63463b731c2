#include "enemy/weapon/cannon_thudd.h"

#include <cmath>

#include "app/frame_timer.h"
#include "enemy/enemy_form.h"
#include "enemy/weapon/bullet_ensure_hit.h"
#include "enemy/weapon/bullet_light_gun.h"
#include "enemy/weapon/light_gun_variant_effects.h"
#include "enemy/weapon/weapon_cannon.h"
#include "enemy/weapon/weapon_power.h"
#include "enemy/weapon/weapon_real_shot.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "scenegfx/math/ka_vector.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"

namespace {

constexpr int32_t kThuddCannonAttachedEffect = 367;
constexpr int32_t kThuddCannonFlashEffect = 376;
constexpr int32_t kThuddCannonVolleyEffect = 66;
constexpr int32_t kThuddCannonSparkEffect = 30;
constexpr float kThuddCannonReach = 80.0f;
constexpr float kThuddCannonSparkLife = 60.0f;
constexpr float kThuddCannonGroundSweep = 80.0f;
constexpr float kThuddCannonBlastLife = 60.0f;
constexpr int32_t kThuddCannonVictims = 2;

KaVector ThuddCannonCameraPosition() {
    SceneNode* camera = SceneMgr_GetCameraNode();
    if (camera == nullptr) return KaVector{0.0f, 0.0f, 0.0f, 1.0f};
    const KaMatrix& world = camera->GetWorldMatrix();
    return KaVector{world.m[12], world.m[13], world.m[14], 1.0f};
}

float ThuddCannonDistance(const KaVector& a, const KaVector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

KaMatrix ThuddCannonPartOffset(EnemyForm* form, int32_t part) {
    return BodyPartOffsetMoved(form, part, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
}

}  // namespace

Cannon_Thudd::Cannon_Thudd(EnemyForm* form, int32_t bodyPart, const KaMatrix& offset)
    : WeaponEnemyLightGun(form, bodyPart, offset) {}

Cannon_Thudd::~Cannon_Thudd() {
    ReleaseBarrelEffect(0);
    ReleaseBarrelEffect(1);
    if (m_AttachedEffect != nullptr) m_AttachedEffect->Release();
}

void Cannon_Thudd::ReleaseBarrelEffect(int32_t barrel) { StopAndDropEffect(m_BarrelFlash[barrel & 1]); }

void Cannon_Thudd::AttachEffect() {
    if (m_Form == nullptr) return;
    DetachEffect();
    m_AttachedEffect = StartCommonEffectAtBodyPart(m_Form, m_BodyPart, ThuddCannonPartOffset(m_Form, m_BodyPart), kThuddCannonAttachedEffect,
                                                   KaVector{1.0f, 1.0f, 1.0f, 1.0f});
}

void Cannon_Thudd::DetachEffect() {
    if (m_Form == nullptr) return;
    StopRemoveAndDropEffect(m_AttachedEffect);
}

void Cannon_Thudd::Main() {
    m_ShotFlag = 0;
    if (m_BlastPending) {
        m_BlastTimer += FrameTimer_GetDeltaGS();
        if (m_BlastDelay <= m_BlastTimer) {
            GroundBlast();
            m_BlastPending = false;
        }
    }
    if (m_AttachedEffect != nullptr && m_AttachedEffect->IsFinished()) {
        m_AttachedEffect->Release();
        m_AttachedEffect = nullptr;
    }
    if (m_BurstState == kIdle) {
        SoundMgr_StopSEPort(m_SoundPort);
        m_BurstSoundFlag = 0;
        ReleaseBarrelEffect(0);
        ReleaseBarrelEffect(1);
        m_BlastPending = false;
    } else if (m_BurstState == kFiring) {
        m_ShotTimer -= FrameTimer_GetDeltaGS();
        if (m_ShotTimer > 0.0f || IsHeld()) return;
        FireBarrel(0);
        FireBarrel(1);
        m_ShotsLeft -= 1;
        if (m_ShotsLeft > 0) {
            m_ShotTimer = GetTuningNumber("ENEMY_B2C_FEIGN_ATTACK_RATE");
        } else {
            m_BurstState = kPausing;
            m_PauseTimer = GetTuningNumber("ENEMY_B2C_FEIGN_ATTACK_TIME");
            if (m_VolleyBlastEnabled) EndVolley();
        }
    } else if (m_BurstState == kPausing) {
        EndPause(GetTuningInt("ENEMY_B2C_FEIGN_ATTACK_NUMBER"));
    }
}

void Cannon_Thudd::FireBarrel(int32_t barrel) {
    if (IsHeld()) return;
    const int32_t part = kCannonThuddBarrelParts[barrel & 1];
    EntityNodeBinder* binder = NewBodyPartBinder(m_Form, part, ThuddCannonPartOffset(m_Form, part));
    if (binder != nullptr) {
        float s = KaMathRandFloat(0.04f) + 0.02f;
        if (barrel == 1) s = -s;
        const float t = KaMathRandFloat(-0.1f) - 0.02f;
        const KaVector start = GunPoint(binder, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
        const KaVector direction = GunDirection(binder, KaVector{s, t, 1.0f, 0.0f});
        KaVector impact;
        // A shot that meets no stage polygon lands far away: its tracer is drawn.
        const bool far = !SweepForImpact(start, direction, kThuddCannonReach, &impact) ||
                         ThuddCannonDistance(impact, ThuddCannonCameraPosition()) > GetTuningNumber("ENEMY_B2C_FEIGN_ATTACK_ENABLE_RANGE");
        if (far) {
            LaunchTracer(new BulletLightGunForwardB2C(start, direction));
            SpawnImpactSpark(start, direction, kThuddCannonReach, kThuddCannonSparkEffect, kThuddCannonSparkLife);
            ReleaseBarrelEffect(barrel);
            const float size = MuzzleFlashSizeAt(start);
            m_BarrelFlash[barrel & 1] = StartCommonEffect(binder, kThuddCannonFlashEffect, KaVector{size, size, size, 1.0f});
        } else {
            binder->SetDead();
        }
        binder->Release();
    }
    if (m_BurstSoundFlag == 0) {
        PlayLoopingFireSound(m_SoundPort, GetTuningNumber("ENEMY_B2C_FEIGN_ATTACK_SE_VOLUME"));
        m_BurstSoundFlag = 1;
    }
}

void Cannon_Thudd::EndVolley() {
    if (IsHeld()) return;
    const KaVector scale{GetTuningNumber("ENEMY_B2C_ATTACK_EFFECT_SCALE_X"),
                         GetTuningNumber("ENEMY_B2C_ATTACK_EFFECT_SCALE_Y"),
                         GetTuningNumber("ENEMY_B2C_ATTACK_EFFECT_SCALE_Z"), 1.0f};
    PlixEffect* glow = StartCommonEffectAtBodyPart(m_Form, kCannonThuddVolleyPart,
                                                   ThuddCannonPartOffset(m_Form, kCannonThuddVolleyPart), kThuddCannonVolleyEffect, scale);
    if (glow != nullptr) {
        glow->m_TimeScaler = SpeederNOGS::GetInstance();
        glow->m_TimeScale = 1.0f;
        glow->SetLifeTime(GetTuningNumber("ENEMY_B2C_ATTACK_EFFECT_TIME"));
        glow->Release();
    }
    m_BlastPending = true;
    m_BlastTimer = 0.0f;
}

KaVector Cannon_Thudd::GroundBlastStart(const KaMatrix& cameraWorld, float depth) {
    // The camera looks down its -Z axis.
    const KaVector ahead{0.0f, 0.0f, -depth, 1.0f};
    KaVector point;
    KaVecTransformCoord(&point, &cameraWorld, &ahead);
    return point;
}

void Cannon_Thudd::GroundBlast() {
    const float depth = static_cast<float>(KaMathRandInt(5) + 8);
    float side = KaMathRandFloat(2.0f) + 1.0f;
    if (KaMathRandInt(2) == 0) side = -side;
    KaMatrix cameraWorld;
    KaMatrixIdentity(&cameraWorld);
    if (SceneNode* camera = SceneMgr_GetCameraNode()) cameraWorld = camera->GetWorldMatrix();
    const KaVector ground = GroundBlastStart(cameraWorld, depth);
    KaVector blast{ground.x + side, ground.y, ground.z, 1.0f};
    // The upward sweep answers last.
    KaVector hit;
    if (SweepForImpact(ground, KaVector{0.0f, -1.0f, 0.0f, 0.0f}, kThuddCannonGroundSweep, &hit)) blast = hit;
    if (SweepForImpact(ground, KaVector{0.0f, 1.0f, 0.0f, 0.0f}, kThuddCannonGroundSweep, &hit)) blast = hit;
    SpawnTimedEffectAt(blast, kCannonThuddGroundBlastEffect, kThuddCannonBlastLife);
    SoundMgr_PlaySE(kCannonThuddGroundBlastSound, 0.6f);
}

void Cannon_Thudd::Attack(int32_t kind) {
    DetachEffect();
    SoundMgr_PlaySE(kEnsureHitImpactSound, 1.0f);
    if (kind == kHarmlessAttackKind) return;
    const KaVector aim = RandomNearAimPoint();
    const Enemy* enemy = m_Form != nullptr ? m_Form->GetEnemy() : nullptr;
    const auto damage = static_cast<int32_t>(GetWeaponAttackPower(-1.0f, enemy, m_Form));
    RealShot shot = PrepareFixedRealShot(GetNode(), aim, kThuddCannonVictims, damage);
    LaunchRealShot(shot, new BulletEnsureHit(RealShotStart(shot.cameraFrame), shot.aim, shot.player, shot.damage,
                                             m_Form != nullptr ? m_Form->GetTypeId() : 0));
}
