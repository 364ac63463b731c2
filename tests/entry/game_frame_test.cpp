/*
 * Checks the slow-frame report, the order of task phases and the auto-pause on a headless game.
 * The report tests feed ReportSlowFrame made-up times and compare the printed text, while the
 * later tests run GameFrame itself and look at what it leaves behind. Task and observer entries go
 * into one string log per test, so their order in the vector is the order of execution. Tests that
 * call TaskInit close with TaskTerm, and the log has to outlive the tasks that write to it.
 */
#include "entry/game_frame.h"
#include "entry/game_frame_phases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pause_mgr.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "game/mode_ctrl.h"
#include "game/script_mgr.h"
#include "headless_game.h"

namespace {

using GameFrameTest = HeadlessGame;

// Frame times are in microseconds, so 40 ms is passed as 40000 and compared with a threshold such
// as 33333.
constexpr uint64_t kMs = 1000;

// Only the total varies; the phase times are fixed and need not add up to it. The last value,
// 1999, must print as "CleanUp = 1ms", which shows that the report cuts microseconds off and does
// not round.
GameFrameTimes Times(uint64_t totalMs) {
    return GameFrameTimes{totalMs * kMs, 3 * kMs, 4 * kMs, 5 * kMs, 6 * kMs, 0, 7 * kMs, 1999};
}

// The leading 0 is what makes the report print "Out of Game."; the in-game snapshot further down
// starts with 1 and gets the stage, scene and camera lines.
GameFrameSnapshot OutOfGame() {
    return GameFrameSnapshot{0, 0, 0, {}, 0.0f, 1.0f};
}

// The comparison is made in microseconds and includes the threshold itself: 33 ms is 33000 and
// stays below 33333, 34 ms is 34000 and reports, and 0 against 0 reports too.
TEST_F(GameFrameTest, SlowFrameReportOnlyFromTheThreshold) {
    struct Case {
        uint64_t totalMs;
        int32_t thresholdUs;
        bool reports;
    };
    const Case cases[] = {
        {40, 33333, true}, {30, 33333, false}, {33, 33333, false}, {34, 33333, true},
        {0, 0, true},  // a nil threshold reads as 0: every frame reports
        {1000, -1, false},  // sign-extended, a negative threshold is never reached
    };
    for (const Case& c : cases) {
        // Emptied for each case, or the text of an earlier report would hide a silent one.
        m_Print.Clear();
        EXPECT_EQ(ReportSlowFrame(Times(c.totalMs), c.thresholdUs, OutOfGame()), c.reports)
            << c.totalMs << "ms against " << c.thresholdUs;
        EXPECT_EQ(m_Print.Text().empty(), !c.reports) << c.totalMs;
    }
}

TEST_F(GameFrameTest, SlowFrameReportText) {
    ASSERT_TRUE(ReportSlowFrame(Times(40), 33333, OutOfGame()));
    // The date and time are the local clock's: "YYYY-MM-DD   hh:mm:ss".
    const std::string head =
        "*** LONG TIME CONSUMING WARNING BEGIN ***\n"
        "    Time Consuming : 40ms\n"
        "    Script = 3ms  Pre = 4ms  Main = 5ms  Draw = 6ms  Render = 0ms  Post = 7ms  CleanUp = 1ms\n"
        "    Out of Game.\n"
        "    Current Date/Time : ";
    const std::string tail = "\n*** LONG TIME CONSUMING WARNING END ***\n";
    const std::string report = m_Print.Text();
    // The stamp is 21 characters: 10 for the date, 3 spaces and 8 for the time. The size is
    // asserted first so that the substr calls below stay inside the report.
    ASSERT_EQ(report.size(), head.size() + 21 + tail.size()) << report;
    EXPECT_EQ(report.substr(0, head.size()), head);
    EXPECT_EQ(report.substr(head.size() + 21), tail);
    const std::string stamp = report.substr(head.size(), 21);
    for (size_t i = 0; i < stamp.size(); ++i) {
        // In this pattern a 0 stands for any digit, and the dashes, spaces and colons must match
        // as they are, so the test does not depend on the clock.
        const char expected = "0000-00-00   00:00:00"[i];
        if (expected == '0') {
            EXPECT_TRUE(stamp[i] >= '0' && stamp[i] <= '9') << stamp;
        } else {
            EXPECT_EQ(stamp[i], expected) << stamp;
        }
    }

    m_Print.Clear();
    // The camera frame is printed with two decimals and its length with none, so 12.5 and 300
    // become "12.50/ 300".
    GameFrameSnapshot inGame{1, 2, 3, "CAM_S02_OPENING", 12.5f, 300.0f};
    ASSERT_TRUE(ReportSlowFrame(Times(40), 0, inGame));
    const std::string text = m_Print.Text();
    EXPECT_TRUE(InOrder(text, {"    Time Consuming : 40ms\n", "    Stage: ", "   Scene: 3\n",
                               "    CamMot: CAM_S02_OPENING   CamFrame: 12.50/ 300\n", "    Current Date/Time"}));
    EXPECT_EQ(text.find("Out of Game."), std::string::npos);
}

// Records the phases it runs in.
class PhaseTask : public MlTask {
public:
    // The tests create the task with new and never delete it: it is left to the task system given
    // here. The log is only borrowed.
    PhaseTask(MlTaskSystem* system, std::vector<std::string>* log) : MlTask(system), m_Log(log) {}
    void Pre() override { m_Log->push_back("Pre"); }
    void Main() override { m_Log->push_back("Main"); }
    void Draw() override { m_Log->push_back("Draw"); }
    void Post() override { m_Log->push_back("Post"); }

private:
    std::vector<std::string>* m_Log;
};

TEST_F(GameFrameTest, PhasesRunInOrderAndOnlyTheRequestedOnes) {
    ASSERT_EQ(TaskInit(), 1);
    std::vector<std::string> log;
    new PhaseTask(GetTaskSystem(), &log);
    // The flags are a set, not a sequence: they are passed as post, draw, pre and still run as
    // Pre, Draw, Post. Main is left out and must not appear.
    EXPECT_EQ(RunTaskPhases(TASK_PHASE_POST | TASK_PHASE_DRAW | TASK_PHASE_PRE), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"Pre", "Draw", "Post"}));
    log.clear();
    RunTaskPhases(TASK_PHASE_MAIN);
    EXPECT_EQ(log, (std::vector<std::string>{"Main"}));
    TaskTerm();
    EXPECT_EQ(RunTaskPhases(TASK_PHASE_MAIN), 1) << "without a task system";
}

