/*
 * Evaluates integer expressions and collects the names that enum blocks in header text define.
 * Expressions are checked first on their own, then inside enumerations, where a name's value may
 * depend on names defined before it. Failure is remembered in the analyzer and seen through IsOk,
 * but a bad expression passed straight to EvaluateChecked is reported by its return value alone.
 * Tests of failing input therefore start with a new analyzer where an earlier failure would hide
 * the result.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <filesystem>
#include <fstream>
#include <string>

#include "effect/atre/atr_def_analyzer.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_file.h"
#include "effect/core/qmx_file_access.h"
#include "support/effect/effect_heap.h"
#include "support/ui2d/seeded_mutator.h"

using testsupport::EffectHeap;

namespace {

class AtrDefAnalyzerTest : public testing::Test {
protected:
    EffectHeap m_Heap{4u << 20};
};

TEST_F(AtrDefAnalyzerTest, ExpressionTable) {
    AtrDefAnalyzer analyzer;
    EXPECT_EQ(analyzer.GetTag(), VoMakeTag("ATRD"));
    analyzer.AddDefinition("TEN", 10);
    analyzer.AddDefinition("MIN", INT_MIN);
    struct Case {
        const char* text;
        int32_t value;
    };
    // Arithmetic wraps at 32 bits, and a shift uses the low five bits of its count, so 1 << 33
    // shifts by 1. The order of operators differs from C: 1 << 2 * 3 is (1 << 2) * 3 = 12. An
    // operand that is missing counts as 0, as does division by zero, and a bracket without its
    // partner is tolerated. In 12 & 2 * 3 the product comes first: 12 & 6 = 4.
    const Case cases[] = {
        {"1 + 2 * 3", 7},
        {"1 << 2 * 3", 12},  // the shift binds stronger than the multiplication
        {"(1 + 2) * 3", 9},
        {"-4 / 3", -1},
        {"-7 % 3", -1},
        {"7 % (-3)", 1},
        {"7 % -3", -3},  // (7 % 0) - 3
        {"10 - 2 - 3", 5},
        {"64 / 4 / 2", 8},
        {"100 % 7 % 3", 2},
        {"256 >> 2 >> 1", 32},
        {"1 << 2 << 3", 32},
        {"6 & 3 | 8", 10},
        {"1 | 2 + 4", 7},
        {"12 & 2 * 3", 4},
        {"-8 >> 1", -4},
        {"1 << 33", 2},
        {"0x1F", 31},
        {"0X1F", 0},
        {"0x7fffffff + 1", INT_MIN},
        {"MIN - 1", INT_MAX},
        {"0x10000 * 0x10000", 0},
        {"MIN / (-1)", INT_MIN},
        {"MIN % (0 - 1)", 0},
        {"6 * -2", -2},  // (6 * 0) - 2: the minus has the lower precedence
        {"6 * (-2)", -12},
        {"(-3) * (-(2))", 6},
        {"5 / 0", 0},
        {"5 % 0", 0},
        {"", 0},
        {"  /* nothing */ ", 0},
        {"TEN * TEN // comment", 100},
        {"(TEN", 10},
        {"TEN)", 10},
        {"((2 + 3) * (4 - 1))", 15},
        {"10U + 5U", 15},
        {"-(-3)", 3},
    };
    for (const Case& c : cases) {
        // No row expects 99, so a result that was never written would show up.
        int32_t value = 99;
        EXPECT_TRUE(analyzer.EvaluateChecked(c.text, &value)) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(analyzer.Evaluate(c.text), c.value) << c.text;
    }
    // Divisions by zero, missing operands and odd brackets above must not have marked the analyzer
    // as failed.
    EXPECT_EQ(analyzer.IsOk(), 1);
}

TEST_F(AtrDefAnalyzerTest, FailedEvaluations) {
    AtrDefAnalyzer analyzer;
    for (const char* text : {"1 ! 2", "3 = 3", "1 < 2", "4 > 1", "#", "2.5", "'a'"}) {
        int32_t value = 99;
        EXPECT_FALSE(analyzer.EvaluateChecked(text, &value)) << text;
        // The output is set to 0 on failure too, so the 99 must be gone.
        EXPECT_EQ(value, 0) << text;
        EXPECT_EQ(analyzer.IsOk(), 1) << text;
    }
    // An unknown name makes the whole result 0, not 0 + 1, and unlike the texts above it marks the
    // analyzer itself. The mark stays, so this check has to come last.
    EXPECT_EQ(analyzer.Evaluate("UNKNOWN + 1"), 0);
    EXPECT_EQ(analyzer.IsOk(), 0);
}

