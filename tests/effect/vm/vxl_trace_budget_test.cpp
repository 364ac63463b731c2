#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "effect/core/qm_variant.h"
#include "effect/vm/vxl_builtins.h"
#include "effect/vm/vxl_kernel.h"
#include "effect/vm/vxl_opcodes.h"
#include "support/effect/vxl_harness.h"

using testsupport::VxlAssembler;
using testsupport::VxlHarness;

namespace {

VxlAssembler CallingScript(const std::string& subName) {
    VxlAssembler a;
    a.Module("main", 0);
    a.Code("BEGIN; LOCALS 0; CALL m=" + subName + "; RETURN");
    a.Module(subName, 0);
    a.Code("BEGIN; LOCALS 1; PUSH_FLOAT f=-2; STORE_ARG 0; NATIVE " + std::to_string(VXL_FN_ABS) + "; RETURN");
    return a;
}

TEST(VxlTrace, PrefixesAppearAtTheirLevels) {
    const std::vector<std::string> all = {
        "Module Call   : sub",
        "Instruction   : VxlAbs",
        "Module Return : sub",
        "Module End    : main",
    };
    const int levelOf[] = {3, 5, 4, 2};
    for (int level = 0; level <= 6; ++level) {
        VxlHarness h;
        h.Load(CallingScript("sub"), "traced", level);
        // Loading started "main" before the callback was stored.
        EXPECT_TRUE(VxlHarness::Trace().empty()) << level;
        ASSERT_EQ(h.Run(), VXL_STATE_ENDED);
        std::vector<std::string> expected;
        for (size_t i = 0; i < all.size(); ++i)
            if (level >= levelOf[i]) expected.push_back(all[i]);
        EXPECT_EQ(VxlHarness::Trace(), expected) << "level " << level;

        VxlHarness::Trace().clear();
        h.Script().Restart();
        std::vector<std::string> restart;
        if (level >= 1) restart.push_back("Module Start  : main");
        EXPECT_EQ(VxlHarness::Trace(), restart) << "level " << level;
    }
}

TEST(VxlTrace, LongNamesAreCutAndTheTextStaysTerminated) {
    struct Case {
        size_t nameLength;
        size_t textLength;
    };
    // 16 prefix characters plus at most 47 of the name: 63 characters and the terminator.
    const Case cases[] = {{10, 26}, {47, 63}, {48, 63}, {200, 63}};
    for (const Case& c : cases) {
        VxlHarness h;
        std::string name(c.nameLength, 'n');
        h.Load(CallingScript(name), "long", 3);
        ASSERT_EQ(h.Run(), VXL_STATE_ENDED);
        // The call, then the end of "main".
        ASSERT_EQ(VxlHarness::Trace().size(), 2u);
        const std::string& text = VxlHarness::Trace()[0];
        EXPECT_EQ(text.size(), c.textLength) << c.nameLength;
        EXPECT_EQ(text.substr(0, 16), "Module Call   : ");
    }
}

TEST(VxlBudget, LoopWithoutWaitFailsWithinOneRun) {
    VxlHarness h;
    VxlAssembler a;
    a.Module("main", 0);
    a.Code("BEGIN; LOCALS 0; CALL m=spin; RETURN");
    a.Module("spin", 0);
    a.Code("top: LOOP @out; BREAK 2; out: RETURN");
    VxlScript& script = h.Load(a, "spinner");
    EXPECT_EQ(h.Run(), VXL_STATE_FAILED);
    EXPECT_TRUE(script.IsFailed());
    ASSERT_EQ(h.Messages().size(), 1u);
    const std::string message = h.Messages()[0];
    EXPECT_NE(message.find("spinner"), std::string::npos) << message;
    EXPECT_NE(message.find("spin:"), std::string::npos) << message;
    EXPECT_EQ(h.Run(), VXL_STATE_FAILED);
    EXPECT_EQ(h.Messages().size(), 1u);
}

TEST(VxlBudget, WaitingScriptsRunForEver) {
    VxlHarness h;
    VxlAssembler a;
    a.Module("main", 0);
    a.Code("top: LOOP @out; PUSH_IMM 1; WAIT; BREAK 2; out: RETURN");
    VxlScript& script = h.Load(a);
    for (int frame = 0; frame < 3000; ++frame) ASSERT_EQ(h.Run(), VXL_STATE_WAITING) << frame;
    EXPECT_FALSE(script.IsFailed());
    EXPECT_EQ(script.GetControlDepth(), 2);
    EXPECT_TRUE(h.Messages().empty());
}

TEST(VxlBudget, TheCountRestartsWithEachRun) {
    VxlHarness h;
    VxlAssembler a;
    a.Module("main", 1);
    // About 900000 instructions between waits: most of the limit in every run.
    a.Code("outer: LOOP @end; CLEAR; PUSH_LOCAL 0; PUSH_IMM 0; ASSIGN;"
           "cond: CLEAR; PUSH_LOCAL 0; PUSH_INT i=100000; LT; WHILE @cond @exit;"
           "CLEAR; PUSH_LOCAL 0; INC; BREAK 2;"
           "exit: PUSH_IMM 1; WAIT; BREAK 2; end: RETURN");
    VxlScript& script = h.Load(a);
    for (int run = 0; run < 3; ++run) {
        ASSERT_EQ(h.Run(), VXL_STATE_WAITING) << run;
        EXPECT_EQ(script.GetLocal(0)->GetInt(), 100000) << run;
    }
    EXPECT_TRUE(h.Messages().empty());
}

}  // namespace

