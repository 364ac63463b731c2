// StageResult: the task that grades each player after a stage, shows the grades and bonuses on
// the stage result screen and reports them to the shell. One is current at a time.
#pragma once

#include <cstdint>

#include "framework/task/ml_task.h"

class UIStageResult;

// Grades 0-5 are the letters "S", "A", "B", "C", "D", "E".
inline constexpr int32_t kStageResultGradeCount = 6;
char StageResult_GradeLetter(int32_t grade);  // '?' outside 0-5
// The grade of a stage score; a stage outside 0-3 gives grade 5.
int32_t StageResult_GradeOf(int32_t stage, int32_t score, bool bothPlaying);
// The bonus of a player's bonus statistic; 0 in the final chapter (3).
int32_t StageResult_BonusOf(int32_t chapter, int32_t bonusStatistic);

class StageResult : public MlTask {
public:
    explicit StageResult(MlTask* parent);
    ~StageResult() override;

    void Main() override;
    void Draw() override;

    void Start();
    void RemoveScreen();
    bool IsFinished() const { return m_Finished != 0; }
    int32_t GetGrade(int32_t player) const { return player == 0 || player == 1 ? m_Grade[player] : -1; }
    int32_t GetBonus(int32_t player) const { return player == 0 || player == 1 ? m_Bonus[player] : 0; }
    const UIStageResult* GetScreen() const { return m_Screen; }

private:
    void Grade();
    void ShowResult();

    int32_t m_Score[2] = {0, 0};
    uint8_t m_Grade[2] = {5, 5};
    int32_t m_Bonus[2] = {0, 0};
    int32_t m_Finished = 0;
    UIStageResult* m_Screen = nullptr;
};

StageResult* StageResult_Create(MlTask* parent);
StageResult* StageResult_Get();  // the current stage result, null for none
// The script-facing entries; each does nothing without a current stage result.
void StageResult_Start();
// True when the result screen has finished, and always while stage scripts are being checked.
bool StageResult_IsUIEnd();
void StageResult_RemoveScreen();
