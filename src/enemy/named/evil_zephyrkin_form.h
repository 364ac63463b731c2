// EnemyForm_EVILZEPHYRKIN: the hostile copy of the player robot Zephyrkin, enemy type 24, a boss
// that can be killed. Besides its own model it carries the decoy look on its node; the blink and
// the fade swap the two by alpha. It gives the table shared with its decoys, a hurt overlay
// motion, the boss HP gauge, a missile launcher mount and a cannon bullet procedure.
#pragma once

#include <cstdint>

#include "enemy/enemy_form_humanoid.h"
#include "enemy/enemy_form_humanoid_body_part.h"
#include "enemy/named/named_robot_kit.h"

class UIHPGauge;

inline constexpr int32_t kEvilZephyrkinFormType = 24;
inline constexpr int32_t kEvilZephyrkinBank = 145;
inline constexpr int32_t kEvilZephyrkinModel = 7;
inline constexpr int32_t kEvilZephyrkinDecoyModel = 0;
inline constexpr int32_t kEvilZephyrkinLauncherModel = 9;
inline constexpr float kEvilZephyrkinFlashFrames = 30.0f;
inline constexpr float kEvilZephyrkinFadeFrames = 60.0f;
// Alpha of the decoy look while the blink shows it.
inline constexpr float kEvilZephyrkinFlashDecoyAlpha = 0.9f;

enum : int32_t {
    BODY_PART_EVILZEPHYRKIN_MARK_LEFT_UPPER_ARM_2 = 69,
    BODY_PART_EVILZEPHYRKIN_MARK_LEFT_LOWER_ARM_2 = 70,
};

// The table of the evil Zephyrkin and of its decoys.
class EnemyForm_EVILZEPHYRKIN_BodyPart : public EnemyForm_Humanoid_BodyPart {
public:
    EnemyForm_EVILZEPHYRKIN_BodyPart();
    static const EnemyForm_Humanoid_BodyPart& Get();
};

// Nodes 2 to 54: those the hurt overlay motions move.
int32_t IsEvilZephyrkinHurtNode(int32_t node);
float GetEvilZephyrkinHurtMotionParam(int32_t code, int32_t k);

class EnemyForm_EVILZEPHYRKIN : public EnemyForm_Humanoid {
public:
    explicit EnemyForm_EVILZEPHYRKIN(Enemy* enemy);
    ~EnemyForm_EVILZEPHYRKIN() override;

    void Main() override;
    void Draw() override;

    int32_t GetTypeId() const override { return kEvilZephyrkinFormType; }
    void TransformIn(int32_t /*pose*/) override {}
    void TransformOut(int32_t pose) override;
    float GetAttackInMotionLength() override { return 0.0f; }
    float GetAttackOutMotionLength() override { return 0.0f; }
    void SetMotion(KaMotion* motion, int32_t blendFrames) override;
    void ResetMotion() override;
    void SetMotionFrame(float frame) override;
    void SetMotionSpeed(float speed) override;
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
    void CreateParts() override;
    void CreateBodyPartCollisions() override;
    void UpdateBehaviour() override {}
    KaMotion* GetActionMotion(int32_t, float, int32_t, int32_t) override { return nullptr; }

    // The script's operations.
    void BindMissileLauncher();
    void UnbindMissileLauncher();
    void CreateHpGauge() { m_HpGauge.Create(this); }
    void DestroyHpGauge() { m_HpGauge.Destroy(); }
    void Hide();
    void Show();
    void Injured(int32_t code);
    bool IsInjuring() const;
    void ResetInjure() { StopOverlayMotions(); }
    void SetDecoyFade() { m_FadeFrames = kEvilZephyrkinFadeFrames; }
    void SetDecoyFlash() { m_FlashFrames = kEvilZephyrkinFlashFrames; }

    void ShakeCameraAtPart(int32_t part);

    bool IsHidden() const { return m_Hidden; }
    int32_t GetLauncherMount() const { return m_LauncherMount; }
    float GetHurtUntil() const { return m_HurtUntil; }
    int32_t GetHurtCount() const { return m_HurtCount; }
    UIHPGauge* GetHpGauge() const { return m_HpGauge.Get(); }
    EntityObj* GetDecoyLook() const { return m_DecoyLook; }
    float GetFlashFrames() const { return m_FlashFrames; }
    float GetFadeFrames() const { return m_FadeFrames; }

private:
    // The blink or the fade between the two looks, on the real-time clock.
    void BlendLooks();
    void FireCannonBullet();

    bool m_Hidden = false;
    int32_t m_LauncherMount = -1;
    float m_HurtUntil = 0.0f;
    int32_t m_HurtCount = 0;
    NamedBossGauge m_HpGauge;
    EntityObj* m_DecoyLook = nullptr;
    float m_FlashFrames = 0.0f;
    float m_FadeFrames = 0.0f;
};

// The newest evil Zephyrkin form; the destructor of any clears it.
extern EnemyForm_EVILZEPHYRKIN* g_EvilZephyrkinForm;

EnemyForm* EnemyForm_EVILZEPHYRKIN_Create(Enemy* owner);