// The count goes 0, 2, 4 over the first two frames and stays at 4 in the third, so it cannot be
// used as a running total of frames.
TEST_F(GameFrameTest, ModeControllerComesInTheSecondFrameWhileEarlierTasksRunFromTheFirst) {
    ASSERT_EQ(TaskInit(), 1);
    EXPECT_EQ(GetRunTaskPhasesCount(), 0);
    std::vector<std::string> log;
    new PhaseTask(GetTaskSystem(), &log);

    m_Print.Clear();
    GameFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"Pre", "Main", "Draw", "Post"}));
    EXPECT_EQ(GetRunTaskPhasesCount(), 2);
    EXPECT_FALSE(ModeCtrl_Exists()) << "not in the first frame";

    GameFrame();
    EXPECT_EQ(GetRunTaskPhasesCount(), 4);
    ASSERT_TRUE(ModeCtrl_Exists()) << "made in the second frame";
    // Kept to compare with after the third frame, which must not replace the controller.
    const CModeCtrl* made = g_ModeCtrl;
    EXPECT_EQ(made->GetMode(), MODE_BOOT);
    // Without the script manager the threshold is nil: each frame reports.
    EXPECT_EQ(Count(m_Print.Text(), "*** LONG TIME CONSUMING WARNING BEGIN ***"), 2u);

    GameFrame();
    EXPECT_EQ(GetRunTaskPhasesCount(), 4);
    EXPECT_EQ(g_ModeCtrl, made) << "made once";
    TaskTerm();
    // The mode controller goes away together with the task system.
    EXPECT_FALSE(ModeCtrl_Exists());
}

