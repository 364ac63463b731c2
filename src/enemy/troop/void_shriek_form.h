// EnemyForm_VOIDSHRIEK_TYPE: the winged robots of enemy types 10, 21 and 34, one class that differs
// only in the model. The stage script drives them; the form gives the 53-part table, the light gun
// on one arm, the glowing eyes, the chain saws bolted onto the lower arms with their spin and hit
// sound, water spray on the newest saw, the caught Zephyrkin robot in the left hand, the injured
// reaction of the right saw's teeth, the boss HP gauge, hiding and the break into physics pieces.
#pragma once

#include <cstdint>

#include "enemy/enemy_form_humanoid.h"
#include "enemy/enemy_form_humanoid_body_part.h"
#include "enemy/named/named_robot_kit.h"

class EyeEffect;
class PlixEffect;

inline constexpr int32_t kVoidShriekTypeId = 10;
inline constexpr int32_t kAerolisTypeId = 21;
inline constexpr int32_t kTempestcrasherTypeId = 34;

inline constexpr int32_t kVoidShriekBank = 46;
inline constexpr int32_t kAerolisBank = 51;
inline constexpr int32_t kTempestcrasherBank = 48;
inline constexpr int32_t kFlyerSawBank = 46;
inline constexpr int32_t kFlyerSawModel = 1;
inline constexpr int32_t kFlyerBreakBank = 48;
inline constexpr int32_t kFlyerInjuredBank = 72;
inline constexpr int32_t kFlyerInjuredMotion = 50;
inline constexpr int32_t kZephyrkinBank = 5;

inline constexpr int32_t kFlyerSawCount = 2;
inline constexpr int32_t kFlyerWaterEffectCount = 6;
inline constexpr int32_t kFlyerBreakPieceCount = 5;
inline constexpr float kFlyerSawSpinRate = 4.2236967f;  // radians per 60 Hz frame at speed 1

enum : int32_t {
    BODY_PART_TRIPLETS_LEFT_SHOULDER = 494,
    BODY_PART_TRIPLETS_RIGHT_SHOULDER = 495,
    BODY_PART_TRIPLETS_LEFT_WING = 496,
    BODY_PART_TRIPLETS_RIGHT_WING = 497,
    BODY_PART_TRIPLETS_LEFT_CHEST = 498,
    BODY_PART_TRIPLETS_RIGHT_CHEST = 499,
    BODY_PART_TRIPLETS_LEFT_HIP = 500,
    BODY_PART_TRIPLETS_RIGHT_HIP = 501,
    BODY_PART_TRIPLETS_LEFT_MIDDLE_LEG = 502,
    BODY_PART_TRIPLETS_RIGHT_MIDDLE_LEG = 503,
    BODY_PART_TRIPLETS_LEFT_WRIST = 504,
    BODY_PART_TRIPLETS_RIGHT_WRIST = 505,
    BODY_PART_TRIPLETS_LEFT_HAND = 506,
    BODY_PART_TRIPLETS_RIGHT_HAND = 507,
    BODY_PART_TRIPLETS_FRONT_CHEST = 508,
    BODY_PART_TRIPLETS_MOUTH = 509,
    BODY_PART_TRIPLETS_LEFT_FACE = 510,
    BODY_PART_TRIPLETS_RIGHT_FACE = 511,
    BODY_PART_TRIPLETS_NOSE = 512,
    BODY_PART_TRIPLETS_LEFT_GUN = 513,
    BODY_PART_TRIPLETS_RIGHT_GUN = 514,
    BODY_PART_TRIPLETS_LEFT_SAW_ROOT = 515,
    BODY_PART_TRIPLETS_LEFT_SAW_CENTER = 516,
    BODY_PART_TRIPLETS_LEFT_SAW_A = 517,  // .. _F = 522
    BODY_PART_TRIPLETS_RIGHT_LOWER_ARM_TO_SAW = 523,
    BODY_PART_TRIPLETS_RIGHT_SAW_ROOT = 524,
    BODY_PART_TRIPLETS_RIGHT_SAW_FAKE_ROOT = 525,
    BODY_PART_TRIPLETS_RIGHT_SAW_CENTER = 526,
    BODY_PART_TRIPLETS_RIGHT_SAW_A = 527,  // .. _G = 533
    BODY_PART_TRIPLETS_RIGHT_SAW_G = 533,
};

class EnemyForm_VOIDSHRIEK_TYPE_BodyPart : public EnemyForm_Humanoid_BodyPart {
public:
    EnemyForm_VOIDSHRIEK_TYPE_BodyPart();
    // Built on first use and kept for the process; shared by the three types.
    static const EnemyForm_Humanoid_BodyPart& Get();
};

// (bank, model) of the flyer type; false for any other type.
bool FlyerModelForType(int32_t type, int32_t* bank, int32_t* model);
// The volume of a saw hit at `distance` from the camera.
float FlyerSawHitVolume(float distance);
// Model nodes the injured overlay moves (2 to 73).
int32_t IsFlyerInjuredNode(int32_t node);

class EnemyForm_VOIDSHRIEK_TYPE : public EnemyForm_Humanoid {
public:
    EnemyForm_VOIDSHRIEK_TYPE(Enemy* enemy, int32_t type);
    ~EnemyForm_VOIDSHRIEK_TYPE() override;

