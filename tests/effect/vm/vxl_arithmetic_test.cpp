/*
 * Checks what the script machine's operators leave on the operand stack, by type and by raw 32-bit
 * value. Most tests are tables of short assembler programs: each row is assembled into a module,
 * run to its end in a fresh machine, and the top entry is compared with the expected one. Operands
 * are pushed left first, so "3, 10, SUB" means 3 - 10. Tests that need a local variable or expect
 * a failure build their module themselves instead of going through the table.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>

#include "effect/vm/vxl_opcodes.h"
#include "support/effect/vxl_harness.h"

using testsupport::VxlAssembler;
using testsupport::VxlHarness;

namespace {

// Holds the value as raw bits, so integers, floats and fixed values share one field, and a row can
// state a bit pattern that no plain number would express clearly.
struct Expect {
    int32_t type;
    uint32_t raw;
};

Expect Int(int32_t v) {
    return {QM_VARIANT_SINT, static_cast<uint32_t>(v)};
}
Expect Float(float v) {
    return {QM_VARIANT_FLOAT, std::bit_cast<uint32_t>(v)};
}

// Runs "main" with the code and returns the entry left on top of the operand frame.
VxlOperand Evaluate(const std::string& code, VxlHarness& h) {
    // The caller owns the harness and so can still inspect the machine after the run. The appended
    // RETURN leaves the operand on top untouched.
    VxlAssembler a;
    a.Module("main", 0);
    a.Code(code + "; RETURN");
    h.Load(a);
    // A function that returns a value cannot use ASSERT, so a run that goes wrong is reported here
    // and the comparison still follows.
    EXPECT_EQ(h.Run(), VXL_STATE_ENDED) << code;
    return h.Top();
}

struct Case {
    const char* code;
    Expect result;
};

void RunTable(const Case* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // A new machine for each row keeps operands and failures from reaching the next one.
        VxlHarness h;
        VxlOperand top = Evaluate(cases[i].code, h);
        EXPECT_EQ(top.type, cases[i].result.type) << cases[i].code;
        // Floats are compared with a small tolerance for rounding, all other types bit for bit.
        if (top.type == QM_VARIANT_FLOAT)
            EXPECT_FLOAT_EQ(std::bit_cast<float>(top.value), std::bit_cast<float>(cases[i].result.raw)) << cases[i].code;
        else
            EXPECT_EQ(top.value, cases[i].result.raw) << cases[i].code;
    }
}

// Two integers give an integer that wraps on overflow; any other pairing in the table gives FLOAT.
// Division truncates toward zero (-7 / 2 = -3) and the remainder takes the sign of the left
// operand. A divisor of zero, or a float as small as 0.00000005, returns the left operand
// unchanged. PUSH_IMM extends the sign of a 16-bit value, so 0xFFFF is -1.
TEST(VxlArithmetic, IntegerAndFloatPaths) {
    const Case cases[] = {
        {"PUSH_IMM 0xFFFF", Int(-1)},
        {"PUSH_IMM 3; PUSH_IMM 4; ADD", Int(7)},
        {"PUSH_INT i=0x7FFFFFFF; PUSH_IMM 1; ADD", Int(std::numeric_limits<int32_t>::min())},
        {"PUSH_IMM 3; PUSH_IMM 10; SUB", Int(-7)},
        {"PUSH_IMM -6; PUSH_IMM 7; MUL", Int(-42)},
        {"PUSH_IMM 3; PUSH_FLOAT f=0.5; ADD", Float(3.5f)},
        {"PUSH_FLOAT f=1.5; PUSH_FLOAT f=2.0; MUL", Float(3.0f)},
        // A FIXED operand's raw value is taken as an integer: 4096 (1.0) + 1 gives 4097.
        {"PUSH_FIXED x=4096; PUSH_IMM 1; ADD", Float(4097.0f)},
        // A string operand counts as its index.
        {"PUSH_IMM 9; PUSH_STR s=zero; PUSH_STR s=one; ADD; ADD", Float(10.0f)},
        {"PUSH_IMM 7; PUSH_IMM 2; DIV", Int(3)},
        {"PUSH_IMM -7; PUSH_IMM 2; DIV", Int(-3)},
        {"PUSH_IMM 7; PUSH_IMM 0; DIV", Int(7)},
        {"PUSH_FLOAT f=7.0; PUSH_FLOAT f=0.0; DIV", Float(7.0f)},
        {"PUSH_FLOAT f=7.0; PUSH_FLOAT f=0.00000005; DIV", Float(7.0f)},
        {"PUSH_FLOAT f=7.0; PUSH_FLOAT f=2.0; DIV", Float(3.5f)},
        {"PUSH_IMM -7; PUSH_IMM 3; MOD", Int(-1)},
        {"PUSH_IMM 7; PUSH_IMM 0; MOD", Int(7)},
        {"PUSH_FLOAT f=7.5; PUSH_FLOAT f=2.0; MOD", Float(1.5f)},
        {"PUSH_FLOAT f=7.5; PUSH_FLOAT f=0.0; MOD", Float(7.5f)},
        // The smallest integer by -1 neither traps nor overflows.
        {"PUSH_INT i=-2147483648; PUSH_IMM -1; DIV", Int(std::numeric_limits<int32_t>::min())},
        {"PUSH_INT i=-2147483648; PUSH_IMM -1; MOD", Int(0)},
    };
    RunTable(cases, std::size(cases));
}

// The result is an integer 0 or 1 even when both operands are floats. Because of the tolerance NE
// is not the inverse of EQ: at a distance of exactly 0.001 both give 0. For the logical operators
// any non-zero value counts as true, -1 included.
TEST(VxlArithmetic, ComparisonsAndTolerance) {
    const Case cases[] = {
        {"PUSH_IMM 1; PUSH_IMM 2; LT", Int(1)},
        {"PUSH_IMM 2; PUSH_IMM 2; LT", Int(0)},
        {"PUSH_IMM 2; PUSH_IMM 1; GT", Int(1)},
        {"PUSH_IMM 2; PUSH_IMM 2; LE", Int(1)},
        {"PUSH_IMM 1; PUSH_IMM 2; GE", Int(0)},
        {"PUSH_FLOAT f=1.5; PUSH_IMM 1; GT", Int(1)},
        {"PUSH_IMM 5; PUSH_IMM 5; EQ", Int(1)},
        {"PUSH_IMM 5; PUSH_IMM 6; NE", Int(1)},
        // Floats compare equal within 0.001 on either side.
        {"PUSH_FLOAT f=1.0; PUSH_FLOAT f=1.0005; EQ", Int(1)},
        {"PUSH_FLOAT f=1.0005; PUSH_FLOAT f=1.0; EQ", Int(1)},
        {"PUSH_FLOAT f=1.0; PUSH_FLOAT f=1.0005; NE", Int(0)},
        {"PUSH_FLOAT f=1.0; PUSH_FLOAT f=1.01; EQ", Int(0)},
        {"PUSH_FLOAT f=1.01; PUSH_FLOAT f=1.0; NE", Int(1)},
        // Exactly 0.001 apart: neither equal nor unequal.
        {"PUSH_FLOAT f=0.001; PUSH_FLOAT f=0.0; EQ", Int(0)},
        {"PUSH_FLOAT f=0.001; PUSH_FLOAT f=0.0; NE", Int(0)},
        {"PUSH_FLOAT f=0.0; PUSH_FLOAT f=0.001; NE", Int(0)},
        {"PUSH_IMM 3; PUSH_IMM 0; LAND", Int(0)},
        {"PUSH_IMM 3; PUSH_IMM -1; LAND", Int(1)},
        {"PUSH_FLOAT f=0.0; PUSH_FLOAT f=0.25; LOR", Int(1)},
        {"PUSH_FLOAT f=0.0; PUSH_IMM 0; LOR", Int(0)},
    };
    RunTable(cases, std::size(cases));
}

// NOT keeps the type of a float or fixed operand, and for FIXED the true result is the raw word 1,
// not 4096. On a string it tests the index: "a" is entry 0 and gives 1, while "b" is entry 1 and
// gives 0. Negating the smallest integer wraps back to itself.
TEST(VxlArithmetic, UnaryOperationsPerType) {
    const Case cases[] = {
        {"PUSH_IMM 0; NOT", Int(1)},
        {"PUSH_IMM 5; NOT", Int(0)},
        {"PUSH_FLOAT f=0.0; NOT", Float(1.0f)},
        {"PUSH_FLOAT f=2.5; NOT", Float(0.0f)},
        {"PUSH_FIXED x=0; NOT", {QM_VARIANT_FIXED, 1}},
        {"PUSH_FIXED x=4096; NOT", {QM_VARIANT_FIXED, 0}},
        {"PUSH_STR s=a; NOT", Int(1)},
        {"PUSH_STR s=a; PUSH_STR s=b; NOT", Int(0)},
        {"PUSH_IMM 5; NEG", Int(-5)},
        {"PUSH_INT i=-2147483648; NEG", Int(std::numeric_limits<int32_t>::min())},
        {"PUSH_FLOAT f=2.5; NEG", Float(-2.5f)},
        // Any other type has its sign bit flipped and becomes FLOAT.
        {"PUSH_FIXED x=1; NEG", {QM_VARIANT_FLOAT, 0x80000001u}},
    };
    RunTable(cases, std::size(cases));
}

// Shift counts are taken modulo 32, so 1 shifted by 33 is 1 shifted by 1 = 2. The right shift
// keeps the sign: -16 by 2 gives -4. Without two integers no bit operation takes place; the raw 6
// in the table stays 6 and only its type changes.
TEST(VxlArithmetic, ShiftsAndBitOperations) {
    const Case cases[] = {
        {"PUSH_IMM 3; PUSH_IMM 4; SHL", Int(48)},
        {"PUSH_IMM 1; PUSH_IMM 33; SHL", Int(2)},
        {"PUSH_IMM -16; PUSH_IMM 2; SHR", Int(-4)},
        {"PUSH_IMM 12; PUSH_IMM 10; BAND", Int(8)},
        {"PUSH_IMM 12; PUSH_IMM 3; BOR", Int(15)},
        // With a float operand the left operand's bits come back typed FLOAT.
        {"PUSH_FLOAT f=2.0; PUSH_IMM 1; SHL", Float(2.0f)},
        {"PUSH_IMM 6; PUSH_FLOAT f=1.0; SHR", {QM_VARIANT_FLOAT, 6}},
        {"PUSH_IMM 6; PUSH_FLOAT f=1.0; BAND", {QM_VARIANT_FLOAT, 6}},
        {"PUSH_FIXED x=7; PUSH_IMM 1; BOR", {QM_VARIANT_FLOAT, 7}},
    };
    RunTable(cases, std::size(cases));
}

TEST(VxlArithmetic, IncrementDecrementAndAssign) {
    struct VariableCase {
        const char* code;
        int32_t type;
        uint32_t raw;
    };
    // ASSIGN leaves an entry on the stack, and CLEAR removes it before the variable is pushed
    // again. That is why each row ends with exactly one operand.
    const VariableCase cases[] = {
        {"PUSH_LOCAL 0; PUSH_IMM 41; ASSIGN; CLEAR; PUSH_LOCAL 0; INC", QM_VARIANT_SINT, 42},
        {"PUSH_LOCAL 0; PUSH_IMM 41; ASSIGN; CLEAR; PUSH_LOCAL 0; DEC", QM_VARIANT_SINT, 40},
        {"PUSH_LOCAL 0; PUSH_FLOAT f=1.5; ASSIGN; CLEAR; PUSH_LOCAL 0; INC", QM_VARIANT_FLOAT,
         std::bit_cast<uint32_t>(2.5f)},
        // A FIXED variable's raw word is read as a float bit pattern and becomes FLOAT.
        {"PUSH_LOCAL 0; PUSH_FIXED x=0; ASSIGN; CLEAR; PUSH_LOCAL 0; DEC", QM_VARIANT_FLOAT,
         std::bit_cast<uint32_t>(-1.0f)},
        {"PUSH_LOCAL 0; PUSH_FIXED x=8192; ASSIGN", QM_VARIANT_FIXED, 8192},
    };
    for (const VariableCase& c : cases) {
        VxlHarness h;
        VxlAssembler a;
        // One local is declared because INC, DEC and ASSIGN need a variable to work on.
        a.Module("main", 1);
        a.Code(std::string(c.code) + "; RETURN");
        h.Load(a);
        ASSERT_EQ(h.Run(), VXL_STATE_ENDED) << c.code;
        VxlOperand top = h.Top();
        EXPECT_EQ(top.type, c.type) << c.code;
        EXPECT_EQ(top.value, c.raw) << c.code;
        EXPECT_EQ(h.Script().GetOperandCount(), 1) << c.code;
    }
}

TEST(VxlArithmetic, StringAssignKeepsTheIndexAsValueWord) {
    VxlHarness h;
    VxlAssembler a;
    a.Module("main", 1);
    // Takes string index 0, so "second" gets index 1 and the expected value word differs from a
    // cleared one.
    a.String("first");
    a.Code("PUSH_LOCAL 0; PUSH_STR s=second; ASSIGN; RETURN");
    VxlScript& script = h.Load(a);
    ASSERT_EQ(h.Run(), VXL_STATE_ENDED);
    // The frame of "main" is gone after its return; the pushed entry still tells what it held.
    EXPECT_EQ(h.Top().type, QM_VARIANT_STRING);
    EXPECT_EQ(h.Top().value, 1u);
    EXPECT_EQ(script.GetLocal(0), nullptr);
}

TEST(VxlArithmetic, AssignmentsToPlainValuesFail) {
    const char* codes[] = {
        "PUSH_IMM 1; PUSH_IMM 2; ASSIGN",
        "PUSH_IMM 1; INC",
        "PUSH_IMM 1; DEC",
    };
    for (const char* code : codes) {
        VxlHarness h;
        VxlAssembler a;
        a.Module("main", 0);
        a.Code(std::string(code) + "; RETURN");
        h.Load(a);
        EXPECT_EQ(h.Run(), VXL_STATE_FAILED) << code;
        // A failure is logged once and it stays: the second run returns failed again instead of
        // carrying on after the bad instruction.
        EXPECT_EQ(h.Messages().size(), 1u) << code;
        EXPECT_EQ(h.Run(), VXL_STATE_FAILED) << code;
    }
}

}  // namespace
