// The stage result screen: each playing player's stage score and grade, the winner when both
// play, the shared grade image, the stage's achievement rate counting up, and the hit-point bonus
// applied with the gauge animation. 640 real frames; the start button shortens it. Created and
// deleted by the stage-result task.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/screens/ui_stage_result_rate.h"
#include "ui/ui_common.h"

class UIStageResult : public IUICommon {
public:
    UIStageResult(int32_t gradePlayer1, int32_t gradePlayer2, int32_t bonusPlayer1, int32_t bonusPlayer2);
    ~UIStageResult() override;

    void Update() override;
    void Draw() override;
    int32_t IsFinished() override { return m_Finished; }
    void DeleteThis() { delete this; }

    int32_t GetGrade(int32_t player) const { return player == 0 || player == 1 ? m_Grade[player] : -1; }
    int32_t GetBonus(int32_t player) const { return player == 0 || player == 1 ? m_Bonus[player] : 0; }
    int32_t GetPhase() const { return m_Phase; }
    float GetElapsed() const { return m_Elapsed; }
    int32_t GetRate() const { return m_Rate; }
    int32_t GetWinner() const { return m_Winner; }
    int32_t GetLifeAfter(int32_t player) const { return m_LifeAfter[player & 1]; }
    // The shared grade image's team index; -1 when neither plays.
    int32_t GetTeamIndex() const { return m_TeamIndex; }

private:
    bool GainsLife() const;
    bool StartPressed() const;
    void ApplyBonus(bool animated);
    void RestartOpening();
    void Cue(int32_t cue) const;

    float m_Elapsed = 0.0f;
    int32_t m_LifeBefore[2] = {};
    int32_t m_LifeAfter[2] = {};
    float m_LifeBeforeF[2] = {};
    int32_t m_Phase = -1;
    int32_t m_LifeGained[2] = {};
    int32_t m_Rate = 0;
    int32_t m_ScoreDigits[2][7] = {};
    uint8_t m_Grade[2] = {};
    int32_t m_Finished = 0;
    int32_t m_Plays[2] = {};
    int32_t m_BothPlay = 0;
    int32_t m_Winner = 2;
    int32_t m_StageScore[2] = {};
    int32_t m_Bonus[2] = {};
    int32_t m_TeamIndex = -1;
    std::unique_ptr<UIStageResultRate> m_RateView;
};

// The stage's achievement rate in percent: earned over possible points of the recorded stages,
// the current stage and stage -1; 0 when nothing is possible.
int32_t StageResult_AchievementRate();
