// UIContinueCount: the continue offer's two-digit countdown for player 1 (side 0), player 2 (1) or
// both (2), with a tick per changed digit, warning digits for the last counts and a closing
// animation when the offer ends.
#pragma once

#include <cstdint>

class UIContinueCount {
public:
    explicit UIContinueCount(int32_t side);
    // Releases slots 40 to 70.
    ~UIContinueCount();

    // A value in 1/120 s; 0 or more shows it, negative ends the offer.
    void SetTime(float value);
    void ShowTime(float value);
    void End();
    void Restart();
    void Update();
    void Draw();

    int32_t GetCount() const { return m_Count; }
    int32_t GetSide() const { return m_Side; }

private:
    void PlayTick();

    float m_Elapsed = 0.0f;
    int32_t m_Count = 9;
    int32_t m_Tens = 0;
    int32_t m_Units = 9;
    int32_t m_Side;
};

// The continue look flag: which layout the single-player frames take (1 at start-up).
uint8_t UI_GetContinueTypeFlag();
// Stores the low byte of flag (unless the stage-script checker is on).
void UI_SetContinueTypeFlag(int32_t flag);
inline void UIContinueCount_SetTypeFlag(int32_t flag) { UI_SetContinueTypeFlag(flag); }
