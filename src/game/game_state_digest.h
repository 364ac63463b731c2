// The state digest of the automated test: every kGameStateDigestPeriod frames of the game
// manager one log line with the frame, the mode, the game manager's state, each player's score,
// life and combo, and a hash of the live enemies' and articles' ids and rounded positions, so that
// two runs can be compared line by line.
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

struct GameDigest {
    uint64_t frame = 0;
    int32_t mode = -1;
    int32_t state = 0;
    GameDigestPlayer players[2];
    std::vector<GameDigestEntity> entities;
};

// Positions count to a tenth of a unit; the hash does not depend on the entities' order. A
// position that is not finite hashes as one fixed value.
uint64_t GameDigest_HashEntities(const std::vector<GameDigestEntity>& entities);
// "digest: frame F mode M state S p1 SCORE/LIFE/COMBO p2 SCORE/LIFE/COMBO enemies N articles N hash H"
std::string GameDigest_FormatLine(const GameDigest& digest);
// The digest of the running game.
GameDigest GameDigest_Collect(uint64_t frame, int32_t gameMgrState);
