/*
 * Checks the error trap and the random sequence. A trap prints its message through the debug
 * printer, calls the trap hook, writes a stop line straight to the debugger output and then ends
 * the process. Tests leave that path early by throwing from the hook or from the debugger sink;
 * the trap's death test lets it run to the end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "framework/base/vo_debug.h"
#include "framework/base/vo_error_trap.h"
#include "framework/base/vo_random.h"
#include "platform/win32/debug_output.h"
#include "support/framework/print_capture.h"
#include "support/framework/trap_catcher.h"

using testsupport::PrintCapture;
using testsupport::TrapCatcher;
using testsupport::TrapRaised;

TEST(ErrorTrap, PrintsCallsTheHookAndWritesStop) {
    PrintCapture capture;
    std::vector<std::string> debugger;
    win32::SetDebuggerOutputSink([&](std::string_view text) { debugger.emplace_back(text); });
    TrapCatcher catcher;

    struct Case {
        int32_t trapClass;
        const char* message;
    } cases[] = {{0, "heap broken"}, {2, "Illegal heap block @ 10."}, {0, nullptr}};
    for (const Case& c : cases) {
        capture.Clear();
        debugger.clear();
        try {
            VoErrorTrapClass(c.trapClass, c.message);
            ADD_FAILURE() << "the trap returned";
        } catch (const TrapRaised& trap) {
            EXPECT_EQ(trap.trapClass, c.trapClass);
            EXPECT_EQ(trap.address, VoGetReturnAddress() - 8);
        }
        // A null message prints nothing, not even the prefix, yet the hook is still called.
        if (c.message != nullptr) {
            EXPECT_EQ(capture.Pieces(), (std::vector<std::string>{"00000000/", c.message, "\n"}));
        } else {
            EXPECT_TRUE(capture.Pieces().empty());
        }
        // The hook threw before the stop line: it is written after the hook on each pass.
        EXPECT_TRUE(debugger.empty());
    }
    // The sink refers to the local vector, so it has to be removed before the vector goes away.
    win32::SetDebuggerOutputSink(nullptr);
}

TEST(ErrorTrap, StopLineGoesStraightToTheDebuggerOutput) {
    PrintCapture capture;  // printer routed to the hook only
    std::vector<std::string> debugger;
    win32::SetDebuggerOutputSink([&](std::string_view text) {
        debugger.emplace_back(text);
        // With no trap hook set, throwing here is what keeps the process from aborting.
        if (text == "VoErrorTrap: Stop.\n") throw std::runtime_error("stop seen");
    });
    VoSetErrorTrapHook(nullptr);
    EXPECT_THROW(VoErrorTrap("message"), std::runtime_error);
    EXPECT_EQ(debugger, std::vector<std::string>{"VoErrorTrap: Stop.\n"});
    EXPECT_EQ(capture.Text(), "00000000/message\n");
    win32::SetDebuggerOutputSink(nullptr);
}

TEST(ErrorTrap, FormattedTrapTruncatesItsMessage) {
    PrintCapture capture;
    TrapCatcher catcher;
    std::string longText(2000, 'z');
    EXPECT_THROW(VoErrorTrapf(2, "%s", longText.c_str()), TrapRaised);
    ASSERT_EQ(capture.Pieces().size(), 3u);
    EXPECT_EQ(capture.Pieces()[1].size(), static_cast<size_t>(VO_PRINT_BUFFER_SIZE - 1));
}

TEST(ErrorTrapDeathTest, AbortsOutsideADebugger) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            VoSetErrorTrapHook(nullptr);
            VoErrorTrap("fatal state");
        },
        "VoErrorTrap: Stop\\.");
}

TEST(VoRandom, SequenceFromProgramStart) {
    VoRandomResetForTest();
    // These values fit a state that starts at 0 and is advanced before each read: it becomes 1,
    // whose upper half gives 0, then 0x5851F42D4C957F2E, whose upper half 0x5851F42D is
    // 1481765933.
    EXPECT_EQ(VoRandom(), 0);
    EXPECT_EQ(VoRandom(), 1481765933);
    // Third: state 0x5851F42D4C957F2E advanced once more.
    uint64_t state = 0x5851F42D4C957F2Eull * 6364136223846793005ull + 1;
    EXPECT_EQ(VoRandom(), static_cast<int32_t>((state >> 32) & 0x7FFFFFFF));
}

// Exit code 7 reports success, since 0 or 1 could also come from an ordinary end of the process.
TEST(VoRandomDeathTest, FreshProcessStartsAtZero) {
    // A plain fork would copy whatever random state earlier tests left in this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A re-executed child process has the program-start state.
    EXPECT_EXIT(
        {
            int32_t first = VoRandom();
            int32_t second = VoRandom();
            _exit(first == 0 && second == 1481765933 ? 7 : 1);
        },
        testing::ExitedWithCode(7), "");
}
