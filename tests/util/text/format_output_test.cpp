#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "util/string/string_util.h"
#include "util/text/format_output.h"

namespace {

// One formatting call in both editions; the wide format is the narrow one widened (all ASCII).
std::u16string Widen(const char* ascii) {
    std::u16string out;
    for (const char* p = ascii; *p; ++p) out.push_back(static_cast<unsigned char>(*p));
    return out;
}

template <class... A>
std::string Narrow(const char* fmt, A... args) {
    char buf[512];
    const int n = prj::format_buffer(buf, sizeof buf, fmt, args...);
    EXPECT_GE(n, 0) << fmt;
    return std::string(buf);
}

template <class... A>
std::u16string Wide(const char* fmt, A... args) {
    char16_t buf[512];
    const std::u16string wfmt = Widen(fmt);
    const int n = prj::wformat_buffer(buf, 512, wfmt.c_str(), args...);
    EXPECT_GE(n, 0) << fmt;
    return std::u16string(buf);
}

template <class... A>
void ExpectBoth(const char* expected, const char* fmt, A... args) {
    EXPECT_EQ(Narrow(fmt, args...), expected) << fmt;
    EXPECT_EQ(Wide(fmt, args...), Widen(expected)) << fmt;
}

TEST(FormatSelfCheckTable, IntegersAndTextsInBothEditions) {
    ExpectBoth("1234", "%d", 1234);
    ExpectBoth(" 1234", "%5d", 1234);
    ExpectBoth("1234 ", "%-5d", 1234);
    ExpectBoth("01234", "%05d", 1234);
    ExpectBoth("abc", "%s", "abc");
    ExpectBoth("  abc", "%5s", "abc");
    ExpectBoth("abc  ", "%-5s", "abc");
    ExpectBoth("    abcd", "%8.4s", "abcdefghij");
    ExpectBoth("abcd    ", "%-8.4s", "abcdefghij");
    ExpectBoth("abc", "%ls", u"abc");
    ExpectBoth("  abc", "%5ls", u"abc");
    ExpectBoth("abc  ", "%-5ls", u"abc");
    ExpectBoth("    abcd", "%8.4ls", u"abcdefghij");
    ExpectBoth("abcd    ", "%-8.4ls", u"abcdefghij");
    ExpectBoth("a", "%c", 97);
    ExpectBoth("a", "%lc", 97);
    ExpectBoth("%", "%%");
}

TEST(FormatSelfCheckTable, FloatingInBothEditions) {
    struct Row {
        const char* fmt;
        double value;
        const char* expected;
    };
    const Row rows[] = {
        {"%f", 0.0, "0.000000"},          {"%e", 0.0, "0.000000e+00"},      {"%g", 0.0, "0"},
        {"%f", 12.3456, "12.345600"},     {"%e", 12.3456, "1.234560e+01"},  {"%g", 12.3456, "12.3456"},
        {"%f", 123456.0, "123456.000000"}, {"%e", 123456.0, "1.234560e+05"}, {"%g", 123456.0, "123456"},
        {"%f", 1234567.0, "1234567.000000"}, {"%e", 1234567.0, "1.234567e+06"},
        {"%f", 0.0004, "0.000400"},       {"%e", 0.0004, "4.000000e-04"},   {"%g", 0.0004, "0.0004"},
        {"%f", 0.00005, "0.000050"},      {"%e", 0.00005, "5.000000e-05"},  {"%g", 0.00005, "5e-05"},
        {"%08.2f", -12.0, "-0012.00"},    {"%08.2e", -12.0, "-1.20e+01"},   {"%08.2g", -12.0, "-0000012"},
        {"%.0f", 0.5, "0"},               {"%.0e", 0.5, "5e-01"},           {"%.0g", 0.5, "0.5"},
        {"%.1f", 0.99, "1.0"},            {"%.1e", 0.99, "9.9e-01"},        {"%.1g", 0.99, "1"},
        {"%+0.1f", 0.5, "+0.5"},          {"%+0.1e", 0.5, "+5.0e-01"},      {"%+0.1g", 0.5, "+0.5"},
    };
    for (const Row& r : rows) ExpectBoth(r.expected, r.fmt, r.value);
}

TEST(FormatSelfCheckTable, EditionsCountTheirOwnUnits) {
    const char* kana = "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86\xE3\x81\x88\xE3\x81\x8A";  // あいうえお
    const std::string a = "\xE3\x81\x82";
    EXPECT_EQ(Narrow("%8.4s", kana), "     " + a);
    EXPECT_EQ(Narrow("%-8.4s", kana), a + "     ");
    EXPECT_EQ(Narrow("%8.4ls", u"あいうえお"), "     " + a);
    EXPECT_EQ(Narrow("%-8.4ls", u"あいうえお"), a + "     ");
    EXPECT_EQ(Narrow("%-4lc", 0x3042), a + " ");
    EXPECT_EQ(Wide("%8.4s", kana), u"    あいうえ");
    EXPECT_EQ(Wide("%-8.4s", kana), u"あいうえ    ");
    EXPECT_EQ(Wide("%8.4ls", u"あいうえお"), u"    あいうえ");
    EXPECT_EQ(Wide("%-8.4ls", u"あいうえお"), u"あいうえ    ");
    EXPECT_EQ(Wide("%-4lc", 0x3042), u"あ   ");
}

TEST(FormatDepartures, IntegerPrecisionCountsTheSign) {
    ExpectBoth("+05", "%+.3d", 5);
    ExpectBoth("-05", "%.3d", -5);
    ExpectBoth("00000005", "%08.3d", 5);
    ExpectBoth("", "%.0d", 0);
    ExpectBoth("     ", "%5.0d", 0);
    ExpectBoth("ff", "%#x", 255);          // '#' does nothing
    ExpectBoth("17", "%#o", 15);
    ExpectBoth("42", "%*d", -6, 42);        // negative '*' width: no padding at all
    ExpectBoth("  42", "%*d", 4, 42);
    ExpectBoth("4294967295", "%u", -1);
    ExpectBoth("-1", "%hhd", 255);
    ExpectBoth("65535", "%hu", -1);
    ExpectBoth("-9223372036854775808", "%lld", std::numeric_limits<long long>::min());
    ExpectBoth("18446744073709551615", "%llu", ~0ull);
    ExpectBoth("-5000000000", "%ld", -5000000000L);
    ExpectBoth("18446744073709551615", "%tu", static_cast<ptrdiff_t>(-1));
    ExpectBoth("ffffffffffffffff", "%tx", static_cast<ptrdiff_t>(-1));
    ExpectBoth("ABCDEF", "%X", 0xABCDEF);
    ExpectBoth(" +7", "%+3i", 7);
    ExpectBoth(" 7", "% d", 7);
    ExpectBoth("+7", "%+ d", 7);
}

TEST(FormatDepartures, PointerPrintsAllItsDigits) {
    const uintptr_t value = static_cast<uintptr_t>(0x12345678ABCDEF01ull);
    ExpectBoth("12345678abcdef01", "%p", reinterpret_cast<void*>(value));
    ExpectBoth("0", "%p", static_cast<void*>(nullptr));
}

TEST(FormatDepartures, FloatingRules) {
    ExpectBoth("1", "%.0f", 1.9);       // precision 0 truncates
    ExpectBoth("1.234567e+06", "%g", 1234567.0);
    ExpectBoth("3.141593", "%g", 3.14159265);
    ExpectBoth("0.000000", "%f", -0.0);  // negative zero prints without '-'
    ExpectBoth("1.000000e+09", "%e", 1e9);
    ExpectBoth("1.000000e+100", "%e", 1e100);
    ExpectBoth("inf   ", "%-6f", HUGE_VAL);
    ExpectBoth("inf", "%+f", HUGE_VAL);
    ExpectBoth("  -inf", "%06f", -HUGE_VAL);
    ExpectBoth("-INF", "%F", -HUGE_VAL);
    ExpectBoth("-nan", "%f", std::nan(""));
    ExpectBoth("-nan", "%f", -std::nan(""));
    ExpectBoth("-NAN", "%G", std::nan(""));
    ExpectBoth("     5e-05", "%10g", 0.00005);
    ExpectBoth("3.", "%#.0f", 3.0);
    ExpectBoth("12.000000", "%#g", 12.0);
    ExpectBoth("1.500000", "%a", 1.5);   // fixed notation, not hexadecimal
    ExpectBoth("1.0e+01", "%.1e", 9.96);  // carry out of the first digit bumps the exponent
    ExpectBoth("2.500000", "%Lf", 2.5L);
}

TEST(FormatDepartures, CharactersAndUnknownConversions) {
    ExpectBoth("", "%c", 0);
    ExpectBoth("y", "%5y");
    ExpectBoth("I64d", "%I64d", 5);
    ExpectBoth("(null)", "%s", static_cast<const char*>(nullptr));
    ExpectBoth("    %", "%5%");
    ExpectBoth("ab", "ab%");  // format ends inside a directive
}

TEST(FormatFailures, InvalidUtf8EndsTheCall) {
    char buf[16];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(prj::format_buffer(buf, sizeof buf, "ab%cde", 0xE9), -1);
    EXPECT_STREQ(buf, "ab");
    EXPECT_EQ(prj::format_buffer(buf, sizeof buf, "a%sb", "\xC0\x80"), -1);
    EXPECT_STREQ(buf, "a");
    char16_t wbuf[16];
    EXPECT_EQ(prj::wformat_buffer(wbuf, 16, u"x%s", "\xFF"), -1);
    EXPECT_EQ(std::u16string(wbuf), u"x");
    // A character cut short by the text's end is invalid too; nothing of the field is written.
    EXPECT_EQ(prj::format_buffer(buf, sizeof buf, "%5s", "a\xE3"), -1);
    EXPECT_STREQ(buf, "");
}

TEST(FormatBuffer, SizeRuleAndCounting) {
    char buf[8] = "zzzzzzz";
    EXPECT_EQ(prj::format_buffer(buf, 0, "abcdefgh"), 8);
    EXPECT_STREQ(buf, "zzzzzzz");
    EXPECT_EQ(prj::format_buffer(buf, 5, "abcdefgh"), 8);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(buf[5], 'z');  // nothing past the size

    int count = 0;
    EXPECT_EQ(prj::format_buffer(buf, 3, "abcdef%n", &count), 6);
    EXPECT_EQ(count, 6);  // the full count, not the stored one
    long long big = 0;
    signed char small = 0;
    prj::format_buffer(buf, sizeof buf, "ab%lln%hhn", &big, &small);
    EXPECT_EQ(big, 2);
    EXPECT_EQ(small, 2);

    char16_t wbuf[4] = {u'z', u'z', u'z', u'z'};
    EXPECT_EQ(prj::wformat_buffer(wbuf, 3, u"%d", 12345), 5);
    EXPECT_EQ(std::u16string(wbuf), u"12");
    EXPECT_EQ(wbuf[3], u'z');
}

TEST(FormatBuffer, StringEntriesCutAt255) {
    const std::string long_text(300, 'q');
    EXPECT_EQ(prj::format_string("%s", long_text.c_str()), std::string(255, 'q'));
    EXPECT_EQ(prj::format_string("%d-%s", 7, "x"), "7-x");
    EXPECT_EQ(prj::wformat_string(u"%s", long_text.c_str()), std::u16string(255, u'q'));
}

TEST(FormatBuffer, StringFormatKeepsLongOutputs) {
    std::string out = "old";
    const std::string long_text(300, 'q');
    EXPECT_EQ(prj::format(out, "%s", long_text.c_str()), long_text);
    EXPECT_EQ(prj::format(out, "%d:%s", 5, "ok"), "5:ok");
    EXPECT_EQ(prj::format(out, "bad %s", "\xFF"), "");
}

TEST(FormatMended, HugePrecisionStaysInItsArea) {
    // 400 fraction digits: digits up to the work area, then zeros; the count stays exact.
    std::string out;
    prj::format(out, "%.400f", 1.0 / 3.0);
    ASSERT_EQ(out.size(), 402u);
    EXPECT_EQ(out.compare(0, 8, "0.333333"), 0);
    EXPECT_EQ(out.back(), '0');
    prj::format(out, "%.400e", 1.0 / 3.0);
    EXPECT_EQ(out.size(), 1u + 1u + 400u + 4u);
    prj::format(out, "%.30f", 1e308);
    EXPECT_EQ(out.size(), 309u + 1u + 30u);
    EXPECT_EQ(out[0], '1');
    prj::format(out, "%e", 4.9406564584124654e-324);  // the smallest subnormal
    EXPECT_EQ(out, "4.940656e-324");
    prj::format(out, "%g", 2.2250738585072014e-308);
    EXPECT_EQ(out, "2.225074e-308");
}

}  // namespace
