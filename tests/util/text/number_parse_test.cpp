#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "util/misc/float_util.h"
#include "util/text/number_parse.h"

namespace {

std::u16string Widen(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// Within one unit in the last place, in either direction.
bool CloseDouble(double got, double want) {
    return prj::double_near(want, got) != 0 || prj::double_near(got, want) != 0;
}
bool CloseFloat(float got, float want) {
    return prj::float_near(want, got) != 0 || prj::float_near(got, want) != 0;
}

struct Parsed {
    double value;
    long consumed;
    int err;
};

Parsed Double(const std::string& text) {
    errno = 0;
    const char* stop = nullptr;
    const double v = prj::parse_double(text.c_str(), &stop);
    const Parsed narrow{v, static_cast<long>(stop - text.c_str()), errno};
    // The 16-bit edition must agree.
    const std::u16string wide = Widen(text);
    errno = 0;
    const char16_t* wstop = nullptr;
    const double wv = prj::parse_double(wide.c_str(), &wstop);
    EXPECT_EQ(wstop - wide.c_str(), narrow.consumed) << text;
    EXPECT_EQ(errno, narrow.err) << text;
    EXPECT_TRUE((std::isnan(wv) && std::isnan(v)) || std::memcmp(&wv, &v, sizeof v) == 0) << text;
    return narrow;
}

TEST(ParseFloating, SelfCheckTexts) {
    struct Case {
        const char* text;
        double value;
        long consumed;
        int err;
    };
    const Case cases[] = {
        {"", 0.0, 0, 0},
        {"12.3456", 12.3456, 7, 0},
        {"3.14159265358979323846", 3.141592653589793, 22, 0},
        {"4294967296", 4294967296.0, 10, 0},
        {"18446744073709551616", 18446744073709551616.0, 20, 0},
        {"0", 0.0, 1, 0},
        {"0.0e+0", 0.0, 6, 0},
        {"1e-400", 0.0, 6, ERANGE},
        {"-1e-400", 0.0, 7, ERANGE},
        {"1e+400", HUGE_VAL, 6, ERANGE},
        {"-1e+400", -HUGE_VAL, 7, ERANGE},
        {"INF", HUGE_VAL, 3, 0},
        {"-INF", -HUGE_VAL, 4, 0},
        {"INF1", HUGE_VAL, 3, 0},
        {"infinity1", HUGE_VAL, 8, 0},
        {"0e999", 0.0, 5, 0},
        {" -", 0.0, 0, 0},
        {"  +1.5e3x", 1500.0, 8, 0},
        {"1.5e", 1.5, 3, 0},      // an exponent without digits is not consumed
        {"1.5e+", 1.5, 3, 0},
        {"1.2.3", 1.2, 3, 0},      // a second point ends the number
        {".5", 0.5, 2, 0},
        {".", 0.0, 0, 0},
        {"e5", 0.0, 0, 0},
        {"1e99999999999999999999", HUGE_VAL, 22, ERANGE},  // saturating exponent
        {"1e-99999999999999999999", 0.0, 23, ERANGE},
        {"1e-310", 0.0, 6, ERANGE},  // subnormal results count as underflow
    };
    for (const Case& c : cases) {
        const Parsed p = Double(c.text);
        EXPECT_TRUE(CloseDouble(p.value, c.value)) << c.text << " gave " << p.value;
        EXPECT_EQ(p.consumed, c.consumed) << c.text;
        EXPECT_EQ(p.err, c.err) << c.text;
    }
    // A long mantissa with a tiny exponent: 10^321 itself overflows, the value does not.
    const Parsed tiny = Double("1.2345678901234567e-305");
    EXPECT_NEAR(tiny.value / 1.2345678901234567e-305, 1.0, 1e-14);
    EXPECT_EQ(tiny.err, 0);
    EXPECT_TRUE(std::signbit(Double("-0").value));
    EXPECT_FALSE(std::signbit(Double("-1e-400").value));  // underflow drops the sign
}

TEST(ParseFloating, NanForms) {
    const Parsed a = Double("NAN1");
    EXPECT_TRUE(std::isnan(a.value));
    EXPECT_EQ(a.consumed, 3);
    const Parsed b = Double("nan(n_char_sequence)1");
    EXPECT_TRUE(std::isnan(b.value));
    EXPECT_EQ(b.consumed, 20);
    const Parsed c = Double("-nan(ab");  // no closing parenthesis: only "nan"
    EXPECT_TRUE(std::isnan(c.value));
    EXPECT_FALSE(std::signbit(c.value));
    EXPECT_EQ(c.consumed, 4);
}

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(ParseFloating, ResultsAreCorrectlyRounded) {
    // The nearest double to each text, with the edges of the normal range; these are where
    // powers of ten built by repeated squaring went several units off.
    struct Case {
        const char* text;
        double value;
        int err;
    } cases[] = {
        {"2.2250738585072014e-308", DBL_MIN, 0},
        {"-2.2250738585072014e-308", -DBL_MIN, 0},
        {"2.2250738585072011e-308", 0.0, ERANGE},  // the largest subnormal
        {"1.7976931348623157e308", DBL_MAX, 0},
        {"1.7976931348623159e308", HUGE_VAL, ERANGE},  // rounds past the largest
        {"1e23", 1e23, 0},
        {"8.988465674311579e307", 8.988465674311579e307, 0},
        {"9007199254740993", 9007199254740992.0, 0},  // a tie rounds to even
        {"1.2345678901234567890123e-290", 1.2345678901234568e-290, 0},
        {"123456789012345678901234567890e270", 1.2345678901234568e299, 0},
        {"0.000000000000000000000000000001e-277", 1e-307, 0},
        {"4.9406564584124654e-324", 0.0, ERANGE},
    };
    for (const Case& c : cases) {
        const Parsed got = Double(c.text);
        EXPECT_TRUE(SameBits(got.value, c.value)) << c.text << " gave " << got.value;
        EXPECT_EQ(got.err, c.err) << c.text;
        EXPECT_EQ(got.consumed, static_cast<long>(std::strlen(c.text))) << c.text;
    }

    // Random texts across the range, with the point anywhere in the digits, against the C
    // library's correctly rounded conversion.
    std::mt19937_64 rng(25137);
    for (int round = 0; round < 20000; ++round) {
        std::string text = std::to_string(rng() % 9 + 1);
        for (int n = static_cast<int>(rng() % 19); n > 0; --n) text += static_cast<char>('0' + rng() % 10);
        text.insert(rng() % (text.size() + 1), ".");
        text += "e" + std::to_string(static_cast<int>(rng() % 600) - 290);
        double want = std::strtod(text.c_str(), nullptr);
        const bool outside = want < DBL_MIN || want > DBL_MAX;
        if (want < DBL_MIN) want = 0.0;  // subnormal results count as underflow
        const Parsed got = Double(text);
        ASSERT_TRUE(SameBits(got.value, want)) << text << " gave " << got.value << ", nearest " << want;
        EXPECT_EQ(got.err, outside ? ERANGE : 0) << text;
    }
    for (int round = 0; round < 20000; ++round) {
        std::string text = std::to_string(rng() % 100000000 + 1) + "e" + std::to_string(static_cast<int>(rng() % 70) - 38);
        const float want = std::strtof(text.c_str(), nullptr);
        if (want < FLT_MIN || want > FLT_MAX) continue;
        errno = 0;
        const float got = prj::parse_float(text.c_str());
        ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << text << " gave " << got << ", nearest " << want;
        EXPECT_EQ(errno, 0) << text;
    }
}

TEST(ParseFloating, RangeEndAndFloatEdition) {
    const char text[] = "12.3456";
    const char* end = text + 3;
    EXPECT_EQ(prj::parse_double(text, end), 12.0);
    EXPECT_EQ(end, text + 3);
    EXPECT_EQ(prj::ParseDouble(text, text + 7), prj::parse_double(text));

    errno = 0;
    EXPECT_TRUE(CloseFloat(prj::parse_float("12.3456"), 12.3456f));
    EXPECT_TRUE(CloseFloat(prj::parse_float("3.14159265358979323846"), 3.1415927f));
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(prj::parse_float("1e39"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(errno, ERANGE);
    errno = 0;
    EXPECT_EQ(prj::parse_float("-1e-400"), 0.0f);
    EXPECT_EQ(errno, ERANGE);
    errno = 0;
    EXPECT_EQ(prj::parse_float(u"-1e+400"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(errno, ERANGE);
    EXPECT_TRUE(CloseFloat(prj::ParseFloat(text, text + 7), 12.3456f));
    EXPECT_TRUE(CloseDouble(static_cast<double>(prj::parse_long_double("2.5")), 2.5));
    EXPECT_TRUE(CloseDouble(static_cast<double>(prj::parse_long_double(u"-2.5e1")), -25.0));

    // Nothing parsed: the stop position is the very start, errno untouched.
    errno = 77;
    const char* stop = nullptr;
    EXPECT_EQ(prj::parse_double("   xyz", &stop), 0.0);
    EXPECT_STREQ(stop, "   xyz");
    EXPECT_EQ(errno, 77);
}

template <class T, class F>
void CheckIntegers(F parse, const char* text, int base, T value, long consumed, int err) {
    errno = 0;
    const std::string s(text);
    const char* end = s.c_str() + s.size();
    EXPECT_EQ(parse(s.c_str(), end, base), value) << text;
    EXPECT_EQ(end - s.c_str(), consumed) << text;
    EXPECT_EQ(errno, err) << text;
}

TEST(ParseInteger, Limits32) {
    auto sl = [](const char* b, const char*& e, int base) { return prj::parse_long(b, e, base); };
    auto ul = [](const char* b, const char*& e, int base) { return prj::parse_ulong(b, e, base); };
    CheckIntegers<int32_t>(sl, "-2147483648", 10, INT32_MIN, 11, 0);
    CheckIntegers<int32_t>(sl, "-2147483649", 10, INT32_MIN, 11, ERANGE);
    CheckIntegers<int32_t>(sl, "2147483647", 10, INT32_MAX, 10, 0);
    CheckIntegers<int32_t>(sl, "2147483648", 10, INT32_MAX, 10, ERANGE);
    CheckIntegers<int32_t>(sl, "-99999999999999999999", 10, INT32_MIN, 21, ERANGE);
    CheckIntegers<uint32_t>(ul, "4294967295", 10, UINT32_MAX, 10, 0);
    CheckIntegers<uint32_t>(ul, "4294967296", 10, UINT32_MAX, 10, ERANGE);
    CheckIntegers<uint32_t>(ul, "4772185885", 10, UINT32_MAX, 10, ERANGE);
    CheckIntegers<uint32_t>(ul, "-1", 10, UINT32_MAX, 2, 0);
    CheckIntegers<uint32_t>(ul, "-4294967296", 10, 0u, 11, ERANGE);
}

TEST(ParseInteger, Limits64) {
    auto sll = [](const char* b, const char*& e, int base) { return prj::parse_llong(b, e, base); };
    auto ull = [](const char* b, const char*& e, int base) { return prj::parse_ullong(b, e, base); };
    CheckIntegers<int64_t>(sll, "-9223372036854775808", 10, INT64_MIN, 20, 0);
    CheckIntegers<int64_t>(sll, "-9223372036854775809", 10, INT64_MIN, 20, ERANGE);
    CheckIntegers<int64_t>(sll, "9223372036854775807", 10, INT64_MAX, 19, 0);
    CheckIntegers<int64_t>(sll, "9223372036854775808", 10, INT64_MAX, 19, ERANGE);
    CheckIntegers<uint64_t>(ull, "18446744073709551615", 10, UINT64_MAX, 20, 0);
    CheckIntegers<uint64_t>(ull, "18446744073709551616", 10, UINT64_MAX, 20, ERANGE);
    CheckIntegers<uint64_t>(ull, "ffffffffffffffff", 16, UINT64_MAX, 16, 0);
}

TEST(ParseInteger, PrefixesBasesAndBounds) {
    auto sl = [](const char* b, const char*& e, int base) { return prj::parse_long(b, e, base); };
    CheckIntegers<int32_t>(sl, "ABC", 10, 0, 0, 0);
    CheckIntegers<int32_t>(sl, "ABC", 16, 2748, 3, 0);
    CheckIntegers<int32_t>(sl, "0x_", 16, 0, 1, 0);  // stops at the x
    CheckIntegers<int32_t>(sl, "0x", 0, 0, 1, 0);
    CheckIntegers<int32_t>(sl, "0x1F", 0, 31, 4, 0);
    CheckIntegers<int32_t>(sl, "0X1f", 16, 31, 4, 0);
    CheckIntegers<int32_t>(sl, "017", 0, 15, 3, 0);
    CheckIntegers<int32_t>(sl, "018", 0, 1, 2, 0);
    CheckIntegers<int32_t>(sl, " \t-42z", 10, -42, 5, 0);
    CheckIntegers<int32_t>(sl, "+", 10, 0, 0, 0);
    CheckIntegers<int32_t>(sl, " -", 10, 0, 0, 0);
    CheckIntegers<int32_t>(sl, "zz", 36, 1295, 2, 0);
    CheckIntegers<int32_t>(sl, "101", 2, 5, 3, 0);
    CheckIntegers<int32_t>(sl, "12", 1, 0, 0, 0);  // unsupported base parses nothing

    const char text[] = "12345";
    const char* end = text + 4;
    EXPECT_EQ(prj::parse_long(text, end, 10), 1234);
    EXPECT_EQ(end, text + 4);
    EXPECT_EQ(prj::ParseLong(text, text + 2, 10), 12);
    EXPECT_EQ(prj::ParseUnsignedLong(text, text + 5, 16), 0x12345u);

    const char16_t wide[] = u"\u0661 123";  // a unit above 255 is never a digit
    const char16_t* wstop = nullptr;
    EXPECT_EQ(prj::parse_long(wide, &wstop, 10), 0);
    EXPECT_EQ(wstop, wide);
    EXPECT_EQ(prj::parse_llong(u"  -77", nullptr, 10), -77);
    EXPECT_EQ(prj::parse_ulong(u"ff", nullptr, 16), 255u);
}

}  // namespace
