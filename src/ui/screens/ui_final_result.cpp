/*
 * Adds up the chapter scores of the players taking part, submits the totals and puts up the
 * closing result screen. The constructor does nearly all of this in a fixed order: the achievement
 * rate and totals feed the ranking test, whose answer feeds the choice of slots, and the sprites
 * are filled in after that. Update then follows the main slot's frame to play cues and count the
 * rate up. The screen ends when that slot's animation does.
 */
#include "ui/screens/ui_final_result.h"

#include <cmath>

#include "cabinet/sysdata/rank_data.h"
#include "cabinet/sysdata/sys_data.h"
#include "game/achievement/achievement_system.h"
#include "game/game_mgr_entries.h"
#include "game/game_setting.h"
#include "game/game_statistics.h"
#include "player/player_mgr_services.h"
#include "sound/sound_mgr.h"
#include "ui/screens/screen_digits.h"
#include "ui/ui_digits.h"
#include "ui/ui_grade_sprites.h"
#include "ui/ui_mgr_entries.h"
#include "ui/ui_slots.h"

// Written by the constructor and read by EntersRanking; it keeps its value after the screen is
// destroyed.
int32_t g_finalAchievementRate = 0;

namespace {

constexpr int32_t kFinalPriority = 7;
constexpr uint32_t kFinalScoreDigits = 1575810;
constexpr uint32_t kFinalRateDigitsLow = 1313534;
constexpr uint32_t kFinalRateDigitsHigh = 1313544;
constexpr int32_t kFinalDisplayMax = 9999999;
constexpr int32_t kFinalAchievementStages[5] = {3, 2, 1, -1, 0};

// First sprites of one player's digit rows and grades. The four chapter rows take 24 sprites, so
// for player 0 they run from 788377 to 788400 and the total starts right behind them at 788401.
struct FinalPlayerSprites {
    uint32_t chapterScores;  // 6 per chapter
    uint32_t chapterGrades;
    uint32_t totalGrade;
    uint32_t total;
};
constexpr FinalPlayerSprites kFinalSprites[2] = {{788377, 788431, 788430, 788401},
                                                 {788346, 788419, 788418, 788370}};

struct FinalCueStep {
    float frame;
    int32_t cue;
};
// Step n -> n + 1 when the main slot's frame reaches `frame`.
constexpr FinalCueStep kFinalCueSteps[9] = {{0.0f, 0xA0040},   {50.0f, 0xA0041},  {80.0f, 0xA0041},
                                            {110.0f, 0xA0041}, {140.0f, 0xA0041}, {170.0f, 0xA0042},
                                            {230.0f, 0xA0044}, {300.0f, 0xA003F}, {320.0f, 0xA0043}};

int32_t FinalAchievementRate() {
    double earned = 0.0;
    double possible = 0.0;
    for (int32_t stage : kFinalAchievementStages) {
        earned += GetAchievementStageScore(stage);
        possible += GetAchievementStageMaxScore(stage);
    }
    // No possible points (no achievement system) is a rate of 0, not a division by zero.
    if (possible <= 0.0) return 0;
    // Cut off rather than rounded, so 199 of 200 points give 99 and not 100.
    return static_cast<int32_t>(std::trunc(100.0 * earned / possible));
}

uint32_t FinalGradeImage(int32_t grade) {
    // A grade outside 0-5 falls back to the image of grade 0.
    return ui::kGradeLetterImages[grade >= 0 && grade <= 5 ? grade : 0];
}

bool FinalHasPlayer(int32_t side, int32_t player) {
    return side == 2 || side == player;
}

}  // namespace

