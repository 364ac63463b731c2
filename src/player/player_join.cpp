// The coin-operated side of CPlayer: joining with a credit (state 0), the continue offer and its
// countdown (states 12 and 13), game over (states 14 and 15) and what a continue gives back.
#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "cabinet/credit/credit_mgr.h"
#include "cabinet/gun/gun_mgr.h"
#include "cabinet/shell/shell_mgr.h"
#include "cabinet/sysdata/sys_data.h"
#include "game/diff_mgr.h"
#include "game/game_mgr_continue_calls.h"
#include "game/game_mgr_entries.h"
#include "game/game_mgr_rules.h"
#include "game/game_mgr_services.h"
#include "game/game_setting.h"
#include "game/mode_ctrl.h"
#include "player/player.h"
#include "player/player_mgr.h"
#include "player/player_situation.h"
#include "player/weapon_mgr_services.h"
#include "scenegfx/math/ka_math_types.h"
#include "sound/sound_mgr.h"
#include "ui/ui_game_calls.h"
#include "ui/ui_mgr_services.h"
#include "vfx/objects/special_item_to_player.h"

namespace {

constexpr int32_t kMsgContinueChosen = 23;
constexpr int32_t kNonPlayDefeated = 6;
// A negative countdown serves as a second timer: UpdateContinueDisplay counts it up to 0 while the
// game-over form shows, 300 steps at a delta of 1.
constexpr float kRanOutCountdown = -300.0f;
constexpr float kBeepStart = 120.0f;
constexpr int32_t kRanOutCue = 0xA0045;
constexpr int32_t kBeepCue = 0xA0006;
constexpr int32_t kContinueItemLimit = 4;
constexpr int32_t kContinueItemType = 0;
constexpr int32_t kScoreTypeContinue = 10;
constexpr int32_t kDifficultyContinue = 4;
constexpr int32_t kRequestPlayerIn = 3;
constexpr int32_t kRequestShortenCountdown = 1;

}  // namespace

bool CPlayer::TakeCredit(int32_t use) const { return CreditMgr_PayForPlay(m_Index, use) != 0; }

// The background movie is tested first, so it decides the kind even when the game state is 5 or 3.
// With none of the three, no time is started.
void CPlayer::StartNonPlayTime() const {
    int32_t kind = 0;
    if (UIMgr_IsPlayMovieBG() != 0) {
        kind = 1;
    } else if (GmMgr_GetState() == 5) {
        kind = 2;
    } else if (GmMgr_GetState() == 3) {
        kind = 3;
    }
    if (kind != 0) SysData_StartNonPlayTime(kind, m_Index, 1);
}

// StateOut takes the credit before this runs. The statistics are cleared here, which Continue
// leaves out, so a continuing player keeps theirs.
void CPlayer::Join() {
    ResetStats();
    SetState(PLAYER_STATE_ENTRY);
    GmMgr_Request(kRequestPlayerIn);
    if (Player_InPlayMode()) {
        GmMgr_RefreshPlayer(m_Index);
        UIMgr_RemoveContinueCount();
    }
}

void CPlayer::Continue() {
    SetState(PLAYER_STATE_ENTRY);
    UIMgr_RemoveContinueCount();
    ContinueBookkeeping();
}

void CPlayer::ContinueBookkeeping() {
    GmMgr_Request(kRequestPlayerIn);
    DiffMgr_Update(kDifficultyContinue);
    // The score's last digit counts the continues up to 9.
    if (Entry(player::stat::kScore) % 10 != 9) Command(player::CMD_ADD_SCORE, 1, kScoreTypeContinue, 0);
    EndCombo();
    SoundMgr_StopSEPort11();
    // Raised ahead of the mode check, so a continue outside play mode is counted too.
    ++m_ContinueCount;
    if (!Player_InPlayMode()) return;
    // The time spent defeated is closed first, then the old play record is ended, and only then is
    // the continued one opened.
    SysData_StopNonPlayTime(kNonPlayDefeated, m_Index, 1);
    SysData_EndPlay(m_Index);
    SysData_ContinuePlay(m_Index);
    GmMgr_RefreshPlayer(m_Index);
    StartNonPlayTime();
}

