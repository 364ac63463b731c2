/*
 * Keeps a game's tallies per player and round in one heap block and derives sums, stars and grades
 * from them. GameStatistics_Create must run first; without the block, records and setters do
 * nothing and the value queries return 0 or -1. Events enter through GameStatistics_Record, whose
 * kind selects a counter to raise or a value to set, and the current CB round set beforehand
 * decides which round counter rises too. Rounds belong to groups of three consecutive indices,
 * which the group queries add up.
 */
#include "game/game_statistics.h"

#include <new>

#include "framework/base/vo_debug.h"
#include "game/game_mgr_services.h"
#include "player/player_enums.h"
#include "player/player_mgr_services.h"

namespace {

// Added up in threes by GameStatistics_GetGroupMax: group 0 gives 2 + 4 + 5 = 11.
constexpr int32_t kRoundMaxima[GS_ROUND_COUNT] = {2, 4, 5, 4, 5, 6, 3, 4, 4, 2, 5, 4};
// A rank of 5 earns no stars in GameStatistics_GetGroupStars, so a round with no recorded rank
// adds nothing there.
constexpr int32_t kInitialSemiRank = 5;
constexpr int32_t kGradeCount = 6;
// Lowest score for grades 0 to 5, the first row for one player and the second for two. Each row
// must descend and end in 0, because the lookup takes the first threshold that is met.
constexpr int32_t kGradeThresholds[2][kGradeCount] = {
    {813750, 630000, 472500, 388750, 300000, 0},
    {1375000, 1102500, 886250, 730000, 550000, 0},
};
constexpr int32_t kBossBattleKind = 9;
// Highest times for the ratings 1.0, 0.8 and 0.5. Each row must ascend, since the limits are
// tested from left to right.
constexpr int32_t kFriendshipRows[10][3] = {
    {360, 380, 410}, {160, 180, 210}, {270, 290, 320}, {340, 360, 392}, {340, 360, 392},
    {150, 170, 200}, {210, 230, 260}, {260, 280, 310}, {250, 270, 300}, {350, 370, 400},
};

GameStatisticsBlock* g_statistics = nullptr;

bool IsPlayer(int32_t player) { return player >= 0 && player < GS_PLAYER_COUNT; }
bool IsRound(int32_t round) { return round >= 0 && round < GS_ROUND_COUNT; }
bool IsGroup(int32_t group) { return group >= 0 && group < GS_GROUP_COUNT; }

void Reset(GameStatisticsBlock& block) {
    // Clears everything first, because the starting values set below are the ones that are not
    // zero.
    block = {};
    for (auto& values : block.player) {
        for (int32_t round = 0; round < GS_ROUND_COUNT; ++round) {
            values[GS_SEMI_RANK_BASE + round] = kInitialSemiRank;
            values[GS_ROUND_VALUE_BASE + round] = kInitialSemiRank;
        }
    }
    for (int32_t& eval : block.finalEval) eval = -1;
    for (int32_t round = 0; round < GS_ROUND_COUNT; ++round) {
        block.roundWeights[round] = 1.0f;
        block.roundMaxima[round] = kRoundMaxima[round];
    }
    block.currentCBRound = -1;
    block.currentQTERound = -1;
}

// Answers 0 for a missing block or a bad player or index, so callers only have to check their own
// round or group.
int32_t PlayerValue(int32_t player, int32_t index) {
    if (g_statistics == nullptr || !IsPlayer(player) || index < 0 || index >= GS_PLAYER_VALUES) return 0;
    return g_statistics->player[player][index];
}

// Needs an existing block and a valid player; GameStatistics_Record checks both before calling.
void CountForPlayer(int32_t kind, int32_t player, int32_t amount) {
    int32_t* values = g_statistics->player[player];
    // Kind 4 adds the amount, while the other kinds count one event and ignore it.
    if (kind == 4) {
        values[4] += amount;
        return;
    }
    ++values[kind];
    // Kind 3 also raises the counter of the current CB round. While that round is -1, only the
    // total rises.
    if (kind == 3 && IsRound(g_statistics->currentCBRound)) ++values[GS_ROUND_COUNT_BASE + g_statistics->currentCBRound];
}

bool Refuse(int32_t kind, int32_t a, int32_t b, int32_t c) {
    VoPrintError("GameStatistics_Record(%d, %d, %d, %d): index out of range", kind, a, b, c);
    return false;
}

// Sets player value base + index; index must lie below limit.
bool SetPlayerValue(int32_t kind, int32_t player, int32_t base, int32_t index, int32_t limit, int32_t a, int32_t b,
                    int32_t value) {
    // The limit keeps a write inside its own range of the player's array, out of the values stored
    // behind it.
    if (!IsPlayer(player) || index < 0 || index >= limit) return Refuse(kind, a, b, value);
    g_statistics->player[player][base + index] = value;
    return true;
}

}  // namespace

