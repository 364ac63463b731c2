/*
 * Checks the debug printer: where text goes, what the calls return, and how each kind of line is
 * split into pieces and filtered by verbosity. Output flags choose among debugger, stdout and a
 * print hook, and the hook is called once per piece. The destination tests log debugger and hook
 * text in one list, while the formatting tests read the pieces from a PrintCapture. Flags,
 * verbosity and hooks are process-wide, so a test sets the ones it depends on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/base/vo_base.h"
#include "framework/base/vo_debug.h"
#include "platform/win32/debug_output.h"
#include "scenegfx/store_error_hooks.h"
#include "support/framework/print_capture.h"

using testsupport::PrintCapture;
using Pieces = std::vector<std::string>;

namespace {

// One list for the debugger sink and the hook, so that their order relative to each other shows.
// It outlives each test and has to be cleared before use.
std::vector<std::string> g_order;

int32_t OrderHook(const char* text) {
    g_order.push_back(std::string("hook:") + text);
    return 1234;
}

// Puts debugger text into g_order for as long as the object lives. The sink is global, so the
// destructor must remove it or later tests would keep adding to the list.
class DebuggerLog {
public:
    DebuggerLog() {
        win32::SetDebuggerOutputSink([](std::string_view text) { g_order.push_back("debugger:" + std::string(text)); });
    }
    ~DebuggerLog() { win32::SetDebuggerOutputSink(nullptr); }
};

}  // namespace

TEST(DebugOutput, WritesDestinationsInOrderDebuggerStdoutHook) {
    PrintCapture restore;
    DebuggerLog debugger;
    g_order.clear();
    VoSetPrintHook(&OrderHook);
    VoSetOutputFlags(VO_OUTPUT_DEBUGGER | VO_OUTPUT_STDOUT | VO_OUTPUT_HOOK);

    testing::internal::CaptureStdout();
    int32_t result = VoDebugOutput("abc");
    std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(out, "abc");
    EXPECT_EQ(g_order, (Pieces{"debugger:abc", "hook:abc"}));
    EXPECT_EQ(result, 1234) << "the hook's result wins when the hook ran";
}

// When both run, the hook's result comes before stdout's count. The debugger adds no count, and
// with no flag set the installed hook's 1234 does not come back.
TEST(DebugOutput, ReturnValueFollowsTheDestinations) {
    PrintCapture restore;
    DebuggerLog debugger;
    struct Case {
        uint32_t flags;
        bool hook;
        int32_t expected;
    } cases[] = {
        {VO_OUTPUT_STDOUT, false, 5},                   // characters written
        {VO_OUTPUT_STDOUT | VO_OUTPUT_HOOK, false, 5},  // flag without a hook: stdout's count
        {VO_OUTPUT_STDOUT | VO_OUTPUT_HOOK, true, 1234},
        {VO_OUTPUT_DEBUGGER, false, 0},
        {VO_OUTPUT_HOOK, false, 0},
        {0, true, 0},
    };
    for (const Case& c : cases) {
        g_order.clear();
        VoSetOutputFlags(c.flags);
        VoSetPrintHook(c.hook ? &OrderHook : nullptr);
        testing::internal::CaptureStdout();
        int32_t result = VoDebugOutput("hello");
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, c.expected) << "flags " << c.flags << " hook " << c.hook;
    }
}

TEST(DebugOutput, FlagsZeroOrHookFlagWithoutHookOutputNothing) {
    PrintCapture restore;
    DebuggerLog debugger;
    for (uint32_t flags : {0u, VO_OUTPUT_HOOK}) {
        g_order.clear();
        VoSetOutputFlags(flags);
        VoSetPrintHook(nullptr);
        testing::internal::CaptureStdout();
        VoPrintf("dropped");
        VoPrintWarning("dropped");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_TRUE(g_order.empty());
    }
}

TEST(DebugPrinter, PrefixMessageAndNewlineReachTheHookSeparately) {
    PrintCapture capture;
    VoPrintError("e%d", 1);
    VoPrintWarning("w%s", "x");
    VoPrintInfo("i%d", 3);
    VoPrintf("raw%d", 4);
    VoPrintValue("count", -7);
    // An error or warning gives three pieces (prefix, message, newline), an info or value line
    // two, raw text one: 3 + 3 + 2 + 1 + 2 = 11.
    EXPECT_EQ(capture.Pieces(), (Pieces{"00000000/", "e1", "\n", "00000000/", "wx", "\n", "i3", "\n", "raw4",
                                        "count = -7", "\n"}));
}

// Raw text passes at every level tried, errors from 1, warnings and coded errors from 2, info from
// 3. Level 4 lets through the same calls as 3.
TEST(DebugPrinter, VerbosityLevels) {
    PrintCapture capture;
    struct Case {
        int32_t verbosity;
        std::string expected;
    } cases[] = {
        {0, "P"},
        {1, "PE"},
        {2, "PEWC"},
        {3, "PEWCI"},
        {4, "PEWCI"},
    };
    for (const Case& c : cases) {
        VoSetVerbosity(c.verbosity);
        capture.Clear();
        VoPrintf("P");
        VoPrintError("E");
        VoPrintWarning("W");
        VoPrintCodedError(1, "C");
        VoPrintInfo("I");
        std::string letters;
        for (const std::string& piece : capture.Pieces()) {
            // Messages are one letter long, so the length test drops prefixes and code names, and
            // the second test drops the newline.
            if (piece.size() == 1 && piece != "\n") letters += piece;
        }
        EXPECT_EQ(letters, c.expected) << "verbosity " << c.verbosity;
    }
}

// Codes 1 to 4 have names; the others tried, zero and a negative included, print as a number. The
// name is a piece of its own between prefix and message.
TEST(DebugPrinter, CodedErrorNames) {
    PrintCapture capture;
    struct Case {
        int32_t code;
        const char* name;
    } cases[] = {
        {1, "Memory Allocation: "}, {2, "File Open: "}, {3, "File Read: "}, {4, "File Write: "},
        {5, "Code 5: "},            {0, "Code 0: "},    {-3, "Code -3: "},  {99, "Code 99: "},
    };
    for (const Case& c : cases) {
        capture.Clear();
        VoPrintCodedError(c.code, "msg %d", 7);
        EXPECT_EQ(capture.Pieces(), (Pieces{"00000000/", c.name, "msg 7", "\n"})) << c.code;
    }
}

TEST(DebugPrinter, ObjectLinesNameTheTag) {
    PrintCapture capture;
    VoBase object;
    VoPrintObject(&object, "bad %d", 1);
    EXPECT_EQ(capture.Text(), "00000000(BASE)/bad 1\n");
    capture.Clear();
    VoPrintObjectCoded(&object, 3, "read");
    EXPECT_EQ(capture.Text(), "00000000(BASE)/File Read: read\n");
    capture.Clear();
    VoPrintObjectShort(&object, "short");
    EXPECT_EQ(capture.Text(), "(BASE)/short\n");

    object.SetTag(VoMakeTag("TASK"));
    capture.Clear();
    VoSetVerbosity(0);  // object lines print at any verbosity
    VoPrintObject(&object, "x");
    EXPECT_EQ(capture.Text(), "00000000(TASK)/x\n");
}

TEST(DebugPrinter, LongMessagesAreTruncatedToTheBuffer) {
    PrintCapture capture;
    std::string longText(3000, 'a');
    VoPrintf("%s", longText.c_str());
    VoPrintWarning("%s", longText.c_str());
    VoPrintObject(nullptr, "%s", longText.c_str());
    // One piece for the raw text, three for the warning, four for the object line, whose prefix
    // takes two; the messages sit at indexes 0, 2 and 6. Each is one short of the buffer size,
    // which leaves room for the terminator.
    ASSERT_EQ(capture.Pieces().size(), 1u + 3u + 4u);
    EXPECT_EQ(capture.Pieces()[0], std::string(VO_PRINT_BUFFER_SIZE - 1, 'a'));
    EXPECT_EQ(capture.Pieces()[2], std::string(VO_PRINT_BUFFER_SIZE - 1, 'a'));
    EXPECT_EQ(capture.Pieces()[6], std::string(VO_PRINT_BUFFER_SIZE - 1, 'a'));
}

TEST(DebugPrinter, InitDefaultsResetsStateAndPointsTheStoreTextHookAtTheOutput) {
    // Each setting first gets a value other than its default, so one that the reset skipped would
    // show. PrintCapture comes after the checks, as it changes the output settings itself.
    VoSetOutputFlags(0x30);
    VoSetVerbosity(1);
    VoSetPrintHook(&OrderHook);
    VoSetErrorTrapHook([](int32_t, int32_t) {});
    KaStoreErrorSetTextHook(nullptr);

    VoDebugInitDefaults();

    EXPECT_EQ(VoGetOutputFlags(), 1u);
    EXPECT_EQ(VoGetVerbosity(), 4);
    EXPECT_EQ(VoGetPrintHook(), nullptr);
    EXPECT_EQ(VoGetErrorTrapHook(), nullptr);
    EXPECT_EQ(KaStoreErrorGetTextHook(), &VoDebugOutput);

    PrintCapture capture;
    // The store's text takes the same route as printer output and returns 9, the length of the
    // text.
    EXPECT_EQ(KaStoreErrorText("via store"), 9);
    EXPECT_EQ(capture.Pieces(), Pieces{"via store"});
}

TEST(DebugPrinter, StoreTextHookUnsetDoesNothing) {
    KaStoreErrorSetTextHook(nullptr);
    PrintCapture capture;
    EXPECT_EQ(KaStoreErrorText("nothing"), 0);
    EXPECT_TRUE(capture.Pieces().empty());
}

TEST(DebugPrinter, ReturnAddressIsZero) {
    EXPECT_EQ(VoGetReturnAddress(), 0);
}
