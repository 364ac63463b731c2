// The stage result screen: the players' grades and bonuses after a stage. The UI manager's
// screens are not built yet; until they are, the screen draws nothing and reports itself finished
// at its first update.
#pragma once

#include <cstdint>

class UIStageResult {
public:
    UIStageResult(int32_t gradePlayer1, int32_t gradePlayer2, int32_t bonusPlayer1, int32_t bonusPlayer2);
    virtual ~UIStageResult() = default;

    virtual void Update();
    virtual void Draw() {}
    virtual bool IsFinished() const { return m_Finished; }
    virtual void DeleteThis() { delete this; }

    int32_t GetGrade(int32_t player) const { return player == 0 || player == 1 ? m_Grades[player] : -1; }
    int32_t GetBonus(int32_t player) const { return player == 0 || player == 1 ? m_Bonuses[player] : 0; }

private:
    int32_t m_Grades[2];
    int32_t m_Bonuses[2];
    bool m_Finished = false;
};
