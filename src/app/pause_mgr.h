// The game's pause level. Managers that stop while paused ask IsRunning at their own threshold:
// 1 stops at any pause, 3 runs through the game's own pauses and stops only at the automatic one
// that the slow-frame report requests.
#pragma once

#include <cstdint>

class CPauseMgr {
public:
    void Init();
    bool IsRunning(uint16_t threshold) const { return GetLevel() < threshold; }
    void SetLevel(uint16_t level);
    uint16_t GetLevel() const;
    void Update();

    // Asks for the automatic pause to end at the next update (an operator action; nothing in the
    // game sets it while paused).
    void RequestToggle() { m_ToggleRequest = 1; }
    int16_t GetTop() const { return m_Top; }

private:
    static constexpr int16_t kDepth = 4;
    uint16_t m_Levels[kDepth] = {};
    int16_t m_Top = 0;
    int32_t m_Enabled = 0;
    uint8_t m_AutoPauseActive = 0;
    uint8_t m_ToggleRequest = 0;
};

extern CPauseMgr g_CPauseMgr;
// Set by the slow-frame report; taken by CPauseMgr::Update.
extern uint8_t AutoPauseRequest;
