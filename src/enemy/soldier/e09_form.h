// EnemyForm_E09: the small hovering striker (type 8, model and motions of bank 23). On its path it
// wanders on random smooth curves around its place by overriding the path bone; told to attack it
// moves under the camera node and flies, in camera space, to a point in front of the lens, strikes
// the player on that side once, sinks away and leaves. Shot down it leaves a tumbling physics
// wreck with a flame that does not turn with it.
// This unit holds the form, its body-part table, the hover and the shot reactions; e09_attack.cpp
// the attack flight, the explosion and the wreck.
#pragma once

#include <cstdint>

#include "enemy/enemy_form_humanoid.h"
#include "enemy/enemy_form_humanoid_body_part.h"
#include "platform/d3d9/d3dx_math.h"
#include "sound/sound_ids.h"

inline constexpr int32_t ENEMY_FORM_TYPE_E09 = 8;
inline constexpr int32_t kE09FormBank = 23;
inline constexpr int32_t kE09FormStrikeNode = 16;
inline constexpr float kE09FormStrikeFrame = 7.0f;
inline constexpr float kE09FormLeaveFrames = 20.0f;

// The hovering striker's cues.
inline constexpr int32_t SND_SE_ENVIRONMENT_V_BURBLE_E09_01 = SoundId(5, 0x60);
inline constexpr int32_t SND_SE_ENVIRONMENT_V_BURBLE_E09_02 = SoundId(5, 0x61);
inline constexpr int32_t SND_SE_ENEMYWOUNDED_V_WOUNDED_E09_01 = SoundId(4, 0x50);
inline constexpr int32_t SND_SE_ENEMYWOUNDED_V_WOUNDED_E09_02 = SoundId(4, 0x51);
inline constexpr int32_t SND_SE_ENEMYWOUNDED_V_WOUNDED_E09_03 = SoundId(4, 0x52);
inline constexpr int32_t SND_SE_ENEMYATTACK_ATTACK_E09 = SoundId(2, 0x50);
inline constexpr int32_t SND_SE_ENEMYDIE_DIE_BOOM_E09 = SoundId(3, 0x50);

class EnemyForm_E09 : public EnemyForm_Humanoid {
public:
    explicit EnemyForm_E09(Enemy* enemy);
    ~EnemyForm_E09() override = default;

    void Main() override;

    // Humanoid operations.
    void CreateParts() override {}
    void CreateBodyPartCollisions() override;
    void UpdateBehaviour() override;
    KaMotion* GetActionMotion(int32_t kind, float direction, int32_t variant, int32_t pose) override;
    void AdjustPose() override {}
    void SpawnExplosion(float scale, const KaVector& offset) override;

    // EnemyForm operations.
    void Attack(int32_t kind) override;
    int32_t GetTypeId() const override { return ENEMY_FORM_TYPE_E09; }
    void TransformIn(int32_t pose) override;
    void TransformOut(int32_t pose) override;
    void OnBrokenIntoFragments() override;
    float GetAttackInMotionLength() override { return 0.0f; }
    float GetAttackOutMotionLength() override { return 0.0f; }
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override;
    void Explode(int32_t kind) override;
    void OnShot(int32_t rayType, const Contact& contact, void* shot) override;
    void OnDefeated() override;
    void CallProc(int32_t proc) override;

    // The speed class the hover velocity gives from the class `current` (with hysteresis).
    static int32_t ComputeSpeedClass(int32_t current, float speed);
    void UpdateSpeedClassMotion();
    void UpdateHover();

    // Read-outs.
    int32_t GetSpeedClass() const { return m_SpeedClass; }
    bool GetSide() const { return m_Side; }
    const D3DXVECTOR3& GetFlightStart() const { return m_FlightStart; }
    const D3DXVECTOR3& GetFlightTarget() const { return m_FlightTarget; }
    const D3DXQUATERNION& GetStartOrientation() const { return m_StartOrientation; }
    float GetTimer() const { return m_Timer; }
    float GetApproachExponent() const { return m_ApproachExponent; }
    const D3DXVECTOR3& GetShotDirection() const { return m_ShotDirection; }
    const D3DXVECTOR3& GetHitOffset() const { return m_HitOffset; }
    bool IsAttackHitDone() const { return m_AttackHitDone; }
    bool IsHoverStarted() const { return m_HoverStarted; }
    const D3DXVECTOR3& GetHoverAnchor() const { return m_HoverAnchor; }
    const D3DXVECTOR3& GetHoverTarget() const { return m_HoverTarget; }
    const D3DXVECTOR3& GetHoverTangent() const { return m_HoverTangent; }
    float GetHoverParameter() const { return m_HoverParameter; }
    const D3DXVECTOR3& GetPreviousPosition() const { return m_PreviousPosition; }
    const D3DXMATRIX& GetHoverMatrix() const { return m_HoverMatrix; }
    const D3DXVECTOR3& GetHoverVelocity() const { return m_HoverVelocity; }
    const float* GetHoverRanges() const { return m_Ranges; }

    // The approach easing: p^e in [0.05, 1), linear from 0 below, 0 and 1 outside.
    static float EaseApproach(float p, float exponent);

protected:
    void UpdateApproach(float dt);
    void UpdateLeave(float dt);
    void Strike();
    void RemoveEnemy();
    SceneNode* PlaceholderNode() const;
    float MotionLength(int32_t kind);
    bool IsQuietScene() const;

    int32_t m_SpeedClass = 0;
    D3DXVECTOR3 m_FlightStart{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_FlightTarget{0.0f, 0.0f, 0.0f};
    D3DXQUATERNION m_StartOrientation{0.0f, 0.0f, 0.0f, 1.0f};
    float m_Timer = 0.0f;
    float m_ApproachExponent = 1.0f;
    D3DXVECTOR3 m_ShotDirection{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_HitOffset{0.0f, 0.0f, 0.0f};
    bool m_Side = false;
    bool m_AttackHitDone = false;
    bool m_HoverStarted = false;
    D3DXVECTOR3 m_HoverAnchor{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_PreviousTarget{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_PreviousTangent{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_HoverTarget{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_HoverTangent{0.0f, 0.0f, 0.0f};
    float m_HoverParameter = 1.0f;
    D3DXVECTOR3 m_HoverPoint{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_PreviousPosition{0.0f, 0.0f, 0.0f};
    D3DXMATRIX m_HoverMatrix;
    D3DXVECTOR3 m_HoverVelocity{0.0f, 0.0f, 0.0f};
    // Radius min, radius max, depth min, depth max.
    float m_Ranges[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// The E09 body-part table (two eye points on bone 11), built on its first use.
const EnemyForm_Humanoid_BodyPart& E09FormBodyPartTable();

EnemyForm* EnemyForm_E09_Create(Enemy* owner);
