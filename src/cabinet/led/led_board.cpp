/*
 * Drives two RGB channels of an LED board over a serial port. Each channel has a colour state
 * machine, which chooses the target colour, and a driver machine, which steps the colour machine
 * and blends the current colour towards the target. Setting a pattern only requests states; the
 * switch happens when Update steps the drivers. Update also queues the colours and a periodic
 * command in turn, then flushes and polls the port. A flash takes over the driver for a while and
 * then restores the remembered pattern.
 */
#include "cabinet/led/led_board.h"

#include <cstddef>

namespace {

// The row number is both the static pattern number (1 to 9) and the entry used in the colour
// lists, so rows cannot be reordered. Row 0 is dark.
constexpr uint8_t kLedPalette[10][3] = {
    {0, 0, 0},     {0, 0, 255},   {255, 0, 0},     {255, 0, 255}, {0, 255, 0},
    {0, 255, 255}, {255, 255, 0}, {255, 255, 255}, {255, 150, 0}, {128, 0, 128},
};

struct LedColorList {
    int32_t pattern;
    int32_t framesPerStep;
    int32_t count;
    int32_t colors[24];
};

// Entries beyond count are zero, which would show as dark steps if count were too large. Pattern
// 10 has six steps of 40, so it repeats after 240 units of frame time.
const LedColorList kLedColorLists[] = {
    {10, 40, 6, {2, 6, 7, 5, 1, 3}},
    {11, 20, 24, {0, 2, 0, 2, 0, 6, 0, 6, 0, 7, 0, 7, 0, 5, 0, 5, 0, 1, 0, 1, 0, 3, 0, 3}},
    {12, 20, 2, {6, 0}},
    {14, 60, 2, {5, 1}},
    {15, 60, 2, {4, 1}},
    {16, 60, 2, {5, 6}},
    {17, 60, 2, {1, 4}},
    {18, 60, 2, {6, 3}},
    {19, 60, 2, {2, 6}},
    {20, 60, 2, {1, 7}},
    {21, 60, 2, {2, 7}},
    {22, 30, 2, {8, 2}},
    {24, 60, 2, {5, 7}},
    {25, 60, 2, {3, 7}},
    {26, 60, 2, {6, 7}},
    {27, 60, 2, {2, 0}},
    {28, 60, 2, {3, 0}},
    {29, 30, 2, {6, 0}},
    {30, 20, 2, {2, 0}},
    {31, 20, 2, {4, 0}},
    {32, 20, 2, {1, 0}},
    {33, 20, 2, {8, 0}},
};

enum class LedPatternKind { Off, Static, List, Pulse, Flash };

// Each number reported as List needs a row in kLedColorLists, or the channel gets an empty list.
// Rows 14 to 19 and 27 to 32 exist there but count as Off on this channel.
LedPatternKind LedChannel1Kind(uint32_t pattern) {
    if (pattern >= 1 && pattern <= 9) return LedPatternKind::Static;
    if ((pattern >= 10 && pattern <= 12) || (pattern >= 20 && pattern <= 22) ||
        (pattern >= 24 && pattern <= 26) || pattern == 33) {
        return LedPatternKind::List;
    }
    if (pattern == 13) return LedPatternKind::Pulse;
    if (pattern == 36) return LedPatternKind::Flash;
    return LedPatternKind::Off;
}

// Takes the list rows that channel 1 refuses. The pulse is number 35 here, while 13 is Off.
LedPatternKind LedChannel2Kind(uint32_t pattern) {
    if (pattern >= 1 && pattern <= 9) return LedPatternKind::Static;
    if ((pattern >= 10 && pattern <= 12) || (pattern >= 14 && pattern <= 22) ||
        (pattern >= 24 && pattern <= 33)) {
        return LedPatternKind::List;
    }
    if (pattern == 35) return LedPatternKind::Pulse;
    if (pattern == 36) return LedPatternKind::Flash;
    return LedPatternKind::Off;
}

void LedSetRgb(float* rgb, const uint8_t* color) {
    for (int i = 0; i < 3; ++i) rgb[i] = color[i];
}

void LedFillList(CLEDChannel& channel, uint32_t pattern) {
    channel.m_List.clear();
    for (const LedColorList& list : kLedColorLists) {
        if (static_cast<uint32_t>(list.pattern) != pattern) continue;
        channel.m_List.assign(list.colors, list.colors + list.count);
        channel.m_StepRate = 1.0f / static_cast<float>(list.framesPerStep);
    }
    // Lists start with hard colour changes. A fade set with SetBlend must therefore come after the
    // pattern is chosen.
    channel.m_Blend = 1.0f;
}

void LedFlash(CLEDBoard& board, CLEDChannel& channel, int32_t* countdown,
              void (CLEDBoard::*setPattern)(uint32_t), int32_t remembered) {
    // Each phase lasts 20 units of frame time: 0 to 19 shows palette row 2, 20 to 39 is dark, and
    // so on.
    const int32_t phase = static_cast<int32_t>(board.FrameTime() * 0.05f);
    const uint8_t* color = kLedPalette[phase % 2 == 0 ? 2 : 0];
    // Current is written directly because the flash state replaces the normal driver state, so
    // LedChannelBlend does not run meanwhile.
    LedSetRgb(channel.m_Current, color);
    LedSetRgb(channel.m_Target, color);
    --*countdown;
    // The test is for below zero, so a countdown of 3 gives four updates before the remembered
    // pattern is set again.
    if (*countdown < 0) (board.*setPattern)(static_cast<uint32_t>(remembered));
}

void LedNormal1(CLEDBoard& board) {
    // The colour machine steps first so that the blend already works towards this frame's target.
    board.m_Color1.Step(board);
    LedChannelBlend(board.m_Channel1);
}
void LedNormal2(CLEDBoard& board) {
    board.m_Color2.Step(board);
    LedChannelBlend(board.m_Channel2);
}
// Leaving the normal driver state also leaves the colour state, so that it is entered afresh when
// the driver comes back.
void LedLeaveColor1(CLEDBoard& board) {
    board.m_Color1.Leave(board);
}
void LedLeaveColor2(CLEDBoard& board) {
    board.m_Color2.Leave(board);
}
void LedPulse1(CLEDBoard& board) {
    LedChannelPulse(board, board.m_Channel1);
}
void LedPulse2(CLEDBoard& board) {
    LedChannelPulse(board, board.m_Channel2);
}
void LedList1(CLEDBoard& board) {
    LedChannelListColor(board, board.m_Channel1);
}
void LedList2(CLEDBoard& board) {
    LedChannelListColor(board, board.m_Channel2);
}
void LedEnterFlash1(CLEDBoard& board) {
    board.m_Flash1 = LED_FLASH_COUNTDOWN;
}
void LedEnterFlash2(CLEDBoard& board) {
    board.m_Flash2 = LED_FLASH_COUNTDOWN;
}
void LedFlash1(CLEDBoard& board) {
    LedFlash(board, board.m_Channel1, &board.m_Flash1, &CLEDBoard::SetChannel1Pattern, board.m_Remembered1);
}
void LedFlash2(CLEDBoard& board) {
    LedFlash(board, board.m_Channel2, &board.m_Flash2, &CLEDBoard::SetChannel2Pattern, board.m_Remembered2);
}

// Colour and driver machines share this table. The indices are passed as plain numbers by the
// constructor, LedSetPattern and the two channel setters, so entries must keep their places.
const CLEDStateMachine::State kLedBoardStates[LED_BOARD_STATE_COUNT] = {
    {nullptr, nullptr, nullptr},            // 0 off
    {nullptr, LedNormal1, LedLeaveColor1},  // 1 channel 1 driver, normal
    {nullptr, LedNormal2, LedLeaveColor2},  // 2 channel 2 driver, normal
    {nullptr, nullptr, nullptr},            // 3 static colour
    {nullptr, LedPulse1, nullptr},          // 4 channel 1 pulse
    {LedEnterFlash1, LedFlash1, nullptr},   // 5 channel 1 driver, flash
    {nullptr, LedList1, nullptr},           // 6 channel 1 colour list
    {nullptr, LedList2, nullptr},           // 7 channel 2 colour list
    {LedEnterFlash2, LedFlash2, nullptr},   // 8 channel 2 driver, flash
    {nullptr, LedPulse2, nullptr},          // 9 channel 2 pulse
};

// Binds one channel's parts to its own state numbers so that LedSetPattern can serve both
// channels.
struct LedChannelSlots {
    CLEDChannel& channel;
    CLEDStateMachine& color;
    CLEDStateMachine& driver;
    int32_t& remembered;
    int32_t listState, pulseState, flashState, normalState;
};

void LedSetPattern(const LedChannelSlots& slots, LedPatternKind kind, uint32_t pattern) {
    switch (kind) {
        case LedPatternKind::Off:
            LedSetRgb(slots.channel.m_Target, kLedPalette[0]);
            slots.color.Request(0);
            break;
        case LedPatternKind::Static:
            LedSetRgb(slots.channel.m_Target, kLedPalette[pattern]);
            slots.color.Request(3);
            break;
        case LedPatternKind::List:
            LedFillList(slots.channel, pattern);
            slots.color.Request(slots.listState);
            break;
        case LedPatternKind::Pulse:
            slots.color.Request(slots.pulseState);
            break;
        case LedPatternKind::Flash:
            slots.driver.Request(slots.flashState);
            // Returns before the pattern is remembered and leaves the colour machine alone:
            // pattern 5 followed by 36 flashes and then goes back to 5.
            return;
    }
    slots.remembered = static_cast<int32_t>(pattern);
    // Also ends a flash that is still running, since the driver is asked back to its normal state.
    slots.driver.Request(slots.normalState);
}

}  // namespace

