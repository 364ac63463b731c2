// Game statistics: per-game counters and evaluations of the co-operative battle ("CB") rounds and
// other play events. The block exists while the game manager lives; without it every query gives
// its neutral answer and every update does nothing.
#pragma once

#include <cstdint>

inline constexpr int32_t GS_PLAYER_COUNT = 2;
inline constexpr int32_t GS_ROUND_COUNT = 12;
inline constexpr int32_t GS_GROUP_COUNT = 4;
inline constexpr int32_t GS_PLAYER_VALUES = 44;
// Player value layout: 0-5 counters of record kinds 0-5, then per round the kind-3 counts, the
// semi-ranks (kind 6) and the kind-7 values; kind 8 writes 40-43, sharing 40 and 41 with kind 7.
inline constexpr int32_t GS_ROUND_COUNT_BASE = 6;
inline constexpr int32_t GS_SEMI_RANK_BASE = 18;
inline constexpr int32_t GS_ROUND_VALUE_BASE = 30;
inline constexpr int32_t GS_GROUP_VALUE_BASE = 40;

struct GameStatisticsBlock {
    int32_t player[GS_PLAYER_COUNT][GS_PLAYER_VALUES];
    int32_t sharedCounter;
    int32_t roundValues[GS_ROUND_COUNT];
    int32_t roundRecords[GS_ROUND_COUNT];
    int32_t finalEval[GS_GROUP_COUNT];
    float roundWeights[GS_ROUND_COUNT];
    int32_t roundMaxima[GS_ROUND_COUNT];
    int32_t currentCBRound;
    int32_t currentQTERound;
};

void GameStatistics_Create();
void GameStatistics_Destroy();
const GameStatisticsBlock* GameStatistics_GetBlock();  // null without block

// 0 without block, else 1. Kinds: 0,1,2,5 count for player a; 3 also counts in the current round;
// 4 adds b; 6 and 7 set round a of player b to c; 8 sets group value b of player a to c; 10 counts
// the shared counter; others (9 among them) change nothing. Out-of-range players, rounds and
// indexes are refused with a message.
int32_t GameStatistics_Record(int32_t kind, int32_t a, int32_t b, int32_t c);

// -1 means none; clearing the co-battle round also clears both players' damage reduction.
void GameStatistics_SetCurrentCBRound(int32_t round);
void GameStatistics_SetCurrentQTERound(int32_t round);
int32_t GameStatistics_GetCurrentCBRound();   // -1 without block
int32_t GameStatistics_GetCurrentQTERound();  // -1 without block

int32_t GameStatistics_GetCBFinalEval(int32_t group);  // -1 for other groups and without block
void GameStatistics_SetCBFinalEval(int32_t group, int32_t value);
int32_t GameStatistics_GetCBSemiRank(int32_t player, int32_t round);    // 0 without block
int32_t GameStatistics_GetRoundCount(int32_t player, int32_t round);    // 0 without block
int32_t GameStatistics_GetGroupValue(int32_t player, int32_t index);    // 0 without block
int32_t GameStatistics_GetGroupSum(int32_t player, int32_t group);      // 0 for other groups
// Per semi-rank r of the group's three rounds: (r < 5) + (r < 4) + (r < 3) + (r < 2) + (r <= 0).
int32_t GameStatistics_GetGroupStars(int32_t player, int32_t group);
int32_t GameStatistics_GetGroupMax(int32_t group);  // 11, 15, 11, 11; 0 for others or without block
// Grade 0 (best) to 5 of a score; a negative score has grade 0.
int32_t GameStatistics_GetGrade(bool twoPlayers, int32_t score);

// Boss battle friendship rating (1.0, 0.8, 0.5 or 0) of a battle time in the stage's row.
float GameStatistics_GetBossFriendshipRating(int32_t stageIndex, int32_t type, int32_t time);
// Records the rating (x 10 for both players in stage index 1, x 8 for player 1 in stage index 2)
// as record kind 9.
void GameStatistics_AddBossBattleFriendship(int32_t stageIndex, int32_t type, int32_t time);
// The scripts' form: the current stage, the time truncated to whole frames; the third argument
// of the script function is not used.
void GameStatistics_ScriptAddBossBattleFriendship(int32_t type, float time, int32_t unused);