// With 3 picked items the player still gets one, with 4 none.
void CPlayer::GrantContinueItem() {
    if (WeaponMgr_GetPickedItemCount() >= kContinueItemLimit || !GmMgr_HasItemRecord()) return;
    WeaponMgr_AddPickedItem(0);
    SpecialItemToPlayer_Create(KaVector{0.0f, 0.0f, -100.0f, 1.0f}, m_Index, kContinueItemType, kSpecialItemPathStraight);
}

// Accepts a press once. The latch falls when a press is taken and rises on a call that finds both
// inputs up, so a trigger held down across several frames gives a single true.
bool CPlayer::ContinueButtonPressed() {
    const auto gun = static_cast<uint8_t>(m_Index);
    // The latch is the reload-enable flag of the firing check: armed once both inputs are up.
    if (GunMgr_IsShotOn(gun, 0, 0) == 0 && GunMgr_IsAltTriggerOn(gun, 0) == 0) {
        m_ReloadEnable = 1;
        return false;
    }
    if (m_ReloadEnable == 0) return false;
    if (GunMgr_IsShotPressed(gun, 0) == 0 && GunMgr_IsAltTriggerPressed(gun, 0) == 0) return false;
    m_ReloadEnable = 0;
    return true;
}

// Returns 1 when the countdown has run out and the player is already in the out state.
// StateContinue calls it before it looks at the start button, so on that frame no credit can be
// taken.
int32_t CPlayer::CountdownStep() {
    if (GmMgr_IsInPlayState() && CreditMgr_CanPay(m_Index) == 2) CreditMgr_MarkPlayer(m_Index);
    if (ContinueButtonPressed()) {
        const float full = GmMgr_FullContinueCountdown(GameSetting_GetContinueCountdown());
        m_ContinueCountdown = GmMgr_SnapContinueCountdown(m_ContinueCountdown, full);
    }
    if (GmMgr_IsContinueSkip()) m_ContinueCountdown = 0.0f;
    m_ContinueCountdown -= FrameTimer_GetDeltaNOGS();
    if (m_ContinueCountdown <= 0.0f) {
        if (Player_InPlayMode()) {
            SysData_StopNonPlayTime(kNonPlayDefeated, m_Index, 1);
            // The message numbers the players from 1: player 0 sends 1, player 1 sends 2.
            const uint8_t payload[4] = {static_cast<uint8_t>(m_Index + 1), 0, 0, 0};
            ShellMgr_Send(kMsgContinueChosen, payload, 4);
            SysData_EndPlay(m_Index);
        }
        m_ContinueCountdown = kRanOutCountdown;
        m_State = PLAYER_STATE_OUT;
        SoundMgr_PlaySE(kRanOutCue, 1.0f);
        return 1;
    }
    UIMgr_SetContinueCount(GmMgr_ContinueShownValue(m_ContinueCountdown));
    if (GmMgr_IsContinueTickDue(m_LastBeep, m_ContinueCountdown)) {
        m_LastBeep = m_ContinueCountdown;
        SoundMgr_PlaySE(kBeepCue, 1.0f);
    }
    return 0;
}

// Takes over where CountdownStep stops: at 0 or above the countdown belongs to that method, below
// 0 it is counted up here until the widget is removed.
void CPlayer::UpdateContinueDisplay() {
    if (m_State != PLAYER_STATE_CONTINUE && m_State != PLAYER_STATE_OUT) {
        ClearContinueDisplay();
        return;
    }
    if (m_ContinueDisplay == 0 || m_ContinueCountdown >= 0.0f) return;
    // After the countdown ran out the widget shows its game-over form a little longer.
    m_ContinueCountdown += FrameTimer_GetDeltaNOGS();
    UIMgr_SetContinueCount(-1.0f);
    if (m_ContinueCountdown < 0.0f) return;
    m_ContinueCountdown = 0.0f;
    m_ContinueDisplay = 0;
    UIMgr_RemoveContinueCount();
}

