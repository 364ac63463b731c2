// Player and weapon managers that record what the special items ask of them: the player
// commands, the weapon requests, the energy-item picks and the playing checks, with the weapon
// kind and weapon object each player holds set by the test.
#pragma once

#include <cstdint>
#include <vector>

#include "player/player_mgr_services.h"
#include "player/weapon_mgr_services.h"

namespace testsupport {

class CountingWeapon : public KV2Weapon {
public:
    CountingWeapon() : KV2Weapon(0, 0, nullptr) {}
    int32_t GetCounterValue() const override { return count; }
    int32_t count = 0;
};

class RewardRecorder : public PlayerMgrQueries, public WeaponMgrQueries {
public:
    RewardRecorder() {
        PlayerMgr_SetQueries(this);
        WeaponMgr_SetQueries(this);
    }
    ~RewardRecorder() override {
        PlayerMgr_SetQueries(nullptr);
        WeaponMgr_SetQueries(nullptr);
    }
    RewardRecorder(const RewardRecorder&) = delete;
    RewardRecorder& operator=(const RewardRecorder&) = delete;

    struct CommandCall {
        int32_t player, command, value, type, index;
        bool operator==(const CommandCall&) const = default;
    };
    struct Request {
        int32_t player, kind;
        float amount;
        bool operator==(const Request&) const = default;
    };

    int32_t IsPlaying(int32_t player, int32_t) override {
        return player >= 0 && player < 2 ? playing[player] : 0;
    }
    int32_t GetPlayingSide(int32_t, int32_t) override { return 2; }
    void Command(int32_t player, int32_t command, int32_t value, int32_t type, int32_t index) override {
        commands.push_back({player, command, value, type, index});
    }
    int32_t GetWeaponKind(int32_t player) override { return player >= 0 && player < 2 ? weaponKind[player] : 9; }
    KV2Weapon* GetWeapon(int32_t player) override { return player >= 0 && player < 2 ? weapon[player] : nullptr; }
    void RequestWeapon(int32_t player, int32_t kind, float amount) override {
        requests.push_back({player, kind, amount});
    }
    void PickEnergyItem(int32_t show) override { energyPicks.push_back(show); }

    int32_t playing[2] = {1, 1};
    int32_t weaponKind[2] = {9, 9};
    KV2Weapon* weapon[2] = {nullptr, nullptr};
    std::vector<CommandCall> commands;
    std::vector<Request> requests;
    std::vector<int32_t> energyPicks;
};

}  // namespace testsupport