namespace {

TEST(VxlBudget, ParameterTablesRebuiltInALoopSpendTheRunsBudget) {
    VxlHarness h(32, 64u << 20);  // room for a table of 65535 parameters
    VxlAssembler a;
    a.Globals(1);
    a.Module("main", 0);
    a.Code("top: LOOP @out; CALL m=grow; CLEAR; PUSH_GLOBAL 0; INC; BREAK 2; out: RETURN");
    a.Module("grow", 0);
    a.Code("BEGIN; LOCALS 1; PUSH_INT i=65535; STORE_ARG 0; NATIVE " + std::to_string(VXL_FN_PARAM_INIT) +
           "; RETURN");
    VxlScript& script = h.Load(a, "grower");
    EXPECT_EQ(h.Run(), VXL_STATE_FAILED);
    EXPECT_TRUE(script.IsFailed());
    ASSERT_EQ(h.Messages().size(), 1u);
    EXPECT_NE(h.Messages()[0].find("limit of one run"), std::string::npos) << h.Messages()[0];
    // Each rebuild of 65535 entries costs as many instructions: the run stops after a few dozen.
    const int32_t rebuilt = script.GetGlobal(0)->GetInt();
    EXPECT_GE(rebuilt, 1);
    EXPECT_LE(rebuilt, int32_t(VXL_RUN_INSTRUCTION_LIMIT / 65535) + 1);
    EXPECT_EQ(h.Kernel().GetParamCount(), 65535);
}

// A switch reads its cases one by one: each read counts against the run, so a loop over a switch
// of 30,000 cases that never match runs out of budget after a few dozen rounds, while a few
// rounds stay well inside it.
TEST(VxlBudget, EachCaseASwitchReadsCountsAgainstTheRun) {
    std::string cases;
    for (int value = 1; value <= 30000; ++value) cases += " " + std::to_string(value) + " @next";
    struct Case {
        int rounds;
        int32_t state;
    } runs[] = {{5, VXL_STATE_ENDED}, {60, VXL_STATE_FAILED}};
    for (const Case& c : runs) {
        SCOPED_TRACE(testing::Message() << c.rounds << " rounds");
        VxlHarness h;
        VxlAssembler a;
        a.Module("main", 1);
        a.Code("CLEAR; PUSH_LOCAL 0; PUSH_IMM 0; ASSIGN;"
               "cond: CLEAR; PUSH_LOCAL 0; PUSH_INT i=" + std::to_string(c.rounds) + "; LT; WHILE @cond @exit;"
               "CLEAR; PUSH_IMM 0; SWITCH @next i=0 30000" + cases + "; next: CLEAR; PUSH_LOCAL 0; INC; BREAK 2;"
               "exit: RETURN");
        h.Load(a);
        EXPECT_EQ(h.Run(), c.state);
        EXPECT_EQ(h.Messages().empty(), c.state == VXL_STATE_ENDED);
    }
}

// Every string a native returns is looked up in the script's pool and copied into it: the run is
// charged for the bytes read, so a loop fetching a long text runs out of its budget after a few
// hundred fetches, while a few stay well inside it.
TEST(VxlBudget, InterningLongTextsInALoopSpendsTheRunsBudget) {
    std::string text(60000, 't');
    struct Case {
        int rounds;
        int32_t state;
    } runs[] = {{5, VXL_STATE_ENDED}, {2000, VXL_STATE_FAILED}};
    for (const Case& c : runs) {
        SCOPED_TRACE(testing::Message() << c.rounds << " rounds");
        VxlHarness h;
        VxlAssembler a;
        a.Globals(1);
        a.Module("main", 0);
        a.Code("CLEAR; PUSH_GLOBAL 0; PUSH_IMM 0; ASSIGN;"
               "cond: CLEAR; PUSH_GLOBAL 0; PUSH_INT i=" + std::to_string(c.rounds) + "; LT; WHILE @cond @exit;"
               "CLEAR; CALL m=fetch; CLEAR; PUSH_GLOBAL 0; INC; BREAK 2; exit: RETURN");
        a.Module("fetch", 0);
        a.Code("BEGIN; LOCALS 1; PUSH_IMM 0; STORE_ARG 0; NATIVE " + std::to_string(VXL_FN_PARAM_GET_STR) +
               "; RETURN");
        VxlScript& script = h.Load(a, "fetcher");
        QmVariant longText(text.c_str());
        h.Kernel().SetParam(0, longText);
        EXPECT_EQ(h.Run(), c.state);
        EXPECT_EQ(script.GetGlobal(0)->GetInt() == c.rounds, c.state == VXL_STATE_ENDED);
        EXPECT_EQ(h.Messages().empty(), c.state == VXL_STATE_ENDED);
    }
}

}  // namespace
