// EnemyForm_EVILZEPHYRKIN_DECOY: a decoy of the evil Zephyrkin, enemy type 25, in its decoy look,
// with its own gun and hit volumes. The script ends a decoy by making it vanish (a 30-frame fade
// on the game clock) or by breaking it by a shot into a ragdoll that is blown apart and fades.
#pragma once

#include <cstdint>

#include "enemy/enemy_form_humanoid.h"
#include "enemy/troop/ragdoll_joints.h"

class btTypedConstraint;

inline constexpr int32_t kEvilZephyrkinDecoyFormType = 25;
inline constexpr int32_t kEvilZephyrkinDecoyJointCount = 10;
inline constexpr float kEvilZephyrkinDecoyFadeFrames = 30.0f;
inline constexpr int32_t kEvilZephyrkinDecoyDisappearEvent = 45;

class EnemyForm_EVILZEPHYRKIN_DECOY : public EnemyForm_Humanoid {
public:
    explicit EnemyForm_EVILZEPHYRKIN_DECOY(Enemy* enemy);
    ~EnemyForm_EVILZEPHYRKIN_DECOY() override;

    void Main() override;

    int32_t GetTypeId() const override { return kEvilZephyrkinDecoyFormType; }
    void TransformIn(int32_t /*pose*/) override {}
    void TransformOut(int32_t pose) override;
    float GetAttackInMotionLength() override { return 0.0f; }
    float GetAttackOutMotionLength() override { return 0.0f; }
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override;
    void Explode(int32_t kind) override;
    void OnExplosionWaveHit(int32_t player, float dirX, float dirY, float dirZ, int32_t kind, float damage,
                            float energy, int32_t waveId, int32_t reaction) override;
    void SetEnableCollision(int32_t on) override;
    void CallProc(int32_t proc) override;

    void CreateParts() override;
    void CreateBodyPartCollisions() override;
    void UpdateBehaviour() override {}
    KaMotion* GetActionMotion(int32_t, float, int32_t, int32_t) override { return nullptr; }

    // The ragdoll: built on the first switch-on, torn down on switch-off.
    void SetRagdoll(int32_t on);
    // A random central impulse on every ragdoll body; nothing while the ragdoll is off.
    void BurstRagdoll();

    bool IsEnding() const { return m_Ending; }
    float GetFadeOutFrames() const { return m_FadeOutFrames; }
    bool IsRagdollOn() const { return m_RagdollOn != 0; }
    const RagdollBodyMap& GetRagdollBodies() const { return m_RagdollBodies; }
    btTypedConstraint* GetJoint(int32_t index) const;

private:
    void BeginEnding();
    void BuildRagdoll();
    void TeardownRagdoll();
    void SyncRagdollPose();

    bool m_Ending = false;
    float m_FadeOutFrames = 0.0f;
    int32_t m_RagdollOn = 0;
    RagdollBodyMap m_RagdollBodies;
    btTypedConstraint* m_Joints[kEvilZephyrkinDecoyJointCount] = {};
};

// The decoy's ten joints for the constraint factor f, in table order.
void EvilZephyrkinDecoyJointRows(float f, RagdollJointRow (&rows)[kEvilZephyrkinDecoyJointCount]);

EnemyForm* EnemyForm_EVILZEPHYRKIN_DECOY_Create(Enemy* owner);
