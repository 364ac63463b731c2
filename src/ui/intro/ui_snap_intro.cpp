/*
 * Slows the game and puts up a panel the first time it is constructed in a game, while a later
 * instance finds the shared flag already set and finishes at once.
 */
#include "game/game_mgr_entries.h"
#include "game/game_mgr_services.h"
#include "game/subtitle_mgr.h"
#include "sound/sound_mgr.h"
#include "ui/event/event_host.h"
#include "ui/intro/ui_intro_state.h"
#include "ui/intro/ui_intros.h"
#include "ui/ui_slots.h"

namespace {
constexpr int32_t kSnapPanelSlot = 128;
}  // namespace

UISnapIntro::UISnapIntro(float duration) : UIIntroBase(duration) {
    // Comes before the shown test because the destructor turns subtitles back on in both cases.
    SubTitleMgr_SetDisp(0);
    UIIntroState& state = UIIntro_State();
    if (state.snapIntroShown != 0) {
        m_Finished = 1;
        return;
    }
    // Shown once per game.
    state.snapIntroShown = 1;
    GmMgr_SetGameSpeed(0.02f);
    SoundMgr_SetBGMVolumeByLinear(0.8f, 500);
    m_Type = 2;
    ui::CreateStopSlot(kSnapPanelSlot, 20);
    ShowLocalised(1182461, 1707233);
    ShowLocalised(1182460, 1707234);
    PlayCue(0xA006E);
    UIEvent_Host().PlayLedPattern(28);
    EnterEvent();
}

UISnapIntro::~UISnapIntro() {
    ui::Slots().ReleaseSlot(kSnapPanelSlot);
    UIEvent_Host().PlayLedPattern(8);
    SubTitleMgr_SetDisp(1);
}

void UISnapIntro::Draw() {
    A2dSlotLayer& slots = ui::Slots();
    // Hiding comes first so that the return below leaves the panel invisible in any state but 7.
    slots.SetHidden(kSnapPanelSlot, true);
    if (GmMgr_GetState() != 7) return;
    slots.SetHidden(kSnapPanelSlot, false);
    if (slots.GetFrame(kSnapPanelSlot) >= 233.0f) slots.ReleaseSlot(626);
}
