// What the two gatling guns share: the barrel and its housing, the muzzle effect, the spin of the
// barrel while the trigger is held, the spread that widens with the time held, and the shots: one
// visible tracer and bursts of invisible bullets per firing frame.
#pragma once

#include <cstdint>
#include <memory>

#include "player/weapon/gatling_tuning.h"
#include "player/weapon/kv2_weapon.h"

class WeaponEffectPlayer;

// The counters that pick the gun model's node a shot leaves from, shared by every gun of a kind.
enum GatlingNodeCounter : int32_t {
    GATLING_COUNTER_WORLD = 0,         // GatlingGun's world-space bursts
    GATLING_COUNTER_STAGE_CAMERA = 1,  // GatlingGun's camera-space bursts in its stage mode
    GATLING_COUNTER_VIEW_SPACE = 2,    // GatlingGunViewSpace
};
enum GatlingVariant : int32_t {
    GATLING_VARIANT_WORLD = 0,
    GATLING_VARIANT_VIEW_SPACE = 1,
};

// The invisible counters run 2, 4, 6, 8, 2 ...; the visible ones index {9, 11, ..., 19}.
int32_t GatlingGun_GetInvisibleCounter(int32_t counter);
int32_t GatlingGun_GetVisibleCounter(int32_t variant);
void GatlingGun_ResetCountersForTest();

class GatlingWeapon : public KV2Weapon {
public:
    static constexpr float kMaxSpin = 60.0f;
    static constexpr float kFireThresholdWhenReleased = 60.0f;
    static constexpr int32_t kSpinUpSound = 0x70019;
    static constexpr int32_t kSpinDownSound = 0x7001A;
    static constexpr int32_t kWarningSound = 0x70028;

    ~GatlingWeapon() override;

    void Pre() override;
    void Draw() override;
    void Post() override;

    EntityObj* GetBarrel() const { return m_Barrel; }
    EntityObj* GetBarrelHousing() const { return m_BarrelHousing; }
    WeaponEffectPlayer* GetMuzzleEffect() const { return m_Muzzle.get(); }
    const GatlingTuning& GetTuning() const { return m_Tuning; }
    float GetSpinSpeed() const { return m_SpinSpeed; }
    float GetBarrelAngle() const { return m_BarrelAngle; }
    float GetTriggerTime() const { return m_TriggerTime; }
    float GetLongRadius() const { return m_LongRadius; }
    float GetShortRadius() const { return m_ShortRadius; }
    bool IsFiring() const { return m_Firing != 0; }
    const D3DXVECTOR4& GetRestOffset() const { return m_RestOffset; }

protected:
    // How a gun fires: its bullets' space, the tracer's start offset along the barrel, the ring of
    // tracer start points and the counters it advances.
    struct ShotStyle {
        bool cameraSpace;
        float visibleZ;
        bool ring;
        GatlingNodeCounter invisibleCounter;
        GatlingVariant variant;
    };

    GatlingWeapon(int32_t player, int32_t kind, const GatlingTuning& tuning);

    // The remaining time runs down in game time; at 0 the player gets his own gun back. False when
    // the time is over (nothing else runs this frame).
    bool CountDownTime();
    // Spin, firing decision and spin sounds of one frame.
    void UpdateTrigger(bool held);
    void TurnBarrel();
    void UpdateSpread();
    void FireVisibleShot(const ShotStyle& style);
    void FireInvisibleBurst(const ShotStyle& style);
    void PlaceMuzzleEffect();
    // The barrel entities follow the gun model's visibility.
    void SetModelsVisible(int32_t visible);

    virtual void PlaySpinSound(int32_t cue) = 0;
    virtual void PlayWarningSound() = 0;
    virtual void OnTriggerHeld() {}
    // Not in the frame in which the release put the view offset back.
    virtual void OnTriggerReleased() {}

    EntityObj* m_Barrel = nullptr;
    EntityObj* m_BarrelHousing = nullptr;
    std::unique_ptr<WeaponEffectPlayer> m_Muzzle;
    GatlingTuning m_Tuning;
    float m_LongRadius = 0.0f;
    float m_ShortRadius = 0.0f;
    float m_TriggerTime = 0.0f;
    float m_SpinSpeed = 0.0f;
    float m_BarrelAngle = 0.0f;
    float m_SpinUpRate = 1.0f;
    float m_SpinDownRate = 1.0f;
    float m_FireThresholdWhenHeld = 20.0f;
    int32_t m_Firing = 0;
    // The first shot of this gun was written to the automated test's log.
    bool m_FiringLogged = false;
    int32_t m_HeldLastFrame = 0;
    D3DXVECTOR4 m_RestOffset;
    int32_t m_SpinUpPending = 1;
    int32_t m_SpinDownPending = 0;
    int32_t m_VisibleShots = 0;
    int32_t m_KidsMode = 0;
    // Read at every shot and counted down in real time; they gate nothing, every firing frame fires.
    float m_VisibleShootTimer = 0.0f;
    float m_InvisibleShootTimer = 0.0f;
};
