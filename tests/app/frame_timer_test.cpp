#include "app/frame_timer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/timer/vo_timer.h"
#include "support/framework/print_capture.h"
#include "support/framework/stepping_counter.h"

namespace {

constexpr int64_t kTicksPerUnit = 33330;  // 3333 us at 10 MHz
constexpr int64_t kMs = 10000;

class FrameTimerTest : public ::testing::Test {
protected:
    // Each read of the counter moves it 0.1 ms on, so the busy-wait ends within 0.1 ms of the
    // minimum.
    testsupport::SteppingCounter counter{kMs / 10};

    void SetUp() override {
        ASSERT_EQ(VoTimerInit(1), 1);
        GameSpeed = 1.0f;
        FrameTimer_Init({0, 1, 5, 20, 5});
    }
    void TearDown() override {
        FrameTimer_Term();
        GameSpeed = 1.0f;
    }
    // A frame whose work took this long, then the tick.
    void Frame(int64_t ms) {
        counter.Advance(ms * kMs);
        FrameTimer_Tick();
    }
};

TEST_F(FrameTimerTest, DeltaClampCarryAndJump) {
    struct Case {
        int64_t frameMs;
        int32_t units;
        float delta;
        bool referenceMovesByUnits;
    };
    const Case cases[] = {
        {10, 5, 1.0f, true},    // fast frame waits to the minimum
        {30, 9, 1.8f, true},    // fraction of a unit carried into the next frame
        {200, 20, 4.0f, false}, // capped; the reference jumps to the real time
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameMs);
        const uint64_t before = FrameTimer_Get()->m_Now;
        Frame(c.frameMs);
        const FrameTimer& timer = *FrameTimer_Get();
        EXPECT_EQ(timer.m_DeltaUnits, c.units);
        EXPECT_FLOAT_EQ(FrameTimer_GetDeltaNOGS(), c.delta);
        EXPECT_EQ(timer.m_DeltaFramesInt, static_cast<int32_t>(c.delta));
        const uint64_t moved = timer.m_Now - before;
        if (c.referenceMovesByUnits) {
            EXPECT_EQ(moved, static_cast<uint64_t>(c.units) * kTicksPerUnit);
        } else {
            EXPECT_GE(moved, static_cast<uint64_t>(200 * kMs));
        }
    }
}

TEST_F(FrameTimerTest, CarriedFractionShortensTheNextFrame) {
    // 30 ms is 9.0009 units: the 0.03 ms left over counts towards the next frame, so a next
    // frame of 3.33 ms of work plus that remainder already reaches one more unit boundary.
    Frame(30);
    const uint64_t reference = FrameTimer_Get()->m_Now;
    const uint64_t real = static_cast<uint64_t>(counter.Peek()) - 0;
    EXPECT_LT(reference, real);  // the reference trails the counter by the remainder
    Frame(10);
    EXPECT_EQ(FrameTimer_Get()->m_DeltaUnits, 5);
    EXPECT_EQ(FrameTimer_Get()->m_Now - reference, static_cast<uint64_t>(5 * kTicksPerUnit));
}

TEST_F(FrameTimerTest, OneUnitPerFrameGivesFiveFramesForASixtiethOfASecond) {
    FrameTimer_Init({0, 1, 5, 20, 1});
    Frame(10);
    EXPECT_FLOAT_EQ(FrameTimer_GetDeltaNOGS(), 5.0f);
}

TEST_F(FrameTimerTest, SetPaceAppliesAtTheNextTickInvariableRateAtOnce) {
    Frame(10);
    FrameTimer_SetInvariableRate(30);
    EXPECT_FLOAT_EQ(FrameTimer_GetDeltaNOGS(), 2.0f);  // at once, before any tick
    for (int i = 0; i < 2; ++i) {
        Frame(1);
        EXPECT_EQ(FrameTimer_Get()->m_DeltaUnits, 10);
        EXPECT_FLOAT_EQ(FrameTimer_GetDeltaNOGS(), 2.0f);
    }
    FrameTimer_SetPace(5, 20);
    // The fixed rate is gone at once; the frame that follows still waits the old 10 units, then
    // the new pace is applied.
    Frame(1);
    EXPECT_EQ(FrameTimer_Get()->m_DeltaUnits, 10);
    EXPECT_FLOAT_EQ(FrameTimer_GetDeltaNOGS(), 2.0f);
    Frame(1);
    EXPECT_EQ(FrameTimer_Get()->m_DeltaUnits, 5);
    EXPECT_FLOAT_EQ(FrameTimer_GetDeltaNOGS(), 1.0f);
}

TEST_F(FrameTimerTest, InvariableRates) {
    const std::pair<int32_t, float> cases[] = {{15, 4.0f}, {30, 2.0f}, {60, 1.0f}, {24, 1.0f}};
    for (auto [fps, delta] : cases) {
        FrameTimer_SetInvariableRate(fps);
        EXPECT_FLOAT_EQ(FrameTimer_GetDeltaNOGS(), delta) << fps;
    }
    FrameTimer_LuaReset();
    Frame(10);
    Frame(10);
    EXPECT_FLOAT_EQ(FrameTimer_GetDeltaNOGS(), 1.0f);
}

