// The credit manager's task phases: the mode-driven credit and start logic and the credit display
// over the 2D animation slots.
#include <cstring>

#include "cabinet/credit/credit_digits.h"
#include "cabinet/credit/credit_mgr.h"
#include "cabinet/gun/gun_mgr.h"
#include "cabinet/led/panel_mgr_services.h"
#include "cabinet/mode/cabinet_mode_view.h"
#include "game/game_mgr_services.h"
#include "game/game_setting.h"
#include "game/sprite_image_swap.h"
#include "player/player_mgr_services.h"
#include "sound/sound_mgr_services.h"
#include "ui2d/anim/a2d_slots.h"

namespace {

constexpr int32_t kCreditModeBoot = 0;
constexpr int32_t kCreditModeTitle = 2;
constexpr int32_t kCreditModeGame = 6;
constexpr int32_t kCreditModeIoError = 10;
constexpr int32_t kCreditSharedPanelSlot = 3;
constexpr int32_t kCreditPlayerPanelSlot[2] = {4, 5};
// Digit slots (tens, units, frame) of the shared pool and the two players; +9 with language 1.
constexpr int32_t kCreditSharedDigitSlot = 6;
constexpr int32_t kCreditPlayerDigitSlot[2] = {9, 12};
constexpr int32_t kCreditLanguageDigitShift = 9;
constexpr int32_t kCreditPromptNobody = 24;
constexpr int32_t kCreditPromptMissing = 25;
constexpr int32_t kCreditPromptEnough = 26;
constexpr int32_t kCreditPromptSwipe = 27;
constexpr int32_t kCreditPlayerPromptSlot[2] = {28, 33};
constexpr int32_t kCreditFirstSlot = 3;
constexpr int32_t kCreditLastSlot = 37;
constexpr float kCreditHoldFrame = 210.0f;
constexpr float kCreditLastFrame = 239.0f;

bool CreditDisplayRuns(int32_t mode) {
    return mode != kCreditModeBoot && mode != kCreditModeIoError;
}

int32_t DigitShift() {
    return GameSetting_GetLanguage() == 1 ? kCreditLanguageDigitShift : 0;
}

// Two digits show the count; a text longer than three characters (100 or more, or a coin
// fraction) shows 99, no text (free play) 0.
int32_t DisplayedCount(int32_t account) {
    const char* text = CreditMgr_GetCreditText(account);
    return text == nullptr ? 0 : (std::strlen(text) > 3 ? 99 : CreditMgr_GetCreditCount(account));
}

// The tens and units of `count` on the digit sprites of the slots from firstSlot on.
void ShowCountDigits(int32_t firstSlot, int32_t count) {
    SpriteImageSwap(CreditMgr_DigitSprite(firstSlot),
                    kCreditDigitImages + static_cast<uint32_t>(count / 10 % 10));
    SpriteImageSwap(CreditMgr_DigitSprite(firstSlot + 1),
                    kCreditDigitImages + static_cast<uint32_t>(count % 10));
}

// A panel or prompt stays up for as long as its screen does, however long that is: it loops over
// its animation. Only the digits are held (Draw), at a frame of their own.
void CreateLooping(int32_t slot) {
    A2dMgr_CreateSlot(slot, 0, 0, 0);
    A2dMgr_SetLoop(slot, true);
}

void CreateOnly(int32_t slot, int32_t first, int32_t last) {
    for (int32_t other = first; other <= last; ++other) {
        if (other != slot) A2dMgr_ReleaseSlot(other);
    }
    CreateLooping(slot);
}

}  // namespace

void CCreditMgr::Main() {
    CabinetModeView& mode = CabinetMode();
    if (!mode.IsGameMode()) m_PlayerActive[0] = m_PlayerActive[1] = 0;
    if (m_Started == 0) {
        m_Started = 1;
        m_Layout = 0;
    } else if (CreditDisplayRuns(mode.GetMode())) {
        UpdateDisplay();
    }
    if (m_Changed != 0) OnCreditChanged();
    if (mode.IsAttractMode(1)) TakeStarts();
}

void CCreditMgr::OnCreditChanged() {
    CabinetModeView& mode = CabinetMode();
    GmMgr_Request(2);
    PlayerMgr_Command(0, CREDIT_PLAYER_COMMAND, 0, 0, 0);
    PlayerMgr_Command(1, CREDIT_PLAYER_COMMAND, 0, 0, 0);
    if (!mode.IsChangePending()) {
        if (mode.IsAttractMode(0)) {
            mode.RequestMode(kCreditModeTitle);
            mode.SetCreditEntry(1);
            m_AttractStyle = 1;
        } else if (mode.GetMode() == kCreditModeTitle) {
            mode.SetCreditEntry(1);
            m_AttractStyle = 1;
        }
    }
    if ((m_Layout == 3 || m_Layout == 4) && m_AttractStyle == 0) {
        const int32_t first =
            (m_Layout == 4 ? kCreditPlayerDigitSlot[m_ChangedAccount == 1 ? 1 : 0] : kCreditSharedDigitSlot) +
            DigitShift();
        ShowDigits(first, m_ChangedAccount);
        A2dMgr_PlayFrames(first, 0.0f, kCreditLastFrame);
        A2dMgr_PlayFrames(first + 1, 0.0f, kCreditLastFrame);
    }
}

