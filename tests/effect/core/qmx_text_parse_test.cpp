#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "effect/core/qm_string.h"
#include "effect/core/qmx_text_parse.h"
#include "support/effect/effect_heap.h"

using testsupport::EffectHeap;

namespace {

TEST(QmxTextParse, CharacterClasses) {
    struct Case {
        int32_t (*test)(int32_t);
        const char* members;
        const char* others;
    };
    const Case cases[] = {
        {QmxIsAlpha, "azAZ", "09_@[`{"},
        {QmxIsDigit, "0189", "a/:"},
        {QmxIsHexChar, "09afAFxX", "gGyY-"},
        {QmxIsIdentChar, "aZ09_", "-. $"},
        {QmxIsSpace, "\t\n\f\r ", "\v_a"},
        {QmxIsOperatorChar, "!%&*+-/<=>|", "^~()#"},
        {QmxIsDelimiterChar, "(),:;[]{}", "<>.\"'"},
    };
    for (const Case& c : cases) {
        for (const char* p = c.members; *p; ++p) EXPECT_EQ(c.test(*p), 1) << c.members << " " << *p;
        for (const char* p = c.others; *p; ++p) EXPECT_EQ(c.test(*p), 0) << c.members << " " << *p;
        EXPECT_EQ(c.test(0), 0);
    }
    // Only the low 8 bits count.
    EXPECT_EQ(QmxIsDigit(0x100 + '5'), 1);
}

TEST(QmxTextParse, ParseInt) {
    struct Case {
        const char* text;
        int32_t value;
    };
    const Case cases[] = {
        {"  42", 42},      {"-17", -17},       {"$ff", 255}, {"0x1A", 26}, {"0X1A", 0},
        {"+5", 0},         {"12ab", 12},       {"", 0},      {"\t 7", 7},  {"$-1", 0},
        {"4294967297", 1}, {"0xFFFFFFFF", -1}, {"-", 0},     {"--3", 0},   {"007", 7},
    };
    for (const Case& c : cases) EXPECT_EQ(QmxParseInt(c.text), c.value) << c.text;
}

TEST(QmxTextParse, SkipSpaceAndComments) {
    struct Case {
        const char* text;
        size_t stop;  // offset where the cursor stops
    };
    const Case cases[] = {
        {" // x\n /* y */ z", 15}, {"/z", 0}, {"  /* open", 9}, {"// to the end", 13}, {"//a\r//b\nq", 8},
        {"/**/ /*/ */x", 11},      {"", 0},
    };
    for (const Case& c : cases) {
        const char* cursor = c.text;
        QmxSkipSpaceAndComments(&cursor);
        EXPECT_EQ(static_cast<size_t>(cursor - c.text), c.stop) << c.text;
    }
    const char* text = "key = value;";
    const char* cursor = text;
    EXPECT_EQ(QmxSkipToChar(&cursor, '='), 1);
    EXPECT_EQ(cursor - text, 4);
    EXPECT_EQ(QmxSkipToChar(&cursor, '#'), 0);
    EXPECT_EQ(*cursor, '\0');
}

TEST(QmxTextParse, SplitDropsBlanksButKeepsCarriageReturns) {
    EffectHeap heap;
    struct Case {
        const char* text;
        const char* separator;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"a, b,,c", ",", {"a", "b", "", "c"}},
        {" x\ty \n", ";", {"xy"}},
        {"p\r|q", "|x", {"p\r", "q"}},
        {"", ",", {""}},
        {",", ",", {"", ""}},
        {"abc", "", {"abc"}},
    };
    for (const Case& c : cases) {
        int32_t count = -1;
        QmString* pieces = QmxSplitString(c.text, c.separator, &count);
        ASSERT_NE(pieces, nullptr);
        ASSERT_EQ(count, static_cast<int32_t>(c.pieces.size())) << c.text;
        for (int32_t i = 0; i < count; ++i) EXPECT_EQ(std::string(pieces[i].CStr()), c.pieces[i]) << c.text;
        delete[] pieces;
    }
    EXPECT_EQ(heap.BytesInUse(), 0);
}

TEST(QmxTextParse, SplitWithoutHeapGivesNull) {
    EffectHeap heap(65536, 32, false);
    QmxHeap* saved = QmxGetMainHeap();
    QmxSetMainHeap(nullptr);
    int32_t count = 0;
    EXPECT_EQ(QmxSplitString("a,b", ",", &count), nullptr);
    EXPECT_EQ(count, 2);
    QmxSetMainHeap(saved);
}

// Damaged and cut-off attribute text: every parser stops at the terminator. Each copy sits in a
// buffer of exactly its size, so reading past it is caught under the sanitizers.
TEST(QmxTextParse, DamagedAndTruncatedTextNeverReadsPastTheEnd) {
    EffectHeap heap;
    const std::string valid = "node { /* block */ size = $1f; // line\n list = 1, -2, 0x3;\r\n}\n";
    std::mt19937 random(24);
    std::vector<std::string> inputs;
    for (size_t cut = 0; cut <= valid.size(); ++cut) inputs.push_back(valid.substr(0, cut));
    for (int i = 0; i < 300; ++i) {
        std::string damaged = valid;
        for (int k = 0; k < 3; ++k)
            damaged[random() % damaged.size()] = static_cast<char>(random() % 255 + 1);
        inputs.push_back(damaged.substr(0, random() % (damaged.size() + 1)));
    }
    for (const std::string& input : inputs) {
        std::vector<char> exact(input.begin(), input.end());
        exact.push_back('\0');
        const char* end = exact.data() + input.size();
        const char* cursor = exact.data();
        for (int guard = 0; *cursor != '\0' && guard < 1000; ++guard) {
            QmxSkipSpaceAndComments(&cursor);
            ASSERT_LE(cursor, end);
            QmxParseInt(cursor);
            if (*cursor != '\0') ++cursor;
        }
        cursor = exact.data();
        QmxSkipToChar(&cursor, ';');
        ASSERT_LE(cursor, end);
        int32_t count = 0;
        QmString* pieces = QmxSplitString(exact.data(), ",", &count);
        ASSERT_NE(pieces, nullptr);
        delete[] pieces;
        QmString text(exact.data());
        text.ToFullWidth();
        text.Replace("/", "//");
        text.FindCharReverse(';');
    }
    EXPECT_EQ(heap.BytesInUse(), 0);
}

}  // namespace
