// Argument tests and conversions of the bindings, through a real Lua state and the test package.
#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
}

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "support/script/script_test_entries.h"
#include "support/script/script_test_state.h"

namespace {

using testsupport::ScriptRun;
using testsupport::ScriptTestCalls;
using testsupport::ScriptTestState;

// Runs code that must succeed and reach exactly one entry; null (after reporting) otherwise.
const testsupport::ScriptTestCall* RunSingleCall(ScriptTestState& lua, const std::string& code) {
    // The call list outlives a single run, so it is emptied first; otherwise the count below would
    // include earlier calls.
    ScriptTestCalls().clear();
    const ScriptRun run = lua.Run(code);
    EXPECT_EQ(run.status, 0) << run.message;
    EXPECT_EQ(ScriptTestCalls().size(), 1u);
    // The expectations above record a failure but do not return, so this guard keeps the first
    // element from being read in an empty list. The returned pointer aims into the shared list and
    // must not be used after the next clear.
    if (run.status != 0 || ScriptTestCalls().size() != 1) return nullptr;
    return &ScriptTestCalls()[0];
}

// Runs a call that must fail with `message` and reach no entry.
void ExpectFailedCall(ScriptTestState& lua, const char* call, const std::string& message) {
    ScriptTestCalls().clear();
    // A chunk name that starts with "=" is shown by Lua without that sign, which is why the
    // expected messages begin with "stage:1:".
    const ScriptRun run = lua.Run(call, "=stage");
    EXPECT_EQ(run.status, LUA_ERRRUN);
    EXPECT_EQ(run.message, message);
    EXPECT_TRUE(ScriptTestCalls().empty());
}

// A double holds every 32-bit integer and every single-precision value exactly, so one field
// serves the three functions without loss.
struct NumberCase {
    const char* function;  // TestInt, TestUInt or TestFloat
    const char* argument;  // Lua expression
    double expected;
};

// The single nearest 0.1, and the tie just below 2^128 that rounds to an infinity.
const double kBindingTenth = static_cast<double>(0.1f);
const double kBindingInf = std::numeric_limits<double>::infinity();

// Integers drop their fraction before the range is judged, so 2147483647.9 still fits. A negative
// number for TestUInt then wraps by 2^32: -2.5 becomes -2 and arrives as 4294967294. For floats,
// the largest single is 2^128 - 2^104 and the next step would be 2^128; 2^128 - 2^103 lies exactly
// halfway and rounds to infinity, while a value 2^80 lower rounds back to FLT_MAX.
const NumberCase kBindingNumberCases[] = {
    {"TestInt", "2.9", 2},
    {"TestInt", "-2.9", -2},
    {"TestInt", "'2'", 2},
    {"TestInt", "' 42 '", 42},
    {"TestInt", "2147483647.9", 2147483647},
    {"TestInt", "-2147483648.9", -2147483648.0},
    {"TestUInt", "-1", 4294967295.0},
    {"TestUInt", "-2.5", 4294967294.0},
    {"TestUInt", "-2147483648.5", 2147483648.0},
    {"TestUInt", "3e9", 3000000000.0},
    {"TestUInt", "4294967295.9", 4294967295.0},
    {"TestFloat", "0.1", kBindingTenth},
    {"TestFloat", "'0.5'", 0.5},
    {"TestFloat", "1 + 2^-24", 1.0},                    // tie, to the even neighbour below
    {"TestFloat", "1 + 3 * 2^-24", 1.0 + 0x1p-22},      // tie, to the even neighbour above
    {"TestFloat", "2^128 - 2^103 - 2^80", FLT_MAX},     // above the largest single, below the tie
    {"TestFloat", "2^128 - 2^103", kBindingInf},
    {"TestFloat", "1e39", kBindingInf},
    {"TestFloat", "-1e39", -kBindingInf},
    {"TestFloat", "1/0", kBindingInf},
    {"TestFloat", "-1/0", -kBindingInf},
    {"TestFloat", "1e-46", 0},
};

TEST(ScriptBindingConversion, NumbersArriveTruncatedOrRounded) {
    ScriptTestState lua;
    for (const NumberCase& c : kBindingNumberCases) {
        const std::string code = std::string(c.function) + "(" + c.argument + ")";
        SCOPED_TRACE(code);
        const testsupport::ScriptTestCall* call = RunSingleCall(lua, code);
        ASSERT_NE(call, nullptr);
        ASSERT_EQ(call->numbers.size(), 1u);
        // Exact equality is intended: a tolerance would hide a wrong rounding of the ties, and
        // infinities compare equal to themselves.
        EXPECT_EQ(call->numbers[0], c.expected);
    }
}

// An integer parameter takes only numbers whose truncation its type holds: nothing else becomes
// one of them (an id that would name another entity), and the call is not made.
TEST(ScriptBindingConversion, IntegerParametersRefuseWhatTheirTypeDoesNotHold) {
    // The message shows the number before truncation, with 14 significant digits: 2147483648.5
    // keeps its fraction, and 2^53 = 9007199254740992 appears as 9.007199254741e+15. The unsigned
    // range starts at -2147483648 because negative numbers down to there are accepted and wrapped.
    const struct {
        const char* call;
        const char* number;  // as the message names it
        const char* range;
    } cases[] = {
        {"TestInt(2^31)", "2147483648", "-2147483648..2147483647"},
        {"TestInt(-2^31 - 1)", "-2147483649", "-2147483648..2147483647"},
        {"TestInt(3e9)", "3000000000", "-2147483648..2147483647"},
        {"TestInt(2^53)", "9.007199254741e+15", "-2147483648..2147483647"},
        {"TestInt(1e300)", "1e+300", "-2147483648..2147483647"},
        {"TestInt(-1e300)", "-1e+300", "-2147483648..2147483647"},
        {"TestInt(1/0)", "inf", "-2147483648..2147483647"},
        {"TestInt(-1/0)", "-inf", "-2147483648..2147483647"},
        {"TestInt(0/0)", "nan", "-2147483648..2147483647"},
        {"TestUInt(2^32)", "4294967296", "-2147483648..4294967295"},
        {"TestUInt(2^32 + 5)", "4294967301", "-2147483648..4294967295"},
        {"TestUInt(2^53)", "9.007199254741e+15", "-2147483648..4294967295"},
        {"TestUInt(-2^31 - 1)", "-2147483649", "-2147483648..4294967295"},
        {"TestUInt(1/0)", "inf", "-2147483648..4294967295"},
        {"TestUInt(0/0)", "nan", "-2147483648..4294967295"},
        {"TestDefaults(2^31)", "2147483648", "-2147483648..2147483647"},
        {"TestInt(2147483648.5)", "2147483648.5", "-2147483648..2147483647"},
        {"TestUInt(4294967296.5)", "4294967296.5", "-2147483648..4294967295"},
    };
    ScriptTestState lua;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // The message names the function, so the text before the parenthesis is cut out:
        // "TestInt(2^31)" gives "TestInt".
        const std::string function = std::string(c.call).substr(0, std::string(c.call).find('('));
        ExpectFailedCall(lua, c.call,
                         "stage:1: bad argument #1 to '" + function + "' (" + c.number + " refused: not an integer in " +
                             c.range + ")");
    }
}