void CLEDStateMachine::Leave(CLEDBoard& board) {
    if (m_Current != LED_STATE_NONE && m_States[m_Current].exit != nullptr) m_States[m_Current].exit(board);
    m_Current = LED_STATE_NONE;
}

void CLEDStateMachine::Step(CLEDBoard& board) {
    // Loops because an enter or exit hook may itself request another state. A request outside the
    // table leaves the machine with no current state and runs no update.
    while (m_Current != m_Requested) {
        Leave(board);
        if (m_Requested < 0 || m_Requested >= LED_BOARD_STATE_COUNT) break;
        m_Current = m_Requested;
        if (m_States[m_Current].enter != nullptr) m_States[m_Current].enter(board);
    }
    if (m_Requested >= 0 && m_Requested < LED_BOARD_STATE_COUNT && m_States[m_Requested].update != nullptr) {
        // A request made from within an update is carried out at the next Step.
        m_States[m_Requested].update(board);
    }
}

void LedChannelListColor(CLEDBoard& board, CLEDChannel& channel) {
    if (channel.m_List.empty()) return;
    // The step comes from the board's clock, not from when the pattern was set, so a list may
    // start midway. For pattern 10 at frame time 130, 130 / 40 gives step 3, which is palette row
    // 5.
    const uint64_t step = static_cast<uint64_t>(board.FrameTime() * channel.m_StepRate);
    const int32_t index = channel.m_List[step % channel.m_List.size()];
    LedSetRgb(channel.m_Target, kLedPalette[index]);
}

