// The bosses that take their life from shots: a player's shot through a hit volume of the boss's
// form takes its life, and the same shot with the form's hit volumes out of the world takes
// nothing (the volumes, not the enemy record, carry the damage).
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "enemy/boss/echopulse_car_form.h"
#include "enemy/enemy.h"
#include "enemy/enemy_form_humanoid.h"
#include "physics/rigid_body.h"
#include "support/enemy/boss_bench.h"
#include "support/enemy/tyrantor_bench.h"

namespace boss_hit_volume_test {

using testsupport::FormBench;
using testsupport::FormBenchOptions;

constexpr float kShotDamage = 10.0f;

// The form's hit volumes: a humanoid form's part bodies, or the boss vehicle's two boxes.
std::vector<RigidBody*> HitVolumes(EnemyForm* form) {
    std::vector<RigidBody*> volumes;
    if (auto* car = dynamic_cast<EnemyForm_CAR_ECHOPULSE*>(form)) {
        for (int32_t i = 0; i < 2; ++i)
            if (car->GetBox(i) != nullptr) volumes.push_back(car->GetBox(i));
    } else if (auto* humanoid = dynamic_cast<EnemyForm_Humanoid*>(form)) {
        for (const auto& [part, body] : humanoid->GetPartBodies())
            if (body != nullptr) volumes.push_back(body);
    }
    return volumes;
}

// A shot at the first volume takes life; with every volume out of the world the same shot meets
// nothing and the life stays.
void ExpectShotsTakeLifeThroughTheVolumes(FormBench& bench) {
    ASSERT_NE(bench.enemy, nullptr);
    bench.Frame();
    const std::vector<RigidBody*> volumes = HitVolumes(bench.form);
    ASSERT_FALSE(volumes.empty()) << "the form has no hit volumes";
    const D3DXMATRIX at = volumes.front()->GetWorldMatrix();
    const float full = bench.enemy->GetHitPoints();
    ASSERT_TRUE(bench.Fire(at._41, at._42, testsupport::BenchShot(0, kShotDamage), RAYCAST_TYPE_PLAYER))
        << "the shot through the volume's centre hit nothing";
    const float hit = bench.enemy->GetHitPoints();
    EXPECT_LT(hit, full) << "the shot on the hit volume took no life";

    for (RigidBody* volume : volumes) volume->RemoveFromWorld();
    bench.Fire(at._41, at._42, testsupport::BenchShot(0, kShotDamage), RAYCAST_TYPE_PLAYER);
    EXPECT_EQ(bench.enemy->GetHitPoints(), hit) << "life fell with the hit volumes gone";
    for (RigidBody* volume : volumes) volume->AddToWorld();
}

FormBenchOptions Options(int32_t type, std::vector<testsupport::FormBenchBank> banks) {
    FormBenchOptions options;
    options.type = type;
    options.hitPoints = 100.0f;
    options.banks = std::move(banks);
    options.script = "ENEMY_HP_FACTOR_TWO_PLAYER = 1 ENEMY_CAR_ECHOPULSE_WHEEL_RADIUS = 0.4";
    return options;
}

struct BossCase {
    const char* name;
    std::function<void()> run;
};

void OnFormBench(const FormBenchOptions& options) {
    FormBench bench(options);
    ExpectShotsTakeLifeThroughTheVolumes(bench);
}

void OnTyrantorBench(int32_t type) {
    testsupport::TyrantorBenchOptions options;
    options.type = type;
    testsupport::TyrantorBench bench(options);
    ExpectShotsTakeLifeThroughTheVolumes(bench.bench);
}

void OnBossBench(int32_t type) {
    testsupport::BossBenchOptions options;
    options.type = type;
    options.hitPoints = 100.0f;
    testsupport::BossBench bench(options);
    ExpectShotsTakeLifeThroughTheVolumes(bench.bench);
}

TEST(BossHitVolumes, ShotsTakeLifeThroughTheVolumesAndNotWithoutThem) {
    const BossCase cases[] = {
        {"THUDD", [] { OnFormBench(Options(12, {testsupport::ThuddBank({}), testsupport::ThuddTankBank()})); }},
        {"THUDD_TANK", [] { OnFormBench(Options(13, {testsupport::ThuddBank({}), testsupport::ThuddTankBank()})); }},
        {"SANDTYRANNUS", [] { OnBossBench(14); }},
        {"TYRANTOR", [] { OnTyrantorBench(16); }},
        {"TYRANTOR_ROBOT", [] { OnTyrantorBench(17); }},
        {"ECHOPULSE", [] { OnFormBench(Options(19, {testsupport::EchoPulseBank(), testsupport::JoltCrestBank()})); }},
        {"CAR_ECHOPULSE", [] { OnFormBench(Options(kCarEchoPulseTypeId, {testsupport::EchoPulseBank()})); }},
    };
    for (const BossCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
    }
}

}  // namespace boss_hit_volume_test
