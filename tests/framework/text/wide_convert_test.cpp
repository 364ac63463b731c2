/*
 * Checks conversions between 16-bit text and numbers, and the unescaping of backslash sequences,
 * mostly through tables of cases that one loop runs. The parsers take either a character limit or,
 * in the variants ending in Z, the whole terminated text; the number formatters write into the
 * caller's buffer and return null when they refuse the arguments. Results are narrowed to ASCII
 * before they are compared, so a failure prints readable text.
 */
#include "framework/text/vo_wide_convert.h"

#include <gtest/gtest.h>

#include <cmath>

#include "framework/text/wide_text.h"

namespace {

TEST(WideConvert, CharacterClasses) {
    EXPECT_TRUE(VoWIsDigit(u'0'));
    EXPECT_TRUE(VoWIsDigit(u'9'));
    EXPECT_FALSE(VoWIsDigit(u'a'));
    // Blanks are the codes 9 to 13 and 32. The codes 8 and 14 sit just outside that run, and the
    // wide space 0x3000 does not count as a blank.
    for (char16_t c : {u'\t', u'\n', u'\v', u'\f', u'\r', u' '}) EXPECT_TRUE(VoWIsSpace(c)) << int(c);
    EXPECT_FALSE(VoWIsSpace(8));
    EXPECT_FALSE(VoWIsSpace(14));
    EXPECT_FALSE(VoWIsSpace(0x3000));
}

struct IntCase {
    const char16_t* text;
    int32_t count;
    int32_t base;
    int32_t expected;
};

TEST(WideConvert, ToIntBasesSignsAndLimits) {
    // With "  -12" and a count of 2, the blanks are free, the sign takes one character and '1' the
    // other, giving -1. "7z" in base 36 is 7 * 36 + 35 = 287. Bases outside 2 to 36 give 0.
    const IntCase cases[] = {
        {u"  -12", 5, 10, -12},        // blanks do not count against the limit
        {u"  -12", 2, 10, -1},         // the sign does
        {u"7z", 2, 36, 287},
        {u"7z", 2, 35, 7},             // a digit not below the base ends the number
        {u"+42", 3, 10, 42},
        {u"ff", 2, 16, 255},
        {u"FF", 2, 16, 255},
        {u"101", 3, 2, 5},
        {u"12345", 3, 10, 123},
        {u"12", 0, 10, 0},
        {u"12", 2, 1, 0},
        {u"12", 2, 37, 0},
        {u"4294967295", 10, 10, -1},   // wraps as 32-bit arithmetic does
        {u"-", 1, 10, 0},
    };
    for (const IntCase& c : cases) {
        EXPECT_EQ(VoWToInt(c.text, c.count, c.base), c.expected) << Narrow(c.text) << " count " << c.count;
    }
    EXPECT_EQ(VoWToInt(nullptr, 5, 10), 0);
    // The magnitude 2147483648 does not fit in a positive int32_t, so the lowest value needs its
    // own check.
    EXPECT_EQ(VoWToIntZ(u" -2147483648", 10), INT32_MIN);
    EXPECT_EQ(VoWToIntZ(u"zz", 36), 35 * 36 + 35);
}

struct FloatCase {
    const char16_t* text;
    // Counts characters of the text, and any negative value selects the Z variant in the loop
    // below.
    int32_t count;  // -1: the whole text
    float expected;
};

TEST(WideConvert, ToFloatReadsExponentOnlyAfterFraction) {
    const FloatCase cases[] = {
        {u"1e5", -1, 1.0f},
        {u"1.5e2", -1, 150.0f},
        {u"1.5E-2", -1, 0.015f},
        {u"  -2.25", -1, -2.25f},
        {u"+3.", -1, 3.0f},
        {u"1.e1", -1, 10.0f},
        {u"1.5e2", 3, 1.5f},      // the limit stops before the exponent
        {u"123", 2, 12.0f},       // a digit past the limit is not used
        {u"1.25e10", -1, 1.25e10f},
        {u"2.0e-9", -1, 2.0e-9f},
        {u"abc", -1, 0.0f},
    };
    for (const FloatCase& c : cases) {
        float value = c.count < 0 ? VoWToFloatZ(c.text) : VoWToFloat(c.text, c.count);
        // The tolerance is relative, so an expected 0 allows no error at all, while 150 allows
        // 0.00015.
        EXPECT_NEAR(value, c.expected, std::fabs(c.expected) * 1e-6f) << Narrow(c.text);
    }
    EXPECT_EQ(VoWToFloat(nullptr, 3), 0.0f);
    EXPECT_EQ(VoWToFloat(u"5", 0), 0.0f);
    // The exponent itself still fits in an int32_t; it is the scaled result that leaves the float
    // range, towards infinity here and towards zero below.
    EXPECT_TRUE(std::isinf(VoWToFloatZ(u"1.0e2000000000")));
    EXPECT_EQ(VoWToFloatZ(u"1.0e-2000000000"), 0.0f);
}

TEST(WideConvert, FromIntAndUInt) {
    // The longest result is 32 binary digits plus the terminator, since a sign appears in base 10
    // only.
    char16_t buffer[40];
    EXPECT_EQ(Narrow(VoWFromInt(-1234, buffer, 10)), "-1234");
    EXPECT_EQ(Narrow(VoWFromInt(0, buffer, 10)), "0");
    EXPECT_EQ(Narrow(VoWFromInt(INT32_MIN, buffer, 10)), "-2147483648");
    EXPECT_EQ(Narrow(VoWFromInt(-1, buffer, 16)), "ffffffff");  // other bases are unsigned
    EXPECT_EQ(Narrow(VoWFromInt(35, buffer, 36)), "z");
    EXPECT_EQ(Narrow(VoWFromUInt(4294967295u, buffer, 10)), "4294967295");
    EXPECT_EQ(Narrow(VoWFromUInt(5, buffer, 2)), "101");
    EXPECT_EQ(VoWFromInt(1, buffer, 1), nullptr);
    EXPECT_EQ(VoWFromUInt(1, buffer, 37), nullptr);
    EXPECT_EQ(VoWFromInt(1, nullptr, 10), nullptr);
}

struct FromFloatCase {
    float value;
    // Size of the output in characters, terminator included, so at most maximum - 1 characters of
    // text appear. 1234.5 with 6 leaves five, "1234.", and with 5 the point is lost too.
    int32_t maximum;
    const char* expected;
};

TEST(WideConvert, FromFloatDigitsAndTrimming) {
    const FromFloatCase cases[] = {
        {0.0f, 10, "0.0"},
        {0.0f, 2, "0"},
        {1.0f, 10, "1.0"},
        {-2.5f, 10, "-2.5"},
        {0.1f, 12, "0.100000001"},   // exact decimal digits of the binary fraction
        {0.1f, 8, "0.1"},            // "0.100000" with its zeros dropped
        {1234.5f, 5, "1234"},
        {1234.5f, 6, "1234."},
        {16777215.0f, 12, "16777215.0"},
        {-0.75f, 3, "-0"},
    };
    char16_t buffer[64];
    for (const FromFloatCase& c : cases) {
        ASSERT_NE(VoWFromFloat(c.value, c.maximum, buffer), nullptr);
        EXPECT_EQ(Narrow(buffer), c.expected) << c.value << " max " << c.maximum;
        EXPECT_LT(static_cast<int32_t>(Narrow(buffer).size()), c.maximum);
    }
    EXPECT_EQ(VoWFromFloat(1.0f, 0, buffer), nullptr);
    EXPECT_EQ(VoWFromFloat(1.0f, 5, nullptr), nullptr);
}

struct UnescapeCase {
    const char16_t* source;
    // Chooses whether a position pointer is passed, which also changes the behaviour: with one, a
    // bad escape ends the output; without one, it is skipped and the text goes on.
    bool withErrorPosition;
    const char16_t* expected;
    // Index into the source, or -1 when nothing was wrong. In ab\qcd the unknown letter q has
    // index 3. Not checked when no pointer is passed.
    int32_t errorPosition;
};

TEST(WideConvert, UnescapeWithAndWithoutErrorPosition) {
    const UnescapeCase cases[] = {
        {uR"(a\tb\n)", true, u"a\tb\n", -1},
        {uR"(\a\b\f\n\r\t\v\"\'\\)", true, u"\a\b\f\n\r\t\v\"\'\\", -1},
        {uR"(ab\qcd)", true, u"ab", 3},   // stops at the unknown letter
        {uR"(ab\qcd)", false, u"abcd", -1},  // drops the unknown pair
        {uR"(ab\)", true, u"ab", 2},       // a trailing backslash
        {uR"(ab\)", false, u"ab", -1},
    };
    for (const UnescapeCase& c : cases) {
        char16_t destination[32];
        // Starts at a value that no case expects, so a call that leaves the position unwritten
        // fails the check.
        int32_t position = 99;
        int32_t written = VoWUnescapeZ(destination, c.source, c.withErrorPosition ? &position : nullptr);
        EXPECT_EQ(Narrow(destination), Narrow(c.expected)) << Narrow(c.source);
        EXPECT_EQ(written, static_cast<int32_t>(std::u16string(c.expected).size()));
        if (c.withErrorPosition) {
            EXPECT_EQ(position, c.errorPosition) << Narrow(c.source);
        }
        // Counting alone gives the same number.
        EXPECT_EQ(VoWUnescapeZ(nullptr, c.source, c.withErrorPosition ? &position : nullptr), written);
    }
}

TEST(WideConvert, UnescapeHonoursCount) {
    char16_t destination[16];
    int32_t position;
    // The escape's backslash is the last counted character.
    EXPECT_EQ(VoWUnescape(destination, uR"(ab\n)", 3, &position), 2);
    EXPECT_EQ(position, 2);
    // Four source characters, a, b and the two of the escape, become three. The position goes back
    // to -1 although the call before left 2 in it.
    EXPECT_EQ(VoWUnescape(destination, uR"(ab\ncd)", 4, &position), 3);
    EXPECT_EQ(Narrow(destination), "ab\\u000A");
    EXPECT_EQ(position, -1);
    EXPECT_EQ(VoWUnescape(nullptr, uR"(x\ty)", 4, nullptr), 3);
}

}  // namespace
