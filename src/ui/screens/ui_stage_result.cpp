/*
 * Shows the result after a stage: scores, grades, a team mark, the achievement rate and the life
 * bonus. The constructor reads all values once and builds the slots; Update then walks m_Phase
 * along the m_Elapsed timeline, firing cues, paying the bonus and letting start skip ahead. Most
 * steps test both phase and time, so a skip must set the two together. The destructor releases the
 * slots and turns back on the displays the constructor turned off.
 */
#include "ui/screens/ui_stage_result.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "cabinet/gun/gun_mgr.h"
#include "game/achievement/achievement_system.h"
#include "game/game_mgr_services.h"
#include "game/game_setting.h"
#include "player/player_life_services.h"
#include "player/player_mgr_services.h"
#include "sound/sound_mgr.h"
#include "ui/hud/hud_digits.h"
#include "ui/ui_continue_count.h"
#include "ui/ui_grade_sprites.h"
#include "ui/ui_mgr_entries.h"
#include "ui/ui_slots.h"

namespace {

constexpr float kStageResultLength = 640.0f;
constexpr int32_t kStageResultMaxLife = 100;

// Slots and sprites of one player's row. The seven digit slots are consecutive and end at
// lastSlot, as in 576 to 582.
struct StageResultRow {
    int32_t firstSlot, lastSlot, firstDigitSlot;
    uint32_t digitSprites[7];  // most significant first
    uint32_t labelSprite, letterSprite;
};

constexpr StageResultRow kStageResultRows[2] = {
    {571, 582, 576, {788450, 788449, 788448, 788447, 788446, 788445, 788444}, 788440, 788442},
    {585, 596, 590, {788457, 788456, 788455, 788454, 788453, 788452, 788451}, 788441, 788443},
};

// Indexed by grade. The image of grade 0 comes after the other five, so the number cannot be
// computed from the grade.
constexpr uint32_t kStageResultGradeLabels[6] = {1576209, 1576204, 1576205, 1576206, 1576207, 1576208};
constexpr uint32_t kStageResultTeamImages[6] = {1838260, 1838255, 1838256, 1838257, 1838258, 1838259};
constexpr uint32_t kStageResultTeamImagesLanguage1[6] = {1707188, 1707183, 1707184, 1707185, 1707186, 1707187};
constexpr uint32_t kStageResultTeamSprite = 788458;
constexpr uint32_t kStageResultScoreFont = 1444674;

// Winner marks by winner: 0 player 1 ahead, 1 player 2 ahead, 2 equal.
constexpr int32_t kStageResultWinnerMarks[3][2] = {{569, 0}, {583, 0}, {570, 584}};

// Anything outside 0-5 becomes 5, which keeps the image tables below within bounds.
uint8_t StageResultGrade(int32_t grade) { return static_cast<uint8_t>(grade >= 0 && grade <= 5 ? grade : 5); }

// Averages two grades and rounds a half up to the higher number: 1 and 2 give s = 7 and index 2, 0
// and 5 give s = 5 and index 3.
int32_t StageResultTeamIndex(int32_t grade1, int32_t grade2) {
    const int32_t s = 10 - grade1 - grade2;
    if (s >= 10) return 0;
    if (s >= 8) return 1;
    if (s >= 6) return 2;
    if (s >= 4) return 3;
    if (s >= 2) return 4;
    return 5;
}

void StageResultCreate(int32_t slot, int32_t layer) { ui::CreateStopSlot(slot, layer); }

}  // namespace

// Adds the recorded points, those of the current stage and those under -1. Earning 40 of 60 gives
// 66, as the fraction is cut off.
int32_t StageResult_AchievementRate() {
    const int32_t stage = GmMgr_GetStageNo();
    const double earned = static_cast<double>(Achievement_GetEarnedRecorded()) + Achievement_GetEarned(stage) +
                          Achievement_GetEarned(-1);
    const double possible = static_cast<double>(Achievement_GetPossibleRecorded()) + Achievement_GetPossible(stage) +
                            Achievement_GetPossible(-1);
    // Nothing possible yet would divide by zero: the rate is 0.
    if (possible <= 0.0) return 0;
    return static_cast<int32_t>(std::trunc(100.0 * earned / possible));
}

