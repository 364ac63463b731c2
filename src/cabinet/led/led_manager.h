// The lamp manager: the board controller plus the three lamp groups, which it drives from the
// named patterns.
#pragma once

#include <cstdint>

#include "cabinet/led/led_board.h"
#include "cabinet/led/led_group.h"

class CLEDManager : public CLEDBoard {
public:
    CLEDManager();
    // Lamps off (board and outer lights), start lamps off; the board then closes the port.
    ~CLEDManager();

    void PlayPattern(uint32_t patternId);
    void Update();
    void UpdateStartLamps();

    CLEDGunBaseSupport m_GunBaseSupport;
    CLEDLever m_Lever;
    CLEDOuterLight m_OuterLight;
    float m_BlinkTimer = 0.0f;
    int32_t m_StartLamps[2] = {};
    float m_StartLampTimer = 0.0f;
};

// The stage's own pattern that STAGE stands for: by stage index and scene number.
uint32_t LedStagePattern(int32_t stageNo, int32_t sceneNo);
