/*
 * Runs one enemy of a chosen type on a form bench that starts with a type 0 enemy. The constructor
 * writes bank 144 and, if asked, bank 147, runs the scripts, replaces the first enemy and stands
 * the shock wave before the frame that ends the set-up. The form bench takes over the new enemy
 * and releases it at the end, while enemies from Create are the caller's to Destroy.
 */
#include "support/enemy/named_bench.h"

#include <gtest/gtest.h>

#include "enemy/enemy.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "support/game/textured_model_bank.h"
#include "support/scene/entity_fixture.h"
#include "support/scenegfx/xw_container_writer.h"

namespace testsupport {

namespace {

// Eyes, breath, explosions, impact and the two gun bullets.
const std::vector<int32_t> kNamedEffects = {44, 45, 51, 155, 336, 345, 406, 413};

FormBenchOptions BaseOptions() {
    FormBenchOptions options;
    options.type = 0;
    options.extraEffects = kNamedEffects;
    return options;
}

}  // namespace

SplitClocks::SplitClocks() {
    CheckStageScriptMgr_SetEnabled(true);
}

SplitClocks::~SplitClocks() {
    // Switches off without regard to an earlier state, so with nested objects the inner one ends
    // the setting for the outer one too.
    CheckStageScriptMgr_SetEnabled(false);
}

NamedBench::NamedBench(const NamedBenchOptions& options) : bench(BaseOptions()) {
    BankLists tuskfang(1);
    for (int32_t i = 0; i < 2; ++i) tuskfang[0].push_back(BankEntry("KMDL", MakeManyNodeCubeModel(3)));
    tuskfang[0].push_back(BankEntry("KMDL", MakeManyNodeCubeModel(kNamedTuskfangNodes)));
    // Three models come first, so motion m sits at entry m; lengths run from 30 at entry 3 to 70
    // at entry 7.
    for (int32_t m = 3; m <= 7; ++m) tuskfang[0].push_back(BankEntry("KMOT", MakeTranslationMotion(10, 10.0f * m, 1.0f)));
    LoadBankNow(bench.rig.Effects().Folder(), 144, tuskfang);
    if (options.loadCragwheelBank) {
        BankLists cragwheel(1);
        for (int32_t i = 0; i < 16; ++i) {
            const int32_t nodes = i == 7 ? kNamedCragwheelNodesA : i == 11 ? kNamedCragwheelNodesB : 3;
            cragwheel[0].push_back(BankEntry("KMDL", MakeManyNodeCubeModel(nodes)));
        }
        // The sixteen models fill entries 0 to 15, so these motions land at 16 to 19 with lengths
        // 26 to 29.
        for (int32_t m = 16; m <= 19; ++m)
            cragwheel[0].push_back(BankEntry("KMOT", MakeTranslationMotion(10, 10.0f + m, 1.0f)));
        LoadBankNow(bench.rig.Effects().Folder(), 147, cragwheel);
    }
    // Both players play on the bench: marks keep their described HP.
    bench.rig.Script("ENEMY_HP_FACTOR_TWO_PLAYER = 1");
    // Runs after the factor is set, so the caller's text can override it, and before the enemy is
    // created.
    if (options.script != nullptr && options.script[0] != '\0') bench.rig.Script(options.script);
    // The bench's own common enemy makes way for the form under test.
    if (bench.enemy != nullptr) {
        bench.enemy->RemoveFromScene();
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
    // The form bench's destructor releases what this pointer holds, so the new enemy must be
    // stored here; a failed creation stores null.
    bench.enemy = enemy;
    bench.form = form;
    shockWave.Set(true);
    Frame();
}

NamedBench::~NamedBench() = default;

Enemy* NamedBench::Create(int32_t id, int32_t type) {
    return Enemy::Create(id, type, nullptr, KaVector{0, 0, 0, 1}, SceneNodeRotation{}, -1);
}

void NamedBench::Destroy(Enemy* enemy) {
    if (enemy == nullptr) return;
    ::SceneNode* node = enemy->GetNode();
    enemy->Grabable::Release();
    if (node != nullptr) node->Release();
}

}  // namespace testsupport
