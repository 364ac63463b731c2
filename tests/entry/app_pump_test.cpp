#include "entry/app_pump.h"

#include <gtest/gtest.h>

#include "framework/timer/vo_timer.h"
#include "support/framework/stepping_counter.h"

namespace {

class AppPumpTest : public testing::Test {
protected:
    void SetUp() override {
        VoTimer_InitChannel(0);
        VoTimer_Restart(0);
        App_ResetPump();
    }
    // Only the 8 ms gate and its steps: the services before it have no server to serve here.
    static void Pump() { App_Pump(APP_PUMP_SKIP_TEXTURE | APP_PUMP_SKIP_FILE_SERVER | APP_PUMP_SKIP_ADX | APP_PUMP_SKIP_SOUND_SERVER); }

    testsupport::SteppingCounter m_Counter{1};
};

TEST_F(AppPumpTest, EightMillisecondStepAtMostOncePerCallAndNeverToCatchUp) {
    struct Step {
        int64_t advanceUs;
        uint32_t stepsAfter;
    };
    const Step steps[] = {
        {1000, 0},   // 1 ms since the reset
        {7000, 0},   // 8 ms: not more than 8
        {100, 1},    // past 8 ms
        {5000, 1},   // again within 8 ms of that step
        {20000, 2},  // 20 ms late: one step, not two
        {0, 2},      // and the next call right after runs none
        {8100, 3},
    };
    for (const Step& step : steps) {
        m_Counter.AdvanceUs(step.advanceUs);
        Pump();
        EXPECT_EQ(App_GetPumpStepCount(), step.stepsAfter) << "after " << step.advanceUs << " us";
    }
}

TEST_F(AppPumpTest, TheStepStampsTheTimeItRan) {
    m_Counter.AdvanceUs(9000);
    Pump();
    ASSERT_EQ(App_GetPumpStepCount(), 1u);
    const uint64_t first = App_GetLastPumpStepTicks();
    m_Counter.AdvanceUs(4000);
    Pump();
    EXPECT_EQ(App_GetLastPumpStepTicks(), first) << "a skipped step keeps the stamp";
    m_Counter.AdvanceUs(4100);
    Pump();
    EXPECT_GT(App_GetLastPumpStepTicks(), first);
    // Skipping the step's parts still passes the gate.
    m_Counter.AdvanceUs(9000);
    App_Pump(~0u);
    EXPECT_EQ(App_GetPumpStepCount(), 3u);
}

}  // namespace
