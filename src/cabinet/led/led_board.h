// The LED board controller: two RGB channels (1: gun-base support lamps, 2: lever lamps), each
// animated by one of 37 channel patterns and sent to the board every eighth update.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "cabinet/led/led_serial_port.h"

class CLEDBoard;

inline constexpr int32_t LED_BOARD_STATE_COUNT = 10;
inline constexpr int32_t LED_STATE_NONE = -1;
inline constexpr int32_t LED_CHANNEL_PATTERN_FLASH = 36;
inline constexpr int32_t LED_FLASH_COUNTDOWN = 90;
// The frame counter wraps here: a multiple of every colour period (480 frames), and below 2^24 so
// that its float value stays exact.
inline constexpr uint32_t LED_FRAME_COUNTER_WRAP = 16776960u;

struct CLEDChannel {
    std::vector<int32_t> m_List;  // palette indices
    float m_StepRate = 0.0f;      // list steps per frame
    float m_Current[3] = {};      // R, G, B 0-255
    float m_Target[3] = {};
    float m_Blend = 1.0f;
};

class CLEDStateMachine {
public:
    using Handler = void (*)(CLEDBoard& board);
    struct State {
        Handler enter;
        Handler update;
        Handler exit;
    };

    explicit CLEDStateMachine(const State* states) : m_States(states) {}
    void Request(int32_t state) { m_Requested = state; }
    // Leaves the current state (exit handler) and becomes stateless; re-entered on the next step.
    void Leave(CLEDBoard& board);
    void Step(CLEDBoard& board);

    const State* m_States;
    int32_t m_Current = LED_STATE_NONE;
    int32_t m_Requested = LED_STATE_NONE;
};

class CLEDBoard {
public:
    CLEDBoard();
    ~CLEDBoard();
    CLEDBoard(const CLEDBoard&) = delete;
    CLEDBoard& operator=(const CLEDBoard&) = delete;

    // Any pattern above 36 switches the channel off.
    void SetChannel1Pattern(uint32_t pattern);
    void SetChannel2Pattern(uint32_t pattern);
    void Update();
    void Reset();

    // Offered beside the lamp programs.
    void SetLevelPattern(int32_t level, bool bothChannels);
    void SetChannel1Ready() { SetChannel1Pattern(7); }
    void SetChannel1Cycle(int32_t index);
    void SetChannel2Cycle(int32_t index);
    void SetPulsePair();
    void SetBlend(int32_t channel, float blend);
    void SetColor(int32_t channel, uint32_t packed);  // low byte R
    uint32_t GetColor(int32_t channel) const;         // R << 16 | G << 8 | B
    void QueueStartup();

    // The frame counter as the colour formulas use it.
    float FrameTime() const { return static_cast<float>(m_FrameCounter); }

    CLEDStateMachine m_Color1;
    CLEDStateMachine m_Color2;
    int32_t m_Remembered1 = -1;
    int32_t m_Remembered2 = -1;
    CLEDStateMachine m_Driver1;
    CLEDStateMachine m_Driver2;
    std::unique_ptr<CLEDSerialPort> m_Port;
    CLEDChannel m_Channel1;
    CLEDChannel m_Channel2;
    uint32_t m_FrameCounter = 0;
    int32_t m_Flash1 = 0;
    int32_t m_Flash2 = 0;

private:
    void QueueColors();
};

// The channel-pattern behaviours, shared by the state handlers and the pattern setters.
void LedChannelListColor(CLEDBoard& board, CLEDChannel& channel);
void LedChannelPulse(CLEDBoard& board, CLEDChannel& channel);
void LedChannelBlend(CLEDChannel& channel);
