/*
 * Works out countdowns, bonuses, percentages, ranking places and auto-play types from plain
 * arguments, with the options, one environment variable and the script checker as the only outside
 * sources. The continue functions form one chain: the full countdown is turned into a shown value,
 * which picks the voice, while tick and snap work on the raw countdown. Auto play has the one flag
 * kept here: GmMgr_OnGameEnded sets it, and from then on GmMgr_AutoPlayTypeFromOptions gives 0
 * until the reset.
 */
#include "game/game_mgr_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/exec_options.h"
#include "cabinet/sysdata/rank_data.h"
#include "framework/base/vo_debug.h"
#include "game/game_mgr_services.h"
#include "script/check/check_stage_script_mgr.h"

// Index 0 gives 1680 frames, 1 gives 2880 and 2 gives 4080.
float GmMgr_FullContinueCountdown(int32_t countdownIndex) {
    const int32_t index = countdownIndex >= 0 && countdownIndex <= 2 ? countdownIndex : 0;
    return static_cast<float>((index * 10 + 14) * 120);
}

// The two pieces meet at 960, where both give 480, so the shown value does not jump; below that it
// falls at half speed. A full 1680 shows as 1200.
float GmMgr_ContinueShownValue(float countdown) {
    return countdown > 960.0f ? countdown - 480.0f : countdown * 0.5f;
}

// After a tick at 960 the next is due at 720: at 840 the wait has already changed to 240. The
// shown value then goes from 480 to 360, one count of 120.
bool GmMgr_IsContinueTickDue(float mark, float countdown) {
    return mark - countdown >= (countdown > 840.0f ? 120.0f : 240.0f);
}

// A shown value of 1200 gives 90, 1199 gives 89, and 1320 is past the range and gives -1.
int32_t GmMgr_ContinueVoiceCue(float shown) {
    const int32_t n = static_cast<int32_t>(std::trunc(shown / 120.0f));
    return n >= 0 && n <= 10 ? 80 + n : -1;
}

// With a full 1680, a countdown of 1320 is still returned unchanged, while 1300 drops to 1200. An
// exact multiple such as 1200 stays where it is.
float GmMgr_SnapContinueCountdown(float countdown, float full) {
    if (!(countdown < full - 360.0f)) return countdown;
    return std::trunc(countdown / 120.0f) * 120.0f;
}

namespace {

bool g_AutoPlayOver = false;

}  // namespace

void GmMgr_OnGameEnded() {
    const char* value = std::getenv(kAutoPlayOneGameVariable);
    if (value == nullptr || *value == '\0' || std::strcmp(value, "0") == 0) return;
    if (std::strcmp(value, "1") != 0) {
        VoPrintWarning("%s=%s is neither 0 nor 1; auto play goes on", kAutoPlayOneGameVariable, value);
        return;
    }
    // The flag is tested before it is set, so the message appears at most once until a reset.
    if (!g_AutoPlayOver && GmMgr_IsAutoPlay()) VoPrintf("auto play: its one game is over; auto play ends\n");
    g_AutoPlayOver = true;
}

bool GmMgr_IsAutoPlayOver() { return g_AutoPlayOver; }

void GmMgr_ResetAutoPlayOver() { g_AutoPlayOver = false; }

int32_t GmMgr_AutoPlayTypeFromOptions(int32_t player) {
    if ((player != 0 && player != 1) || g_AutoPlayOver) return 0;
    const int32_t first = player == 0 ? EXEC_OPT_AUTOPLAY_AI_1P_NORMAL : EXEC_OPT_AUTOPLAY_AI_2P_NORMAL;
    int32_t type = 0;
    // The lowest option set wins, and the three options must have consecutive numbers starting at
    // first.
    for (int32_t i = 0; i < 3 && type == 0; ++i) {
        if (IsExecOptionSet(first + i)) type = i + 1;
    }
    // The development keys AUTOPLAY_AI_1P / AUTOPLAY_AI_2P are read without a settings file and
    // keep their default 0, so no further source gives a type.
    if (type != 0 && IsExecOptionSet(EXEC_OPT_FPS_MAX_300)) type = 2;
    return type;
}

