/*
 * Decides whether the energy intro may run, and in which form, then drives it by the frame of slot
 * 126. The long form begins with slow motion and lowered music and holds the players; the short
 * one enters the same slot's frames at 300. From that frame on Draw hands control back, and at 599
 * it finishes the panel. The shared UIIntroState carries the counts from one intro to the next,
 * and a refused request just marks itself finished in the constructor.
 */
#include "app/frame_timer.h"
#include "game/game_mgr_entries.h"
#include "game/game_mgr_services.h"
#include "game/game_setting.h"
#include "game/subtitle_mgr.h"
#include "objects/attack_mark/attack_mark_clock.h"
#include "player/player_game_calls.h"
#include "player/player_mgr_services.h"
#include "player/weapon_mgr_services.h"
#include "sound/sound_mgr.h"
#include "ui/event/event_host.h"
#include "ui/intro/ui_intro_state.h"
#include "ui/intro/ui_intros.h"
#include "ui/ui_mgr_entries.h"
#include "ui/ui_slots.h"

namespace {
constexpr int32_t kEnergyLeftSlot = 125;
constexpr int32_t kEnergyMainSlot = 126;
constexpr int32_t kEnergyRightSlot = 127;
constexpr int32_t kEnergyFadeSlot = 626;
constexpr uint32_t kEnergyEnergySprite = 1179740;

struct EnergyLocalisedSprite {
    uint32_t sprite;
    uint32_t language1Image;
};
constexpr EnergyLocalisedSprite kEnergyCaptionSprites[] = {
    {1182457, 1707227}, {1179739, 1707137}, {1179741, 1707139}, {1179742, 1707140}};
}  // namespace

UIEnergyIntro::UIEnergyIntro(float duration, int32_t mode) : UIIntroBase(duration) {
    m_Type = 0;
    UIIntroState& state = UIIntro_State();
    state.energyIntroActive = 1;
    // ShowLocalised leaves a sprite unchanged for language 0, so that language gets its image
    // directly.
    if (GameSetting_GetLanguage() == 0) {
        ui::Slots().SetSpriteImage(kEnergyEnergySprite, 1838210);
    } else {
        ShowLocalised(kEnergyEnergySprite, 1707138);
        for (const EnergyLocalisedSprite& caption : kEnergyCaptionSprites)
            ShowLocalised(caption.sprite, caption.language1Image);
    }
    // Only a pending request (1) is taken; state 2 then blocks re-arming until the values are
    // reset.
    if (mode == 1) {
        if (state.shockWaveState != 1) {
            m_Finished = 1;
            return;
        }
        state.shockWaveState = 2;
        StartShortForm();
        return;
    }
    // With a chapter above 0 in stage 2, the intro runs only while the count is still 0.
    if (GmMgr_GetStageNo() == 2 && GmMgr_GetChapterNo() > 0) {
        if (state.energyIntroCount != 0) {
            m_Finished = 1;
            return;
        }
        if (state.energyLongFormShown == 0)
            StartLongForm();
        else
            StartShortForm();
        ++state.energyIntroCount;
        return;
    }
    // Elsewhere two may run: from a fresh state, count 0 gives the long form, 1 the short one, and
    // 2 is refused.
    if (state.energyIntroCount > 1) {
        m_Finished = 1;
        return;
    }
    if (state.energyIntroCount == 0 && state.energyLongFormShown == 0) {
        StartLongForm();
        if (GmMgr_GetStageNo() != 2) SubTitleMgr_EntryText(3, 0, 16, 105.0f, 0xE01C7, 0);
        WeaponMgr_SetIntroFlag(1);
    } else {
        StartShortForm();
    }
    ++state.energyIntroCount;
}

void UIEnergyIntro::StartShortForm() {
    // The short form leaves the game speed as it finds it.
    m_RestoreSpeed = 0;
    ui::CreateStopSlot(kEnergyMainSlot, 20);
    ui::Slots().PlayFrames(kEnergyMainSlot, 300.0f, 599.0f);
    ui::Slots().ReleaseSlot(kEnergyFadeSlot);
}

void UIEnergyIntro::StartLongForm() {
    // Set at the start, so a long form that is cut off early still counts as shown.
    UIIntro_State().energyLongFormShown = 1;
    GmMgr_SetGameSpeed(0.02f);
    SubTitleMgr_SetDisp(0);
    SoundMgr_SetBGMVolumeByLinear(0.8f, 500);
    ui::CreateStopSlot(kEnergyLeftSlot, 20);
    ui::CreateStopSlot(kEnergyMainSlot, 20);
    ui::CreateStopSlot(kEnergyRightSlot, 20);
    PlayCue(0xA0078);
    UIEvent_Host().PlayLedPattern(28);
    EnterEvent();
}

UIEnergyIntro::~UIEnergyIntro() {
    UIIntro_State().energyIntroActive = 0;
    ui::ReleaseSlots(kEnergyLeftSlot, kEnergyRightSlot);
    UIEvent_Host().PlayLedPattern(8);
    SubTitleMgr_SetDisp(1);
}

void UIEnergyIntro::Draw() {
    A2dSlotLayer& slots = ui::Slots();
    for (const int32_t slot : {kEnergyLeftSlot, kEnergyMainSlot, kEnergyRightSlot, kEnergyFadeSlot})
        slots.SetHidden(slot, false);
    const float x = slots.GetFrame(kEnergyMainSlot);
    if (x >= 599.0f) m_Finished = 1;
    if (slots.IsSlotUsed(kEnergyFadeSlot) && x >= 293.0f) {
        SoundMgr_SetBGMVolumeByLinear(0.9f, 500);
        slots.ReleaseSlot(kEnergyFadeSlot);
    }
    if (x < 300.0f) {
        AttackMark_SetClock(SpeederGS::Instance());
    } else {
        AttackMark_SetClock(SpeederNOGS::GetInstance());
        if (m_RestoreSpeed != 0) GmMgr_SetGameSpeed(m_SavedSpeed);
        // The hold is lifted once. Later calls record the current hold mode, so the base
        // destructor doesn't release players who have been held again since.
        if (m_HoldDone == 0) {
            PlayerMgr_ResetHoldMode(-1);
            m_HoldDone = 1;
        } else {
            m_HoldAtStart = PlayerMgr_IsHoldMode();
        }
        SubTitleMgr_SetDisp(1);
        UIMgr_SetPlayerHudDisp(1);
        slots.ReleaseSlot(kEnergyFadeSlot);
    }
    // Must come after the unhiding at the top of Draw, which it overrides while the game state
    // isn't 7.
    if (GmMgr_GetState() != 7) {
        for (const int32_t slot : {kEnergyLeftSlot, kEnergyMainSlot, kEnergyRightSlot})
            slots.SetHidden(slot, true);
    }
}