// With delayed entry, paying and joining are split: the paying call sets m_JoinLatch and starts
// the play record, and a later call joins once the delay is over. Without a delay both happen in
// one call.
int32_t CPlayer::StateOut() {
    if (!g_CPauseMgr.IsRunning(3)) return 0;
    const bool delayed = GmMgr_GetPlayerDelayEnter() != 0;
    if (!delayed && m_JoinLatch != 0) {
        m_JoinLatch = 0;
        Join();
        return 1;
    }
    // Already paid and waiting; going on would let another start press take a second credit.
    if (delayed && m_JoinLatch != 0) return 0;
    if (CreditMgr_CanPay(m_Index) == 2) CreditMgr_MarkPlayer(m_Index);
    if (!GmMgr_IsInPlayState() || GunMgr_IsStartOn(static_cast<uint8_t>(m_Index), 0) == 0) return 0;
    // Paying comes last, so a start that an earlier check turns down costs nothing.
    if (!TakeCredit(CREDIT_USE_START)) return 0;
    if (delayed) {
        m_JoinLatch = 1;
        SysData_StartPlay(m_Index);
        if (Player_InPlayMode()) StartNonPlayTime();
        SoundMgr_PlayEntrySE();
        return 0;
    }
    SoundMgr_PlayEntrySE();
    Join();
    SysData_StartPlay(m_Index);
    if (Player_InPlayMode()) StartNonPlayTime();
    return 1;
}

int32_t CPlayer::StateDefeated() {
    GmMgr_SetContinueFlagA(1);
    GmMgr_SetContinueFlagB(1);
    // A result of 1 means the check has already moved the players who are not out to game over;
    // going on would overwrite that with the continue state.
    if (PlayerMgr_CheckGameOver() != 0) return 1;
    m_ContinueCountdown = GmMgr_FullContinueCountdown(GameSetting_GetContinueCountdown());
    m_LastBeep = m_ContinueCountdown + kBeepStart;
    m_ContinueDisplay = 1;
    UIMgr_CreateContinueCount(m_Index);
    m_State = PLAYER_STATE_CONTINUE;
    return 1;
}

int32_t CPlayer::StateContinue() {
    if (!g_CPauseMgr.IsRunning(1)) return 0;
    const auto gun = static_cast<uint8_t>(m_Index);
    if (GmMgr_GetPlayerDelayEnter() != 0) {
        // Once paid under a delay, the countdown stands still, so it cannot run out before the
        // first call after the delay carries out the continue.
        if (m_JoinLatch != 0) return 0;
        if (CountdownStep() != 0) return 1;
        if (GmMgr_IsInPlayState() && GunMgr_IsStartOn(gun, 0) != 0 && TakeCredit(CREDIT_USE_CONTINUE)) {
            UIMgr_RemoveContinueCount();
            m_JoinLatch = 1;
            SoundMgr_PlayEntrySE();
        }
        return 0;
    }
    if (m_JoinLatch != 0) {
        m_JoinLatch = 0;
        Continue();
        return 1;
    }
    if (CountdownStep() != 0) return 1;
    if (!GmMgr_IsInPlayState() || GunMgr_IsStartOn(gun, 0) == 0 || !TakeCredit(CREDIT_USE_CONTINUE)) return 0;
    SoundMgr_PlayEntrySE();
    GrantContinueItem();
    Continue();
    return 1;
}

int32_t CPlayer::StateGameOver() {
    GmMgr_SetContinueFlagA(1);
    GmMgr_SetContinueFlagB(1);
    m_State = PLAYER_STATE_WAIT_CONTINUE;
    ClearPowerUpWeapon();
    return 1;
}

int32_t CPlayer::StateWaitContinue() {
    if (!g_CPauseMgr.IsRunning(3)) return 0;
    const auto gun = static_cast<uint8_t>(m_Index);
    // This state runs no countdown of the player's own, so the press goes to the game manager as a
    // request.
    if (ContinueButtonPressed()) GmMgr_Request(kRequestShortenCountdown);
    if (GmMgr_IsInPlayState() && CreditMgr_CanPay(m_Index) == 2) CreditMgr_MarkPlayer(m_Index);
    if (GunMgr_IsStartOn(gun, 0) == 0 || !GmMgr_IsInPlayState() || !TakeCredit(CREDIT_USE_CONTINUE)) return 0;
    GrantContinueItem();
    SetState(PLAYER_STATE_ENTRY);
    ContinueBookkeeping();
    SoundMgr_PlayEntrySE();
    return 1;
}