void CCreditMgr::TakeStarts() {
    for (int32_t player = 0; player < 2; ++player) {
        if (m_StartRequested[player] != 0) continue;
        if (CreditMgr_GetCreditState(player, CREDIT_USE_START) == 2) CreditMgr_RequestStartLamp(player);
        if (GunMgr_IsStartOn(static_cast<uint8_t>(player), 0) && CreditMgr_PayForStart(player, CREDIT_USE_START)) {
            m_StartRequested[player] = 1;
            SoundMgr_PlayEntrySE();
            PanelMgr_PlayLedPattern(LED_PATTERN_PUSH_START);
        }
    }
    for (int32_t player = 0; player < 2; ++player) {
        if (m_StartRequested[player] != 0) CabinetMode().RequestMode(kCreditModeGame);
    }
}

void CCreditMgr::ShowDigits(int32_t firstSlot, int32_t account) {
    const int32_t count = DisplayedCount(account);
    m_ShownDigits[0] = count / 10 % 10;
    m_ShownDigits[1] = count % 10;
    m_ShownDigitSlot = firstSlot;
    ShowCountDigits(firstSlot, count);
}

void CCreditMgr::UpdateDisplay() {
    CabinetModeView& mode = CabinetMode();
    const bool perPlayer = m_Settings.perPlayerCredits == 1;
    int32_t layout = m_Layout;
    if (mode.IsAttractMode(1)) layout = perPlayer ? 2 : 1;
    if (mode.IsGameMode()) layout = perPlayer ? 4 : 3;
    if (layout != m_Layout && (layout == 1 || layout == 2 || layout == 4)) m_AttractStyle = 1;
    m_Layout = layout;
    if (layout != 0) DrawLayout(layout);
}

void CCreditMgr::DrawLayout(int32_t layout) {
    const bool game = layout == 3 || layout == 4;
    const bool perPlayer = layout == 2 || layout == 4;
    const int32_t shift = DigitShift();
    const bool freePlay = m_Settings.freePlay != 0;
    const int32_t panels[2] = {perPlayer ? kCreditPlayerPanelSlot[0] : kCreditSharedPanelSlot,
                               perPlayer ? kCreditPlayerPanelSlot[1] : -1};
    const int32_t digits[2] = {perPlayer ? kCreditPlayerDigitSlot[0] : kCreditSharedDigitSlot,
                               perPlayer ? kCreditPlayerDigitSlot[1] : -1};
    for (int32_t i = 0; i < 2; ++i) {
        if (panels[i] < 0) continue;
        if (freePlay) {
            A2dMgr_ReleaseSlot(panels[i]);
            A2dMgr_CreateSlot(panels[i], 0, 1, 0);
            // A slot created anew shows; Draw's rule for the panels holds for it from this frame on
            // (the 2D slots are drawn before this task's Draw hides them).
            if (m_DisplaySuspended != 0 || m_AttractStyle == 0) A2dMgr_SetHidden(panels[i], true);
            for (int32_t d = 0; d < 3; ++d) A2dMgr_ReleaseSlot(digits[i] + shift + d);
            continue;
        }
        CreateLooping(panels[i]);
        for (int32_t d = 0; d < 3; ++d) A2dMgr_CreateSlot(digits[i] + shift + d, 0, 0, 0);
        // The shared pool shows account 0, the per-player panels each player's account.
        ShowCountDigits(digits[i] + shift, DisplayedCount(perPlayer ? i : 0));
    }
    int32_t prompt = CreditMgr_GetCreditState(0, CREDIT_USE_START) == 2 ? kCreditPromptEnough : kCreditPromptMissing;
    if (prompt == kCreditPromptMissing && game && m_PlayerActive[0] == 0 && m_PlayerActive[1] == 0) {
        prompt = kCreditPromptNobody;
    }
    if (prompt != kCreditPromptEnough && GameSetting_IsSwipeCardOn()) prompt = kCreditPromptSwipe;
    CreateOnly(prompt, kCreditPromptNobody, kCreditPromptSwipe);
    if (!game) return;
    for (int32_t player = 0; player < 2; ++player) {
        const int32_t base = kCreditPlayerPromptSlot[player];
        int32_t slot = base;
        if (m_PlayerActive[player] == 0) slot = freePlay ? base + 4 : base + 1 + CreditMgr_GetCreditState(player, CREDIT_USE_START);
        CreateOnly(slot, base, base + 4);
    }
}

void CCreditMgr::Draw() {
    if (!CreditDisplayRuns(CabinetMode().GetMode())) return;
    for (int32_t slot = kCreditFirstSlot; slot <= kCreditLastSlot; ++slot) A2dMgr_SetHidden(slot, true);
    if (m_DisplaySuspended != 0) return;
    if (m_Started != 0 && m_AttractStyle != 0) {
        for (int32_t slot = kCreditPromptNobody; slot <= kCreditLastSlot; ++slot) A2dMgr_SetHidden(slot, false);
    }
    for (int32_t slot = kCreditSharedDigitSlot; slot <= 23; ++slot) A2dMgr_SetHidden(slot, false);
    if (m_AttractStyle != 0) {
        for (int32_t slot = kCreditSharedPanelSlot; slot <= 5; ++slot) A2dMgr_SetHidden(slot, false);
        for (int32_t slot = kCreditSharedDigitSlot; slot <= 23; ++slot) A2dMgr_PlayTo(slot, kCreditHoldFrame);
        return;
    }
    for (int32_t slot = kCreditSharedDigitSlot; slot <= 23; ++slot) {
        if (A2dMgr_GetEndFrame(slot) < kCreditLastFrame) A2dMgr_PlayTo(slot, kCreditLastFrame);
    }
}
