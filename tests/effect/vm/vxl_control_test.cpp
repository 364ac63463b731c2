/*
 * Runs small assembled scripts to pin down how the interpreter moves through code: branches,
 * loops, calls, waits, indexed access and its ways of failing. The tests share one pattern, in
 * which a VxlAssembler collects modules and code, VxlHarness loads them and Run is called once for
 * each frame. Results are then read from the operand frame, and in many tests the control depth
 * shows whether the entries opened by IF, LOOP, SWITCH and CALL were closed again. An error stops
 * the script for good: the run that hits it returns its state and leaves one message, and later
 * runs return VXL_STATE_FAILED.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "effect/vm/vxl_image_format.h"
#include "effect/vm/vxl_opcodes.h"
#include "support/effect/vxl_harness.h"

using testsupport::VxlAssembler;
using testsupport::VxlHarness;

namespace {

// Replaces the first KEY only, and the code must contain one: without it find gives npos and
// replace throws.
std::string WithKey(const char* code, int key) {
    std::string text = code;
    size_t at = text.find("KEY");
    return text.replace(at, 3, std::to_string(key));
}

TEST(VxlControl, IfAndSwitchBranches) {
    // IF goes on with the next instruction when the value is not zero, so -3 counts as true, and
    // jumps to its first target when it is zero. BREAK 1 closes the IF and continues at the second
    // target.
    const char* ifCode =
        "PUSH_IMM KEY; IF @else @end; CLEAR; PUSH_IMM 10; BREAK 1;"
        "else: CLEAR; PUSH_IMM 20; BREAK 1; end: RETURN";
    // After the end and default targets come the number of cases and then pairs of key and target.
    // Key 7 matches neither 1 nor 2 and goes to the default; BREAK 4 closes the switch.
    const char* switchCode =
        "PUSH_IMM KEY; SWITCH @end @default 2 1 @one 2 @two;"
        "one: CLEAR; PUSH_IMM 100; BREAK 4; two: CLEAR; PUSH_IMM 200; BREAK 4;"
        "default: CLEAR; PUSH_IMM 300; BREAK 4; end: RETURN";
    // A default position of 0 means that there is none. Key 9 then goes straight to the end, and
    // because SWITCH leaves the key on the operand frame, 9 is also the expected result.
    const char* switchNoDefault =
        "PUSH_IMM KEY; SWITCH @end i=0 1 1 @one; one: CLEAR; PUSH_IMM 100; BREAK 4; end: RETURN";
    struct Case {
        const char* code;
        int key;
        int32_t result;
    };
    const Case cases[] = {
        {ifCode, 1, 10},         {ifCode, 0, 20},           {ifCode, -3, 10},
        {switchCode, 1, 100},    {switchCode, 2, 200},      {switchCode, 7, 300},
        {switchNoDefault, 1, 100}, {switchNoDefault, 9, 9},
    };
    for (const Case& c : cases) {
        VxlHarness h;
        VxlAssembler a;
        a.Module("main", 0);
        a.Code(WithKey(c.code, c.key));
        h.Load(a);
        ASSERT_EQ(h.Run(), VXL_STATE_ENDED) << c.code << " key " << c.key;
        EXPECT_EQ(static_cast<int32_t>(h.Top().value), c.result) << c.code << " key " << c.key;
        // A depth of 0 shows that each path closed the entry its IF or SWITCH had opened.
        EXPECT_EQ(h.Script().GetControlDepth(), 0) << c.code << " key " << c.key;
    }
}

TEST(VxlControl, SwitchKeyTakesTheLowSixteenBits) {
    VxlHarness h;
    VxlAssembler a;
    a.Module("main", 0);
    // 0x10001 cut to 16 bits is 1, so the case for key 1 is taken and leaves 100.
    a.Code("PUSH_INT i=0x10001; SWITCH @end i=0 1 1 @one; CLEAR; PUSH_IMM 5; BREAK 4;"
           "one: CLEAR; PUSH_IMM 100; BREAK 4; end: RETURN");
    h.Load(a);
    ASSERT_EQ(h.Run(), VXL_STATE_ENDED);
    EXPECT_EQ(h.Top().value, 100u);
}

TEST(VxlControl, LoopsAndBreaksOfEachKind) {
    struct Case {
        const char* name;
        const char* code;
        int32_t result;
        int16_t depth;
    };
    // BREAK 2 starts the next round of a loop and BREAK 3 leaves it, dropping an IF entry that is
    // still open inside. In the last row no loop is open, so BREAK 3 drops the IF entry and
    // restarts the code at position 0. Global 0 is 1 in the first pass and 2 in the second, where
    // GE leaves 1 and RETURN runs inside the new IF, hence the depth of 1.
    const Case cases[] = {
        {"while counts to 5",
         "PUSH_LOCAL 0; PUSH_IMM 0; ASSIGN;"
         "cond: CLEAR; PUSH_LOCAL 0; PUSH_IMM 5; LT; WHILE @cond @exit;"
         "CLEAR; PUSH_LOCAL 0; INC; BREAK 2; exit: CLEAR; PUSH_LOCAL 0; RETURN",
         5, 0},
        {"loop left by break 3 inside an if",
         "PUSH_LOCAL 0; PUSH_IMM 0; ASSIGN;"
         "LOOP @exit; CLEAR; PUSH_LOCAL 0; INC; CLEAR; PUSH_LOCAL 0; PUSH_IMM 3; GE;"
         "IF @else @endif; BREAK 3; else: BREAK 1; endif: BREAK 2;"
         "exit: CLEAR; PUSH_LOCAL 0; RETURN",
         3, 0},
        {"while never entered",
         "PUSH_IMM 0; WHILE @exit @exit; PUSH_IMM 99; exit: RETURN", 0, 0},
        {"break without its kind restarts at position 0",
         "PUSH_GLOBAL 0; INC; CLEAR; PUSH_GLOBAL 0; PUSH_IMM 2; GE; IF @again @end; RETURN;"
         "again: BREAK 3; end: RETURN",
         1, 1},
    };
    for (const Case& c : cases) {
        VxlHarness h;
        VxlAssembler a;
        a.Module("main", 1);
        // The restarting row counts its passes in this global, which must outlast the jump back to
        // the start.
        a.Globals(1);
        a.Code(c.code);
        h.Load(a);
        ASSERT_EQ(h.Run(), VXL_STATE_ENDED) << c.name;
        EXPECT_EQ(static_cast<int32_t>(h.Top().value), c.result) << c.name;
        EXPECT_EQ(h.Script().GetControlDepth(), c.depth) << c.name;
    }
}

TEST(VxlControl, CallCopiesTheResultOrTheDefault) {
    VxlHarness h;
    VxlAssembler a;
    a.Module("main", 0);
    // BEGIN opens a new operand frame and LOCALS a new local frame for the callee, so the 7 pushed
    // before stays untouched. "twice" turns the argument 20 into 40, and "nothing" returns without
    // a value, which gives the caller 0. The caller's frame ends as 7, 40, 0.
    a.Code("PUSH_IMM 7; BEGIN; LOCALS 1; PUSH_IMM 20; STORE_ARG 0; CALL m=twice;"
           "BEGIN; LOCALS 0; CALL m=nothing; RETURN");
    a.Module("twice", 1);
    a.Code("CLEAR; PUSH_LOCAL 0; PUSH_IMM 2; MUL; RETURN");
    a.Module("nothing", 0);
    a.Code("RETURN");
    VxlScript& script = h.Load(a);
    ASSERT_EQ(h.Run(), VXL_STATE_ENDED);
    // The operands are read by index below, so a wrong count ends the test here.
    ASSERT_EQ(script.GetOperandCount(), 3);
    EXPECT_EQ(script.GetOperand(0).value, 7u);
    EXPECT_EQ(script.GetOperand(1).value, 40u);
    EXPECT_EQ(script.GetOperand(1).type, QM_VARIANT_SINT);
    EXPECT_EQ(script.GetOperand(2).value, 0u);
    EXPECT_EQ(script.GetControlDepth(), 0);
    EXPECT_EQ(script.GetLocalFrameDepth(), 0u);
    EXPECT_EQ(script.GetCurrentModule(), 0);
}

TEST(VxlControl, LeaveDropsTheCallsOpenEntries) {
    VxlHarness h;
    VxlAssembler a;
    a.Module("main", 0);
    a.Code("PUSH_IMM 1; IF @x @x; x: BEGIN; LOCALS 0; CALL m=inner; RETURN");
    a.Module("inner", 0);
    // LEAVE is reached with a LOOP and an IF open and jumps past the first RETURN to the code that
    // pushes 55. That 55 arriving in the caller proves the return still found its way after the
    // entries were dropped.
    a.Code("LOOP @out; PUSH_IMM 1; IF @y @y; y: LEAVE @done; out: RETURN; done: CLEAR; PUSH_IMM 55; RETURN");
    VxlScript& script = h.Load(a);
    ASSERT_EQ(h.Run(), VXL_STATE_ENDED);
    EXPECT_EQ(h.Top().value, 55u);
    // The caller's IF entry survives; the callee's loop and IF entries and its return entry are gone.
    EXPECT_EQ(script.GetControlDepth(), 1);
}

TEST(VxlControl, OutermostReturnEndsForGood) {
    VxlHarness h;
    VxlAssembler a;
    a.Module("main", 0);
    a.Code("PUSH_IMM 1; RETURN");
    VxlScript& script = h.Load(a);
    EXPECT_EQ(h.Run(), VXL_STATE_ENDED);
    EXPECT_NE(script.IsRunFlagSet(VXL_RUN_ENDED), 0u);
    // A second run changes nothing: the operand count stays at 1 instead of growing by another
    // push. Only Restart clears the flag and the operands, after which the script runs from the
    // beginning again.
    EXPECT_EQ(h.Run(), VXL_STATE_ENDED);
    EXPECT_EQ(script.GetOperandCount(), 1);
    script.Restart();
    EXPECT_EQ(script.IsRunFlagSet(VXL_RUN_ENDED), 0u);
    EXPECT_EQ(script.GetOperandCount(), 0);
    EXPECT_EQ(h.Run(), VXL_STATE_ENDED);
    EXPECT_EQ(script.GetOperandCount(), 1);
}

TEST(VxlControl, WaitCounts) {
    struct Case {
        int count;
        int waitingRuns;  // -1: waits for ever
    };
    // A count of n makes n runs report waiting, and the run after them goes on behind the WAIT.
    // Zero and negative counts never let go.
    const Case cases[] = {{1, 1}, {3, 3}, {0, -1}, {-2, -1}};
    for (const Case& c : cases) {
        VxlHarness h;
        VxlAssembler a;
        a.Module("main", 0);
        a.Code("PUSH_IMM " + std::to_string(c.count) + "; WAIT; PUSH_IMM 99; RETURN");
        h.Load(a);
        // Waiting for ever cannot be tested to the end, so 20 waiting runs in a row stand for it.
        int limit = c.waitingRuns < 0 ? 20 : c.waitingRuns;
        for (int run = 0; run < limit; ++run) ASSERT_EQ(h.Run(), VXL_STATE_WAITING) << c.count << " run " << run;
        if (c.waitingRuns >= 0) {
            EXPECT_EQ(h.Run(), VXL_STATE_ENDED) << c.count;
            EXPECT_EQ(h.Top().value, 99u) << c.count;
        }
    }
}

TEST(VxlControl, OperandFrameOverflowAndUnderflow) {
    VxlHarness h;
    VxlAssembler a;
    a.Module("main", 0);
    // The ninth push is dropped, and its operand still skipped: the RETURN after it is reached.
    std::string code;
    for (int i = 1; i <= 9; ++i) code += "PUSH_INT i=" + std::to_string(i * 11) + "; ";
    a.Code(code + "RETURN");
    VxlScript& script = h.Load(a);
    ASSERT_EQ(h.Run(), VXL_STATE_ENDED);
    EXPECT_EQ(script.GetOperandCount(), 8);
    // The values are 11 times their position, so entry 7 holding 88 shows that the eighth push was
    // kept and 99 did not overwrite it.
    EXPECT_EQ(script.GetOperand(7).value, 88u);

    VxlAssembler b;
    b.Module("main", 0);
    // Both pops of ADD read entry 0 of the emptied frame.
    b.Code("PUSH_IMM 5; PUSH_IMM 6; CLEAR; ADD; RETURN");
    VxlScript& second = h.Load(b);
    ASSERT_EQ(h.Run(), VXL_STATE_ENDED);
    EXPECT_EQ(second.GetOperandCount(), 1);
    // CLEAR resets the count but leaves the 5 in entry 0, so ADD computes 5 + 5.
    EXPECT_EQ(second.GetOperand(0).value, 10u);
}

TEST(VxlControl, IndexedPushes) {
    struct Case {
        const char* code;
        int32_t state;
        uint32_t value;
    };
    // The pushed index is added to the one in the instruction. With three globals, 1 + 1 reads
    // global 2 and 1 - 1 reads global 0, while 2 + 1 is one too far. "main" has two locals, so 1 +
    // 0 is the last that works.
    const Case cases[] = {
        {"BEGIN; PUSH_IMM 1; PUSH_GLOBAL_AT 1; RETURN", VXL_STATE_ENDED, 12},
        {"BEGIN; PUSH_IMM -1; PUSH_GLOBAL_AT 1; RETURN", VXL_STATE_ENDED, 10},
        {"BEGIN; PUSH_IMM 2; PUSH_GLOBAL_AT 1; RETURN", VXL_STATE_BAD_INDEX, 0},
        {"BEGIN; PUSH_IMM 0; PUSH_LOCAL_AT 1; RETURN", VXL_STATE_ENDED, 0},
        {"BEGIN; PUSH_IMM 1; PUSH_LOCAL_AT 1; RETURN", VXL_STATE_BAD_INDEX, 0},
        {"PUSH_GLOBAL 3; RETURN", VXL_STATE_BAD_INDEX, 0},
        {"PUSH_LOCAL 2; RETURN", VXL_STATE_BAD_INDEX, 0},
        {"LOCALS 1; PUSH_IMM 4; STORE_ARG 1; RETURN", VXL_STATE_BAD_INDEX, 0},
    };
    for (const Case& c : cases) {
        VxlHarness h;
        VxlAssembler a;
        a.Module("main", 2);
        a.Globals(3);
        a.Init(0, 31, 10);
        a.Init(1, 31, 11);
        a.Init(2, 31, 12);
        a.Code(c.code);
        h.Load(a);
        EXPECT_EQ(h.Run(), c.state) << c.code;
        if (c.state == VXL_STATE_ENDED) {
            EXPECT_EQ(h.Top().value, c.value) << c.code;
            // One operand left means that the pushed value took the place of its index.
            EXPECT_EQ(h.Script().GetOperandCount(), 1) << c.code;
        } else {
            EXPECT_TRUE(h.Script().IsFailed()) << c.code;
            EXPECT_EQ(h.Messages().size(), 1u) << c.code;
            EXPECT_EQ(h.Run(), VXL_STATE_FAILED) << c.code;
        }
    }
}

TEST(VxlControl, DamagedCodeFailsWithOneMessage) {
    struct Case {
        const char* name;
        const char* code;
        int32_t rawWord;     // appended after the code when not -1
        bool badStringWord;  // global 0 holds a STRING whose value word names no string
    };
    const Case cases[] = {
        {"opcode above 46", "PUSH_IMM 1", 47, false},
        {"operand past the code", "PUSH_IMM", -1, false},
        {"running off the end", "PUSH_IMM 1", -1, false},
        {"jump outside the code", "PUSH_IMM 0; IF i=5000 i=0", -1, false},
        {"break to a target outside the code", "LOOP i=4000; BREAK 3", -1, false},
        {"constant index", "PUSH_INT 40", -1, false},
        {"string index", "PUSH_STR 3", -1, false},
        {"module index", "BEGIN; LOCALS 0; CALL 9", -1, false},
        {"string index of an assigned value", "PUSH_LOCAL 0; PUSH_GLOBAL 0; ASSIGN", -1, true},
        {"native with 17 arguments", "BEGIN; LOCALS 17; NATIVE 0x1016", -1, false},
    };
    for (const Case& c : cases) {
        VxlHarness h;
        VxlAssembler a;
        a.Module("main", 1);
        a.Globals(1);
        a.Code(c.code);
        if (c.rawWord >= 0) a.Word(static_cast<uint16_t>(c.rawWord));
        VxlScript& script = h.Load(a);
        if (c.badStringWord) {
            // SetString makes the type STRING, and SetRaw then changes only the value word, to an
            // index the image has no string for. The order matters, as SetString would write the
            // word again.
            script.GetGlobal(0)->SetString("x");
            script.GetGlobal(0)->SetRaw(77);
        }
        EXPECT_EQ(h.Run(), VXL_STATE_FAILED) << c.name;
        EXPECT_EQ(h.Messages().size(), 1u) << c.name;
        EXPECT_EQ(h.Run(), VXL_STATE_FAILED) << c.name;
    }
}

TEST(VxlControl, GrowthStopsAtItsLimits) {
    struct Case {
        const char* name;
        const char* code;
    };
    // Both targets of the IF are the top and nothing closes it, so each round leaves another entry
    // open. BEGIN or LOCALS adds a frame for each round as well, and that limit is the one
    // reported. The row names are searched for in the message and must match its wording.
    const Case cases[] = {
        {"control stack", "top: PUSH_IMM 0; IF @top @top"},
        {"operand frames", "top: BEGIN; PUSH_IMM 0; IF @top @top"},
        {"local frames", "top: LOCALS 0; PUSH_IMM 0; IF @top @top"},
    };
    for (const Case& c : cases) {
        VxlHarness h;
        VxlAssembler a;
        a.Module("main", 0);
        a.Code(c.code);
        h.Load(a);
        // Only the run that hits the limit reports the lack of memory; the script has failed from
        // then on.
        EXPECT_EQ(h.Run(), VXL_STATE_NO_MEMORY) << c.name;
        ASSERT_EQ(h.Messages().size(), 1u) << c.name;
        EXPECT_NE(h.Messages()[0].find(c.name), std::string::npos) << h.Messages()[0];
        EXPECT_EQ(h.Run(), VXL_STATE_FAILED) << c.name;
    }
}

}  // namespace
