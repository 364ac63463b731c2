// The real soldier form with the inner fields of its bodies, blast and heads open to the tests.
// OpenSoldiers puts it into the factory slots of both soldier types while it lives.
#pragma once

#include "enemy/soldier/e01_form.h"

namespace testsupport {

class OpenSoldier : public EnemyForm_E01 {
public:
    OpenSoldier(Enemy* enemy, const SoldierFormTraits& traits) : EnemyForm_E01(enemy, traits) {}
    using EnemyForm_E01::m_ExplosionDeath;
    using EnemyForm_E01::m_FallVelocity;
    using EnemyForm_E01::m_FlyingHead;
    using EnemyForm_E01::m_FlyingHeadBody;
    using EnemyForm_E01::m_Joints;
    using EnemyForm_E01::m_LaserSightKill;
    using EnemyForm_E01::m_LastHitPart;
    using EnemyForm_E01::m_LastShooterKind;
    using EnemyForm_E01::m_LastShotDirection;
    using EnemyForm_E01::m_PivotJoint;
    using EnemyForm_E01::m_RagdollBodies;
    using EnemyForm_E01::m_RagdollHead;
};

class OpenSoldiers {
public:
    OpenSoldiers();
    ~OpenSoldiers();
    OpenSoldiers(const OpenSoldiers&) = delete;
    OpenSoldiers& operator=(const OpenSoldiers&) = delete;
};

}  // namespace testsupport
