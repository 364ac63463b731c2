#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cabinet/led/led_board.h"
#include "support/cabinet/led_rig.h"
#include "support/framework/print_capture.h"

using testsupport::LedCommands;
using testsupport::LedFrame;
using testsupport::LedRig;
using testsupport::PrintCapture;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kOff = 0x000000;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kMagenta = 0xFF00FF;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kCyan = 0x00FFFF;
constexpr uint32_t kYellow = 0xFFFF00;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kOrange = 0xFF9600;
constexpr uint32_t kPurple = 0x800080;
constexpr uint32_t kPulse5 = 0x003F3F;  // frame 5 of the pulse: 5 x 12.75 truncated

// A board without a port: the colour logic runs the same.
class LedBoardColours : public testing::Test {
protected:
    LedRig m_Rig{false};
    PrintCapture m_Quiet;
    CLEDBoard m_Board;

    // Updates until the counter reaches `counter` (never past a wrap).
    void RunTo(uint32_t counter) {
        while (m_Board.m_FrameCounter < counter) m_Board.Update();
    }
};

struct PatternCase {
    uint32_t pattern;
    uint32_t channel1;
    uint32_t channel2;
};

// Both channels at frame 45, after showing white: lists at their step for frame 45 (40-frame
// lists at step 1, 20-frame lists at step 2, 30-frame lists at step 1, 60-frame lists at step 0).
const PatternCase kPatternCases[] = {
    {0, kOff, kOff},        {1, kBlue, kBlue},        {2, kRed, kRed},           {3, kMagenta, kMagenta},
    {4, kGreen, kGreen},    {5, kCyan, kCyan},        {6, kYellow, kYellow},     {7, kWhite, kWhite},
    {8, kOrange, kOrange},  {9, kPurple, kPurple},    {10, kYellow, kYellow},    {11, kOff, kOff},
    {12, kYellow, kYellow}, {13, kPulse5, kOff},      {14, kOff, kCyan},         {15, kOff, kGreen},
    {16, kOff, kCyan},      {17, kOff, kBlue},        {18, kOff, kYellow},       {19, kOff, kRed},
    {20, kBlue, kBlue},     {21, kRed, kRed},         {22, kRed, kRed},          {23, kOff, kOff},
    {24, kCyan, kCyan},     {25, kMagenta, kMagenta}, {26, kYellow, kYellow},    {27, kOff, kRed},
    {28, kOff, kMagenta},   {29, kOff, kOff},         {30, kOff, kRed},          {31, kOff, kGreen},
    {32, kOff, kBlue},      {33, kOrange, kOrange},   {34, kOff, kOff},          {35, kOff, kPulse5},
    {36, kRed, kRed},       {37, kOff, kOff},         {0xFFFFFFFFu, kOff, kOff},
};

uint32_t PackedFrameColour(const LedFrame& frame, int channel) {
    const size_t at = channel == 1 ? 0 : 3;
    return static_cast<uint32_t>(frame.data[at]) << 16 | static_cast<uint32_t>(frame.data[at + 1]) << 8 |
           frame.data[at + 2];
}

}  // namespace

TEST_F(LedBoardColours, EachChannelPattern) {
    for (const PatternCase& c : kPatternCases) {
        m_Board.SetChannel1Pattern(7);
        m_Board.SetChannel2Pattern(7);
        m_Board.Update();
        m_Board.m_FrameCounter = 45;
        m_Board.SetChannel1Pattern(c.pattern);
        m_Board.SetChannel2Pattern(c.pattern);
        m_Board.Update();
        EXPECT_EQ(m_Board.GetColor(1), c.channel1) << "pattern " << c.pattern;
        EXPECT_EQ(m_Board.GetColor(2), c.channel2) << "pattern " << c.pattern;
        // Let a flash run out before the next case.
        for (int i = 0; i < 100; ++i) m_Board.Update();
    }
}

