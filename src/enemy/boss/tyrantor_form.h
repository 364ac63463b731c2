// EnemyForm_TYRANTOR: the tracked tank of the final boss (enemy type 16). The stage script sets up
// its attack phases and drives them by requests; the form plays the phase motions, runs its four
// caterpillar tracks and engine effects by phase state, turns its cannon and its head towards the
// camera, shakes on hits, plays hurt motions per part, lays ground tracks and keeps the boss HP
// gauge that it shares with the robot form.
#pragma once

#include <cstdint>
#include <vector>

#include "enemy/boss/boss_attack_phase.h"
#include "enemy/boss/tyrantor_enums.h"
#include "enemy/enemy_form_humanoid.h"
#include "enemy/enemy_form_humanoid_body_part.h"
#include "enemy/vehicle/car_shake_module.h"
#include "platform/d3d9/d3dx_math.h"

class KaMotion;
class PlixEffect;
class UIHPGauge;
class WeaponSet_Tyrantor;
struct Contact;

inline constexpr int32_t kTyrantorTypeId = 16;
inline constexpr int32_t kTyrantorRobotTypeId = 17;
inline constexpr int32_t kTyrantorBank = 101;
inline constexpr int32_t kTyrantorTankModel = 2;
inline constexpr int32_t kTyrantorPhaseCount = enemy::MAP_MAX;
inline constexpr float kTyrantorAimRate = 0.013f;
inline constexpr float kTyrantorLeanRate = 0.015f;
inline constexpr int32_t kTyrantorEngineEffectWarn = 16;

// Part ids of the tank's table beyond the generic ones.
enum : int32_t {
    BODY_PART_TYRANTOR_LEFT_WING = 315,
    BODY_PART_TYRANTOR_RIGHT_WING = 316,
    BODY_PART_TYRANTOR_HEAD = 317,
    BODY_PART_TYRANTOR_HEAD0 = 318,
    BODY_PART_TYRANTOR_HEAD1 = 319,
    BODY_PART_TYRANTOR_HEAD2 = 320,
    BODY_PART_TYRANTOR_HEAD3 = 321,
    BODY_PART_TYRANTOR_HEAD4 = 322,
    BODY_PART_TYRANTOR_CANNON_AXIS = 323,
    BODY_PART_TYRANTOR_CANNON_MUZZLE = 324,
    BODY_PART_TYRANTOR_CANNON_TOP = 325,
    BODY_PART_TYRANTOR_MACHINEGUN_L = 326,
    BODY_PART_TYRANTOR_MACHINEGUN_R = 327,
    BODY_PART_TYRANTOR_RF_WHEEL = 328,
    BODY_PART_TYRANTOR_RF_WHEEL1 = 329,
    BODY_PART_TYRANTOR_RF_WHEEL2 = 330,
    BODY_PART_TYRANTOR_LF_WHEEL = 331,
    BODY_PART_TYRANTOR_LF_WHEEL1 = 332,
    BODY_PART_TYRANTOR_LF_WHEEL2 = 333,
    BODY_PART_TYRANTOR_RB_WHEEL1 = 334,
    BODY_PART_TYRANTOR_RB_WHEEL2 = 335,
    BODY_PART_TYRANTOR_LF_CATERPILLAR = 336,
    BODY_PART_TYRANTOR_LB_CATERPILLAR = 337,
    BODY_PART_TYRANTOR_RF_CATERPILLAR = 338,
    BODY_PART_TYRANTOR_RB_CATERPILLAR = 339,
    BODY_PART_TYRANTOR_ROOT = 340,
    BODY_PART_TYRANTOR_RF_ENGINE = 350,
    BODY_PART_TYRANTOR_LF_ENGINE = 351,
    BODY_PART_TYRANTOR_CANNON_C = 352,
    BODY_PART_TYRANTOR_CANNON_L = 353,
    BODY_PART_TYRANTOR_CANNON_R = 354,
    BODY_PART_TYRANTOR_CANNON_U = 355,
    BODY_PART_TYRANTOR_CANNON_D = 356,
};

class EnemyForm_TYRANTOR_BodyPart : public EnemyForm_Humanoid_BodyPart {
public:
    EnemyForm_TYRANTOR_BodyPart();
    static const EnemyForm_Humanoid_BodyPart& Get();
};

// One hurt motion of a part, as the script gives it.
struct TyrantorHurtMotion {
    int32_t part;
    KaMotion* motion;
    float fadeIn;
    float fadeOut;
};

class EnemyForm_TYRANTOR : public EnemyForm_Humanoid, public CarShakeModule {
public:
    explicit EnemyForm_TYRANTOR(Enemy* enemy);
    ~EnemyForm_TYRANTOR() override;

    // Scene phases; nothing is drawn in the invisible attack phase.
    void Main() override;
    void PreDraw() override;
    void Draw() override;
    void PostDraw() override;

