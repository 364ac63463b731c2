// The game manager's rules that need no manager: continue countdown arithmetic, auto-play types,
// boss-defeat bonus, stage type matches, ranking places and the scene-init line.
#pragma once

#include <cstdint>
#include <string>

struct RankEntry;
struct RankEntryBoth;

// (CONTINUE COUNTDOWN index x 10 + 14) x 120 frames; an index outside 0-2 reads as 0.
float GmMgr_FullContinueCountdown(int32_t countdownIndex);
// The value the continue widget shows for a countdown.
float GmMgr_ContinueShownValue(float countdown);
// A tick sound is due: every 120 frames while more than 840 remain, every 240 below.
bool GmMgr_IsContinueTickDue(float mark, float countdown);
// The counting voice for a shown value: 80 + trunc(shown / 120) when that is 0-10, else -1.
int32_t GmMgr_ContinueVoiceCue(float shown);
// A trigger press during the countdown: a whole multiple of 120 below it once 360 frames have
// passed, else the countdown unchanged.
float GmMgr_SnapContinueCountdown(float countdown, float full);

// Auto-play type 0-3 of player 0 or 1 from the exec options (any other player: 0); with
// FPS_MAX_300 any non-zero type reads 2; 0 for both once auto play's one game is over (below).
int32_t GmMgr_AutoPlayTypeFromOptions(int32_t player);

// For end-to-end runs that follow a played game into the attract loop: auto play holds START and
// plays without paying, so it starts the next game at once. With VO_AUTOPLAY_ONE_GAME=1 auto play
// stops when its first game ends, and the attract loop runs on the devices' input alone.
inline constexpr const char* kAutoPlayOneGameVariable = "VO_AUTOPLAY_ONE_GAME";
// The game end: ends auto play when the variable asks for one game (a value other than 0 or 1 is
// reported and read as 0).
void GmMgr_OnGameEnded();
bool GmMgr_IsAutoPlayOver();
// Back to auto play by the options (tests).
void GmMgr_ResetAutoPlayOver();

// adjust + base - continues x unit, at least base / 4, cut down to a multiple of 10.
int32_t GmMgr_BossDefeatBonus(int32_t base, int32_t unit, int32_t adjust, int32_t continues);

bool GmMgr_MatchStageType1(int32_t stage, int32_t type);
bool GmMgr_MatchStageType2(int32_t stage, int32_t type);
// The stage index as the scripts read it: limited to 0-4.
int32_t GmMgr_GetStageNoClamped();

// "Stage%s - Scene%d" ("?" for a stage outside 0-3) and " SKIPPED\n" below the start scene, else
// " START\n".
std::string GmMgr_SceneInitLine(int32_t stage, int32_t scene, int32_t startScene);

// 100 x scores / max scores, truncated; 0 when the max scores sum to 0 or less.
int32_t GmMgr_AchievementPercentage(int32_t scoreSum, int32_t maxSum);

// Row 10 of the table is beaten: a higher score, or an equal one with a percentage not below.
bool GmMgr_EarnsRankingPlace(int32_t score, int32_t percentage, int32_t lastScore, int32_t lastPercentage);
// Puts the entry in front of the ten rows, sorts stably (score, then percentage, both
// descending) and keeps ten; returns the place of the entry, -1 when it fell out.
int32_t GmMgr_InsertRankingOne(RankEntry* rows, const RankEntry& entry);
int32_t GmMgr_InsertRankingBoth(RankEntryBoth* rows, const RankEntryBoth& entry);

// A countdown per loop id for auto play: restarted from `start` when the id changes; true on the
// call that takes it from 1 to 0.
class GmMgrSkipLoopCounter {
public:
    bool Check(int32_t id, int32_t start);

private:
    int32_t m_Id = -1;
    int32_t m_Count = 0;
    bool m_Started = false;
};