TEST_F(LedBoardColours, ListsStepWithTheFrameCounter) {
    struct Step {
        uint32_t counter;
        uint32_t colour;
    };
    // Pattern 10: red, yellow, white, cyan, blue, magenta, 40 frames each.
    const Step steps[] = {{0, kRed},    {39, kRed},      {40, kYellow},   {79, kYellow},
                          {80, kWhite}, {200, kMagenta}, {239, kMagenta}, {240, kRed}};
    m_Board.SetChannel1Pattern(10);
    m_Board.SetChannel2Pattern(10);
    for (const Step& step : steps) {
        RunTo(step.counter);
        m_Board.Update();
        EXPECT_EQ(m_Board.GetColor(1), step.colour) << "frame " << step.counter;
        EXPECT_EQ(m_Board.GetColor(2), step.colour)
            << "frame " << step.counter << ": the channels run in step";
    }
    // A list set again keeps its place: the position comes from the counter, not the call.
    m_Board.m_FrameCounter = 100;
    m_Board.SetChannel1Pattern(10);
    m_Board.Update();
    EXPECT_EQ(m_Board.GetColor(1), kWhite);
}

TEST_F(LedBoardColours, PulseRisesOverTwentyFramesThenStaysDark) {
    struct Step {
        uint32_t counter;
        uint8_t value;
    };
    const Step steps[] = {{0, 0},    {1, 12}, {2, 25}, {4, 51}, {10, 127}, {19, 242},
                          {20, 255}, {21, 0}, {39, 0}, {40, 0}, {41, 12},  {60, 255}};
    m_Board.SetChannel1Pattern(13);
    m_Board.SetChannel2Pattern(35);
    for (const Step& step : steps) {
        RunTo(step.counter);
        m_Board.Update();
        const uint32_t expected = static_cast<uint32_t>(step.value) << 8 | step.value;
        EXPECT_EQ(m_Board.GetColor(1), expected) << "frame " << step.counter;
        EXPECT_EQ(m_Board.GetColor(2), expected) << "frame " << step.counter;
    }
}

TEST_F(LedBoardColours, FlashLastsNinetyOneUpdatesThenReturns) {
    m_Board.SetChannel1Pattern(10);  // remembered on channel 1; channel 2 remembers nothing
    RunTo(30);
    m_Board.SetChannel1Pattern(LED_CHANNEL_PATTERN_FLASH);
    m_Board.SetChannel2Pattern(LED_CHANNEL_PATTERN_FLASH);
    for (int update = 0; update < 91; ++update) {
        const uint32_t counter = m_Board.m_FrameCounter;
        m_Board.Update();
        const uint32_t expected = (counter / 20) % 2 == 0 ? kRed : kOff;
        ASSERT_EQ(m_Board.GetColor(1), expected) << "update " << update;
        ASSERT_EQ(m_Board.GetColor(2), expected) << "update " << update;
    }
    EXPECT_EQ(m_Board.m_Remembered1, 10);
    const uint32_t counter = m_Board.m_FrameCounter;  // 121: step 3 of pattern 10
    m_Board.Update();
    EXPECT_EQ(counter, 121u);
    EXPECT_EQ(m_Board.GetColor(1), kCyan);
    EXPECT_EQ(m_Board.GetColor(2), kOff);
    EXPECT_EQ(m_Board.m_Remembered2, -1);
    RunTo(140);  // off at frame 140 would have been red in the flash
    m_Board.Update();
    EXPECT_EQ(m_Board.GetColor(2), kOff);
}

TEST_F(LedBoardColours, SlowBlendApproachesTheTarget) {
    m_Board.SetChannel1Pattern(2);
    m_Board.SetBlend(1, 0.5f);
    m_Board.Update();
    EXPECT_EQ(m_Board.GetColor(1), 0x7F0000u);
    m_Board.Update();
    EXPECT_EQ(m_Board.GetColor(1), 0xBF0000u);
    m_Board.SetChannel1Pattern(10);  // a list sets the factor back to 1
    m_Board.Update();
    EXPECT_EQ(m_Board.m_Channel1.m_Blend, 1.0f);
}