// Logs each phase's bracket beside the tasks' own entries.
class PhaseLog : public GameFramePhaseObserver {
public:
    // Shares its vector with PhaseTask, so a task entry between "+main" and "-main" proves that
    // the task ran inside that bracket.
    explicit PhaseLog(std::vector<std::string>* log) : m_Log(log) {}
    void PhaseBegin(GameFramePhase phase) override {
        m_Log->push_back(std::string("+") + GameFramePhase_Name(phase));
    }
    void PhaseEnd(GameFramePhase phase) override {
        m_Log->push_back(std::string("-") + GameFramePhase_Name(phase));
    }

private:
    std::vector<std::string>* m_Log;
};

TEST_F(GameFrameTest, AnInstalledPhaseObserverBracketsEveryPhaseInOrderAndARemovedOneHearsNothing) {
    ASSERT_EQ(TaskInit(), 1);
    std::vector<std::string> log;
    new PhaseTask(GetTaskSystem(), &log);
    PhaseLog observer(&log);
    ASSERT_EQ(GetGameFramePhaseObserver(), nullptr) << "none unless installed";

    // The frame gets the address of a local object, so the observer has to be removed again before
    // the test returns.
    SetGameFramePhaseObserver(&observer);
    GameFrame();
    // Script, submit and cleanup have no task method, so nothing stands between their begin and
    // end entries.
    EXPECT_EQ(log, (std::vector<std::string>{"+script", "-script", "+pre", "Pre", "-pre", "+main", "Main", "-main",
                                             "+draw", "Draw", "-draw", "+submit", "-submit", "+post", "Post", "-post",
                                             "+cleanup", "-cleanup"}));

    // The frame without an observer runs the same phases and reports none.
    SetGameFramePhaseObserver(nullptr);
    log.clear();
    GameFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"Pre", "Main", "Draw", "Post"}));
    TaskTerm();
}

TEST_F(GameFrameTest, SlowFrameAutoPauseFollowsTheScriptGlobals) {
    ASSERT_TRUE(ScriptMgr_Init());
    struct Case {
        const char* globals;
        bool reports;
        bool pauses;
    };
    // The first threshold is 60 seconds in microseconds, which a test frame does not reach, so the
    // pause setting has no effect there. A threshold of 0 makes the frame report, and only then
    // does the pause setting decide. Each case sets both globals because the script manager is
    // kept between cases.
    const Case cases[] = {
        {"LONG_TIME_CONSUMING_THRESHOLD_RELEASE = 60000000 LONG_TIME_CONSUMING_AUTO_PAUSE = true", false, false},
        {"LONG_TIME_CONSUMING_THRESHOLD_RELEASE = 0 LONG_TIME_CONSUMING_AUTO_PAUSE = false", true, false},
        {"LONG_TIME_CONSUMING_THRESHOLD_RELEASE = 0 LONG_TIME_CONSUMING_AUTO_PAUSE = true", true, true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(RunScriptString(c.globals)) << c.globals;
        // The request is a global that outlasts the frame; without this reset a pause from one
        // case would count for the next.
        AutoPauseRequest = 0;
        m_Print.Clear();
        GameFrame();
        EXPECT_EQ(Count(m_Print.Text(), "*** LONG TIME CONSUMING WARNING BEGIN ***"), c.reports ? 1u : 0u) << c.globals;
        EXPECT_EQ(AutoPauseRequest, c.pauses ? 1 : 0) << c.globals;
    }
    AutoPauseRequest = 0;
    ScriptMgr_Release();
}

}  // namespace
