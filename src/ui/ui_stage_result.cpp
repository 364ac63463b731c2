/*
 * Keeps two players' grades and bonuses for the getters; one Update finishes it.
 */
#include "ui/ui_stage_result.h"

UIStageResult::UIStageResult(int32_t gradePlayer1, int32_t gradePlayer2, int32_t bonusPlayer1, int32_t bonusPlayer2)
    : m_Grades{gradePlayer1, gradePlayer2}, m_Bonuses{bonusPlayer1, bonusPlayer2} {}

void UIStageResult::Update() { m_Finished = true; }
