// The two named robots that fight the players on foot as bosses: EchoPulse (enemy type 19, bank
// 97), which also plays a pulse-effect model under a refraction post-process, and JoltCrest (type
// 20, bank 49), which cannot be killed, wears its attack marks down under explosion waves and can
// fire a harmless bullet at a point. The script moves and animates them and gives them marks.
#pragma once

#include <cstdint>

#include "enemy/enemy_form_humanoid.h"
#include "enemy/enemy_form_humanoid_body_part.h"

class KaModel;
class KaObject3D;

inline constexpr int32_t kEchoPulseTypeId = 19;
inline constexpr int32_t kJoltCrestTypeId = 20;
inline constexpr int32_t kEchoPulseBank = 97;
inline constexpr int32_t kEchoPulseModel = 3;
inline constexpr int32_t kEchoPulseEffectModel = 4;
inline constexpr int32_t kEchoPulseEffectMotion = 0;
inline constexpr int32_t kJoltCrestBank = 49;
inline constexpr int32_t kJoltCrestTextureSet = 26;
inline constexpr int32_t kRefractionTechnique = 13;
inline constexpr int32_t kEchoPulseEffectChannel = 61;
inline constexpr int32_t kJoltCrestCannonAttack = 23;
inline constexpr int32_t kJoltCrestCannonSound = 0x20009;

class EnemyForm_ECHOPULSE_BodyPart : public EnemyForm_Humanoid_BodyPart {
public:
    EnemyForm_ECHOPULSE_BodyPart();
    static const EnemyForm_Humanoid_BodyPart& Get();
};

class EnemyForm_JOLTCREST_BodyPart : public EnemyForm_Humanoid_BodyPart {
public:
    EnemyForm_JOLTCREST_BodyPart();
    static const EnemyForm_Humanoid_BodyPart& Get();
};

// What both forms share: the transform step, the mark sounds, the direct attack on both players
// and an update without the special-weapon and ally-shield steps.
class EnemyForm_NamedBoss : public EnemyForm_Humanoid {
public:
    void Main() override;

    void TransformIn(int32_t pose) override;
    void TransformOut(int32_t pose) override;
    float GetAttackInMotionLength() override { return 0.0f; }
    float GetAttackOutMotionLength() override { return 0.0f; }
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override;
    void GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node, KaMatrix* matrix) override;
    void Explode(int32_t /*kind*/) override {}
    // Both players take EX_PARAM1 (0 while EX_PARAM_NUM is below 1) as heavy crack damage.
    void Attack(int32_t kind) override;

    void OnAttackMarkHit(int32_t part, E_RAYCAST_TYPE type, const Contact& contact, const ShotHitInfo& shot) override;
    void OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE type, const Contact& contact,
                              const ShotHitInfo& shot) override;
    void CreateParts() override {}
    void CreateBodyPartCollisions() override;
    // The transform step: in becomes moving at once, out ends when the motion has ended.
    void UpdateBehaviour() override;
    KaMotion* GetActionMotion(int32_t, float, int32_t, int32_t) override { return nullptr; }

protected:
    EnemyForm_NamedBoss(Enemy* enemy, KaObject3D* model, const EnemyForm_Humanoid_BodyPart& (*table)(),
                        float defeatVoiceVolume);
    // After the motion steps of Main.
    virtual void AfterMotionUpdate() {}
    // The damage kind and sound of an attack number.
    virtual int32_t AttackDamageKind(int32_t /*kind*/) { return 5; }

private:
    const EnemyForm_Humanoid_BodyPart& (*m_Table)();
    float m_DefeatVoiceVolume;
};

class EnemyForm_ECHOPULSE : public EnemyForm_NamedBoss {
public:
    explicit EnemyForm_ECHOPULSE(Enemy* enemy);
    ~EnemyForm_ECHOPULSE() override;

    void Draw() override;
    int32_t GetTypeId() const override { return kEchoPulseTypeId; }
    void CallProc(int32_t proc) override;

    // Restarts the pulse with a new object; a restart that finds no model or motion ends the pulse.
    void PlayPulseEffect();
    void UpdatePulseEffect();
    void DrawPulseEffect();

    KaObject3D* GetPulseObject() const { return m_PulseObject; }
    KaModel* GetPulseModel() const { return m_PulseModel; }
    bool IsPulseActive() const { return m_PulseActive != 0; }
    float GetPulseFrame() const { return m_PulseFrame; }

protected:
    void AfterMotionUpdate() override { UpdatePulseEffect(); }

private:
    void EndPulse();

    KaObject3D* m_PulseObject = nullptr;
    KaMotion* m_PulseMotion = nullptr;
    KaModel* m_PulseModel = nullptr;
    int32_t m_PulseActive = 0;
    float m_PulseFrame = 0.0f;
};

class EnemyForm_JOLTCREST : public EnemyForm_NamedBoss {
public:
    explicit EnemyForm_JOLTCREST(Enemy* enemy);

    int32_t GetTypeId() const override { return kJoltCrestTypeId; }
    void Attack(int32_t kind) override;
    void CallProc(int32_t proc) override;
    void OnExplosionWaveHit(int32_t player, float dirX, float dirY, float dirZ, int32_t kind, float damage,
                            float energy, int32_t waveId, int32_t reaction) override;

    // A harmless bullet from model node EX_PARAM5 to (EX_PARAM1, 2, 3) at speed EX_PARAM4. False
    // (with a message) for a node parameter that is not a whole number in range.
    bool FireFeignBullet();

protected:
    int32_t AttackDamageKind(int32_t kind) override { return kind == kJoltCrestCannonAttack ? 1 : 5; }
};

EnemyForm* EnemyForm_ECHOPULSE_Create(Enemy* owner);
EnemyForm* EnemyForm_JOLTCREST_Create(Enemy* owner);
