/*
 * Runs the calls that enemy code makes into the player side twice: with no manager installed,
 * where they must give fixed fallback answers, and with a recorder that answers and logs them. One
 * table drives both passes, so the two expected answers of a call sit side by side. The recorder
 * installs itself when constructed and takes itself out when destroyed, so the pass without
 * managers has to come first. Its log then proves which arguments arrived and in what order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "player/enemy_hit_services.h"
#include "player/player_mgr_services.h"
#include "player/weapon_mgr_services.h"

namespace {

// The log holds the first two components cut to whole numbers, 320,180; the other two are not
// logged.
const float kPosition[4] = {320, 180, 0, 1};

JumpBulletSpawn MakeSpawn() {
    return JumpBulletSpawn{1, {1, 2, 3, 1}, {0, 0, -1, 0}, {0, 1, 0, 0}};
}

// Every call the enemies make to the player side, as one row: what it answers.
struct ServiceCall {
    const char* name;
    std::function<int32_t()> call;
    int32_t noManager;
    int32_t withManager;
};

// The HasPowerUpWeapon rows follow from the recorder's GetPowerUpWeapon: player 1 holds 4, so kind
// 4 matches and kind 5 does not, while player 0 gets -1 and matches nothing. Both WeaponMgr rows
// expect the same answer twice because the recorder installs no weapon manager.
std::vector<ServiceCall> Calls() {
    return {
        {"GetPowerUpWeapon", [] { return PlayerMgr_GetPowerUpWeapon(1); }, -1, 4},
        {"HasPowerUpWeapon kind 4", [] { return int32_t{PlayerMgr_HasPowerUpWeapon(1, 4)}; }, 0, 1},
        {"HasPowerUpWeapon kind 5", [] { return int32_t{PlayerMgr_HasPowerUpWeapon(1, 5)}; }, 0, 0},
        {"HasPowerUpWeapon other player", [] { return int32_t{PlayerMgr_HasPowerUpWeapon(0, 4)}; }, 0, 0},
        {"GetAllyCannonPlayer", [] { return PlayerMgr_GetAllyCannonPlayer(); }, 2, 1},
        {"DamagePlayer", [] { return PlayerMgr_DamagePlayer(2, 18, 5, 30, 0, kPosition, 0, 1.0f); }, 0, 1},
        {"WeaponMgr_GetWeaponKind", [] { return WeaponMgr_GetWeaponKind(0); }, kWeaponKindNoManager,
         kWeaponKindNoManager},
        {"WeaponMgr_GetWeapon", [] { return int32_t{WeaponMgr_GetWeapon(0) != nullptr}; }, 0, 0},
        {"JumpBullet_Spawn",
         [] {
             // The spawn call gives no answer, so the row returns a constant 0 and the log is what
             // proves the arrival.
             JumpBullet_Spawn(MakeSpawn());
             return 0;
         },
         0, 0},
    };
}

class RecordingPlayerSide : public PlayerMgrQueries, public EnemyHitHandler {
public:
    RecordingPlayerSide() {
        PlayerMgr_SetQueries(this);
        PlayerMgr_SetEnemyHitHandler(this);
    }
    ~RecordingPlayerSide() override {
        // Without this reset the player side would keep pointers to a destroyed object.
        PlayerMgr_SetQueries(nullptr);
        PlayerMgr_SetEnemyHitHandler(nullptr);
    }
    int32_t IsPlaying(int32_t, int32_t) override { return 1; }
    int32_t GetPlayingSide(int32_t, int32_t) override { return 2; }
    int32_t GetPowerUpWeapon(int32_t player) override {
        log.push_back("powerup " + std::to_string(player));
        return player == 1 ? 4 : -1;
    }
    int32_t GetAllyCannonPlayer() override { return 1; }
    int32_t DamagePlayer(int32_t player, int32_t attacker, int32_t source, int32_t damage,
                         int32_t randomPosition, const float position[4], int32_t effectValue,
                         float effectScale) override {
        log.push_back("damage " + std::to_string(player) + " " + std::to_string(attacker) + " " +
                      std::to_string(source) + " " + std::to_string(damage) + " " +
                      std::to_string(randomPosition) + " " + std::to_string(static_cast<int>(position[0])) +
                      "," + std::to_string(static_cast<int>(position[1])) + " " +
                      std::to_string(effectValue) + " " + std::to_string(effectScale));
        return 1;
    }
    void SpawnJumpBullet(const JumpBulletSpawn& record) override {
        // One component per vector is enough to tell them apart: point z 3, direction z -1 and
        // normal y 1 give "jump 1 3 -1 1".
        log.push_back("jump " + std::to_string(record.player) + " " + std::to_string(int(record.point[2])) +
                      " " + std::to_string(int(record.direction[2])) + " " +
                      std::to_string(int(record.normal[1])));
    }
    std::vector<std::string> log;
};

TEST(PlayerSideServicesTest, AnswersWithoutAndWithTheManagers) {
    for (const ServiceCall& c : Calls())
        EXPECT_EQ(c.call(), c.noManager) << c.name << " without the managers";

    RecordingPlayerSide recorder;
    for (const ServiceCall& c : Calls()) EXPECT_EQ(c.call(), c.withManager) << c.name << " with a handler";

    // Three of the four powerup entries come from HasPowerUpWeapon, which asks GetPowerUpWeapon
    // and compares. GetAllyCannonPlayer leaves no entry because the recorder does not log it.
    const std::vector<std::string> expected = {
        "powerup 1",   "powerup 1",     "powerup 1", "powerup 0", "damage 2 18 5 30 0 320,180 0 1.000000",
        "jump 1 3 -1 1",
    };
    EXPECT_EQ(recorder.log, expected) << "each call reaches the handler once with its arguments";
}

}  // namespace