TEST_F(FrameTimerTest, SpeedersScaleByTheirDelta) {
    Frame(30);  // delta 1.8
    GameSpeed = 0.5f;
    EXPECT_FLOAT_EQ(FrameTimer_GetDeltaGS(), 0.9f);
    EXPECT_FLOAT_EQ(SpeederNOGS::GetInstance()->Scale(2.0f), 3.6f);
    EXPECT_FLOAT_EQ(SpeederGS::Instance()->Scale(2.0f), 1.8f);
    const Speeder* speeder = SpeederGS::Instance();
    EXPECT_EQ(speeder, SpeederGS::Instance());
}

TEST_F(FrameTimerTest, FixedStepTakesThePaceMinimumWhateverTheClockSays) {
    FrameTimer_SetFixedStep(true);
    const uint64_t start = FrameTimer_Get()->m_Now;
    const int64_t workMs[] = {0, 1, 30, 200};
    for (int64_t ms : workMs) {
        Frame(ms);
        EXPECT_EQ(FrameTimer_Get()->m_DeltaUnits, 5) << ms;
        EXPECT_FLOAT_EQ(FrameTimer_GetDeltaNOGS(), 1.0f) << ms;
    }
    // Game time is the frames' sum, not the clock's.
    EXPECT_EQ(FrameTimer_Get()->m_Now - start, static_cast<uint64_t>(4 * 5 * kTicksPerUnit));

    // A slower pace and a step multiple still give exactly their least time.
    FrameTimer_SetPace(10, 20);
    Frame(0);
    Frame(0);
    EXPECT_EQ(FrameTimer_Get()->m_DeltaUnits, 10);
    FrameTimer_Init({0, 4, 5, 20, 5});
    EXPECT_TRUE(FrameTimer_IsFixedStep()) << "kept across a new configuration";
    Frame(100);
    EXPECT_EQ(FrameTimer_Get()->m_DeltaUnits, 8);

    FrameTimer_SetFixedStep(false);
    FrameTimer_Init({0, 1, 5, 20, 5});
    Frame(30);
    EXPECT_EQ(FrameTimer_Get()->m_DeltaUnits, 9) << "the clock again";
}

// Code that seeds generators from the frame clock sees the frames' sum under the fixed step, the
// same on every frame of every run, however long the frames took.
TEST_F(FrameTimerTest, FixedStepHoldsTheFrameClockAtTheSumOfTheSteps) {
    FrameTimer_SetFixedStep(true);
    EXPECT_EQ(VoTimer1GetElapsedTicks(), 0u) << "held from the start";
    ASSERT_EQ(VoTimerInit(1), 1);
    FrameTimer_Init({0, 1, 5, 20, 5});
    const int64_t workMs[] = {0, 7, 200, 1};
    uint64_t frames = 0;
    for (int64_t ms : workMs) {
        counter.Advance(ms * kMs);
        EXPECT_EQ(VoTimer1GetElapsedTicks(), frames * 5 * kTicksPerUnit) << "the counter moved, the clock did not";
        Frame(0);
        ++frames;
        EXPECT_EQ(VoTimer1GetElapsedTicks(), frames * 5 * kTicksPerUnit) << ms;
    }
    VoTimer1Restart();
    EXPECT_EQ(VoTimer1GetElapsedTicks(), 0u);

    FrameTimer_SetFixedStep(false);
    const uint64_t before = VoTimer1GetElapsedTicks();
    counter.Advance(30 * kMs);
    EXPECT_GE(VoTimer1GetElapsedTicks() - before, static_cast<uint64_t>(30 * kMs)) << "the counter again";
}

TEST(FrameTimerFixedStep, SetBeforeTheTimerExistsAppliesAtItsStartAndEndsWithIt) {
    FrameTimer_Term();
    FrameTimer_SetFixedStep(true);
    ASSERT_EQ(VoTimerInit(1), 1);
    FrameTimer_Init({0, 1, 5, 20, 5});
    EXPECT_EQ(FrameTimer_Get()->m_FixedStep, 1);
    FrameTimer_Term();
    EXPECT_FALSE(FrameTimer_IsFixedStep());
    FrameTimer_Init({0, 1, 5, 20, 5});
    EXPECT_EQ(FrameTimer_Get()->m_FixedStep, 0);
    FrameTimer_Term();
}

TEST(FrameTimerFixedStep, TheEnvironmentTurnsItOnWithOneOnly) {
    struct Case {
        const char* value;  // null: unset
        bool on;
        bool reported;
    };
    const Case cases[] = {{nullptr, false, false}, {"", false, false}, {"0", false, false}, {"1", true, false},
                          {"yes", false, true},    {"2", false, true}, {" 1", false, true}, {"1.0", false, true}};
    for (const Case& c : cases) {
        if (c.value == nullptr) unsetenv(kFixedStepVariable);
        else setenv(kFixedStepVariable, c.value, 1);
        testsupport::PrintCapture capture;
        EXPECT_EQ(FrameTimer_FixedStepRequested(), c.on) << (c.value ? c.value : "unset");
        EXPECT_EQ(capture.Text().find(kFixedStepVariable) != std::string::npos, c.reported)
            << (c.value ? c.value : "unset") << ": " << capture.Text();
    }
    unsetenv(kFixedStepVariable);
}

TEST(FrameTimerWithoutInstance, GettersAndTickAreHarmless) {
    FrameTimer_Term();
    FrameTimer_Tick();
    FrameTimer_SetPace(5, 20);
    EXPECT_EQ(FrameTimer_GetDeltaNOGS(), 0.0f);
}

}  // namespace