UIStageResult::UIStageResult(int32_t gradePlayer1, int32_t gradePlayer2, int32_t bonusPlayer1, int32_t bonusPlayer2)
    : m_Bonus{bonusPlayer1, bonusPlayer2} {
    A2dSlotLayer& slots = ui::Slots();
    // Taken once and used for the whole screen, so rows, cues and bonus agree on who plays.
    for (int32_t p = 0; p < 2; ++p) m_Plays[p] = PlayerMgr_IsPlaying(p, 0) != 0 ? 1 : 0;
    UIMgr_DisableDisp(0);
    UIMgr_DisableDisp(1);
    UI_SetContinueTypeFlag(0);

    for (int32_t p = 0; p < 2; ++p) {
        if (m_Plays[p] == 0) continue;
        m_StageScore[p] = PlayerMgr_GetStat(p, 6, GmMgr_GetChapterNo(), 0);
        ui::SplitDigitsBlank(m_StageScore[p], 7, m_ScoreDigits[p]);
    }
    if (m_Plays[0] != 0 && m_Plays[1] != 0) {
        m_BothPlay = 1;
        // 0 or 1 names the player ahead and 2 means equal; the value picks the row of
        // kStageResultWinnerMarks.
        m_Winner = m_StageScore[1] < m_StageScore[0] ? 0 : m_StageScore[1] == m_StageScore[0] ? 2 : 1;
    }
    for (int32_t p = 0; p < 2; ++p) {
        m_LifeBefore[p] = PlayerMgr_GetLife(p);
        m_LifeBeforeF[p] = static_cast<float>(m_LifeBefore[p]);
        // Life is capped at 100: 80 with a bonus of 30 becomes 100. A player already at 100 gains
        // nothing, so the life cues and the payment are left out.
        m_LifeAfter[p] = std::min(m_LifeBefore[p] + m_Bonus[p], kStageResultMaxLife);
        m_LifeGained[p] = m_LifeAfter[p] != m_LifeBefore[p] && m_Plays[p] != 0 ? 1 : 0;
    }
    m_Grade[0] = StageResultGrade(gradePlayer1);
    m_Grade[1] = StageResultGrade(gradePlayer2);

    SoundMgr_SetBGMVolumeByLinear(0.0f, 500);
    Cue(0xA006D);
    StageResultCreate(563, 5);
    for (int32_t slot = 564; slot <= 568; ++slot) StageResultCreate(slot, 7);

    m_Rate = StageResult_AchievementRate();
    m_RateView = std::make_unique<UIStageResultRate>(m_Rate);

    if (m_BothPlay != 0) {
        m_TeamIndex = StageResultTeamIndex(m_Grade[0], m_Grade[1]);
    } else if (m_Plays[0] != 0 || m_Plays[1] != 0) {
        // A single player's own grade stands in for the team value.
        m_TeamIndex = m_Grade[m_Plays[0] != 0 ? 0 : 1];
    }
    if (m_TeamIndex >= 0) {
        const uint32_t* images = GameSetting_GetLanguage() == 1 ? kStageResultTeamImagesLanguage1 : kStageResultTeamImages;
        slots.SetSpriteImage(kStageResultTeamSprite, images[m_TeamIndex]);
    }

    for (int32_t p = 0; p < 2; ++p) {
        if (m_Plays[p] == 0) continue;
        const StageResultRow& row = kStageResultRows[p];
        for (int32_t slot = row.firstSlot; slot <= row.lastSlot; ++slot) StageResultCreate(slot, 7);
        slots.SetSpriteImage(row.labelSprite, kStageResultGradeLabels[m_Grade[p]]);
        slots.SetSpriteImage(row.letterSprite, ui::kGradeLetterImages[m_Grade[p]]);
        for (int32_t i = 0; i < 7; ++i) {
            const int32_t slot = row.firstDigitSlot + i;
            const int32_t digit = m_ScoreDigits[p][i];
            // Blank leading digits are negative. Their slots are hidden, and the test below keeps
            // them from being used as an image offset.
            slots.SetHidden(slot, digit < 0);
            if (digit >= 0) slots.SetSpriteImage(row.digitSprites[i], kStageResultScoreFont + static_cast<uint32_t>(digit));
        }
    }
    if (m_BothPlay != 0) {
        // A 0 in the table is an unused entry, since only a draw has two marks.
        for (int32_t slot : kStageResultWinnerMarks[m_Winner])
            if (slot != 0) StageResultCreate(slot, 7);
    }

    UIMgr_EnableDisp(4);
    UIMgr_EnableDisp(5);
    for (int32_t flag : {7, 2, 3, 8}) UIMgr_DisableDisp(flag);
}

UIStageResult::~UIStageResult() {
    UI_SetContinueTypeFlag(1);
    for (int32_t flag : {7, 2, 3, 8}) UIMgr_EnableDisp(flag);
    ui::ReleaseSlots(563, 601);
    UIMgr_EnableDisp(0);
    UIMgr_EnableDisp(1);
}

void UIStageResult::Cue(int32_t cue) const { SoundMgr_PlaySE(cue, 1.0f); }

bool UIStageResult::GainsLife() const { return m_LifeGained[0] != 0 || m_LifeGained[1] != 0; }

bool UIStageResult::StartPressed() const {
    for (int32_t p = 0; p < 2; ++p) {
        if (m_Plays[p] != 0 && GunMgr_IsStartPressed(static_cast<uint8_t>(p), 0) != 0) return true;
    }
    return false;
}

