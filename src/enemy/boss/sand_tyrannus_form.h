// EnemyForm_SANDTYRANNUS: the six-legged desert boss of enemy type 14. The stage script fills its
// 31 attack-phase slots and requests phases; the form switches them, runs their enter effects,
// probes the ground under a chosen bone for the camera trace, drops broken pieces, reacts to shots
// and downed marks, and carries the cannon set and the ground-effect generator.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "enemy/boss/sand_tyrannus_cannon.h"
#include "enemy/boss/sand_tyrannus_enums.h"
#include "enemy/boss/boss_attack_phase.h"
#include "enemy/enemy_form_humanoid.h"
#include "enemy/enemy_form_humanoid_body_part.h"
#include "platform/d3d9/d3dx_math.h"

class GroundEffectGenerator_SandTyrannus;
class UIHPGauge;

inline constexpr int32_t kSandTyrannusTypeId = 14;
inline constexpr int32_t kSandTyrannusBank = 96;
inline constexpr int32_t kSandTyrannusPhaseCount = enemy::AP_MAX;

class EnemyForm_SANDTYRANNUS;

struct SandTyrannusCameraTrace {
    EnemyForm_SANDTYRANNUS* owner = nullptr;
    int32_t mode = 0;  // 0 the probed bone, 2 behind the game camera, others keep the target
    bool enabled = false;
    KaVector target{0.0f, 0.0f, 0.0f, 1.0f};
};

struct SandTyrannusDropPattern {
    int32_t key = 0;
    EntityObj* entity = nullptr;  // one reference held; null once the piece has fallen
    KaMotion* motion = nullptr;
    int32_t active = 0;
    float timer = 0.0f;
};

struct SandTyrannusHurtMotion {
    int32_t key = 0;
    KaMotion* motion = nullptr;
    float fadeIn = 0.0f;
    float fadeOut = 0.0f;
};

class EnemyForm_SandTyrannus_BodyPart : public EnemyForm_Humanoid_BodyPart {
public:
    EnemyForm_SandTyrannus_BodyPart();
    // Built on first use and kept for the process.
    static const EnemyForm_Humanoid_BodyPart& Get();
};

// The bones a hurt motion of the part moves (1) and keeps (0).
MotionSlotFilter SandTyrannusHurtFilter(int32_t part);
// Whole degrees as 16-bit angle units: degrees x 65536 / 360 in 64 bits, truncated toward zero and
// wrapped to 16 bits.
int32_t SandTyrannusTurnAngle(int32_t degrees);
// The bone the ground probe follows after a frame in the phase state and attack phase.
int32_t SandTyrannusProbeBone();

class EnemyForm_SANDTYRANNUS : public EnemyForm_Humanoid, public SandTyrannusCannonOwner {
public:
    explicit EnemyForm_SANDTYRANNUS(Enemy* enemy);
    ~EnemyForm_SANDTYRANNUS() override;

    // Scene phases; nothing is drawn in phase 1.
    void Main() override;
    void PreDraw() override;
    void Draw() override;
    void PostDraw() override;

