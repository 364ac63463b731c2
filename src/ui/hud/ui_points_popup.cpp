/*
 * Shows a points total as four digit sprites and a plus sign in a single slot, which stays taken
 * until the next Show or the destructor releases it.
 */
#include "ui/hud/ui_points_popup.h"

#include <algorithm>

#include "ui/hud/hud_digits.h"
#include "ui/ui_digits.h"
#include "ui/ui_slots.h"

namespace {
constexpr int32_t kPopupSlot = 189;
constexpr uint32_t kPopupDigitSprites[4] = {393749, 393748, 393747, 393746};
constexpr uint32_t kPopupPlusSprite = 393750;
}  // namespace

UIPointsPopup::~UIPointsPopup() { ui::Slots().ReleaseSlot(kPopupSlot); }

void UIPointsPopup::Show(int32_t points, float x, float y) {
    m_Points = std::clamp(points, 0, 9999);
    ui::SplitDigits(m_Points, 4, m_Digits);
    A2dSlotLayer& slots = ui::Slots();
    // A pop-up still on screen is dropped first, so each Show begins with a newly created slot.
    slots.ReleaseSlot(kPopupSlot);
    ui::CreateStopSlot(kPopupSlot, 7);
    slots.SetSpeed(kPopupSlot, 2.0f);
    for (int32_t i = 0; i < 4; ++i)
        slots.SetSpriteImage(kPopupDigitSprites[i], ui::kHudFontA + static_cast<uint32_t>(m_Digits[i]));
    slots.SetSpriteImage(kPopupPlusSprite, ui::kHudPlusSign);
    slots.SetPosition(kPopupSlot, x, y, 0.0f);
}