// This case stands apart from the number table because NaN is unequal to itself, so that table's
// equality check could not pass for it.
TEST(ScriptBindingConversion, NotANumberStaysNotANumberAtAFloat) {
    ScriptTestState lua;
    ASSERT_EQ(lua.Run("TestFloat(0/0)").status, 0);
    ASSERT_EQ(ScriptTestCalls().size(), 1u);
    EXPECT_TRUE(std::isnan(ScriptTestCalls()[0].numbers[0]));
}

// Positions count from 1 as in Lua. "[no object]" as the found type means the argument is missing;
// as the expected type it means the call has one too many.
struct TypeFailureCase {
    const char* call;
    const char* function;
    int position;
    const char* found;
    const char* expected;
};

// The position reported is the first that does not fit: TestInt(1, 2) passes at 1 and fails at 2
// as a surplus argument. An explicit nil counts as an argument, so TestNothing(nil) is refused,
// and so is nil at the second, numeric position of TestDefaults although that position may be left
// out.
const TypeFailureCase kBindingTypeFailures[] = {
    {"TestInt('abc')", "TestInt", 1, "string", "number"},
    {"TestInt('')", "TestInt", 1, "string", "number"},
    {"TestInt('2x')", "TestInt", 1, "string", "number"},
    {"TestInt(nil)", "TestInt", 1, "nil", "number"},
    {"TestInt(true)", "TestInt", 1, "boolean", "number"},
    {"TestInt({})", "TestInt", 1, "table", "number"},
    {"TestInt(print)", "TestInt", 1, "function", "number"},
    {"TestInt(coroutine.create(function() end))", "TestInt", 1, "thread", "number"},
    {"TestInt()", "TestInt", 1, "[no object]", "number"},
    {"TestInt(1, 2)", "TestInt", 2, "number", "[no object]"},
    {"TestUInt('x')", "TestUInt", 1, "string", "number"},
    {"TestFloat(false)", "TestFloat", 1, "boolean", "number"},
    {"TestBool(0)", "TestBool", 1, "number", "boolean"},
    {"TestBool('true')", "TestBool", 1, "string", "boolean"},
    {"TestString({})", "TestString", 1, "table", "string"},
    {"TestString(false)", "TestString", 1, "boolean", "string"},
    {"TestNothing(nil)", "TestNothing", 1, "nil", "[no object]"},
    {"TestDefaults(1, nil)", "TestDefaults", 2, "nil", "number"},
    {"TestDefaults(1, 2, 'yes')", "TestDefaults", 3, "string", "boolean"},
    {"TestDefaults(1, 2, true, 'x', 5)", "TestDefaults", 5, "number", "[no object]"},
    {"TestDefaults(1, 2, true, {})", "TestDefaults", 4, "table", "string"},
};