void LedChannelPulse(CLEDBoard& board, CLEDChannel& channel) {
    const int32_t m = static_cast<int32_t>(board.m_FrameCounter % 40u);
    // Rises by 12.75 a frame from 0 to 255 at m = 20, then stays dark for m = 21 to 39; m = 10
    // gives 127.
    const float v =
        m <= 20 ? static_cast<float>(static_cast<int32_t>(static_cast<float>(m) * 12.75f) & 0xFF) : 0.0f;
    // Setting current and target alike leaves the blend that follows nothing to change.
    channel.m_Current[0] = channel.m_Target[0] = 0.0f;
    channel.m_Current[1] = channel.m_Target[1] = v;
    channel.m_Current[2] = channel.m_Target[2] = v;
}

void LedChannelBlend(CLEDChannel& channel) {
    for (int i = 0; i < 3; ++i) {
        if (channel.m_Blend >= 1.0f) {
            channel.m_Current[i] = channel.m_Target[i];
        } else {
            // Closes a fraction of the remaining gap each frame: from 0 to 200 at 0.25 it goes 50,
            // then 87.5. A blend of 0 freezes the colour.
            channel.m_Current[i] += (channel.m_Target[i] - channel.m_Current[i]) * channel.m_Blend;
        }
    }
}

CLEDBoard::CLEDBoard()
    : m_Color1(kLedBoardStates),
      m_Color2(kLedBoardStates),
      m_Driver1(kLedBoardStates),
      m_Driver2(kLedBoardStates),
      m_Port(std::make_unique<CLEDSerialPort>()) {
    m_Color1.Request(0);
    m_Color2.Request(0);
    m_Driver1.Request(1);
    m_Driver2.Request(2);
}

// Reset queues a dark colour frame, so the flush has to come after it and before the port closes.
// The drivers are left while the colour machines still exist, because their exit hooks use them.
CLEDBoard::~CLEDBoard() {
    Reset();
    m_Driver1.Leave(*this);
    m_Driver2.Leave(*this);
    m_Port->Flush();
    m_Port->Close();
}

void CLEDBoard::SetChannel1Pattern(uint32_t pattern) {
    LedSetPattern({m_Channel1, m_Color1, m_Driver1, m_Remembered1, 6, 4, 5, 1}, LedChannel1Kind(pattern),
                  pattern);
}

void CLEDBoard::SetChannel2Pattern(uint32_t pattern) {
    LedSetPattern({m_Channel2, m_Color2, m_Driver2, m_Remembered2, 7, 9, 8, 2}, LedChannel2Kind(pattern),
                  pattern);
}