// Also works as a restart: an existing block is reset, not allocated again.
void GameStatistics_Create() {
    if (g_statistics == nullptr) g_statistics = new (std::nothrow) GameStatisticsBlock;
    if (g_statistics != nullptr) Reset(*g_statistics);
}

void GameStatistics_Destroy() {
    delete g_statistics;
    g_statistics = nullptr;
}

const GameStatisticsBlock* GameStatistics_GetBlock() {
    return g_statistics;
}

// The arguments change places with the kind: 0 to 5 and 8 take the player in a, while 6 and 7 take
// the round in a and the player in b. A refused index is logged but still returns 1; 0 means there
// is no block.
int32_t GameStatistics_Record(int32_t kind, int32_t a, int32_t b, int32_t c) {
    if (g_statistics == nullptr) return 0;
    switch (kind) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
        // Player 2 is both players, as the player manager reads it (a shared explosion's kill).
        if (!IsPlayer(a) && a != player::PID_Both) {
            Refuse(kind, a, b, c);
            break;
        }
        for (int32_t player = 0; player < GS_PLAYER_COUNT; ++player) {
            // For both players the event counts in full for each, not split between them.
            if (a == player || a == player::PID_Both) CountForPlayer(kind, player, b);
        }
        break;
    case 6:
        SetPlayerValue(kind, b, GS_SEMI_RANK_BASE, a, GS_ROUND_COUNT, a, b, c);
        break;
    case 7:
        SetPlayerValue(kind, b, GS_ROUND_VALUE_BASE, a, GS_ROUND_COUNT, a, b, c);
        break;
    case 8:
        SetPlayerValue(kind, a, GS_GROUP_VALUE_BASE, b, GS_PLAYER_VALUES - GS_GROUP_VALUE_BASE, a, b, c);
        break;
    case 10:
        ++g_statistics->sharedCounter;
        break;
    default:
        break;
    }
    return 1;
}

void GameStatistics_SetCurrentCBRound(int32_t round) {
    if (g_statistics == nullptr) return;
    // Stored without a range check; CountForPlayer tests it before using it as an index.
    g_statistics->currentCBRound = round;
    // Ending the round with -1 also sets the damage reduction to 0 for player 2, which stands for
    // both players.
    if (round == -1) PlayerMgr_SetDamageReduction(2, 0.0f);
}

void GameStatistics_SetCurrentQTERound(int32_t round) {
    if (g_statistics == nullptr) return;
    g_statistics->currentQTERound = round;
    if (round == -1) PlayerMgr_SetDamageReduction(2, 0.0f);
}

int32_t GameStatistics_GetCurrentCBRound() {
    return g_statistics != nullptr ? g_statistics->currentCBRound : -1;
}

int32_t GameStatistics_GetCurrentQTERound() {
    return g_statistics != nullptr ? g_statistics->currentQTERound : -1;
}

int32_t GameStatistics_GetCBFinalEval(int32_t group) {
    return g_statistics != nullptr && IsGroup(group) ? g_statistics->finalEval[group] : -1;
}

void GameStatistics_SetCBFinalEval(int32_t group, int32_t value) {
    if (g_statistics != nullptr && IsGroup(group)) g_statistics->finalEval[group] = value;
}

int32_t GameStatistics_GetCBSemiRank(int32_t player, int32_t round) {
    return IsRound(round) ? PlayerValue(player, GS_SEMI_RANK_BASE + round) : 0;
}

int32_t GameStatistics_GetRoundCount(int32_t player, int32_t round) {
    return IsRound(round) ? PlayerValue(player, GS_ROUND_COUNT_BASE + round) : 0;
}

