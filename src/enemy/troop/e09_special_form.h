// EnemyForm_E09_SPECIAL: the seafloor E09 soldier (type 9). It swims its path; ordered to attack
// it leaps out of the water into camera space, flies onto the camera, claws one player, drops back
// and swims off past the camera's side. A procedure sends it straight past the camera instead.
// Shot down it becomes a physics wreck under the camera node with its own extra gravity.
#pragma once

#include <cstdint>

#include "enemy/enemy_form_humanoid.h"
#include "platform/d3d9/d3dx_math.h"
#include "sound/sound_ids.h"

inline constexpr int32_t ENEMY_FORM_TYPE_E09_SPECIAL = 9;
inline constexpr int32_t kE09Bank = 23;
inline constexpr int32_t kE09ClawNode = 16;
inline constexpr float kE09ClawFrame = 7.0f;
inline constexpr float kE09StraightMoveFrames = 60.0f;

// The seafloor soldier's cues.
inline constexpr int32_t SND_SE_ENEMYATTACK_ZEZ2_ATTACK_E09_SEAFLOOR = SoundId(2, 0x40);
inline constexpr int32_t SND_SE_ENEMYWOUNDED_ZEZ2_V_WOUNDED_E09_01_SEAFLOOR = SoundId(4, 0x40);
inline constexpr int32_t SND_SE_ENEMYWOUNDED_ZEZ2_V_WOUNDED_E09_02_SEAFLOOR = SoundId(4, 0x41);
inline constexpr int32_t SND_SE_ENEMYWOUNDED_ZEZ2_V_WOUNDED_E09_03_SEAFLOOR = SoundId(4, 0x42);
inline constexpr int32_t SND_SE_ENEMYDIE_ZEZ2_DIE_BOOM_E09_SEAFLOOR = SoundId(3, 0x40);

// BLAST_LIGHT_COLOR_* as read from a script number: through 64 bits, then the low 24 bits; a
// value that is not finite or lies outside the 64-bit range gives 0.
uint32_t E09BlastLightColour(double value);

class EnemyForm_E09_SPECIAL : public EnemyForm_Humanoid {
public:
    explicit EnemyForm_E09_SPECIAL(Enemy* enemy);
    ~EnemyForm_E09_SPECIAL() override = default;

    void Main() override;

    void Attack(int32_t kind) override;
    int32_t GetTypeId() const override { return ENEMY_FORM_TYPE_E09_SPECIAL; }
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

    // The motion of a kind for the variant (null for kinds without one).
    KaMotion* MotionOfKind(int32_t kind) const;
    int32_t GetVariant() const { return m_Variant; }
    float GetPhaseTimer() const { return m_PhaseTimer; }
    const D3DXVECTOR3& GetStartPosition() const { return m_StartPosition; }
    const D3DXVECTOR3& GetJumpTarget() const { return m_JumpTarget; }
    const D3DXVECTOR3& GetMoveTarget() const { return m_MoveTarget; }
    const D3DXVECTOR3& GetLeapVelocity() const { return m_LeapVelocity; }
    const D3DXVECTOR3& GetLeapAcceleration() const { return m_LeapAcceleration; }
    const D3DXQUATERNION& GetStartRotation() const { return m_StartRotation; }
    float GetAttackSpeed() const { return m_AttackSpeed; }
    bool IsAttackDone() const { return m_AttackDone != 0; }
    bool IsTimedMove() const { return m_TimedMove != 0; }
    float GetTimedMoveLength() const { return m_TimedMoveLength; }
    const float* GetMovingRadius() const { return m_MovingRadius; }
    const D3DXVECTOR3& GetShotVector() const { return m_ShotVector; }
    bool IsInCameraSpace() const;

protected:
    void CreateParts() override {}
    void CreateBodyPartCollisions() override;
    void UpdateBehaviour() override;
    KaMotion* GetActionMotion(int32_t action, float /*speed*/, int32_t /*kind*/,
                              int32_t /*variant*/) override {
        return MotionOfKind(action);
    }

private:
    void MountEyes(int32_t effect);
    // Steps 1 to 4 of the leap: the placeholder under the camera node at its view-space pose.
    void LeapIntoCameraSpace();
    void StartFlight();
    void UpdateAttackIn(float dt);
    void UpdateAttacking(float dt);
    void UpdateAttackOut(float dt);
    void UpdateStraightMove(float dt);
    void ClawPlayer();
    void EndEnemy();
    SceneNode* PlaceholderNode() const;
    D3DXVECTOR3 PlaceholderPosition() const;
    void SetPlaceholderPosition(const D3DXVECTOR3& at);
    float MotionLength(int32_t kind) const;

    int32_t m_Variant = 0;
    float m_PhaseTimer = 0.0f;
    D3DXVECTOR3 m_StartPosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_JumpTarget{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_MoveTarget{0.0f, 0.0f, 0.0f};
    D3DXQUATERNION m_StartRotation{0.0f, 0.0f, 0.0f, 1.0f};
    float m_JumpTiming = 0.0f;
    float m_AttackTiming = 0.0f;
    float m_AttackSpeed = 1.0f;
    float m_ApproachRatio = 0.0f;
    float m_AttackLength = 0.0f;
    D3DXVECTOR3 m_LeapVelocity{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_LeapAcceleration{0.0f, 0.0f, 0.0f};
    float m_StartSpeed = 0.0f;
    float m_EndSpeed = 0.0f;
    int32_t m_TimedMove = 0;
    float m_TimedMoveLength = 0.0f;
    int32_t m_AttackDone = 0;
    D3DXVECTOR3 m_ShotVector{0.0f, 0.0f, 0.0f};
    float m_MovingRadius[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_AttackLengthL4 = 0.0f;
};

EnemyForm* EnemyForm_E09_SPECIAL_Create(Enemy* owner);
void EnemyForm_E09_SPECIAL_Register();