void CLEDBoard::Update() {
    // The drivers step before anything is queued, so a colour frame carries this frame's colours.
    // Colours go at counts 0, 8, 16 and the periodic command at 4, 12, 20.
    m_Driver1.Step(*this);
    m_Driver2.Step(*this);
    const uint32_t k = m_FrameCounter % 8u;
    if (k == 0) QueueColors();
    if (k == 4) {
        int32_t periodic[3] = {0, LED_COMMAND_PERIODIC, 1};
        m_Port->PutFrame(periodic, 3);
    }
    m_Port->Flush();
    m_Port->Poll();
    m_FrameCounter = (m_FrameCounter + 1) % LED_FRAME_COUNTER_WRAP;
}

void CLEDBoard::Reset() {
    SetChannel1Pattern(0);
    SetChannel2Pattern(0);
    // The patterns above only request states, so both colours are zeroed by hand; otherwise the
    // frame queued below would carry the old ones.
    for (CLEDChannel* channel : {&m_Channel1, &m_Channel2}) {
        LedSetRgb(channel->m_Current, kLedPalette[0]);
        LedSetRgb(channel->m_Target, kLedPalette[0]);
    }
    QueueColors();
}

void CLEDBoard::SetLevelPattern(int32_t level, bool bothChannels) {
    static constexpr int32_t kThresholds[] = {29, 49, 69, 89, 100};
    static constexpr uint32_t kPatterns[] = {5, 4, 6, 3, 10};
    for (size_t i = 0; i < 5; ++i) {
        // Takes the first threshold not below the level: 29 gives pattern 5, 30 gives 4 and 100
        // gives 10. A level above 100 leaves the patterns as they are.
        if (kThresholds[i] < level) continue;
        SetChannel1Pattern(kPatterns[i]);
        if (bothChannels) SetChannel2Pattern(kPatterns[i]);
        return;
    }
}

void CLEDBoard::SetChannel1Cycle(int32_t index) {
    static constexpr uint32_t kPatterns[] = {1, 5, 4, 6, 3, 10};
    // The unsigned cast keeps a negative index inside the table: -1 becomes 4294967295, whose
    // remainder by 6 is 3, giving pattern 6.
    SetChannel1Pattern(kPatterns[static_cast<uint32_t>(index) % 6u]);
}

void CLEDBoard::SetChannel2Cycle(int32_t index) {
    static constexpr uint32_t kPatterns[] = {24, 25, 26, 20, 25, 10};
    // Unlike channel 1, an index outside 0 to 5 is ignored rather than wrapped.
    if (index >= 0 && index < 6) SetChannel2Pattern(kPatterns[index]);
}

// The pulse has a different number on each channel. Both pulses follow the same frame counter and
// so stay in step.
void CLEDBoard::SetPulsePair() {
    SetChannel1Pattern(13);
    SetChannel2Pattern(35);
}

void CLEDBoard::SetBlend(int32_t channel, float blend) {
    (channel == 2 ? m_Channel2 : m_Channel1).m_Blend = blend;
}

// The lowest byte is component 0. Setting current too makes the colour show without a fade, but a
// running list or pulse replaces it at the next Update.
void CLEDBoard::SetColor(int32_t channel, uint32_t packed) {
    CLEDChannel& target = channel == 2 ? m_Channel2 : m_Channel1;
    for (int i = 0; i < 3; ++i) {
        target.m_Current[i] = target.m_Target[i] = static_cast<float>((packed >> (8 * i)) & 0xFF);
    }
}

// Packs component 0 into the highest of three bytes, the reverse of SetColor: 0x112233 set there
// reads back as 0x332211. During a fade it gives the blended colour, not the target.
uint32_t CLEDBoard::GetColor(int32_t channel) const {
    const CLEDChannel& source = channel == 2 ? m_Channel2 : m_Channel1;
    uint32_t packed = 0;
    for (int i = 0; i < 3; ++i)
        packed = packed << 8 | (static_cast<uint32_t>(static_cast<int32_t>(source.m_Current[i])) & 0xFF);
    return packed;
}

void CLEDBoard::QueueStartup() {
    int32_t startup[2] = {0, LED_COMMAND_STARTUP};
    m_Port->PutFrame(startup, 2);
}

void CLEDBoard::QueueColors() {
    int32_t colors[8] = {0, LED_COMMAND_COLOR};
    // Channel 1 fills entries 2 to 4 and channel 2 entries 5 to 7. Fractions left by a blend are
    // cut off, so 87.5 is queued as 87.
    for (int i = 0; i < 3; ++i) {
        colors[2 + i] = static_cast<int32_t>(m_Channel1.m_Current[i]) & 0xFF;
        colors[5 + i] = static_cast<int32_t>(m_Channel2.m_Current[i]) & 0xFF;
    }
    m_Port->PutFrame(colors, 8);
}