    // EnemyForm.
    void Initialize() override;
    int32_t GetTypeId() const override { return kTyrantorTypeId; }
    void TransformIn(int32_t /*pose*/) override {}
    void TransformOut(int32_t pose) override;
    float GetAttackInMotionLength() override { return 0.0f; }
    float GetAttackOutMotionLength() override { return 0.0f; }
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override;
    void GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node, KaMatrix* matrix) override;
    void Explode(int32_t kind) override;
    void OnShot(int32_t rayType, const Contact& contact, void* shot) override;
    void SetEnableCollision(int32_t on) override;
    void CallProc(int32_t code) override;

    // Humanoid hooks.
    void OnAttackMarkHit(int32_t part, E_RAYCAST_TYPE type, const Contact& contact, const ShotHitInfo& shot) override;
    void OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE type, const Contact& contact,
                              const ShotHitInfo& shot) override;
    AttackMark* NewAttackMark(const AttackMarkInfo& info, EntityObj* anchor, int32_t node, const KaMatrix& matrix,
                              float value) override;
    void CreateParts() override;
    void CreateBodyPartCollisions() override;
    void UpdateBehaviour() override {}
    KaMotion* GetActionMotion(int32_t, float, int32_t, int32_t) override { return nullptr; }

    // Script operations.
    void AddPath(int32_t bank, int32_t index, float speed);
    void AddStone(float pathFrame);
    void EnableCannonRotation(bool enable, float rate, bool reset);
    void SetPhaseState(int32_t state);
    void AddHurtMotion(int32_t part, int32_t bank, int32_t index, float fadeIn, float fadeOut);
    // The part's first hurt motion, while the cool-down has run out.
    void PlayHurtMotion(int32_t part);
    void CreateEngineEffects();
    void RemoveEngineEffects();
    // The contact handler of the part bodies: a track that meets an ice block.
    void OnTrackContact(const Contact* contact);
    // The ground test under a matrix: only while driving (phase state 2), a hit of the ground along
    // the matrix's Y axis less than 0.1 below its position.
    bool IsTouchingGround(const KaMatrix& matrix) const;

    enemy::AttackPhaseMachine& Phases() { return m_Phases; }
    const enemy::AttackPhaseMachine& Phases() const { return m_Phases; }
    int32_t GetPhaseState() const { return m_PhaseState; }
    bool IsSnowing() const { return m_Snow; }
    bool IsCannonAimEnabled() const { return m_AimEnabled; }
    float GetAimBlend() const { return m_AimBlend; }
    float GetAimRate() const { return m_AimRate; }
    const D3DXQUATERNION& GetAimRotation() const { return m_AimRotation; }
    bool IsLeaning() const { return m_Lean; }
    float GetLeanBlend() const { return m_LeanBlend; }
    const D3DXQUATERNION& GetLeanRotation() const { return m_LeanRotation; }
    const KaVector& GetCameraTargetPoint() const { return m_CameraTarget; }
    float GetHurtCoolDown() const { return m_HurtCoolDown; }
    float GetGroundTrackTimer() const { return m_GroundTrackTimer; }
    const std::vector<PlixEffect*>& GetEngineEffects() const { return m_EngineEffects; }
    const std::vector<TyrantorHurtMotion>& GetHurtMotions() const { return m_HurtMotions; }
    EntityObj* GetCaterpillar(int32_t i) const { return i >= 0 && i < 4 ? m_Caterpillars[i] : nullptr; }
    WeaponSet_Tyrantor* GetWeaponSet() const { return m_WeaponSet; }

private:
    void EnterPhase(int32_t phase);
    void UpdateCameraTarget();
    // The rotation towards the camera of a model node, blended from identity by `blend`.
    bool TurnNodeToCamera(int32_t node, float blend, D3DXQUATERNION* rotation);
    void UpdateCannonAim();
    void UpdateLean();
    void UpdateGroundTracks();
    void SetCaterpillarSpeed(float speed);
    KaMatrix FormNodeWorld() const;
    KaMatrix EnemyWorld() const;

    bool m_AimEnabled = false;
    float m_AimBlend = 0.0f;
    float m_AimRate = kTyrantorAimRate;
    D3DXQUATERNION m_AimRotation{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_PhaseState = 0;
    bool m_Snow = false;
    enemy::AttackPhaseMachine m_Phases;
    KaVector m_CameraTarget{0.0f, 0.0f, 0.0f, 1.0f};
    EntityObj* m_Caterpillars[4] = {};
    std::vector<TyrantorHurtMotion> m_HurtMotions;
    float m_HurtCoolDown = 0.0f;
    std::vector<PlixEffect*> m_EngineEffects;
    bool m_Lean = false;
    float m_LeanBlend = 0.0f;
    D3DXQUATERNION m_LeanRotation{0.0f, 0.0f, 0.0f, 1.0f};
    float m_GroundTrackTimer = 0.0f;
    WeaponSet_Tyrantor* m_WeaponSet = nullptr;
};

// The live tank: set by its constructor, cleared by its destructor while it still points to it.
extern EnemyForm_TYRANTOR* g_TyrantorForm;
// True from a tank's construction; false from an ice block's drop until that block sets it again.
extern bool g_TyrantorObjectBroken;
// The node the camera target follows: 5 until the first frame outside phase state 3, then 15.
extern int32_t g_TyrantorCameraTargetNode;

EnemyForm* EnemyForm_TYRANTOR_Create(Enemy* owner);
// EX_PARAM<n> as an integer (a fraction cut toward zero); a value that is not a finite number in
// the int32 range is reported and reads -1.
int32_t TyrantorExParamInt(int32_t n);
// The two glowing eyes (common effect 277) on parts 3 and 4 of the tank or the robot.
void MountTyrantorEyes(EnemyForm_Humanoid* form);
