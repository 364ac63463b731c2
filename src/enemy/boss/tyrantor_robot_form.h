// EnemyForm_TYRANTOR_ROBOT: the giant robot of the final boss (enemy type 17), regular or broken
// by the creation parameter. The stage script plays its motions and raises its attack marks; the
// form flinches with hurt motions and voices tuned by a script table, flickers a decoy model over
// itself, fires light-gun bullets from its sword on request and keeps its own HP gauge.
#pragma once

#include <cstdint>

#include "enemy/enemy_form_humanoid.h"
#include "enemy/enemy_form_humanoid_body_part.h"
#include "enemy/named/named_robot_kit.h"

// Compared for equality: every other variant counts as regular.
inline constexpr int32_t kTyrantorRobotVariantBroken = 2;
inline constexpr int32_t kTyrantorRobotModel = 1;
inline constexpr int32_t kTyrantorRobotBrokenModel = 7;
inline constexpr int32_t kTyrantorDecoyModel = 0;
// Three full cycles of the ten-frame blink in UpdateAlphas; a length that is not a multiple of ten
// would cut the first cycle short.
inline constexpr float kTyrantorDecoyFlashFrames = 30.0f;
inline constexpr float kTyrantorDecoyAlpha = 0.9f;
// Must stay at or below -1, because UpdateAlphas treats anything above that as running.
inline constexpr float kTyrantorLoomOff = -100.0f;
inline constexpr float kTyrantorRobotVoiceGap = 90.0f;

enum : int32_t {
    // The four sword anchors share a node and sit at y 0, 1, 2 and 3 on it, so together they mark
    // points along a line.
    BODY_PART_TYRANTOR_ROBOT_RIGHT_SWORD = 341,
    BODY_PART_TYRANTOR_ROBOT_RIGHT_SWORD2 = 342,
    BODY_PART_TYRANTOR_ROBOT_RIGHT_SWORD3 = 343,
    BODY_PART_TYRANTOR_ROBOT_RIGHT_SWORD4 = 344,
    BODY_PART_TYRANTOR_ROBOT_HEAD_BREAKAGE = 345,
    BODY_PART_TYRANTOR_ROBOT_FOREHEAD = 346,
    BODY_PART_TYRANTOR_ROBOT_NOSE = 347,
    BODY_PART_TYRANTOR_ROBOT_MOUTH = 348,
    BODY_PART_TYRANTOR_ROBOT_NECK = 349,
    // Only the first finger has a name. The table writes 357 to 373 as plain numbers, so a change
    // here must be repeated there by hand.
    BODY_PART_TYRANTOR_LEFT_FINGER_01_01 = 357,  // .. _04_05 = 373
};

// Filled completely by its constructor and then read through Get as a const table.
class EnemyForm_TYRANTOR_ROBOT_BodyPart : public EnemyForm_Humanoid_BodyPart {
public:
    EnemyForm_TYRANTOR_ROBOT_BodyPart();
    static const EnemyForm_Humanoid_BodyPart& Get();
};

// Entry k of TYRANTOR_ROBOT_HURT_MOTION_PARAM for a hurt code.
float GetTyrantorRobotHurtMotionParam(int32_t code, int32_t k);

class EnemyForm_TYRANTOR_ROBOT : public EnemyForm_Humanoid {
public:
    explicit EnemyForm_TYRANTOR_ROBOT(Enemy* enemy);
    ~EnemyForm_TYRANTOR_ROBOT() override;

    void Main() override;