// Summed in 64 bits so that large script values cannot overflow before the clamp. With base 10050,
// unit 3000, adjust 0 and 3 continues, raw is 1050; the floor of 2512 replaces it and is cut to
// 2510.
int32_t GmMgr_BossDefeatBonus(int32_t base, int32_t unit, int32_t adjust, int32_t continues) {
    const int64_t raw = static_cast<int64_t>(adjust) + base - static_cast<int64_t>(continues) * unit;
    const int64_t bonus = std::max<int64_t>(raw, base / 4);
    return static_cast<int32_t>(std::clamp<int64_t>(bonus / 10 * 10, INT32_MIN, INT32_MAX));
}

bool GmMgr_MatchStageType1(int32_t stage, int32_t type) {
    switch (stage) {
        case 0: return type == 5;
        case 1:
        case 2: return type == 6;
        case 3: return type == 4;
        default: return false;
    }
}

bool GmMgr_MatchStageType2(int32_t stage, int32_t type) {
    if (stage >= 0 && stage <= 2) return type == 3;
    return stage == 3 && type == 2;
}

int32_t GmMgr_GetStageNoClamped() {
    if (CheckStageScriptMgr_IsEnabled()) return CheckStageScriptMgr_GetStageIndex();
    return std::clamp(GmMgr_GetStageNo(), 0, 4);
}

std::string GmMgr_SceneInitLine(int32_t stage, int32_t scene, int32_t startScene) {
    char text[64];
    // Without a stage (or outside the four) the line names none.
    const char* stageText = stage >= 0 && stage < 4 ? GetStageNumberString(stage) : "?";
    std::snprintf(text, sizeof(text), "Stage%s - Scene%d%s", stageText, scene,
                  scene < startScene ? " SKIPPED\n" : " START\n");
    return text;
}

// The product needs 64 bits: 30000000 x 100 no longer fits in 32. Against a maximum of 40000000 it
// gives 75.
int32_t GmMgr_AchievementPercentage(int32_t scoreSum, int32_t maxSum) {
    if (maxSum <= 0) return 0;
    return static_cast<int32_t>(static_cast<int64_t>(scoreSum) * 100 / maxSum);
}

bool GmMgr_EarnsRankingPlace(int32_t score, int32_t percentage, int32_t lastScore, int32_t lastPercentage) {
    return score > lastScore || (score == lastScore && percentage >= lastPercentage);
}

namespace {

template <typename Row>
int32_t GameRulesInsertRanked(Row* rows, const Row& entry, bool (*same)(const Row&, const Row&)) {
    Row merged[kRankEntryCount + 1];
    merged[0] = entry;
    std::copy(rows, rows + kRankEntryCount, merged + 1);
    // The entry starts at index 0 and the sort is stable, so it lands ahead of older rows with
    // equal score and achievements.
    std::stable_sort(merged, merged + kRankEntryCount + 1, [](const Row& a, const Row& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.achievements > b.achievements;
    });
    std::copy(merged, merged + kRankEntryCount, rows);
    // The sort does not tell where the entry went, so it is looked up by content. An identical
    // older row stands behind it, so the first match is the new one.
    for (int32_t i = 0; i < kRankEntryCount; ++i) {
        if (same(rows[i], entry)) return i;
    }
    return -1;
}

bool GameRulesSameOne(const RankEntry& a, const RankEntry& b) {
    return a.score == b.score && std::equal(a.name, a.name + 3, b.name) && a.achievements == b.achievements;
}

bool GameRulesSameBoth(const RankEntryBoth& a, const RankEntryBoth& b) {
    return a.score == b.score && std::equal(a.name_1P, a.name_1P + 3, b.name_1P) &&
           std::equal(a.name_2P, a.name_2P + 3, b.name_2P) && a.grade_1P == b.grade_1P &&
           a.grade_2P == b.grade_2P && a.achievements == b.achievements;
}

}  // namespace

int32_t GmMgr_InsertRankingOne(RankEntry* rows, const RankEntry& entry) {
    return GameRulesInsertRanked(rows, entry, GameRulesSameOne);
}

int32_t GmMgr_InsertRankingBoth(RankEntryBoth* rows, const RankEntryBoth& entry) {
    return GameRulesInsertRanked(rows, entry, GameRulesSameBoth);
}

bool GmMgrSkipLoopCounter::Check(int32_t id, int32_t start) {
    // With start 3 the calls give false, false, true, and the fourth loads 3 again. A changed
    // start is ignored until such a reload.
    if (!m_Started || id != m_Id || m_Count <= 0) {
        m_Started = true;
        m_Id = id;
        m_Count = start;
    }
    if (m_Count <= 0) return false;
    --m_Count;
    return m_Count == 0;
}
