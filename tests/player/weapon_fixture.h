// The players of FiringTest with the real weapon manager, the real gun objects and a game manager
// in a stage: the reticle types the weapons set, the weapon banks (the gatling's model, its barrels
// and the gun bank's draw and put-away motions) loaded on request, the gatling's tuning set from
// Lua and the scene objects of one kind found under the scene root.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "player/firing_fixture.h"
#include "player/weapon/kv2_weapon_mgr.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "support/game/bank_fixture.h"
#include "ui/ui_game_calls.h"

class CGameMgr;

namespace playertest {

class ReticleRecorder final : public UIGameCalls {
public:
    int32_t SetShootPointType(int32_t player, int32_t type) override {
        types.emplace_back(player, type);
        return 1;
    }
    std::vector<std::pair<int32_t, int32_t>> types;
};

class WeaponTest : public FiringTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Player 0 in play with his gun shown, and the weapon manager.
    KV2WeaponMgr* ReadyWithWeapons();
    KV2WeaponMgr* Weapons() { return WeaponMgr_Create(m_Root); }
    // Banks 0 (model 0), 12 (motions 6 and 7) and 140 (models 0 to 2) of small cube models.
    void LoadWeaponBanks();
    // Runs the Lua chunk (tuning globals).
    static void Lua(const char* chunk);
    // Steps until `done` holds, at most `limit` frames; the frames run.
    template <class Done>
    int32_t StepUntil(Done done, int32_t limit = 60) {
        int32_t frames = 0;
        while (!done() && frames < limit) {
            Step();
            ++frames;
        }
        return frames;
    }

    // The live scene objects of type T directly under the scene root.
    template <class T>
    static std::vector<T*> Under() {
        std::vector<T*> out;
        SceneMgr_GetRootNode()->ForEachLinkedChild([&out](SceneNode* child) {
            if (child->IsDead()) return;
            if (auto* object = dynamic_cast<T*>(child->GetObject())) out.push_back(object);
        });
        return out;
    }

    ReticleRecorder m_Reticles;
    CGameMgr* m_GameMgr = nullptr;
    std::unique_ptr<testsupport::BankFolder> m_Banks;
};

}  // namespace playertest
