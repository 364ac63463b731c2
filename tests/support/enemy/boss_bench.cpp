/*
 * Sets up a form bench with the banks and effects for boss tests, then swaps its enemy for a boss.
 * The constructor does everything in order: effects, banks, script text, removal of the old enemy,
 * creation of the boss and one frame. Tests therefore start after the boss's first frame. Both the
 * members here and those of the inner bench point to the same boss.
 */
#include "support/enemy/boss_bench.h"

#include <gtest/gtest.h>

#include "enemy/enemy.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "datakit/xw_container_writer.h"
#include "support/game/textured_model_bank.h"
#include "support/scene/entity_fixture.h"

namespace testsupport {

namespace {

// Thrusters, thunder, sparks, blasts, ground and dust effects, the cannon charge and the
// explosions of the humanoid base.
const std::vector<int32_t> kBossEffects = {155, 218, 219, 220, 221, 222, 223, 253, 256, 260, 269,
                                           281, 285, 330, 331, 332, 333, 336, 345, 406, 413};
constexpr int32_t kBossChargeEffect = 420;

FormBenchOptions BossBaseOptions(bool chargeEffect) {
    FormBenchOptions options;
    options.type = 0;
    options.extraEffects = kBossEffects;
    if (chargeEffect) options.extraEffects.push_back(kBossChargeEffect);
    return options;
}

// Entry order is the index: the four models take 0 to 3, so the motions land on 4 and 5.
void LoadPieceBank(BankFolder& folder, int32_t bank) {
    BankLists lists(1);
    for (int32_t i = 0; i < 4; ++i) lists[0].push_back(BankEntry("KMDL", MakeManyNodeCubeModel(3)));
    lists[0].push_back(BankEntry("KMOT", MakeTranslationMotion(1, 40.0f, 4.0f)));
    lists[0].push_back(BankEntry("KMOT", MakeTranslationMotion(1, 50.0f, 5.0f)));
    LoadBankNow(folder, bank, lists);
}

}  // namespace

BossBench::BossBench(const BossBenchOptions& options) : bench(BossBaseOptions(options.chargeEffect)) {
    BankLists desert(1);
    desert[0].push_back(BankEntry("KMDL", MakeManyNodeCubeModel(kBossDesertNodes)));
    // The model holds entry 0, so motion m lands on entry m; motion 3 has length 30.
    for (int32_t m = 1; m <= 8; ++m)
        desert[0].push_back(BankEntry("KMOT", MakeTranslationMotion(1, 10.0f * m, 1.0f)));
    for (const auto& extra : options.desertExtras) desert[0].push_back(BankEntry("KMOT", extra));
    LoadBankNow(bench.rig.Effects().Folder(), kBossDesertBank, desert);
    LoadPieceBank(bench.rig.Effects().Folder(), kBossMotherShipBank);
    LoadPieceBank(bench.rig.Effects().Folder(), kBossTowerBank);
    bench.rig.Script("ENEMY_HP_FACTOR_TWO_PLAYER = 1");
    // Runs after the line above, so the caller's script can override that factor.
    if (options.script != nullptr && options.script[0] != '\0') bench.rig.Script(options.script);
    // The bench's own common enemy makes way for the boss.
    if (bench.enemy != nullptr) {
        bench.enemy->RemoveFromScene();
        bench.enemy->Grabable::Release();
        bench.enemy = nullptr;
        bench.form = nullptr;
    }
    enemy = Enemy::Create(2, options.type, SceneMgr_GetRootNode(), KaVector{0, 0, 0, 1}, SceneNodeRotation{}, -1);
    // EXPECT does not stop the constructor, hence the null check that follows; `enemy` and `form`
    // then stay null.
    EXPECT_NE(enemy, nullptr);
    if (enemy != nullptr) {
        enemy->SetMaxHitPoints(options.hitPoints);
        enemy->SetHitPoints(options.hitPoints);
        form = enemy->GetForm();
    }
    // Code that goes through the inner bench now finds the boss instead of the cleared pointers.
    bench.enemy = enemy;
    bench.form = form;
    Frame();
}

BossBench::~BossBench() = default;

Enemy* BossBench::Create(int32_t id, int32_t type) {
    return Enemy::Create(id, type, nullptr, KaVector{0, 0, 0, 1}, SceneNodeRotation{}, -1);
}

void BossBench::Destroy(Enemy* enemy) {
    if (enemy == nullptr) return;
    ::SceneNode* node = enemy->GetNode();
    // The node is fetched beforehand because the enemy may not outlive this release.
    enemy->Grabable::Release();
    if (node != nullptr) node->Release();
}

}  // namespace testsupport
