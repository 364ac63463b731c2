/*
 * Plays the lever game's intro in a long form the first time and a shorter one afterwards. The
 * constructor reads the shared count to choose slot, duration and opening cue, then raises it.
 * Draw follows the slot's frame to play the remaining cues, and the destructor gives the slot
 * back.
 */
#include "game/game_mgr_entries.h"
#include "sound/sound_mgr.h"
#include "ui/event/event_host.h"
#include "ui/intro/ui_intro_state.h"
#include "ui/intro/ui_intros.h"
#include "ui/ui_slots.h"

namespace {
constexpr int32_t kLeverIntroFirstSlot = 362;
constexpr int32_t kLeverIntroLaterSlot = 363;

struct LeverIntroLeverCue {
    float frame;
    int32_t cue;
};
// The cues of each form, in the order they play.
constexpr LeverIntroLeverCue kLeverIntroFirstCues[] = {
    {263.0f, 0xA005D}, {420.0f, 0xA005D}, {490.0f, 0xA005C}};
constexpr LeverIntroLeverCue kLeverIntroLaterCues[] = {{263.0f, 0xA005D}, {309.0f, 0xA005C}};
}  // namespace

// The base gets 0 because the real duration depends on the count; the body sets it before Update
// can compare it.
UILeverGameIntro::UILeverGameIntro(float) : UIIntroBase(0.0f) {
    GmMgr_SetGameSpeed(0.01f);
    m_Type = 1;
    ShowLocalised(656920, 1707142);
    ShowLocalised(656919, 1707141);
    ShowLocalised(656929, 1707229);
    UIIntroState& state = UIIntro_State();
    const bool first = state.leverIntroCount == 0;
    m_Slot = first ? kLeverIntroFirstSlot : kLeverIntroLaterSlot;
    m_Duration = first ? 512.0f : 330.0f;
    ui::CreateStopSlot(m_Slot, 20);
    PlayCue(first ? 0xA005A : 0xA005B);
    SoundMgr_SetBGMVolumeByLinear(0.8f, 500);
    ++state.leverIntroCount;
    EnterEvent();
    UIEvent_Host().PlayLedPattern(23);
}

UILeverGameIntro::~UILeverGameIntro() {
    ui::Slots().ReleaseSlot(m_Slot);
    UIEvent_Host().PlayLedPattern(8);
}

void UILeverGameIntro::Draw() {
    const float f = ui::Slots().GetFrame(m_Slot);
    const LeverIntroLeverCue* cues =
        m_Slot == kLeverIntroFirstSlot ? kLeverIntroFirstCues : kLeverIntroLaterCues;
    const int32_t count = m_Slot == kLeverIntroFirstSlot ? 3 : 2;
    // At most one cue plays per call, so if the frame jumps past two, the second follows on the
    // next call.
    if (m_CueCount < count && f >= cues[m_CueCount].frame) {
        PlayCue(cues[m_CueCount].cue);
        ++m_CueCount;
    }
}