TEST_F(AtrDefAnalyzerTest, EnumerationsNumberTheirNames) {
    AtrDefAnalyzer analyzer;
    // A name without a value gets the previous one plus 1, starting from 0. Q = 5 makes R 6, and S
    // is 5 << 2 | 1 = 21. V is 16 / 2 = 8, so W is 9. An enum inside a #define line is read like
    // any other, while the plain #define adds no name.
    const char* header =
        "// constants\n"
        "#define NOT_A_NAME 5\n"
        "typedef enum { P, Q = 5, R, S = Q << 2 | 1, } Letters;\n"
        "enum Second {\n"
        "    T = 0x10, // sixteen\n"
        "    U,        /* seventeen */\n"
        "    V = T / 2 // a comment, with a comma\n"
        "    , W\n"
        "};\n"
        "#define enum_like enum { X = 3 }\n";
    EXPECT_EQ(analyzer.LoadDefinitionsFromText(header), 1);
    struct Case {
        const char* name;
        int32_t value;
    };
    const Case cases[] = {{"P", 0}, {"Q", 5}, {"R", 6}, {"S", 21}, {"T", 16}, {"U", 17}, {"V", 8}, {"W", 9}, {"X", 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(analyzer.IsDefined(c.name), 1) << c.name;
        EXPECT_EQ(analyzer.Lookup(c.name), c.value) << c.name;
    }
    EXPECT_EQ(analyzer.IsDefined("NOT_A_NAME"), 0);
    EXPECT_EQ(analyzer.IsDefined("Letters"), 0);
    EXPECT_EQ(analyzer.IsOk(), 1);
}

TEST_F(AtrDefAnalyzerTest, LaterDefinitionsWinAndFailuresEndLoading) {
    AtrDefAnalyzer analyzer;
    EXPECT_EQ(analyzer.LoadDefinitionsFromText("enum { A = 1, B };\nenum { A = 7 };"), 1);
    EXPECT_EQ(analyzer.Lookup("A"), 7);
    // The second enum changes A to 7 but leaves B at the 2 it was given when it was read, so the
    // sum is 9.
    EXPECT_EQ(analyzer.Evaluate("A + B"), 9);

    AtrDefAnalyzer unknown;
    // Loading stops at the unknown name. C was finished before that and stays, while D and
    // everything after it stay undefined.
    EXPECT_EQ(unknown.LoadDefinitionsFromText("enum { C = 2, D = MISSING + 1, E };"), 0);
    EXPECT_EQ(unknown.IsOk(), 0);
    EXPECT_EQ(unknown.Lookup("C"), 2);
    EXPECT_EQ(unknown.IsDefined("D"), 0);
    EXPECT_EQ(unknown.IsDefined("E"), 0);

    AtrDefAnalyzer badCharacter;
    // The same kind of text leaves IsOk set when evaluated directly. Inside an enum it counts as a
    // failed load.
    EXPECT_EQ(badCharacter.LoadDefinitionsFromText("enum { F = 1 ! 2 };"), 0);
    EXPECT_EQ(badCharacter.IsOk(), 0);

    // The end of the text inside an expression ends loading without that name.
    AtrDefAnalyzer cut;
    // Running out of text is not a failure, so the result is still 1. G was completed by its
    // comma, but nothing closed H.
    EXPECT_EQ(cut.LoadDefinitionsFromText("enum { G, H = 4"), 1);
    EXPECT_EQ(cut.IsDefined("G"), 1);
    EXPECT_EQ(cut.IsDefined("H"), 0);
    EXPECT_EQ(cut.LoadDefinitionsFromText("enum without a block"), 1);
}

TEST_F(AtrDefAnalyzerTest, LoadsAHeaderFile) {
    namespace fs = std::filesystem;
    QmxEnv* env = new QmxEnv();
    g_QmxEnv = env;
    env->GetFileServer()->SetDefaultProtocol(QmxOpenFileAccessor, QmxMatchAnyPath);
    const fs::path dir = "atr_def_scratch";
    fs::create_directories(dir);
    std::ofstream((dir / "defs.h").string()) << "enum Kinds { KIND_A = 2, KIND_B };\n";
    std::ofstream((dir / "empty.h").string());
    {
        AtrDefAnalyzer analyzer;
        EXPECT_EQ(analyzer.LoadDefinitions((dir / "defs.h").string().c_str()), 1);
        EXPECT_EQ(analyzer.Lookup("KIND_B"), 3);
        EXPECT_EQ(analyzer.LoadDefinitions((dir / "empty.h").string().c_str()), 1);
        // A missing file and an empty one also return 1, so the result doesn't tell whether any
        // definitions were found.
        EXPECT_EQ(analyzer.LoadDefinitions((dir / "missing.h").string().c_str()), 1);
    }
    g_QmxEnv = nullptr;
    env->DeleteThis(1);
    fs::remove_all(dir);
}

TEST_F(AtrDefAnalyzerTest, DamagedHeadersNeverReadPastTheText) {
    const std::string valid =
        "enum A { ONE = 1, TWO = ONE << 1, /* x */ THREE = (TWO | ONE) // c\n, FOUR = 0x4U };\n"
        "#define X 5\nenum { FIVE = FOUR + ONE * (2 - 1) % 7, SIX };";
    testsupport::SeededMutator mutator(7);
    for (int round = 0; round < 500; ++round) {
        // Every second round also truncates, which can cut the text inside a comment, a number or
        // a bracket.
        const std::string damaged = mutator.Damage(valid, 5, 0, round % 2 == 0);
        // An exact-size copy with its terminator, so a read past it is caught.
        std::unique_ptr<char[]> text(new char[damaged.size() + 1]);
        std::memcpy(text.get(), damaged.data(), damaged.size());
        text[damaged.size()] = '\0';
        AtrDefAnalyzer analyzer;
        const int32_t ok = analyzer.LoadDefinitionsFromText(text.get());
        // What random damage does to the names can't be foretold, so the checks are that the
        // return value agrees with the analyzer's state and that no read leaves the buffer.
        EXPECT_EQ(ok, analyzer.IsOk()) << round;
    }
    AtrDefAnalyzer analyzer;
    // Deep nesting grows the heap stacks, not the call stack.
    std::string longExpression = "enum { L = " + std::string(5000, '(') + "1" + std::string(5000, ')') + " };";
    EXPECT_EQ(analyzer.LoadDefinitionsFromText(longExpression.c_str()), 1);
    EXPECT_EQ(analyzer.Lookup("L"), 1);
}

}  // namespace
