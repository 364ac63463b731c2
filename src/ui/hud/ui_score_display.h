// A player's running score on the HUD: seven digits in font S, a changed digit flipping.
#pragma once

#include <cstdint>

class UIScoreDisplay {
public:
    explicit UIScoreDisplay(int32_t player);
    ~UIScoreDisplay();

    // Every frame with the player's running score.
    void Show(int32_t score);
    void Update() {}
    void Draw();

private:
    int32_t m_Player;
    int32_t m_ShownScore = 0;
    int32_t m_DigitSlotBase;
    uint32_t m_SpriteBase;
    int32_t m_Digits[7] = {};
    int32_t m_LastDigits[7] = {-1, -1, -1, -1, -1, -1, -1};
};