    // EnemyForm.
    void Attack(int32_t kind) override;
    int32_t GetTypeId() const override;
    void TransformIn(int32_t pose) override;
    void TransformOut(int32_t pose) override;
    void OnBrokenIntoFragments() override;
    // Both lengths are zero, so a caller that waits for the lead-in or the lead-out of an attack
    // has nothing to wait for.
    float GetAttackInMotionLength() override { return 0.0f; }
    float GetAttackOutMotionLength() override { return 0.0f; }
    void SetMotion(KaMotion* motion, int32_t blendFrames) override;
    void ResetMotion() override;
    void SetMotionFrame(float frame) override;
    void SetMotionSpeed(float speed) override;
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override;
    void GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node, KaMatrix* matrix) override;
    void CreateAttackMark(int32_t bodyPart, const AttackMarkInfo& info, float value) override;
    // Does nothing, so a request to explode leaves the state alone; OnBrokenIntoFragments is what
    // moves the form to its dead end state.
    void Explode(int32_t /*kind*/) override {}
    void OnExplosionWaveHit(int32_t player, float dirX, float dirY, float dirZ, int32_t kind, float damage,
                            float energy, int32_t waveId, int32_t reaction) override;
    void CallProc(int32_t code) override;

    // Humanoid hooks.
    AttackMark* NewAttackMark(const AttackMarkInfo& info, EntityObj* anchor, int32_t node, const KaMatrix& matrix,
                              float value) override;
    void OnAttackMarkHit(int32_t part, E_RAYCAST_TYPE type, const Contact& contact, const ShotHitInfo& shot) override;
    void OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE type, const Contact& contact,
                              const ShotHitInfo& shot) override;
    void CreateParts() override;
    void CreateBodyPartCollisions() override;
    void UpdateBehaviour() override {}
    // Offers no motion of its own, in keeping with the empty UpdateBehaviour: the form takes its
    // motions from outside through SetMotion.
    KaMotion* GetActionMotion(int32_t, float, int32_t, int32_t) override { return nullptr; }

    // Script operations.
    void Injured(int32_t code, int32_t part);
    bool IsInjuring() const;
    // Stops the overlays only; the end times and counters kept for hurts and voices are not reset.
    void ResetInjure() { StopOverlayMotions(); }
    void CreateHpGauge() { m_HpGauge.Create(this); }
    // The destructor calls this without asking whether a gauge was created, so Destroy has to
    // accept an empty one.
    void DestroyHpGauge() { m_HpGauge.Destroy(); }
    // Restarts the full flash rather than adding to it: a call with 12 frames left sets the timer
    // back to 30.
    void SetDecoyFlash() { m_FlashTimer = kTyrantorDecoyFlashFrames; }
    // Starting from 0 leaves 165 quiet frames before the first flicker window opens. A second call
    // starts that wait again.
    void SetDecoyLoom() { m_LoomTimer = 0.0f; }

    int32_t GetVariant() const { return m_Variant; }
    bool IsBroken() const { return m_Variant == kTyrantorRobotVariantBroken; }
    float GetHurtEndTime() const { return m_HurtEndTime; }
    float GetVoiceEndTime() const { return m_VoiceEndTime; }
    int32_t GetVoiceCounter() const { return m_VoiceCounter; }
    int32_t GetHeadMotionCounter() const { return m_HeadMotionCounter; }
    float GetFlashTimer() const { return m_FlashTimer; }
    float GetLoomTimer() const { return m_LoomTimer; }
    bool UsesSmallEffect() const { return m_SmallEffect; }
    // The form keeps ownership. The result is null when the decoy's model or entity could not be
    // created, so callers must check it.
    EntityObj* GetDecoy() const { return m_Decoy; }
    UIHPGauge* GetHpGauge() const { return m_HpGauge.Get(); }

private:
    void UpdateAlphas();
    void EmitBullet(bool withTarget);

    // Set during construction from the script parameter; IsBroken, the choice of global and the
    // callback name depend on it.
    int32_t m_Variant = 0;
    float m_HurtEndTime = 0.0f;
    int32_t m_HeadMotionCounter = 0;
    float m_VoiceEndTime = 0.0f;
    int32_t m_VoiceCounter = 0;
    NamedBossGauge m_HpGauge;
    // Owned reference, released in the destructor. A missing decoy is allowed, and each use of it
    // checks for null.
    EntityObj* m_Decoy = nullptr;
    // Counts down and is active while above zero; it may come to rest slightly below zero.
    float m_FlashTimer = 0.0f;
    // Counts up while above -1, but does not move during a flash.
    float m_LoomTimer = kTyrantorLoomOff;
    // Suppresses the explosion at a defeated mark and sets the no-hit-effect flag on marks created
    // afterwards.
    bool m_SmallEffect = false;
};

// The live regular robot and the live broken robot.
extern EnemyForm_TYRANTOR_ROBOT* g_TyrantorRobotForm;
// Either pointer is null while no such robot is registered, and it becomes null again when that
// robot is destroyed, so check it at each use instead of storing it.
extern EnemyForm_TYRANTOR_ROBOT* g_TyrantorRobotBrokenForm;

// Returns a new form as the base type. The script parameters must already be in place, because the
// constructor reads them.
EnemyForm* EnemyForm_TYRANTOR_ROBOT_Create(Enemy* owner);
