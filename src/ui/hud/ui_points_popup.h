// The points pop-up of the UI manager: a four-digit number with a plus sign at a screen position.
#pragma once

#include <cstdint>

class UIPointsPopup {
public:
    ~UIPointsPopup();
    void Update() {}
    void Draw() {}
    // Values outside 0 to 9999 are clamped: the pop-up holds four digits.
    void Show(int32_t points, float x, float y);
    int32_t GetPoints() const { return m_Points; }

private:
    int32_t m_Points = 0;
    int32_t m_Digits[4] = {};
};