UIFinalResult::UIFinalResult(int32_t side, int32_t) : m_Side(side) {
    for (int32_t player = 0; player < 2; ++player) {
        if (FinalHasPlayer(m_Side, player)) UIMgr_DisableDisp(player);
    }
    m_Rate = FinalAchievementRate();
    // Has to be set before EntersRanking below, which compares this global and not m_Rate.
    g_finalAchievementRate = m_Rate;

    for (int32_t i = 0; i < 4; ++i) {
        if (FinalHasPlayer(m_Side, 0)) m_StageScore1[i] = PlayerMgr_GetStat(0, 6, i, 0);
        if (FinalHasPlayer(m_Side, 1)) m_StageScore2[i] = PlayerMgr_GetStat(1, 6, i, 0);
        m_Total1 += m_StageScore1[i];
        m_Total2 += m_StageScore2[i];
    }
    if (FinalHasPlayer(m_Side, 0)) PlayerMgr_SetFinalScore(m_Total1, 0);
    if (FinalHasPlayer(m_Side, 1)) PlayerMgr_SetFinalScore(m_Total2, 1);
    // Needs the totals and the rate from above, and must come before ChooseSlots, which adds a
    // slot when the result is 1.
    m_Ranks = EntersRanking();
    ChooseSlots();

    A2dSlotLayer& slots = ui::Slots();
    const bool language1 = GameSetting_GetLanguage() == 1;
    for (int32_t chapter = 0; chapter < 4; ++chapter) {
        const int32_t stage = GmMgr_GetChapterStage(chapter);
        if (stage < 0 || stage > 3) continue;  // no game manager: the sprite keeps its image
        const uint32_t first = language1 ? 1707220u : 1838292u;
        // The sprite follows the chapter and the image follows the stage: chapter 2 played on
        // stage 3 puts image first + 3 on sprite 788467.
        slots.SetSpriteImage(788465u + static_cast<uint32_t>(chapter), first + static_cast<uint32_t>(stage));
    }
    if (language1) {
        slots.SetSpriteImage(788325, 1707130);
        slots.SetSpriteImage(788327, 1707131);
        slots.SetSpriteImage(788326, 1707132);
    }

    // Starts the rate at a single 0 with blanks before it. The bands below 50, below 80 and from
    // 80 up use different digit sprites; ShowRate and ChooseSlots split at the same limits, so all
    // three must change together.
    if (m_Rate < 50) {
        slots.SetSpriteImage(788302, ui::kBlankImage);
        slots.SetSpriteImage(788301, kFinalRateDigitsLow);
    } else if (m_Rate < 80) {
        slots.SetSpriteImage(788304, ui::kBlankImage);
        slots.SetSpriteImage(788305, ui::kBlankImage);
        slots.SetSpriteImage(788303, kFinalRateDigitsHigh);
    } else {
        slots.SetSpriteImage(788304, ui::kBlankImage);
        slots.SetSpriteImage(788305, kFinalRateDigitsHigh);
        slots.SetSpriteImage(788303, kFinalRateDigitsHigh);
    }

    if (FinalHasPlayer(m_Side, 0)) ShowPlayer(0, m_StageScore1, m_Total1);
    if (FinalHasPlayer(m_Side, 1)) ShowPlayer(1, m_StageScore2, m_Total2);
    // Each total stays below ten million, their sum need not: a larger sum shows 9999999.
    const int64_t combined = static_cast<int64_t>(m_Total1) + m_Total2;
    // Without the cap ShowDigitRow would keep just the lowest seven digits, and 12345678 would
    // show as 2345678.
    ui::ShowDigitRow(788339, 7, combined > kFinalDisplayMax ? kFinalDisplayMax : combined, kFinalScoreDigits,
                     ui::kBlankImage);
}

UIFinalResult::~UIFinalResult() {
    // Spans the slots of both layouts, whichever one ChooseSlots picked.
    ui::ReleaseSlots(606, 624);
    for (int32_t player = 0; player < 2; ++player) {
        if (FinalHasPlayer(m_Side, player)) UIMgr_EnableDisp(player);
    }
}

// The last table entry is the one to beat. With a last score of 500000 and rate 60, a total of
// 500000 enters at rate 60 but not at 59, and a higher total enters at any rate.
int32_t UIFinalResult::EntersRanking() const {
    int64_t total = 0;
    int32_t lastScore = 0;
    int32_t lastRate = 0;
    if (m_Side == 2) {
        const RankEntryBoth* table = SysData_GetRankDataBoth();
        // Without a table there is nothing to compare with, so the result counts as not ranked.
        if (table == nullptr) return 0;
        total = static_cast<int64_t>(m_Total1) + m_Total2;
        lastScore = table[kRankEntryCount - 1].score;
        lastRate = table[kRankEntryCount - 1].achievements;
    } else {
        const RankEntry* table = SysData_GetRankData();
        if (table == nullptr) return 0;
        total = m_Side == 1 ? m_Total2 : m_Total1;
        lastScore = table[kRankEntryCount - 1].score;
        lastRate = table[kRankEntryCount - 1].achievements;
    }
    if (lastScore < total) return 1;
    return lastScore == total && lastRate <= g_finalAchievementRate ? 1 : 0;
}