int32_t GameStatistics_GetGroupValue(int32_t player, int32_t index) {
    // The upper end is checked in PlayerValue. A negative index has to be stopped here, or it
    // would read the values stored before this base.
    return index >= 0 ? PlayerValue(player, GS_GROUP_VALUE_BASE + index) : 0;
}

int32_t GameStatistics_GetGroupSum(int32_t player, int32_t group) {
    if (!IsGroup(group)) return 0;
    int32_t sum = 0;
    // Group 2, for example, adds rounds 6, 7 and 8.
    for (int32_t i = 0; i < 3; ++i) sum += PlayerValue(player, GS_ROUND_COUNT_BASE + group * 3 + i);
    return sum;
}

int32_t GameStatistics_GetGroupStars(int32_t player, int32_t group) {
    // The block and player checks matter here: PlayerValue would answer 0 for them, and a rank of
    // 0 earns full stars.
    if (g_statistics == nullptr || !IsGroup(group) || !IsPlayer(player)) return 0;
    int32_t stars = 0;
    for (int32_t i = 0; i < 3; ++i) {
        int32_t r = PlayerValue(player, GS_SEMI_RANK_BASE + group * 3 + i);
        // Each comparison that holds adds one star, so lower ranks earn more: 5 gives none, 3
        // gives two, and 0 or less gives five. A group can reach 15.
        stars += (r < 5) + (r < 4) + (r < 3) + (r < 2) + (r <= 0);
    }
    return stars;
}

int32_t GameStatistics_GetGroupMax(int32_t group) {
    if (g_statistics == nullptr || !IsGroup(group)) return 0;
    int32_t sum = 0;
    for (int32_t i = 0; i < 3; ++i) sum += g_statistics->roundMaxima[group * 3 + i];
    return sum;
}

// Grade 0 needs the highest score. For one player, 500000 misses 630000 but reaches 472500, which
// is grade 2; for two players the same score is grade 5. A negative score or a missing block
// returns 0 as well.
int32_t GameStatistics_GetGrade(bool twoPlayers, int32_t score) {
    if (g_statistics == nullptr || score < 0) return 0;
    const int32_t* thresholds = kGradeThresholds[twoPlayers ? 1 : 0];
    for (int32_t grade = 0; grade < kGradeCount; ++grade) {
        if (score >= thresholds[grade]) return grade;
    }
    return kGradeCount - 1;
}

float GameStatistics_GetBossFriendshipRating(int32_t stageIndex, int32_t type, int32_t time) {
    int32_t row = 0;
    if (stageIndex == 1) {
        row = 6;
    } else if (stageIndex == 2) {
        // Types 1 to 3 of stage 2 use rows 7 to 9; any other type shares row 0 with the remaining
        // stages.
        row = type >= 1 && type <= 3 ? 6 + type : 0;
    }
    const int32_t* limits = kFriendshipRows[row];
    // The limits are inclusive. Stage 2, type 1 has 260, 280 and 310, so a time of 270 rates 0.8
    // and 311 rates 0.
    if (time <= limits[0]) return 1.0f;
    if (time <= limits[1]) return 0.8f;
    if (time <= limits[2]) return 0.5f;
    return 0.0f;
}

void GameStatistics_AddBossBattleFriendship(int32_t stageIndex, int32_t type, int32_t time) {
    float rating = GameStatistics_GetBossFriendshipRating(stageIndex, type, time);
    if (stageIndex == 1) {
        for (int32_t player = 0; player < GS_PLAYER_COUNT; ++player) {
            GameStatistics_Record(kBossBattleKind, player, static_cast<int32_t>(rating * 10.0f), 0);
        }
    } else if (stageIndex == 2 && type >= 1 && type <= 3) {
        GameStatistics_Record(kBossBattleKind, 0, static_cast<int32_t>(rating * 8.0f), 0);
    }
}

void GameStatistics_ScriptAddBossBattleFriendship(int32_t type, float time, int32_t /*unused*/) {
    // A time beyond the int range (or NaN) is slower than any threshold.
    const bool inRange = time > -2147483520.0f && time < 2147483520.0f;
    // The cast drops the fraction, so 360.9 still meets a limit of 360. INT32_MAX lies above every
    // limit and rates 0.
    const int32_t frames = inRange ? static_cast<int32_t>(time) : INT32_MAX;
    GameStatistics_AddBossBattleFriendship(GmMgr_GetStageNo(), type, frames);
}
