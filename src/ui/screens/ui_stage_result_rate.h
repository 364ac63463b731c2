// The stage result's achievement rate: its band (below 50 %, 50 to 79 %, from 80 %) decides the
// slots, the font and the digit count; the number counts up with its band slot's frames 179 to 239
// and moves left as it grows.
#pragma once

#include <cstdint>

class UIStageResultRate {
public:
    // Creates the band's two slots and the number's starting images.
    explicit UIStageResultRate(int32_t rate);

    // One step of the count-up at the screen's elapsed frames.
    void Count(float elapsed);

    int32_t GetRate() const { return m_Rate; }
    int32_t GetBandSlot() const;
    int32_t GetNumberSlot() const;

private:
    int32_t m_Rate;
    int32_t m_Band;
};