void UIFinalResult::ChooseSlots() {
    // The first layout serves player 0 alone and also a draw between two players. The second
    // therefore needs no draw case: with side 2 it means that player 1 is ahead.
    const bool firstLayout = m_Side == 0 || (m_Side == 2 && m_Total1 >= m_Total2);
    const int32_t band = m_Rate < 50 ? 0 : (m_Rate < 80 ? 1 : 2);
    if (firstLayout) {
        m_MainSlot = 606;
        // 608 is for a lone player, 611 for a lead of player 0 and 610 for equal totals.
        m_HeadSlot = m_Side == 0 ? 608 : (m_Total1 > m_Total2 ? 611 : 610);
        // A rate of 64 is band 1, giving slots 616 and 619 here or 621 and 624 in the other
        // layout.
        m_RateBandSlot = 615 + band;
        m_RateNumberSlot = band == 0 ? 618 : 619;
    } else {
        m_MainSlot = 607;
        m_HeadSlot = m_Side == 1 ? 609 : 612;
        m_RateBandSlot = 620 + band;
        m_RateNumberSlot = band == 0 ? 623 : 624;
    }
    for (int32_t slot : {m_MainSlot, m_HeadSlot, m_RateBandSlot, m_RateNumberSlot}) {
        ui::CreateStopSlot(slot, kFinalPriority);
    }
    if (m_Ranks == 1) ui::CreateStopSlot(firstLayout ? 613 : 614, kFinalPriority);
}

void UIFinalResult::ShowPlayer(int32_t player, const int32_t* scores, int32_t total) {
    const FinalPlayerSprites& sprites = kFinalSprites[player];
    A2dSlotLayer& slots = ui::Slots();
    for (int32_t chapter = 0; chapter < 4; ++chapter) {
        // Six digits: the millions of a chapter score are not shown.
        ui::ShowDigitRow(sprites.chapterScores + 6u * static_cast<uint32_t>(chapter), 6,
                         scores[chapter] % 1000000, kFinalScoreDigits, ui::kBlankImage);
        const int32_t stage = GmMgr_GetChapterStage(chapter);
        // A chapter without a stage has no statistics to look up and shows grade 0.
        const int32_t grade = stage >= 0 ? GameStatistics_GetGroupValue(player, stage) : 0;
        slots.SetSpriteImage(sprites.chapterGrades + static_cast<uint32_t>(chapter), FinalGradeImage(grade));
    }
    // The total is graded with a flag that tells whether two players took part.
    slots.SetSpriteImage(sprites.totalGrade, FinalGradeImage(GameStatistics_GetGrade(m_Side == 2, total)));
    ui::ShowDigitRow(sprites.total, 7, total, kFinalScoreDigits, ui::kBlankImage);
}

void UIFinalResult::ShowRate(int32_t value) {
    // Most significant first; blank (leading) digits leave their sprite alone.
    const bool high = m_Rate >= 50;
    // The sprites are chosen by the final rate and not by the value counted so far, so the digits
    // keep their places while the number grows.
    const uint32_t sprites[3] = {788304, high ? 788305u : 788302u, high ? 788303u : 788301u};
    const uint32_t image = high ? kFinalRateDigitsHigh : kFinalRateDigitsLow;
    const int32_t count = m_Rate >= 80 ? 3 : 2;
    int32_t digits[3];
    ui::SplitDigits(value, count, digits);
    bool leading = true;
    for (int32_t i = 0; i < count; ++i) {
        if (digits[i] != 0 || i == count - 1) leading = false;
        // Indexing from 3 - count aligns the digits to the right. At a final rate of 100 a value
        // of 85 splits into 0, 8, 5: the first sprite stays blank from the constructor, and the
        // other two get 8 and 5.
        if (!leading)
            ui::Slots().SetSpriteImage(sprites[3 - count + i], image + static_cast<uint32_t>(digits[i]));
    }
}

void UIFinalResult::Update() {
    A2dSlotLayer& slots = ui::Slots();
    const float frame = slots.GetFrame(m_MainSlot);
    if (m_SoundStep < 9) {
        const FinalCueStep& step = kFinalCueSteps[m_SoundStep];
        // Step 8 plays only for a ranked result; otherwise the counter stays at 8 and no further
        // cue comes.
        const bool allowed = m_SoundStep != 8 || m_Ranks == 1;
        // At most one step is taken per update, so after a jump in frames the missed cues follow
        // one by one on the next updates.
        if (allowed && frame >= step.frame) {
            SoundMgr_PlaySE(step.cue, 1.0f);
            ++m_SoundStep;
        }
    }
    const float capped = frame < 319.0f ? frame : 319.0f;
    // Counts from 0 to the rate over frames 259 to 319: at a rate of 80, frame 289 gives 30 * 80 /
    // 60 = 40. The cap at 319 keeps the value from passing the rate while the animation runs on.
    const int32_t value =
        capped < 259.0f ? 0 : static_cast<int32_t>((capped - 259.0f) * static_cast<float>(m_Rate) / 60.0f);
    ShowRate(value);
    // The counting cue plays only when the shown number changes, not on each frame.
    if (value != m_LastShown) {
        m_LastShown = value;
        SoundMgr_PlaySE(0xA003E, 1.0f);
    }
}

int32_t UIFinalResult::IsFinished() {
    // The end depends on the animation alone, not on a duration.
    return ui::Slots().IsEnded(m_MainSlot) ? 1 : 0;
}
