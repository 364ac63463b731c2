// EnemyForm_B2R: the troop robot (type 29) on the model of bank 42. Alive it is a plain humanoid
// with eleven hit volumes and anchor parts; destroyed, it plays its blown-away motion and goes limp
// as a ragdoll of eleven bodies and ten joints whose bodies the model's bones follow, then darkens,
// fades and is removed. It also ends the B2C tank: broken out of the wreck it is hidden, then black
// and limp.
#pragma once

#include <cstdint>

#include "enemy/enemy_form_humanoid.h"
#include "enemy/troop/ragdoll_joints.h"

inline constexpr int32_t ENEMY_FORM_TYPE_B2R = 29;
inline constexpr int32_t kB2RModelBank = 42;
inline constexpr int32_t kB2RBlownAwayMotion = 1;
inline constexpr int32_t kB2RJointCount = 10;
inline constexpr uint32_t kB2RFadedMask = 0x808000u;

class EnemyForm_B2R : public EnemyForm_Humanoid {
public:
    explicit EnemyForm_B2R(Enemy* enemy);
    ~EnemyForm_B2R() override;

    void Main() override;

    int32_t GetTypeId() const override { return ENEMY_FORM_TYPE_B2R; }
    void TransformIn(int32_t /*pose*/) override {}
    void TransformOut(int32_t pose) override;
    void OnBrokenIntoFragments() override;
    float GetAttackInMotionLength() override { return 0.0f; }
    float GetAttackOutMotionLength() override { return 0.0f; }
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override;
    void Explode(int32_t kind) override;
    void OnDefeated() override;
    void CallProc(int32_t /*proc*/) override {}

    void SetRagdoll(int32_t on);
    bool IsRagdollOn() const { return m_RagdollOn != 0; }
    const RagdollBodyMap& GetRagdollBodies() const { return m_RagdollBodies; }
    btTypedConstraint* GetJoint(int32_t index) const;
    const float* GetLaunchVelocityA() const { return m_LaunchA; }
    const float* GetLaunchVelocityB() const { return m_LaunchB; }
    float GetDeathTimer() const { return m_DeathTimer; }
    // Part and ragdoll bodies get the mask (the group stays).
    void SetRagdollCollisionMask(uint32_t mask);

protected:
    void CreateParts() override {}
    void CreateBodyPartCollisions() override;
    void UpdateBehaviour() override;
    KaMotion* GetActionMotion(int32_t /*action*/, float /*speed*/, int32_t /*kind*/,
                              int32_t /*variant*/) override {
        return nullptr;
    }

private:
    void BuildRagdoll();
    void DestroyRagdoll();
    void FollowRagdoll();
    void PlayBlownAwayMotion();
    void FadeStep(float t);
    void EndEnemy();

    int32_t m_RagdollOn = 0;
    RagdollBodyMap m_RagdollBodies;
    btTypedConstraint* m_Joints[kB2RJointCount] = {};
    float m_LaunchA[3] = {0.0f, 0.0f, 0.0f};
    float m_LaunchB[3] = {0.0f, 0.0f, 0.0f};
    float m_DeathTimer = 0.0f;
};

// The B2R's joint table, in slot order.
const RagdollJointRow* B2RJointRows();

EnemyForm* EnemyForm_B2R_Create(Enemy* owner);
void EnemyForm_B2R_Register();
