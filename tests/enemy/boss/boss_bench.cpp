/*
 * Builds in memory the model and motion banks that the boss tests load, and makes the extra
 * enemies and ground they need. Motions are written as chunk bytes, wrapped as bank entries and
 * pushed in order, so an entry's place in the list is the index a test looks it up by. Enemies
 * come in a pair of calls: one creates under the scene root, the other takes the enemy out and
 * gives back the reference.
 */
#include "boss_bench.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "datakit/xw_container_writer.h"
#include "enemy/enemy.h"
#include "physics/rigid_body.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "support/game/bank_fixture.h"
#include "support/scene/entity_fixture.h"

namespace testsupport {

std::vector<uint8_t> MakeKeyedNodeMotion(int32_t node, const std::vector<PathKey>& keys) {
    // The range comes from the first and last key alone, so keys must be in frame order; no keys
    // give the range 0 to 0.
    const int16_t first = keys.empty() ? 0 : keys.front().frame;
    const int16_t last = keys.empty() ? 0 : keys.back().frame;
    XwContainerWriter w;
    w.BeginChunk("XZMO");
    w.U32(0x1 | 0x20000);
    w.F32(first);
    w.F32(last);
    w.I32(2);
    w.Ptr("keyed.channels");
    w.Label("keyed.channels");
    const struct {
        uint32_t target;
        const char* label;
    } channels[2] = {{0x700, "keyed.translation"}, {0x10 | 0x3800, "keyed.rotation"}};
    // Both channels carry the same key count because both key tables below are written from the
    // same list.
    for (const auto& c : channels) {
        w.U32(c.target);
        w.U32(2 | 0x20000);
        w.I32(node);
        w.F32(first);
        w.F32(last);
        w.F32(first);
        w.F32(last);
        w.U32(static_cast<uint32_t>(keys.size()));
        w.U32(0);
        w.Ptr(c.label);
    }
    w.Label("keyed.translation");
    for (const PathKey& k : keys) w.Key(kKeyVector, {double(k.frame), k.position[0], k.position[1], k.position[2]});
    w.Label("keyed.rotation");
    for (const PathKey& k : keys)
        w.Key(kKeyAngles16, {double(k.frame), double(k.angles[0]), double(k.angles[1]), double(k.angles[2])});
    w.EndChunk();
    return w.Build();
}

FormBenchBank ThuddBank(const std::vector<std::vector<PathKey>>& motions) {
    FormBenchBank bank{42, {}};
    bank.entries.push_back(BankEntry("KMDL", MakeManyNodeCubeModel(kThuddNodes)));
    for (const auto& keys : motions) bank.entries.push_back(BankEntry("KMOT", MakeKeyedNodeMotion(1, keys)));
    return bank;
}

FormBenchBank ThuddTankBank() {
    return FormBenchBank{41, {BankEntry("KMDL", MakeManyNodeCubeModel(kThuddTankNodes))}};
}

FormBenchBank EchoPulseBank(const std::vector<int32_t>& skipMotions) {
    const int32_t modelNodes[5] = {kEchoPulseCarNodes, 3, kEchoPulseTentacleNodes, kEchoPulseNodes, 4};
    FormBenchBank bank{97, {}};
    auto motion = [&](int32_t entry) {
        if (std::find(skipMotions.begin(), skipMotions.end(), entry) != skipMotions.end()) {
            // A skipped motion still fills its slot with a small model, so later entries keep
            // their indexes while a motion lookup at this one finds none.
            bank.entries.push_back(BankEntry("KMDL", MakeManyNodeCubeModel(3)));
        } else {
            bank.entries.push_back(BankEntry("KMOT", MakeTranslationMotion(1, kBank97MotionBase + entry, 1.0f)));
        }
    };
    motion(0);
    for (const int32_t nodes : modelNodes) bank.entries.push_back(BankEntry("KMDL", MakeManyNodeCubeModel(nodes)));
    for (int32_t entry = 6; entry <= 17; ++entry) motion(entry);
    return bank;
}

FormBenchBank JoltCrestBank() {
    return FormBenchBank{49, {BankEntry("KMDL", MakeManyNodeCubeModel(kJoltCrestNodes))}};
}

RigidBody* GroundBox(FormBench& bench, float top) {
    constexpr float kHalf = 10.0f;
    // The centre sits half a height under the top: a top of 2 puts it at -8.
    return bench.world.Box(0.0f, kHalf, D3DXVECTOR3(0.0f, top - kHalf, 0.0f), 0x00800000u, 0x0u);
}

Enemy* CreateEnemy(int32_t id, int32_t type, float hitPoints) {
    Enemy* enemy = Enemy::Create(id, type, SceneMgr_GetRootNode(), KaVector{0, 0, 0, 1}, SceneNodeRotation{}, -1);
    EXPECT_NE(enemy, nullptr);
    // EXPECT only records the failure, so the null still has to be handed back for the caller to
    // check.
    if (enemy == nullptr) return nullptr;
    enemy->SetMaxHitPoints(hitPoints);
    enemy->SetHitPoints(hitPoints);
    return enemy;
}

void DestroyEnemy(Enemy* enemy) {
    // Null is accepted, so a tear-down can call this after a failed creation.
    if (enemy == nullptr) return;
    enemy->RemoveFromScene();
    enemy->Grabable::Release();
}

}  // namespace testsupport