    // EnemyForm.
    int32_t GetTypeId() const override { return kSandTyrannusTypeId; }
    void Initialize() override;
    void TransformIn(int32_t /*pose*/) override {}
    void TransformOut(int32_t pose) override;
    float GetAttackInMotionLength() override { return 0.0f; }
    float GetAttackOutMotionLength() override { return 0.0f; }
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override;
    void GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node, KaMatrix* matrix) override;
    void Explode(int32_t kind) override;
    void SetEnableCollision(int32_t on) override;

    // Humanoid hooks.
    void OnAttackMarkHit(int32_t part, E_RAYCAST_TYPE type, const Contact& contact, const ShotHitInfo& shot) override;
    void OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE type, const Contact& contact,
                              const ShotHitInfo& shot) override;
    void SpawnHitEffect(int32_t type, const Contact& contact) override;
    void CreateParts() override;
    void CreateBodyPartCollisions() override;
    void UpdateBehaviour() override {}
    KaMotion* GetActionMotion(int32_t, float, int32_t, int32_t) override { return nullptr; }

    // The ground-effect generator's predicates: the phases 3 to 6, 12, 14, 18, 22 and 25 to 27
    // emit, always of kind 1.
    bool IsGroundEffectPhase();
    int32_t GetGroundEffectKind() { return 1; }

    // The cannon flags the cannon set opens and closes.
    void SetCannonOpen(int32_t index, int32_t open) override;

    // Script operations.
    void AddDropPattern(int32_t key, int32_t bank, int32_t model, int32_t motion);
    void CreateHpGauge();
    void DestroyHpGauge();
    void ShowHpGauge();
    void HideHpGauge();
    void EnableCameraTrace(bool on) { m_CameraTrace->enabled = on; }
    void SetCameraControlMode(int32_t mode) { m_CameraTrace->mode = mode; }
    void Injured(int32_t part);
    void SetAttackPhaseLink(int32_t phase, int32_t next) { m_Phases.SetLink(phase, next); }
    void SetAttackPhaseMotionInfo(int32_t phase, bool interruptible, int32_t bank, int32_t motion, bool loop,
                                  float startFrame, float speed);
    void SetAttackPhaseReq(int32_t phase) { m_Phases.SetRequest(phase); }
    void SetMotionBlendInfo(int32_t key, int32_t bank, int32_t motion, float fadeIn, float fadeOut);
    void SetPhaseState(int32_t state) { m_PhaseState = state; }
    void Turn(int32_t degrees);
    // Hands the camera target on (the camera control manager's per-frame call).
    void UpdateCameraTrace();

    // Per-frame steps.
    void UpdateAttackPhase();
    void ChangeAttackPhase(int32_t phase);
    void UpdateGroundProbe();
    void UpdateDropPatterns();
    void UpdateFootDust();
    void UpdateCannonAim();

    int32_t GetAttackPhase() const { return m_Phases.GetPhase(); }
    int32_t GetAttackPhaseReq() const { return m_Phases.GetRequest(); }
    const enemy::AttackPhaseMachine& GetPhases() const { return m_Phases; }
    int32_t GetPhaseState() const { return m_PhaseState; }
    SandTyrannusCameraTrace* GetCameraTrace() const { return m_CameraTrace.get(); }
    UIHPGauge* GetHpGauge() const { return m_HpGauge; }
    const KaVector& GetGroundProbePoint() const { return m_ProbePoint; }
    float GetGroundHeight() const { return m_GroundHeight; }
    const std::vector<SandTyrannusDropPattern>& GetDropPatterns() const { return m_DropPatterns; }
    const std::vector<SandTyrannusHurtMotion>& GetHurtMotions() const { return m_HurtMotions; }
    float GetHurtLock() const { return m_HurtLock; }
    int32_t GetCannonOpen(int32_t i) const { return m_CannonOpen[i]; }
    float GetCannonOpenAmount(int32_t i) const { return m_CannonOpenAmount[i]; }
    void SetCannonOpenAmount(int32_t i, float amount) { m_CannonOpenAmount[i] = amount; }
    const D3DXQUATERNION& GetCannonAim(int32_t i) const { return m_CannonAim[i]; }
    int32_t GetFootCounter(int32_t i) const { return m_FootCounters[i]; }
    CannonSet_SandTyrannus* GetCannonSet() const { return m_CannonSet; }
    GroundEffectGenerator_SandTyrannus* GetGroundEffectGenerator() const { return m_Generator; }
    // The boss node's world matrix (identity without one).
    KaMatrix BossNodeWorld() const;
    // The boss node's local matrix (identity without one).
    KaMatrix BossNodeLocal() const;

private:
    void RunPhaseEnterEffects(int32_t phase);
    void StartDropPattern(int32_t part);
    void ExplodeAt(int32_t part);
    void ShakeCamera();
    void PlayHurtMotion(int32_t part);
    void SetBossNodeLocal(const KaMatrix& local);

    std::unique_ptr<SandTyrannusCameraTrace> m_CameraTrace;
    int32_t m_PhaseState = 0;
    enemy::AttackPhaseMachine m_Phases;
    UIHPGauge* m_HpGauge = nullptr;
    KaVector m_ProbePoint{0.0f, 0.0f, 0.0f, 1.0f};
    float m_GroundHeight = 0.0f;
    std::vector<SandTyrannusDropPattern> m_DropPatterns;
    std::vector<SandTyrannusHurtMotion> m_HurtMotions;
    float m_HurtLock = 0.0f;
    int32_t m_CannonOpen[kSandTyrannusCannonCount] = {};
    float m_CannonOpenAmount[kSandTyrannusCannonCount] = {};
    D3DXQUATERNION m_CannonAim[kSandTyrannusCannonCount];
    int32_t m_FootCounters[6] = {};
    CannonSet_SandTyrannus* m_CannonSet = nullptr;
    GroundEffectGenerator_SandTyrannus* m_Generator = nullptr;
};

// The live desert boss form: set by its constructor (the newest wins), cleared by its own
// destructor.
extern EnemyForm_SANDTYRANNUS* g_SandTyrannusForm;

EnemyForm* EnemyForm_SANDTYRANNUS_Create(Enemy* owner);