TEST(ScriptBindingConversion, AFailedTestNamesPositionFoundAndExpectedAndCallsNothing) {
    ScriptTestState lua;
    for (const TypeFailureCase& c : kBindingTypeFailures) {
        SCOPED_TRACE(c.call);
        // The whole message is compared, so the line break, the five spaces and the final newline
        // are part of what scripts are promised.
        ExpectFailedCall(lua, c.call,
                         std::string("stage:1: error in function '") + c.function + "'.\n     argument #" +
                             std::to_string(c.position) + " is '" + c.found + "'; '" + c.expected + "' expected.\n");
    }
}

TEST(ScriptBindingConversion, BoolAndStringPositionsTakeNil) {
    // Nil is taken here, unlike at a number position: it arrives as false for a boolean and as an
    // empty text for a string. Numbers are also accepted as strings, so 12 arrives as "12".
    struct Case {
        const char* call;
        double flag;  // -1 when the call records no flag
        const char* text;
    };
    const Case cases[] = {
        {"TestBool(nil)", 0, nullptr},
        {"TestBool(false)", 0, nullptr},
        {"TestBool(true)", 1, nullptr},
        {"TestString('abc')", -1, "abc"},
        {"TestString(12)", -1, "12"},
        {"TestString(1.5)", -1, "1.5"},
        {"TestString('')", -1, ""},
        {"TestString(nil)", -1, ""},
        {"TestStdString(nil)", -1, ""},
        {"TestStdString('kept')", -1, "kept"},
    };
    ScriptTestState lua;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        const testsupport::ScriptTestCall* reached = RunSingleCall(lua, c.call);
        ASSERT_NE(reached, nullptr);
        const testsupport::ScriptTestCall& call = *reached;
        // Real flags are 0 or 1, so a negative value marks the rows that call a string function
        // and have no number to compare.
        if (c.flag >= 0) {
            ASSERT_EQ(call.numbers.size(), 1u);
            EXPECT_EQ(call.numbers[0], c.flag);
        }
        if (c.text != nullptr) {
            // A nil string reaches the entry as an empty text, never as a null pointer.
            EXPECT_FALSE(call.textWasNull);
            EXPECT_EQ(call.text, c.text);
        }
    }
}

