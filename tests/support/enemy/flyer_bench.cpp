/*
 * Builds a flyer scene on a form bench that first comes up with a type 0 enemy. The constructor
 * then loads the flyer banks, runs the scripts, drops that enemy and creates the requested one
 * with id 2, so banks and script values are in place before the form is made. The new enemy is
 * handed to the form bench, whose destructor releases it.
 */
#include "support/enemy/flyer_bench.h"

#include <gtest/gtest.h>

#include "datakit/xw_container_writer.h"
#include "enemy/enemy.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "support/game/textured_model_bank.h"
#include "support/scene/entity_fixture.h"

namespace testsupport {

namespace {

// Eyes, water, the gun's flash, explosions.
const std::vector<int32_t> kFlyerEffects = {51, 55, 92, 155, 345, 421};

FormBenchOptions FlyerBaseOptions() {
    FormBenchOptions options;
    options.type = 0;
    options.extraEffects = kFlyerEffects;
    return options;
}

std::vector<uint8_t> Model(int32_t nodes) {
    return BankEntry("KMDL", MakeManyNodeCubeModel(nodes));
}

void LoadFlyerBanks(BankFolder& folder) {
    BankLists m6r(1);
    m6r[0] = {Model(kFlyerBenchNodes), Model(kFlyerBenchSawNodes)};
    LoadBankNow(folder, 46, m6r);
    BankLists m5r(1);
    m5r[0] = {Model(kFlyerBenchNodes), Model(kFlyerBenchSawNodes)};
    LoadBankNow(folder, 51, m5r);
    BankLists m7r(1);
    m7r[0].push_back(Model(kFlyerBenchNodes));
    for (int32_t i = 1; i <= 10; ++i) m7r[0].push_back(Model(kFlyerBenchSawNodes));
    LoadBankNow(folder, 48, m7r);
    BankLists stage3(1);
    // Fifty models fill entries 0 to 49, which puts the injured motion at entry 50.
    for (int32_t i = 0; i < 50; ++i) stage3[0].push_back(Model(3));
    stage3[0].push_back(BankEntry("KMOT", MakeTranslationMotion(10, kFlyerBenchInjuredLength, 1.0f)));
    LoadBankNow(folder, 72, stage3);
    BankLists zephyrkin(1);
    zephyrkin[0] = {Model(3), BankEntry("KMOT", MakeTranslationMotion(1, 20.0f, 1.0f))};
    LoadBankNow(folder, 5, zephyrkin);
    BankLists e08(1);
    e08[0] = {Model(3), Model(kFlyerBenchE08Nodes)};
    LoadBankNow(folder, 22, e08);
}

}  // namespace

int32_t FlyerSounds::CountIn(int32_t first, int32_t last) const {
    int32_t n = 0;
    // Both ends of the range count: plays of 5, 7 and 9 give 2 for the range 5 to 7.
    for (const Play& p : plays) n += p.sound >= first && p.sound <= last ? 1 : 0;
    return n;
}

FlyerBench::FlyerBench(const FlyerBenchOptions& options) : bench(FlyerBaseOptions()) {
    LoadFlyerBanks(bench.rig.Effects().Folder());
    bench.rig.Script("ENEMY_HP_FACTOR_TWO_PLAYER = 1");
    if (options.script != nullptr && options.script[0] != '\0') bench.rig.Script(options.script);
    if (bench.enemy != nullptr) {
        bench.enemy->RemoveFromScene();
        // The bench's pointer is overwritten below, so its reference to the first enemy has to be
        // given up here or nothing would release it.
        bench.enemy->Grabable::Release();
        bench.enemy = nullptr;
        bench.form = nullptr;
    }
    enemy = Enemy::Create(2, options.type, SceneMgr_GetRootNode(), KaVector{0, 0, 0, 1}, SceneNodeRotation{}, -1);
    EXPECT_NE(enemy, nullptr);
    if (enemy != nullptr) {
        enemy->SetMaxHitPoints(options.hitPoints);
        enemy->SetHitPoints(options.hitPoints);
        form = enemy->GetForm();
    }
    bench.enemy = enemy;
    bench.form = form;
    Frame();
}

FlyerBench::~FlyerBench() = default;

// The bench does not keep this enemy, so the caller has to pass it to Destroy.
Enemy* FlyerBench::Create(int32_t id, int32_t type) {
    return Enemy::Create(id, type, nullptr, KaVector{0, 0, 0, 1}, SceneNodeRotation{}, -1);
}

void FlyerBench::Destroy(Enemy* enemy) {
    if (enemy == nullptr) return;
    ::SceneNode* node = enemy->GetNode();
    // The node is read before this call because the enemy may be gone after it.
    enemy->Grabable::Release();
    if (node != nullptr) node->Release();
}

}  // namespace testsupport
