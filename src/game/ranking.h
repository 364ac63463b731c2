// CRanking: one of the two ranking tables (single player or two players) with its rows, names,
// grades and achievements. It runs as the last attract mode and, after a game, under the game
// manager, which waits for its done flag.
#pragma once

#include <cstdint>

#include "framework/task/ml_task.h"
#include "game/ranking_rows.h"

inline constexpr float kRankingShowFrames = 660.0f;

class CRanking : public MlTask {
public:
    CRanking(MlTask* parent, int32_t twoPlayer, int32_t attract);
    ~CRanking() override;

    void Pre() override;
    void Main() override;

    bool IsReady() const { return m_Ready; }
    float GetRemaining() const { return m_Remaining; }
    int32_t GetHighlightRow() const { return m_HighlightRow; }
    const RankingRowSingle& GetSingleRow(int32_t i) const { return m_SingleRows[i]; }
    const RankingRowBoth& GetBothRow(int32_t i) const { return m_BothRows[i]; }

private:
    void ShowRows();

    float m_Remaining = kRankingShowFrames;
    int32_t m_TwoPlayer = 0;
    int32_t m_Attract = 0;
    int32_t m_HighlightRow = -1;
    bool m_Ready = false;
    RankingRowSingle m_SingleRows[kRankingRowCount]{};
    RankingRowBoth m_BothRows[kRankingRowCount]{};
};
