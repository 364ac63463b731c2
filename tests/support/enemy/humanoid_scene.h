// A test humanoid form of type 2 at the origin (HP 100 of 100) in the weapon rig's scene with a
// physics world, the game camera at (0, 0, 10) looking down -z, the player side, achievement
// events, special-item hand-overs and the game statistics recorded.
#pragma once

#include <cstdint>
#include <vector>

#include "vfx/special_item_spawn.h"
#include "support/enemy/test_humanoid_form.h"
#include "support/enemy/weapon_rig.h"
#include "support/game/fake_managers.h"
#include "support/physics/world_rig.h"

namespace testsupport {

inline constexpr int32_t kHumanoidSceneType = 2;
inline constexpr int32_t kHumanoidSceneScore = 500;

class RecordingItems : public SpecialItemSpawner {
public:
    RecordingItems() { SpecialItem_SetSpawner(this); }
    ~RecordingItems() override { SpecialItem_SetSpawner(nullptr); }
    void Spawn(int32_t, const KaVector& at, float, float) override {
        ++spawned;
        positions.push_back(at);
    }
    void GiveDirect(int32_t player, const KaVector& at, int32_t) override {
        given.push_back(player);
        positions.push_back(at);
    }
    int32_t spawned = 0;
    std::vector<int32_t> given;
    // Where each item was spawned or handed over.
    std::vector<KaVector> positions;
};

class HumanoidScene {
public:
    HumanoidScene();
    ~HumanoidScene();
    HumanoidScene(const HumanoidScene&) = delete;
    HumanoidScene& operator=(const HumanoidScene&) = delete;

    // One rig frame and one physics step.
    void Frame();

    WorldRig world;
    WeaponRig rig{KaVector{0.0f, 0.0f, 10.0f, 1.0f}};
    HumanoidPlayerSide side;
    AchievementEvents events;
    FakeGameMgr game;
    RecordingItems items;
    Enemy* enemy = nullptr;
    TestHumanoidForm* form = nullptr;
};

}  // namespace testsupport
