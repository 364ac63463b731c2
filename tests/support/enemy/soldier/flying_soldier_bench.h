// Form-bench options for the flying soldiers: bank 21 holds the E07's 30-node model and its motions,
// bank 23 the E09's two 20-node models and its motions (entry n lasts 20 + n frames and moves only
// a node the forms never read), with the common effects both play. The difficulty tables and
// tuning go in as a Lua chunk.
#pragma once

#include <cstdint>
#include <vector>

#include "enemy/soldier/e07_form.h"
#include "enemy/soldier/e09_form.h"
#include "support/enemy/soldier/ex_params.h"
#include "support/enemy/form_bench.h"

class Enemy;

namespace testsupport {

inline constexpr int32_t kFlyingSoldierNodes = 30;
inline constexpr int32_t kE09BenchNodes = 20;

// The length of motion entry `index` of either bank.
inline float FlyingSoldierMotionLength(int32_t index) {
    return 20.0f + static_cast<float>(index);
}

FormBenchOptions FlyingSoldierOptions(int32_t type, const char* script = "");
// Registers the bench's enemy with the enemy manager (the script bindings look enemies up there).
void RegisterWithEnemyMgr(Enemy* enemy);
// Player damage goes to the rig's recorder from now on (the bench's player side answers the
// other queries until then).
void RecordDamage(FormBench& bench);
// The enemy's world position in the game camera's view space.
D3DXVECTOR3 ViewSpacePosition(Enemy* enemy);

// The flying soldiers with their inner fields open to the tests; the bench option `constructor`
// takes NewE07Probe or NewE09Probe.
class E07Probe : public EnemyForm_E07 {
public:
    using EnemyForm_E07::EnemyForm_E07;
    using EnemyForm_E07::m_AttackKind;
    using EnemyForm_E07::m_AttackTimer;
    using EnemyForm_E07::m_HoverCentre;
    using EnemyForm_E07::m_LastShotDir;
    using EnemyForm_E07::m_LastShotPart;
    using EnemyForm_E07::m_LaserSightKill;
    using EnemyForm_E07::m_MoveKind;
    using EnemyForm_E07::m_PathEnd;
    using EnemyForm_E07::m_PathEndTangent;
    using EnemyForm_E07::m_PathStart;
    using EnemyForm_E07::m_PathStartTangent;
};
EnemyForm* NewE07Probe(Enemy* enemy);

class E09Probe : public EnemyForm_E09 {
public:
    using EnemyForm_E09::EnemyForm_E09;
    using EnemyForm_E09::m_HitOffset;
    using EnemyForm_E09::m_HoverVelocity;
    using EnemyForm_E09::m_ShotDirection;
    using EnemyForm_E09::m_Side;
    using EnemyForm_E09::m_SpeedClass;
};
EnemyForm* NewE09Probe(Enemy* enemy);

}  // namespace testsupport
