// The state digest of the automated test: every kGameStateDigestPeriod frames of the game
// manager one log line with the frame, the mode, the game manager's state, each player's score,
// life and combo, a hash of the live enemies' and articles' ids and rounded positions, the live
// enemies' hit points and the breakable props' hit points, so that two runs can be compared line
// by line and a hit or a broken prop shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint64_t kGameStateDigestPeriod = 60;

struct GameDigestPlayer {
    int32_t score = 0;
    int32_t life = 0;
    int32_t combo = 0;
};

// One live entity: kind 0 enemy, 1 article; its script id and world position.
struct GameDigestEntity {
    int32_t kind = 0;
    int32_t id = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// An enemy's or a prop's hit points by script id. A prop id whose props are all gone (broken and
// released) is listed with `gone` set.
struct GameDigestHealth {
    int32_t id = 0;
    float hp = 0.0f;
    bool gone = false;
};

struct GameDigest {
    uint64_t frame = 0;
    int32_t mode = -1;
    int32_t state = 0;
    GameDigestPlayer players[2];
    std::vector<GameDigestEntity> entities;
    std::vector<GameDigestHealth> enemyHp;
    std::vector<GameDigestHealth> props;
};

// Positions count to a tenth of a unit; the hash does not depend on the entities' order. A
// position that is not finite hashes as one fixed value.
uint64_t GameDigest_HashEntities(const std::vector<GameDigestEntity>& entities);
// "digest: frame F mode M state S p1 SCORE/LIFE/COMBO p2 SCORE/LIFE/COMBO enemies N articles N hash H
//  hp ID:HP ... props ID:HP ..." with the ids ascending, hit points to a tenth, "-" for a prop id
// with no prop left and "nan" for hit points that are not finite.
std::string GameDigest_FormatLine(const GameDigest& digest);
// The digest of the running game.
GameDigest GameDigest_Collect(uint64_t frame, int32_t gameMgrState);
