// EnemyForm_EVILCRAGWHEEL: the hostile copy of the partner robot Cragwheel, enemy type 26. Two
// instances can fight at once: variant 2 is instance B, every other variant instance A. The stage
// script drives the fight; the form gives the 17-part table, the reactions to its attack marks and
// explosion waves, hurt overlay motions, the boss HP gauge (instance A) and two gun procedures.
#pragma once

#include <cstdint>

#include "enemy/enemy_form_humanoid.h"
#include "enemy/enemy_form_humanoid_body_part.h"
#include "enemy/named/named_robot_kit.h"

inline constexpr int32_t kEvilCragwheelTypeId = 26;
inline constexpr int32_t kEvilCragwheelBank = 147;
inline constexpr int32_t kEvilCragwheelModelA = 7;
inline constexpr int32_t kEvilCragwheelModelB = 11;
inline constexpr int32_t kEvilCragwheelVariantB = 2;

enum : int32_t {
    BODY_PART_EVILCRAGWHEEL_LEFT_FOOT_TIRE = 71,
    BODY_PART_EVILCRAGWHEEL_RIGHT_FOOT_TIRE = 72,
    BODY_PART_EVILCRAGWHEEL_MARK_LEFT_SWORD = 73,
    BODY_PART_EVILCRAGWHEEL_MARK_RIGHT_SWORD = 74,
};

// Procedure codes of the gun bullets.
inline constexpr int32_t ENEMY_PROC_CRAGWHEEL_GUN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION = 48;
inline constexpr int32_t ENEMY_PROC_CUSTOM_FEIGN_ATTACK = 49;

// Hurt motions of bank 147.
inline constexpr int32_t kEvilCragwheelHandWoundedL = 16;
inline constexpr int32_t kEvilCragwheelHandWoundedR = 17;
inline constexpr int32_t kEvilCragwheelLegWoundedL = 18;
inline constexpr int32_t kEvilCragwheelLegWoundedR = 19;

class EnemyForm_EVILCRAGWHEEL_BodyPart : public EnemyForm_Humanoid_BodyPart {
public:
    EnemyForm_EVILCRAGWHEEL_BodyPart();
    static const EnemyForm_Humanoid_BodyPart& Get();
};

// The script name of an instance: "EvilCragwheelA" or "EvilCragwheelB".
const char* EvilCragwheelScriptName(bool instanceB);

int32_t IsEvilCragwheelHurtNode(int32_t node);
float GetEvilCragwheelHurtMotionParam(int32_t code, int32_t k);
// The hurt motion of bank 147 for a code and part; -1 for a pair the table does not list.
int32_t EvilCragwheelHurtMotion(int32_t code, int32_t part);

class EnemyForm_EVILCRAGWHEEL : public EnemyForm_Humanoid {
public:
    explicit EnemyForm_EVILCRAGWHEEL(Enemy* enemy);
    ~EnemyForm_EVILCRAGWHEEL() override;

    void Main() override;

    int32_t GetTypeId() const override { return kEvilCragwheelTypeId; }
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
    void CallProc(int32_t proc) override;

    void OnAttackMarkHit(int32_t part, E_RAYCAST_TYPE type, const Contact& contact, const ShotHitInfo& shot) override;
    void OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE type, const Contact& contact,
                              const ShotHitInfo& shot) override;
    void CreateParts() override {}
    void CreateBodyPartCollisions() override;
    void UpdateBehaviour() override {}
    KaMotion* GetActionMotion(int32_t, float, int32_t, int32_t) override { return nullptr; }

    void ShakeCameraAtPart(int32_t part);
    void Injured(int32_t code, int32_t part);
    bool IsInjuring() const;
    void ResetInjure() { StopOverlayMotions(); }
    void CreateHpGauge() { m_HpGauge.Create(this); }
    void DestroyHpGauge() { m_HpGauge.Destroy(); }

    int32_t GetVariant() const { return m_Variant; }
    bool IsInstanceB() const { return m_Variant == kEvilCragwheelVariantB; }
    float GetInjureEndTime() const { return m_InjureEndTime; }
    UIHPGauge* GetHpGauge() const { return m_HpGauge.Get(); }

private:
    int32_t m_Variant = 0;
    float m_InjureEndTime = 0.0f;
    NamedBossGauge m_HpGauge;
};

// Instance A (every variant but 2) and instance B (variant 2): the newest form of the instance wins
// and the destructor of any clears it.
extern EnemyForm_EVILCRAGWHEEL* g_EvilCragwheelFormA;
extern EnemyForm_EVILCRAGWHEEL* g_EvilCragwheelFormB;

// A gun bullet of a Cragwheel form from the EX_PARAM globals: 48 the event bullet, 49 the plain
// one. A muzzle node (EX_PARAM7) outside the model or a parameter that is not a finite number gives
// no bullet and a message tagged with `who`.
void FireCragwheelGunBullet(EnemyForm_Humanoid* form, int32_t proc, const char* who);

EnemyForm* EnemyForm_EVILCRAGWHEEL_Create(Enemy* owner);
void EnemyForm_EVILCRAGWHEEL_Register();
