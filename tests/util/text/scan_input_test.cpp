/*
 * Pins down a scanf-like scanner in a narrow edition and a UTF-16 edition. The string calls read a
 * terminated input, while the buffer calls take a length that bounds the input on entry and holds
 * the consumed count on return. The result counts the stored conversions; in these cases -1
 * appears where the input is used up with nothing stored, and 0 where input is left over.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "util/text/scan_input.h"

namespace {

TEST(ScanSelfCheck, FourCallsInBothEditions) {
    // The marker -7 shows whether a failed conversion left its target alone.
    int v = -7;
    EXPECT_EQ(prj::scan_string("1234", "%d", &v), 1);
    EXPECT_EQ(v, 1234);
    v = -7;
    EXPECT_EQ(prj::scan_string("a", "%d", &v), 0);
    EXPECT_EQ(v, -7);
    EXPECT_EQ(prj::scan_string("", "%d", &v), -1);
    std::size_t length = 2;
    // Two characters go in and one is reported consumed: '@' matches, and the 'a' that %d rejects
    // stays unread.
    EXPECT_EQ(prj::scan_buffer("@a", &length, "@%d", &v), 0);
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(v, -7);

    EXPECT_EQ(prj::wscan_string(u"1234", u"%d", &v), 1);
    EXPECT_EQ(v, 1234);
    v = -7;
    EXPECT_EQ(prj::wscan_string(u"a", u"%d", &v), 0);
    EXPECT_EQ(prj::wscan_string(u"", u"%d", &v), -1);
    length = 2;
    EXPECT_EQ(prj::wscan_buffer(u"@a", &length, u"@%d", &v), 0);
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(v, -7);
}

TEST(ScanRules, FailedNumbersDoNotStop) {
    // The failed %d takes no argument: the %s stores through the first pointer.
    char text[8] = "zzzzzzz";
    EXPECT_EQ(prj::scan_string("abc", "%d%s", text), 1);
    EXPECT_STREQ(text, "abc");
    // Unlike %d, %s succeeds on empty input: it stores an empty string and counts.
    EXPECT_EQ(prj::scan_string("", "%s", text), 1);
    EXPECT_STREQ(text, "");
}

TEST(ScanRules, LiteralsAndResults) {
    std::size_t length = 3;
    EXPECT_EQ(prj::scan_buffer("abc", &length, "abc"), -1);
    length = 3;
    EXPECT_EQ(prj::scan_buffer("abc", &length, "ab"), 0);
    EXPECT_EQ(length, 2u);
    length = 4;
    // %% matches one percent sign, so 'a', '%' and 'b' make up the three consumed.
    EXPECT_EQ(prj::scan_buffer("a%bc", &length, "a%%b"), 0);
    EXPECT_EQ(length, 3u);
    int a = 0, b = 0;
    EXPECT_EQ(prj::scan_string("1 ,  2", "%d , %d", &a, &b), 2);
    EXPECT_EQ(b, 2);
    // The input need not be terminated: the length bounds it.
    const char unterminated[4] = {'4', '5', '6', '7'};
    length = 2;
    EXPECT_EQ(prj::scan_buffer(unterminated, &length, "%d", &a), 1);
    EXPECT_EQ(a, 45);
}

TEST(ScanConversions, CharactersSetsAndWidths) {
    char c[4] = {'#', '#', '#', '#'};
    // Fewer characters than the width are still a success: two are stored and the rest of the
    // array stays as it was.
    EXPECT_EQ(prj::scan_string("xy", "%3c", c), 1);
    EXPECT_EQ(std::string(c, 4), "xy##");  // no terminator

    char head[8];
    int n = 0;
    EXPECT_EQ(prj::scan_string("ab,12", "%[^,],%d", head, &n), 2);
    EXPECT_STREQ(head, "ab");
    EXPECT_EQ(n, 12);
    // A ']' right after the opening bracket belongs to the set, so the match runs until 'b'.
    EXPECT_EQ(prj::scan_string("]a]b", "%[]a]", head), 1);
    EXPECT_STREQ(head, "]a]");
    EXPECT_EQ(prj::scan_string("a-z", "%[a-]", head), 1);  // no ranges: a and '-' only
    EXPECT_STREQ(head, "a-");
    EXPECT_EQ(prj::scan_string("xyz", "%[ab]%d", head, &n), 0);  // an empty set match stops

    int a = 0, b = 0;
    EXPECT_EQ(prj::scan_string("12345", "%2d%d", &a, &b), 2);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 345);
    char word[8];
    // Skipped leading blanks do not use up the width of 3.
    EXPECT_EQ(prj::scan_string("  abcdef", "%3s", word), 1);
    EXPECT_STREQ(word, "abc");
    // %*d reads the 1 but takes no argument and is not counted.
    EXPECT_EQ(prj::scan_string("1 2", "%*d %d", &a), 1);
    EXPECT_EQ(a, 2);
}

TEST(ScanConversions, StoreWidths) {
    signed char small = 0;
    // 300 is 256 + 44, and the one-byte store keeps 44.
    EXPECT_EQ(prj::scan_string("300", "%hhd", &small), 1);
    EXPECT_EQ(small, static_cast<signed char>(44));
    short s = 0;
    EXPECT_EQ(prj::scan_string("-2", "%hd", &s), 1);
    EXPECT_EQ(s, -2);
    long l = 0;
    EXPECT_EQ(prj::scan_string("-5000000000", "%ld", &l), 1);  // 64-bit parse
    EXPECT_EQ(l, -5000000000L);
    unsigned long ul = 0;
    EXPECT_EQ(prj::scan_string("18446744073709551615", "%lu", &ul), 1);
    EXPECT_EQ(ul, 18446744073709551615ul);
    long long ll = 0;
    EXPECT_EQ(prj::scan_string("0x7fffffffffffffff", "%lli", &ll), 1);
    EXPECT_EQ(ll, INT64_MAX);
    unsigned u = 0;
    // Both conversions store into u: ff gives 255, then octal 17 overwrites it with 15.
    EXPECT_EQ(prj::scan_string("ff 17", "%x %o", &u, &u), 2);
    EXPECT_EQ(u, 15u);
    void* p = nullptr;
    EXPECT_EQ(prj::scan_string("123456789abc", "%p", &p), 1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p), 0x123456789abcu);

    float f = 0;
    double d = 0;
    EXPECT_EQ(prj::scan_string("1.5 2.25", "%f %lf", &f, &d), 2);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(d, 2.25);
    EXPECT_EQ(prj::scan_string("3.5", "%e%lf", &d), 1);  // %e is ignored and takes nothing
    EXPECT_EQ(d, 3.5);

    int consumed = 0, v = 0;
    // %n stores two blanks plus two digits, 4, without raising the result.
    EXPECT_EQ(prj::scan_string("  42xyz", "%d%n", &v, &consumed), 1);
    EXPECT_EQ(consumed, 4);
}

TEST(ScanConversions, WideEdition) {
    char text[8];
    int n = 0;
    EXPECT_EQ(prj::wscan_string(u"\u3042b,7", u"%[^,],%d", text, &n), 2);
    EXPECT_EQ(static_cast<unsigned char>(text[0]), 0x42u);  // low byte of U+3042
    EXPECT_EQ(text[1], 'b');
    EXPECT_EQ(n, 7);
    // A unit above 255 is outside every plain set.
    EXPECT_EQ(prj::wscan_string(u"\u0141", u"%[A]", text), 0);
    // The low byte of U+0141 is 0x41, 'A', so set membership has to be decided on the whole unit
    // before it is cut to a byte.
    EXPECT_EQ(prj::wscan_string(u"\u0141x,", u"%[^,]", text), 1);  // ...and inside every negated one
    EXPECT_EQ(text[1], 'x');
    double d = 0;
    EXPECT_EQ(prj::wscan_string(u" -1e3", u"%lf", &d), 1);
    EXPECT_EQ(d, -1000.0);
}

}  // namespace