// Whether a default applies depends on the number of arguments, not on nil. TestDefaults(1, 2)
// leaves the flag at its default 1, but TestDefaults(1, 2, nil) passes a third argument, which
// reads as false and gives 0. In the same way a nil fourth argument gives an empty text instead of
// "preset".
TEST(ScriptBindingConversion, OnlyOmittedArgumentsTakeTheirDefaults) {
    struct Case {
        const char* call;
        double number;
        double ratio;
        double flag;
        const char* text;
    };
    // The default ratio is a single, and 0.8f widened to double is about 0.8000000119, so
    // comparing with the double 0.8 would fail.
    const double tenths8 = static_cast<double>(0.8f);
    const Case cases[] = {
        {"TestDefaults()", 7, tenths8, 1, "preset"},
        {"TestDefaults(1)", 1, tenths8, 1, "preset"},
        {"TestDefaults(1, 2.5)", 1, 2.5, 1, "preset"},
        {"TestDefaults(1, 2, nil)", 1, 2, 0, "preset"},
        {"TestDefaults(1, 2, false)", 1, 2, 0, "preset"},
        {"TestDefaults(1, 2, true, nil)", 1, 2, 1, ""},
        {"TestDefaults(1, 2, true, 'own')", 1, 2, 1, "own"},
    };
    ScriptTestState lua;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        const testsupport::ScriptTestCall* reached = RunSingleCall(lua, c.call);
        ASSERT_NE(reached, nullptr);
        const testsupport::ScriptTestCall& call = *reached;
        ASSERT_EQ(call.numbers.size(), 3u);
        EXPECT_EQ(call.numbers[0], c.number);
        EXPECT_EQ(call.numbers[1], c.ratio);
        EXPECT_EQ(call.numbers[2], c.flag);
        EXPECT_EQ(call.text, c.text);
    }
}

TEST(ScriptBindingConversion, ResultsArePushedExactlyOrNotAtAll) {
    ScriptTestState lua;
    // The script leaves its results in globals for the checks below. select('#', ...) counts the
    // values a call returns, which tells no result from a nil result; a local variable would read
    // nil in both cases. TestNothing goes through a local first because type() raises an error
    // when it gets no argument. For the same reason, type(TestText(0)) succeeding shows that a
    // real nil was pushed.
    const ScriptRun run = lua.Run(
        "FLOAT = TestEchoFloat(0.1)\n"
        "FLOAT_TEXT = string.format('%.17g', FLOAT)\n"
        "INT = TestEchoInt(-7.9)\n"
        "THIRD = TestDivide(1, 3)\n"
        "NOT_FALSE = TestNot(false)\n"
        "NOT_NIL_TYPE = type(TestNot(nil))\n"
        "TEXT = TestText(1)\n"
        "NO_TEXT_TYPE = type(TestText(0))\n"
        "local nothing = TestNothing()\n"
        "NOTHING_TYPE = type(nothing)\n"
        "NOTHING_COUNT = select('#', TestNothing())\n"
        "DROPPED_COUNT = select('#', TestDropped(4))\n");
    ASSERT_EQ(run.status, 0) << run.message;
    EXPECT_EQ(lua.GlobalNumber("FLOAT"), kBindingTenth);
    // Seventeen digits identify a double uniquely, so this shows the single nearest 0.1 coming
    // back widened, not the script's own 0.1.
    EXPECT_EQ(lua.GlobalString("FLOAT_TEXT"), "0.10000000149011612");
    EXPECT_EQ(lua.GlobalNumber("INT"), -7);
    // A result that had passed through a single would differ from this double, so equality shows
    // that full precision is kept.
    EXPECT_EQ(lua.GlobalNumber("THIRD"), 1.0 / 3.0);
    // The type is checked as well as the value, since a number 1 would also count as true in Lua.
    EXPECT_EQ(lua.GlobalType("NOT_FALSE"), LUA_TBOOLEAN);
    EXPECT_TRUE(lua.GlobalBool("NOT_FALSE"));
    EXPECT_EQ(lua.GlobalString("NOT_NIL_TYPE"), "boolean");
    EXPECT_EQ(lua.GlobalString("TEXT"), "text");
    EXPECT_EQ(lua.GlobalString("NO_TEXT_TYPE"), "nil");
    EXPECT_EQ(lua.GlobalString("NOTHING_TYPE"), "nil");
    EXPECT_EQ(lua.GlobalNumber("NOTHING_COUNT"), 0);
    EXPECT_EQ(lua.GlobalNumber("DROPPED_COUNT"), 0);
}

}  // namespace
