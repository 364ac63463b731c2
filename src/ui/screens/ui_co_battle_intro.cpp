// The co-battle opening panel, the victory banner and the marker.
#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "game/game_mgr_entries.h"
#include "game/game_mgr_services.h"
#include "game/game_setting.h"
#include "game/subtitle_mgr.h"
#include "player/player_game_calls.h"
#include "sound/sound_mgr.h"
#include "ui/screens/screen_slots.h"
#include "ui/screens/ui_co_battle.h"
#include "ui/ui_mgr_entries.h"

namespace {

// Lives outside the class so that it outlasts each panel; the first panel sets it and only
// UI_ResetCoBattleIntroShown clears it.
bool g_CoBattleIntroShown = false;

constexpr int32_t kCoBattleIntroFadeSlot = 626;
// Indexed by language - 1; a language outside 1-6 skips the lookup and leaves the sprite's image
// alone.
constexpr uint32_t kCoBattleIntroLanguageImages[6] = {1707226, 2100442, 1969370, 2362586, 2493658, 2231514};

bool CoBattleScreensRunning() {
    return g_CPauseMgr.IsRunning(3);
}

}  // namespace

void UI_ResetCoBattleIntroShown() {
    g_CoBattleIntroShown = false;
}

UICoBattleIntro::UICoBattleIntro() {
    // Runs before the shown test, just as the destructor sets 0.9 before its own early return, so
    // a repeated panel still moves the volume.
    SoundMgr_SetBGMVolumeByLinear(0.8f, 500);
    // Has to be read before the slowdown to 0.01 below, since the destructor hands this value back
    // as the game speed.
    m_SavedSpeed = GmMgr_GetGameSpeed();
    if (g_CoBattleIntroShown) {
        m_Finished = 1;
        return;
    }
    g_CoBattleIntroShown = true;
    GmMgr_SetGameSpeed(0.01f);
    const int32_t stage = GmMgr_GetStageNo();
    // Stage 0 takes slots 113-116, stage 1 takes 117-120 and any other stage 121-124. A value of 0
    // or more also marks this instance as the one that made changes; Update, Draw and the
    // destructor test for that.
    m_FirstSlot = stage == 0 ? 113 : (stage == 1 ? 117 : 121);
    A2dSlotLayer& slots = ui::Slots();
    for (int32_t slot = m_FirstSlot; slot < m_FirstSlot + 4; ++slot) {
        ui::CreateStopSlot(slot, 7);
        if (slot != m_FirstSlot) slots.SetColor(slot, 0.0f, 255.0f, 0.0f, 255.0f);
    }
    ui::CreateStopSlot(kCoBattleIntroFadeSlot, 6);
    slots.PlayFrames(kCoBattleIntroFadeSlot, 29.0f, 15.0f);
    const int32_t language = GameSetting_GetLanguage();
    if (language >= 1 && language <= 6)
        slots.SetSpriteImage(1179749, kCoBattleIntroLanguageImages[language - 1]);
    SoundMgr_PlaySE(0xA0034, 1.0f);
    UIMgr_SetPlayerHudDisp(0);
    PlayerMgr_SetHoldMode(1);
    SubTitleMgr_SetDisp(0);
}

UICoBattleIntro::~UICoBattleIntro() {
    SoundMgr_SetBGMVolumeByLinear(0.9f, 500);
    // A panel that was already shown changed nothing, so it gives nothing back.
    if (m_FirstSlot < 0) return;
    GmMgr_SetGameSpeed(m_SavedSpeed);
    ui::ReleaseSlots(m_FirstSlot, m_FirstSlot + 3);
    ui::Slots().ReleaseSlot(kCoBattleIntroFadeSlot);
    UIMgr_SetPlayerHudDisp(1);
    PlayerMgr_ResetHoldMode(-1);
    SubTitleMgr_SetDisp(1);
}

void UICoBattleIntro::Update() {
    // Outside this state neither the finish nor the release of the fade slot is checked.
    if (!CoBattleScreensRunning()) return;
    if (m_FirstSlot < 0) {
        m_Finished = 1;
        return;
    }
    A2dSlotLayer& slots = ui::Slots();
    const float frame = slots.GetFrame(m_FirstSlot);
    if (frame >= 179.0f) m_Finished = 1;
    // The fade slot goes six frames before the panel finishes. This runs again on each later
    // update and once more in the destructor, so the slot may already be free by then.
    if (frame >= 173.0f) slots.ReleaseSlot(kCoBattleIntroFadeSlot);
}

void UICoBattleIntro::Draw() {
    if (m_FirstSlot < 0) return;
    ui::ShowUsedSlots(m_FirstSlot, m_FirstSlot + 3);
    ui::ShowUsedSlots(kCoBattleIntroFadeSlot, kCoBattleIntroFadeSlot);
}

UICoBattleVictory::UICoBattleVictory(float duration) : m_Duration(duration) {
    SoundMgr_PlaySE(0xA0003, 1.0f);
    ui::CreateStopSlot(541, 25);
    ui::Slots().SetPosition(541, 0.0f, 56.0f, 0.0f);
}

UICoBattleVictory::~UICoBattleVictory() {
    ui::Slots().ReleaseSlot(541);
}

void UICoBattleVictory::Update() {
    // Tested before the delta is added, so the banner finishes one update after its time has
    // passed the duration.
    if (m_Elapsed > m_Duration) m_Finished = 1;
    m_Elapsed += FrameTimer_GetDeltaNOGS();
}

void UICoBattleVictory::Draw() {
    ui::ShowUsedSlots(541, 541);
}

void UICoBattleMark::Update() {
    (void)CoBattleScreensRunning();
}