    // Scene phases.
    void Main() override;
    void Draw() override;

    // EnemyForm.
    void Initialize() override;
    int32_t GetTypeId() const override { return m_TypeId; }
    void TransformIn(int32_t /*pose*/) override {}
    void TransformOut(int32_t pose) override;
    float GetAttackInMotionLength() override { return 0.0f; }
    float GetAttackOutMotionLength() override { return 0.0f; }
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override;
    void GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node, KaMatrix* matrix) override;
    void Explode(int32_t kind) override;
    void OnExplosionWaveHit(int32_t player, float dirX, float dirY, float dirZ, int32_t kind, float damage,
                            float energy, int32_t waveId, int32_t reaction) override;
    void SetEnableCollision(int32_t on) override;

    // Humanoid hooks.
    void OnAttackMarkHit(int32_t part, E_RAYCAST_TYPE type, const Contact& contact, const ShotHitInfo& shot) override;
    void OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE type, const Contact& contact,
                              const ShotHitInfo& shot) override;
    void CreateParts() override { BindGun(false); }
    void CreateBodyPartCollisions() override;
    void UpdateBehaviour() override {}
    KaMotion* GetActionMotion(int32_t, float, int32_t, int32_t) override { return nullptr; }
    // The hit signal of the saw volumes: the saw sound only, no damage.
    virtual void PlaySawHitSe(E_RAYCAST_TYPE type, const Contact& contact, void* data);

    // Gun and eyes.
    void BindGun(bool right);
    void BindEyeEffects(bool unused);
    void UnbindEyeEffects();
    void SetEyeEffectsVisible(int32_t visible);

    // Saws: only indexes 0 and 1 act; any other touches nothing and reads as an unbound saw.
    void BindChainSaw(int32_t index);
    void UnbindChainSaw(int32_t index);
    float GetChainSawSpeed(int32_t index) const;
    void SetChainSawSpeed(int32_t index, float speed);
    void BindChainSawWaterEffects();
    // 0..5 one effect, -1 all six, anything else nothing.
    void UnbindChainSawWaterEffect(int32_t index);

    // Break, injured reaction, the caught robot, gauge and hiding.
    void Break();
    void Injured(int32_t part);
    bool IsInjuring() const;
    void ResetInjure() { StopOverlayMotions(); }
    void CatchZephyrkin();
    // Nothing without a caught robot or when `motion` is not a motion.
    void PlayZephyrkinStruggle(KaMotion* motion);
    void ReleaseZephyrkin();
    void CreateHpGauge() { m_HpGauge.Create(this); }
    void DestroyHpGauge() { m_HpGauge.Destroy(); }
    void Hide();
    void Show();

    // Registry: the newest flyer of each type.
    void RegisterInstance();
    void UnregisterInstance();

    bool IsHidden() const { return m_Hidden != 0; }
    int32_t GetZephyrkinMountId() const { return m_ZephyrkinMountId; }
    int32_t GetSawMountId(int32_t index) const;
    float GetSawAngle(int32_t index) const;
    float GetInjuredUntil() const { return m_InjuredUntil; }
    UIHPGauge* GetHpGauge() const { return m_HpGauge.Get(); }
    int32_t GetSePort() const { return m_SePort; }
    EntityObj* GetSawEntity() const { return m_SawEntity; }
    PlixEffect* GetWaterEffect(int32_t k) const;
    int32_t GetEyeMountId(int32_t i) const { return i == 0 || i == 1 ? m_EyeMountId[i] : -1; }
    EyeEffect* GetEyeEffect(int32_t i) const { return i == 0 || i == 1 ? m_EyeEffects[i] : nullptr; }

private:
    static bool IsSawIndex(int32_t index) { return index == 0 || index == 1; }
    void SpinSaws();
    void CreateEyeEffects();
    void AddSawHitVolume(EntityObj* saw, int32_t mountPart, float radius, float halfHeight, const KaVector& at);
    void RemoveWaterEffect(int32_t k);
    void SpawnBreakPiece(int32_t i, int32_t model, const KaMatrix& start, float minPower, float maxPower);

    int32_t m_Hidden = 0;
    int32_t m_ZephyrkinMountId = -1;
    int32_t m_SawMountId[kFlyerSawCount] = {-1, -1};
    float m_SawAngle[kFlyerSawCount] = {0.0f, 0.0f};
    float m_SawSpeed[kFlyerSawCount] = {1.0f, 1.0f};
    float m_InjuredUntil = 0.0f;
    NamedBossGauge m_HpGauge;
    int32_t m_TypeId;
    int32_t m_SePort = -1;
    EntityObj* m_SawEntity = nullptr;
    PlixEffect* m_WaterEffects[kFlyerWaterEffectCount] = {};
    int32_t m_EyeMountId[2] = {-1, -1};
    EyeEffect* m_EyeEffects[2] = {nullptr, nullptr};
};

// The registered flyer of type 10, 21 or 34; null for any other type.
EnemyForm_VOIDSHRIEK_TYPE* FindFlyerForm(int32_t type);

EnemyForm* EnemyForm_VOIDSHRIEK_TYPE_Create(Enemy* owner);