// Sets the final life computed in the constructor instead of adding to the current one, so calling
// it again after the animated payment does not pay twice.
void UIStageResult::ApplyBonus(bool animated) {
    for (int32_t p = 0; p < 2; ++p) {
        if (m_LifeGained[p] != 0) PlayerMgr_SetLife(p, m_LifeAfter[p], animated);
    }
}

// Used when start skips the opening: slots in use jump to frame 239 and play on to their end.
// Unused slots are left alone.
void UIStageResult::RestartOpening() {
    A2dSlotLayer& slots = ui::Slots();
    auto restart = [&slots](int32_t slot) {
        if (slots.IsSlotUsed(slot)) slots.PlayFrames(slot, 239.0f, slots.GetEndFrame(slot));
    };
    for (int32_t slot = 563; slot <= 568; ++slot) restart(slot);
    for (int32_t p = 0; p < 2; ++p) {
        if (m_Plays[p] == 0) continue;
        for (int32_t slot = kStageResultRows[p].firstSlot; slot <= kStageResultRows[p].lastSlot; ++slot) restart(slot);
    }
    if (m_BothPlay != 0) {
        for (int32_t slot : kStageResultWinnerMarks[m_Winner])
            if (slot != 0) restart(slot);
    }
}

void UIStageResult::Update() {
    if (!g_CPauseMgr.IsRunning(3)) return;
    m_Elapsed += FrameTimer_GetDeltaNOGS();
    if (m_Elapsed >= kStageResultLength) {
        m_Finished = 1;
        return;
    }
    // Fades the music near the end, except on stage 3. Phase 10 lies beyond every later test, so
    // this happens once and no further step follows.
    if (m_Phase < 6 && m_Elapsed > 580.0f && GmMgr_GetStageNo() != 3) {
        m_Phase = 10;
        SoundMgr_SetBGMVolumeByLinear(0.0f, 1000);
    }
    if (m_Phase < 0 && m_Elapsed > 30.0f) {
        m_Phase = 0;
        SoundMgr_SetBGMVolumeByLinear(0.9f, 500);
        SoundMgr_PlayBGM(22, 60.0f, 60.0f, 1.0f, false);
    }
    m_RateView->Count(m_Elapsed);
    if (m_Phase < 1 && m_Elapsed > 110.0f) {
        m_Phase = 1;
        if (m_BothPlay != 0) Cue(m_Winner == 2 ? 0xA0001 : 0xA0004);
    }
    if (m_Phase < 2 && m_Elapsed > 200.0f) {
        m_Phase = 2;
        // One cue per kind of result: two players with grade 0 hear one cue, while a grade 0
        // beside another grade plays both.
        bool best = false;
        bool other = false;
        for (int32_t p = 0; p < 2; ++p) {
            if (m_Plays[p] == 0) continue;
            (m_Grade[p] == 0 ? best : other) = true;
        }
        if (best) Cue(0xA0029);
        if (other) Cue(0xA0028);
    }
    if (m_Phase < 3 && m_Elapsed > 260.0f) {
        m_Phase = 3;
        if (GainsLife()) Cue(0xA0027);
    }
    if (m_Phase < 4 && m_Elapsed > 332.0f) {
        m_Phase = 4;
        if (GainsLife()) Cue(0xA0026);
        ApplyBonus(true);
    }
    // Evaluated after the timed steps, so it sees a phase entered in this same update. Outside
    // phases 2 to 4 start is not looked at.
    const bool pressed = (m_Phase >= 2 && m_Phase <= 4) && StartPressed();
    if ((m_Phase == 3 || m_Phase == 4) && m_Elapsed < 480.0f && pressed) {
        // Skips to the closing part. From phase 3 this moves to 4, so the timed payment at 332 no
        // longer runs and the bonus is set here without animation. The time of 480 also rules out
        // another skip.
        m_Phase += 1;
        m_Elapsed = 480.0f;
        ApplyBonus(false);
    } else if (m_Phase == 2 && pressed) {
        // Just past the 260 mark with phase 3 set by hand, so the timed step does not run again
        // and its cue is played here. The payment follows about 72 frames later unless start is
        // pressed again.
        m_Elapsed = 260.1f;
        m_Phase = 3;
        if (GainsLife()) Cue(0xA0027);
        RestartOpening();
    }
}

void UIStageResult::Draw() {
    A2dSlotLayer& slots = ui::Slots();
    // Once the opening part has passed frame 61, slot 566 loops over 62-239. The loop flag makes
    // this switch happen only once.
    if (slots.GetFrame(566) >= 61.0f && slots.IsSlotUsed(566) && !slots.IsLoop(566)) {
        slots.SetLoop(566, true);
        slots.PlayFrames(566, 62.0f, 239.0f);
    }
}