TEST_F(LedBoardColours, OfferedSetters) {
    struct LevelCase {
        int32_t level;
        int32_t pattern;
    };
    const LevelCase levels[] = {{-5, 5}, {0, 5},  {29, 5}, {30, 4},  {49, 4},
                                {50, 6}, {70, 3}, {89, 3}, {90, 10}, {100, 10}};
    for (const LevelCase& c : levels) {
        m_Board.SetLevelPattern(c.level, true);
        EXPECT_EQ(m_Board.m_Remembered1, c.pattern) << "level " << c.level;
        EXPECT_EQ(m_Board.m_Remembered2, c.pattern) << "level " << c.level;
    }
    m_Board.SetLevelPattern(101, true);
    EXPECT_EQ(m_Board.m_Remembered1, 10);
    m_Board.SetLevelPattern(0, false);
    EXPECT_EQ(m_Board.m_Remembered1, 5);
    EXPECT_EQ(m_Board.m_Remembered2, 10);
    m_Board.SetChannel1Cycle(8);
    EXPECT_EQ(m_Board.m_Remembered1, 4);
    m_Board.SetChannel2Cycle(3);
    EXPECT_EQ(m_Board.m_Remembered2, 20);
    m_Board.SetChannel2Cycle(6);
    EXPECT_EQ(m_Board.m_Remembered2, 20);
    m_Board.SetPulsePair();
    EXPECT_EQ(m_Board.m_Remembered1, 13);
    EXPECT_EQ(m_Board.m_Remembered2, 35);
    m_Board.SetColor(1, 0x332211);
    EXPECT_EQ(m_Board.GetColor(1), 0x112233u);
}

// The board counts in an integer that wraps at a multiple of every colour period, so the lamps
// keep animating past 2^24 updates and the eight-frame send cycle carries on across the wrap.
TEST_F(LedBoardColours, FrameCounterWrapsWithoutFreezing) {
    m_Board.SetChannel1Pattern(11);
    m_Board.m_FrameCounter = LED_FRAME_COUNTER_WRAP - 21;
    std::vector<uint32_t> colours;
    for (int i = 0; i < 42; ++i) {
        m_Board.Update();
        colours.push_back(m_Board.GetColor(1));
    }
    EXPECT_EQ(m_Board.m_FrameCounter, 21u);
    // Pattern 11 alternates black and a colour every 20 frames; across the wrap it carries on.
    EXPECT_EQ(colours[0], kOff);       // frame wrap-21: step 22, black
    EXPECT_EQ(colours[1], kMagenta);   // frame wrap-20: step 23, the list's last colour
    EXPECT_EQ(colours[20], kMagenta);  // frame wrap-1
    EXPECT_EQ(colours[21], kOff);      // frame 0: step 0, black
    EXPECT_EQ(colours[41], kRed);      // frame 20: step 1, red
}

TEST(LedBoardWire, SendsColoursEveryEighthFrameAndThePeriodicCommandBetween) {
    LedRig rig;
    ASSERT_TRUE(rig.Board().Ok());
    CLEDBoard board;
    ASSERT_TRUE(board.m_Port->IsOpen());
    board.Update();
    // The first write: the start-up frame and the colour frame of frame 0.
    EXPECT_EQ(rig.Board().Read(14),
              (Bytes{0xE0, 0x02, 0xA0, 0x5D, 0xE0, 0x08, 0x63, 0, 0, 0, 0, 0, 0, 0x94}));
    std::string perFrame;
    for (uint32_t frame = 1; frame <= 16; ++frame) {
        if (frame == 6) {
            board.SetChannel1Pattern(2);
            board.SetChannel2Pattern(4);
        }
        board.Update();
        const std::string sent = LedCommands(rig.Frames(5));
        perFrame += std::to_string(frame) + ":" + (sent.empty() ? "-" : sent) + " ";
    }
    EXPECT_EQ(perFrame, "1:- 2:- 3:- 4:A6 5:- 6:- 7:- 8:63 9:- 10:- 11:- 12:A6 13:- 14:- 15:- 16:63 ");
    board.Update();
    board.Update();
    board.Update();
    board.Update();
    board.Update();
    board.Update();
    board.Update();
    board.Update();  // frame 24
    const auto frames = rig.Frames();
    ASSERT_EQ(LedCommands(frames), "A6 63");
    EXPECT_EQ(PackedFrameColour(frames[1], 1), kRed);
    EXPECT_EQ(PackedFrameColour(frames[1], 2), kGreen);
}

TEST(LedBoardWire, TeardownSendsAllOffBeforeClosing) {
    LedRig rig;
    ASSERT_TRUE(rig.Board().Ok());
    {
        CLEDBoard board;
        board.SetChannel1Pattern(7);
        for (int i = 0; i < 3; ++i) board.Update();
        rig.Frames();
        board.Reset();
        EXPECT_EQ(board.GetColor(1), kOff);
        EXPECT_EQ(board.m_Remembered1, 0);
    }
    const auto frames = rig.Frames();
    ASSERT_EQ(LedCommands(frames), "63 63");
    for (const LedFrame& frame : frames) EXPECT_EQ(frame.data, Bytes(6, 0));
}
