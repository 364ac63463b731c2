// The final result screen after the last stage: chapter scores and grades, totals, the overall
// achievement rate counting up, and the ranking mark when the result enters the ranking.
#pragma once

#include <cstdint>

#include "ui/ui_common.h"

// The overall achievement rate (percent) of the last final result.
extern int32_t g_finalAchievementRate;

class UIFinalResult : public IUICommon {
public:
    // side: 0 player 1, 1 player 2, 2 both. The count is not used.
    explicit UIFinalResult(int32_t side, int32_t count = 0);
    ~UIFinalResult() override;

    void Update() override;
    void Draw() override {}
    int32_t IsFinished() override;

    // With the system data's ranking tables: both players compare their sum with the two-player
    // table, one player their total with the single-player table. A total equal to the last
    // entry's ranks when that entry's rate is not above g_finalAchievementRate.
    int32_t EntersRanking() const;

    int32_t GetSide() const { return m_Side; }
    int32_t GetRate() const { return m_Rate; }
    int32_t GetTotal(int32_t player) const { return player == 1 ? m_Total2 : m_Total1; }
    int32_t GetRanks() const { return m_Ranks; }
    int32_t GetMainSlot() const { return m_MainSlot; }
    int32_t GetHeadSlot() const { return m_HeadSlot; }
    int32_t GetSoundStep() const { return m_SoundStep; }

private:
    void ChooseSlots();
    void ShowPlayer(int32_t player, const int32_t* scores, int32_t total);
    void ShowRate(int32_t value);

    int32_t m_Side;
    int32_t m_StageScore1[4] = {0, 0, 0, 0};
    int32_t m_StageScore2[4] = {0, 0, 0, 0};
    int32_t m_Total1 = 0;
    int32_t m_Total2 = 0;
    int32_t m_Rate = 0;
    int32_t m_MainSlot = 0;
    int32_t m_HeadSlot = 0;
    int32_t m_RateBandSlot = 0;
    int32_t m_RateNumberSlot = 0;
    int32_t m_LastShown = -1;
    int32_t m_SoundStep = 0;
    int32_t m_Ranks = 0;
};
