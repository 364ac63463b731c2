/*
 * Saves the state an intro is about to disturb, ends the intro once its time runs out and puts
 * things back on destruction. Derived constructors add their own slow motion, cues and slots, and
 * call EnterEvent when the players must be held. Derived destructors run before the restoring
 * here.
 */
#include "ui/intro/ui_intro_base.h"

#include "app/frame_timer.h"
#include "game/game_mgr_entries.h"
#include "game/game_setting.h"
#include "player/player_game_calls.h"
#include "player/player_mgr_services.h"
#include "sound/sound_mgr.h"
#include "ui/intro/ui_intro_state.h"
#include "ui/ui_continue_count.h"
#include "ui/ui_mgr_entries.h"
#include "ui/ui_slots.h"

namespace {
constexpr int32_t kIntroFadeSlot = 626;
}  // namespace

UIIntroBase::UIIntroBase(float duration)
    : m_Duration(duration),
      m_SavedSpeed(GameSpeed),
      m_HoldAtStart(PlayerMgr_IsHoldMode()),
      m_SavedLook(UI_GetContinueTypeFlag()) {
    // Cleared only after the initialiser list has saved the old flag.
    UI_SetContinueTypeFlag(0);
    ui::CreateStopSlot(kIntroFadeSlot, 6);
    ui::Slots().PlayFrames(kIntroFadeSlot, 29.0f, 15.0f);
}

UIIntroBase::~UIIntroBase() {
    if (m_RestoreSpeed != 0) GmMgr_SetGameSpeed(kDefaultGameSpeed);
    // A nonzero m_HoldAtStart leaves the hold in place.
    if (m_HoldAtStart == 0) PlayerMgr_ResetHoldMode(-1);
    UIMgr_SetPlayerHudDisp(1);
    UI_SetContinueTypeFlag(m_SavedLook);
    ui::Slots().ReleaseSlot(kIntroFadeSlot);
    SoundMgr_SetBGMVolumeByLinear(0.9f, 500);
}

void UIIntroBase::Update() {
    m_Elapsed += FrameTimer_GetDeltaNOGS();
    if (m_Elapsed > m_Duration) m_Finished = 1;
}

void UIIntroBase::EnterEvent() {
    UIMgr_SetPlayerHudDisp(0);
    PlayerMgr_SetHoldMode(0);
}

void UIIntroBase::PlayCue(int32_t cue, float volume) {
    SoundMgr_PlaySE(cue, volume);
}

void UIIntroBase::ShowLocalised(uint32_t sprite, uint32_t language1Image) {
    const uint32_t image = UIIntro_LocalisedImage(language1Image, GameSetting_GetLanguage());
    // An image of 0 means there is no localised one, and the sprite is left alone.
    if (image != 0) ui::Slots().SetSpriteImage(sprite, image);
}
