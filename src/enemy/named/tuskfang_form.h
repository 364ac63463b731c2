// EnemyForm_TUSKFANG: the dinosaur robot boss of enemy type 23. The stage script drives the fight;
// the form gives the 57-part hit-volume table, the reactions to its attack marks and explosion
// waves, the boss HP gauge, hiding, the glowing eyes that hide behind scenery and change to red
// ones, the injury overlay motions with their pain voices and the breath effects.
#pragma once

#include <cstdint>

#include "enemy/enemy_form_humanoid.h"
#include "enemy/enemy_form_humanoid_body_part.h"
#include "enemy/named/named_robot_kit.h"

inline constexpr int32_t kTuskfangTypeId = 23;
inline constexpr int32_t kTuskfangBank = 144;
inline constexpr int32_t kTuskfangModelEntry = 2;

// Part ids of the table beyond the generic ones.
enum : int32_t {
    BODY_PART_TUSKFANG_UPPER_JAW = 29,
    BODY_PART_TUSKFANG_LOWER_JAW = 30,
    BODY_PART_TUSKFANG_TAIL_A = 31,  // .. _H = 38
    BODY_PART_TUSKFANG_LEFT_TOE_A = 39,  // .. _C = 41
    BODY_PART_TUSKFANG_RIGHT_TOE_A = 42,  // .. _C = 44
    BODY_PART_TUSKFANG_COLLAR_A = 45,  // .. _D = 48
    BODY_PART_TUSKFANG_MARK_LEFT_ANGULUS_ORIS = 49,
    BODY_PART_TUSKFANG_MARK_RIGHT_ANGULUS_ORIS = 50,
    BODY_PART_TUSKFANG_MARK_LEFT_PALATE = 51,
    BODY_PART_TUSKFANG_MARK_RIGHT_PALATE = 52,
    BODY_PART_TUSKFANG_MARK_LEFT_MAXILLA = 53,
    BODY_PART_TUSKFANG_MARK_RIGHT_MAXILLA = 54,
    BODY_PART_TUSKFANG_MARK_UPPER_JAW = 55,
    BODY_PART_TUSKFANG_MARK_LOWER_JAW = 56,
    BODY_PART_TUSKFANG_MARK_LEFT_UPPER_TOOTH = 57,
    BODY_PART_TUSKFANG_MARK_RIGHT_UPPER_TOOTH = 58,
    BODY_PART_TUSKFANG_MARK_LEFT_LOWER_TOOTH = 59,
    BODY_PART_TUSKFANG_MARK_RIGHT_LOWER_TOOTH = 60,
    BODY_PART_TUSKFANG_MARK_LEFT_CHEEK = 61,
    BODY_PART_TUSKFANG_MARK_LEFT_EYE_A = 62,  // .. _C = 64
    BODY_PART_TUSKFANG_MARK_COLLAR_A = 65,  // .. _D = 68
};

// Motions of bank 144 played as injuries.
inline constexpr int32_t kTuskfangFaceWoundedL = 3;
inline constexpr int32_t kTuskfangFaceWoundedR = 4;
inline constexpr int32_t kTuskfangHeadWounded = 5;
inline constexpr int32_t kTuskfangTailWoundedD = 6;
inline constexpr int32_t kTuskfangTailWoundedU = 7;

class EnemyForm_TUSKFANG_BodyPart : public EnemyForm_Humanoid_BodyPart {
public:
    EnemyForm_TUSKFANG_BodyPart();
    // Built on first use and kept for the process.
    static const EnemyForm_Humanoid_BodyPart& Get();
};

// Model nodes the injury overlays move.
int32_t IsTuskfangFaceNode(int32_t node);
int32_t IsTuskfangTailNode(int32_t node);
// Entry k of TUSKFANG_HURT_MOTION_PARAM for a region code.
float GetTuskfangHurtMotionParam(int32_t code, int32_t k);

class EnemyForm_TUSKFANG : public EnemyForm_Humanoid {
public:
    explicit EnemyForm_TUSKFANG(Enemy* enemy);
    ~EnemyForm_TUSKFANG() override;

    // Scene phases.
    void Main() override;
    void Draw() override;

    // EnemyForm.
    int32_t GetTypeId() const override { return kTuskfangTypeId; }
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
    void CreateParts() override { CreateNormalEyes(); }
    void CreateBodyPartCollisions() override;
    void UpdateBehaviour() override {}
    KaMotion* GetActionMotion(int32_t, float, int32_t, int32_t) override { return nullptr; }

    // Eye sets.
    virtual void CreateNormalEyes();
    virtual void CreateRedEyes();
    virtual void UnmountEyes();

    // Script operations.
    void ShakeCameraAtPart(int32_t part);
    void CreateHpGauge() { m_HpGauge.Create(this); }
    void DestroyHpGauge() { m_HpGauge.Destroy(); }
    void Hide();
    void Show();
    // Ignored while a change runs.
    void ChangeEye();
    void Injured(int32_t code, int32_t part);
    bool IsInjuring() const;
    void ResetInjure() { StopOverlayMotions(); }
    void SetEnableAutoHideEye(bool on) { m_AutoHideEyes = on ? 1 : 0; }
    void CreateNoseEffect();
    void CreateRandomBodySmokeEffect();

    // Per-frame steps.
    void UpdateEyeVisibility();
    void UpdateEyeChange();

    bool IsHidden() const { return m_Hidden != 0; }
    UIHPGauge* GetHpGauge() const { return m_HpGauge.Get(); }
    bool IsAutoHideEyes() const { return m_AutoHideEyes != 0; }
    int32_t GetBlinkPhase() const { return m_BlinkPhase; }
    int32_t GetLeftEye() const { return m_LeftEye; }
    int32_t GetRightEye() const { return m_RightEye; }
    int32_t GetNewLeftEye() const { return m_NewLeftEye; }
    int32_t GetNewRightEye() const { return m_NewRightEye; }
    bool IsEyeChanging() const { return m_EyeChangeRunning != 0; }
    float GetEyeChangeStep() const { return m_EyeChangeStep; }
    float GetInjuryEndTime() const { return m_InjuryEndTime; }

private:
    int32_t NextInjureMotion(int32_t even, int32_t odd);
    int32_t NextInjureVoice();
    // Effect 44 or 45 of the common bank on both eye parts.
    void CreateEyeSet(int32_t effect, int32_t* left, int32_t* right);
    void SetEyeVisible(int32_t mountId, int32_t visible);
    // A one-shot breath effect at a world matrix, on a node under the scene root.
    static void SpawnBreath(const KaMatrix& world);
    KaMatrix FormNodeWorld() const;

    int32_t m_Hidden = 0;
    float m_InjuryEndTime = 0.0f;
    int32_t m_InjuryMotionCounter = 0;
    float m_VoiceCoolDownEnd = 0.0f;
    int32_t m_InjuryVoiceCounter = 0;
    NamedBossGauge m_HpGauge;
    int32_t m_AutoHideEyes = 1;
    int32_t m_BlinkPhase = 0;
    int32_t m_LeftEye = -1;
    int32_t m_RightEye = -1;
    int32_t m_NewLeftEye = -1;
    int32_t m_NewRightEye = -1;
    int32_t m_EyeChangeRunning = 0;
    float m_EyeChangeCountdown = 0.0f;
    float m_EyeChangeStep = 0.0f;
};

// The live Tuskfang form: set by its constructor (the newest wins), cleared by the destructor of any.
extern EnemyForm_TUSKFANG* g_TuskfangForm;

EnemyForm* EnemyForm_TUSKFANG_Create(Enemy* owner);
void EnemyForm_TUSKFANG_Register();
