// Values the articles hand to the player manager and the statistics.
#pragma once

#include <cstdint>

namespace articles {

// PlayerMgr_Command kinds.
inline constexpr int32_t kCmdAddScore = 0;
inline constexpr int32_t kCmdCountHit = 2;
inline constexpr int32_t kCmdShowBonus = 9;
// The score type of an article's destruction.
inline constexpr int32_t kScoreTypeArticle = 1;
// GameStatistics_Record kinds.
inline constexpr int32_t kStatShotHit = 1;
inline constexpr int32_t kStatDestroyed = 2;
// Player 2: both players.
inline constexpr int32_t kBothPlayers = 2;
// The game camera's slot of the camera table.
inline constexpr int32_t kGameCameraSlot = 9;

}  // namespace articles
