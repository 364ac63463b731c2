/*
 * Shows the achievement rate as a number that climbs to its final value on a pair of 2D slots. The
 * constructor picks a table row from the final rate, creates that row's slots and sets the
 * starting images. Count then turns the band slot's frame into a partial value and writes the
 * digit images and the number's x. The slot's frame is the clock, so the object keeps no counter
 * of its own.
 */
#include "ui/screens/ui_stage_result_rate.h"

#include <cmath>

#include "ui/hud/hud_digits.h"
#include "ui/ui_slots.h"

namespace {

constexpr uint32_t kRateFontLow = 1313534;
constexpr uint32_t kRateFontHigh = 1313544;
constexpr uint32_t kRateHundreds = 788304;
constexpr uint32_t kRateTens = 788305;
constexpr uint32_t kRateUnits = 788303;

struct RateBand {
    int32_t bandSlot, numberSlot, digitCount;
    uint32_t sprites[3];  // most significant first
    uint32_t font;
    float startX;
    // The number's x for a value below 10, below 100, and from 100.
    float x[3];
};

constexpr RateBand kRateBands[3] = {
    {597, 600, 2, {788302, 788301, 0}, kRateFontLow, -20.0f, {-20.0f, 0.0f, 0.0f}},
    {598, 601, 2, {kRateTens, kRateUnits, 0}, kRateFontHigh, -40.0f, {-40.0f, -20.0f, -20.0f}},
    {599, 601, 3, {kRateHundreds, kRateTens, kRateUnits}, kRateFontHigh, -40.0f, {-40.0f, -20.0f, 0.0f}},
};

}  // namespace

// The final rate fixes the band for the whole count-up: 49 gives band 0, 50 and 79 give band 1, 80
// gives band 2.
UIStageResultRate::UIStageResultRate(int32_t rate) : m_Rate(rate), m_Band(rate < 50 ? 0 : rate < 80 ? 1 : 2) {
    const RateBand& band = kRateBands[m_Band];
    A2dSlotLayer& slots = ui::Slots();
    ui::CreateStopSlot(band.bandSlot, 7);
    ui::CreateStopSlot(band.numberSlot, 7);
    slots.SetPosition(band.numberSlot, band.startX, 0.0f, 0.0f);
    if (m_Band == 0) {
        slots.SetSpriteImage(788302, ui::kHudBlank);
        slots.SetSpriteImage(788301, band.font);
    } else {
        // Band 1 has no hundreds sprite in its digit list, so Count leaves this blank in place.
        slots.SetSpriteImage(kRateHundreds, ui::kHudBlank);
        slots.SetSpriteImage(kRateTens, m_Band == 1 ? ui::kHudBlank : band.font);
        slots.SetSpriteImage(kRateUnits, band.font);
    }
}

int32_t UIStageResultRate::GetBandSlot() const { return kRateBands[m_Band].bandSlot; }

int32_t UIStageResultRate::GetNumberSlot() const { return kRateBands[m_Band].numberSlot; }

void UIStageResultRate::Count(float elapsed) {
    A2dSlotLayer& slots = ui::Slots();
    const RateBand& band = kRateBands[m_Band];
    float frame = slots.GetFrame(band.bandSlot);
    // Forces both slots to the last frame, so the full rate appears even if the animation lags
    // behind the screen's time.
    if (elapsed >= 239.0f) {
        slots.SetFrame(band.bandSlot, 239.0f);
        slots.SetFrame(band.numberSlot, 239.0f);
        frame = 239.0f;
    } else if (frame < 179.0f || frame > 239.0f) {
        return;
    }
    // With rate 85 at frame 209, 30 * 85 / 60 = 42.5 gives 42; frame 239 gives exactly 85.
    const int32_t value = static_cast<int32_t>(std::trunc((frame - 179.0f) * static_cast<float>(m_Rate) / 60.0f));
    int32_t digits[3];
    ui::SplitDigitsBlank(value, band.digitCount, digits);
    for (int32_t i = 0; i < band.digitCount; ++i) {
        // A negative digit is skipped, so a leading place keeps its starting image.
        if (digits[i] >= 0) slots.SetSpriteImage(band.sprites[i], band.font + static_cast<uint32_t>(digits[i]));
    }
    const float x = band.x[value < 10 ? 0 : value < 100 ? 1 : 2];
    slots.SetPosition(band.numberSlot, x, 0.0f, 0.0f);
}
