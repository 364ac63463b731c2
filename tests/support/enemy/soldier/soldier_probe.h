// The soldier form with the ragdoll code's calls recorded and its inner fields open to the tests.
// SoldierProbes puts it into the factory slots of both soldier types while it lives; the ragdoll
// switch sets the ragdoll-on flag as the ragdoll would, and an impact ragdoll may get a chest body.
#pragma once

#include <cstdint>
#include <vector>

#include "enemy/soldier/e01_form.h"

class RigidBody;

namespace testsupport {

class SoldierProbe : public EnemyForm_E01 {
public:
    SoldierProbe(Enemy* enemy, const SoldierFormTraits& traits) : EnemyForm_E01(enemy, traits) {}
    ~SoldierProbe() override;

    void SetRagdoll(bool on) override;
    void SetImpactRagdoll(bool on) override;
    void SyncRagdollPose() override { ++poseSyncs; }
    void AttachLaserSightEffect() override { ++laserSightEffects; }
    void SpawnFlyingHead() override;

    using EnemyForm_E01::ChooseHurtType;
    using EnemyForm_E01::m_DeadMotionLimit;
    using EnemyForm_E01::m_DeadMotionLimitMotion;
    using EnemyForm_E01::m_DebutFromParent;
    using EnemyForm_E01::m_FadeOutTimer;
    using EnemyForm_E01::m_FallingSkip;
    using EnemyForm_E01::m_HurtCounter;
    using EnemyForm_E01::m_HurtEndTime;
    using EnemyForm_E01::m_HurtFrameLength;
    using EnemyForm_E01::m_HurtMotion;
    using EnemyForm_E01::m_HurtType;
    using EnemyForm_E01::m_Joints;
    using EnemyForm_E01::m_LaserSightKill;
    using EnemyForm_E01::m_LastHitPart;
    using EnemyForm_E01::m_LinkOn;
    using EnemyForm_E01::m_PreviousHurtType;
    using EnemyForm_E01::m_RagdollBodies;
    using EnemyForm_E01::m_RagdollOn;
    using EnemyForm_E01::m_ShotReactions;
    using EnemyForm_E01::m_WeaponFeignRunning;

    // Given to the ragdoll bodies as part 1 when the impact ragdoll switches on (a reference is taken).
    RigidBody* impactChest = nullptr;
    std::vector<bool> ragdollSwitches;
    int32_t impactRagdolls = 0;
    int32_t poseSyncs = 0;
    int32_t laserSightEffects = 0;
    int32_t flyingHeads = 0;
    // The base motion when the flying head came, to show it came before the fall.
    KaMotion* motionAtFlyingHead = nullptr;
};

class SoldierProbes {
public:
    SoldierProbes();
    ~SoldierProbes();
    SoldierProbes(const SoldierProbes&) = delete;
    SoldierProbes& operator=(const SoldierProbes&) = delete;
};

}  // namespace testsupport
