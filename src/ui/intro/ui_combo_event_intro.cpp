/*
 * Runs the combo event's intro by the frame of its panel slot, which serves as the clock for Draw.
 * The constructor slows the game, shows the panel and holds the players. Between frames 55 and 235
 * Draw adds a number that counts down, then takes it away. The destructor frees the slots, and the
 * base class's destructor, which runs after it, restores the rest.
 */
#include "app/frame_timer.h"
#include "game/game_mgr_entries.h"
#include "sound/sound_mgr.h"
#include "ui/event/event_host.h"
#include "ui/intro/ui_intros.h"
#include "ui/ui_slots.h"

namespace {
constexpr int32_t kComboIntroPanelSlot = 666;
constexpr int32_t kComboIntroFirstNumberSlot = 667;
constexpr int32_t kComboIntroNumberSlot = 671;
constexpr int32_t kComboIntroLastSlot = 672;
constexpr uint32_t kComboIntroFirstDigitImage = 1313568;
constexpr uint32_t kComboIntroBlankImage = 1313556;
}  // namespace

UIComboEventIntro::UIComboEventIntro() : UIIntroBase(220.0f) {
    GmMgr_SetGameSpeed(0.02f);
    m_Type = 3;
    SoundMgr_SetBGMVolumeByLinear(0.8f, 500);
    ui::CreateStopSlot(kComboIntroPanelSlot, 20);
    ui::CreateStopSlot(kComboIntroLastSlot, 20);
    ShowLocalised(656930, 1707230);
    PlayCue(0xA0062, 1.25f);
    UIEvent_Host().PlayLedPattern(23);
    EnterEvent();
}

UIComboEventIntro::~UIComboEventIntro() {
    ui::ReleaseSlots(kComboIntroPanelSlot, kComboIntroLastSlot);
    UIEvent_Host().PlayLedPattern(8);
}

void UIComboEventIntro::Draw() {
    A2dSlotLayer& slots = ui::Slots();
    const float f = slots.GetFrame(kComboIntroPanelSlot);
    if (f >= 277.0f) slots.ReleaseSlot(626);
    // The upper bound matches the release at the end of Draw, so the number isn't created again
    // once it is gone.
    if (!slots.IsSlotUsed(kComboIntroFirstNumberSlot) && f >= 55.0f && f < 235.0f) {
        for (int32_t slot = kComboIntroFirstNumberSlot; slot <= kComboIntroNumberSlot; ++slot)
            ui::CreateStopSlot(slot, 20);
        slots.PlayFrames(kComboIntroNumberSlot, 0.0f, 24.0f);
        for (int32_t slot = kComboIntroFirstNumberSlot; slot < kComboIntroNumberSlot; ++slot)
            slots.SetSpeed(slot, 1.008f);
        m_NumberLooping = false;
    }
    if (slots.IsSlotUsed(kComboIntroFirstNumberSlot)) {
        // The count falls from 10000 at frame 55: at frame 205, b is 150 and c is 5000, so the
        // three digit sprites show 5, 0 and 0.
        const float b = 300.0f - (f - 55.0f);
        if (b >= 0.0f && b <= 300.0f) {
            const auto c = static_cast<int32_t>(b * 600.0f / 60.0f * 1000.0f / 300.0f);
            slots.SetSpriteImage(656921, kComboIntroFirstDigitImage + static_cast<uint32_t>((c / 1000) % 10));
            slots.SetSpriteImage(656923, kComboIntroFirstDigitImage + static_cast<uint32_t>((c / 100) % 10));
            slots.SetSpriteImage(656924, kComboIntroFirstDigitImage + static_cast<uint32_t>((c / 10) % 10));
            slots.SetSpriteImage(656925, kComboIntroBlankImage);
            slots.SetPosition(kComboIntroNumberSlot, c > 9999 ? 0.0f : -16.0f, 0.0f, 0.0f);
        }
        // The opening frames 0 to 24 play once; the flag keeps the loop from being restarted on
        // each call.
        if (!m_NumberLooping && slots.GetFrame(kComboIntroNumberSlot) >= 24.0f) {
            slots.SetLoop(kComboIntroNumberSlot, true);
            slots.PlayFrames(kComboIntroNumberSlot, 25.0f, 54.0f);
            m_NumberLooping = true;
        }
        for (int32_t slot = kComboIntroFirstNumberSlot; slot < kComboIntroNumberSlot; ++slot)
            slots.SetHidden(slot, false);
    }
    if (f >= 235.0f) ui::ReleaseSlots(kComboIntroFirstNumberSlot, kComboIntroNumberSlot);
}
