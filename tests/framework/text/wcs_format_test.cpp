/*
 * Checks a printf-style formatter that writes 16-bit text, together with a routine that scales a
 * floating-point value into one to ten. Format passes its arguments on as a va_list and returns
 * the result as a plain string, which the tables compare with literal text. Further tests cover
 * the limit on output size, fields longer than the internal scratch area, and the scaling routine
 * on its own.
 */
#include "framework/text/vo_wcs_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "framework/text/wide_text.h"

namespace {

std::string Format(const char16_t* format, ...) {
    char16_t buffer[2048];
    va_list args;
    va_start(args, format);
    int32_t n = VoWcsFormat(nullptr, buffer, 2048, format, args);
    va_end(args);
    std::string text = Narrow(buffer);
    // The returned count leaves out the terminator. The comparison holds because the expected
    // texts are ASCII, where one unit becomes one character; a unit that Narrow escapes would take
    // several.
    EXPECT_EQ(n, static_cast<int32_t>(text.size()));
    return text;
}

struct IntCase {
    const char16_t* format;
    int value;
    const char* expected;
};

TEST(WideFormat, IntegerFlagsWidthAndPrecision) {
    // Precision counts digits and width counts the whole field, so "%#08x" fits the 0x prefix into
    // its eight characters. A precision also turns off zero padding: "%08.3d" makes 005 from 5 and
    // fills up with spaces. The h modifier keeps 16 bits, so 65535 reads as -1 and 65537 as 1.
    const IntCase cases[] = {
        {u"%5.3d", 7, "  007"},
        {u"%-5d|", 7, "7    |"},
        {u"%05d", -7, "-0007"},
        {u"%+d", 5, "+5"},
        {u"% d", 5, " 5"},
        {u"%+d", -5, "-5"},
        {u"%i", -2147483647 - 1, "-2147483648"},
        {u"%#x", 0, "0"},
        {u"%#x", 255, "0xff"},
        {u"%X", 255, "FF"},
        {u"%#X", 255, "0XFF"},
        {u"%#08x", 255, "0x0000ff"},
        {u"%.0d", 0, ""},
        {u"%5.0d|", 0, "     |"},
        {u"%08.3d", 5, "     005"},
        {u"%hd", 65535, "-1"},
        {u"%hu", 65537, "1"},
        {u"%ld", -3, "-3"},
        {u"%u", -1, "4294967295"},
        {u"%o", 8, "10"},
        {u"%#o", 8, "010"},
        {u"%c", 0x141, "A"},       // the low 8 bits
        {u"%3c", 'x', "  x"},
        {u"%-3c|", 'x', "x  |"},
        {u"%+05c", 'x', "    x"},  // sign and zero flags do not apply
        {u"%5%", 0, "    %"},
        {u"%-5q|", 0, "    q|"},   // an unknown letter is right-justified even with '-'
    };
    for (const IntCase& c : cases) EXPECT_EQ(Format(c.format, c.value), c.expected) << Narrow(c.format);
}

TEST(WideFormat, StringsPointersAndCounts) {
    EXPECT_EQ(Format(u"[%5s]", static_cast<const char16_t*>(nullptr)), "[]");  // not even padding
    EXPECT_EQ(Format(u"[%.2s]", u"abcdef"), "[ab]");
    EXPECT_EQ(Format(u"[%5s]", u"abc"), "[  abc]");
    EXPECT_EQ(Format(u"[%-5s]", u"abc"), "[abc  ]");
    EXPECT_EQ(Format(u"[%05s]", u"abc"), "[  abc]");
    EXPECT_EQ(Format(u"%p", reinterpret_cast<void*>(0xABCDEF12u)), "ABCDEF12");
    int written = -1;
    EXPECT_EQ(Format(u"ab%ncd", &written), "abcd");
    EXPECT_EQ(written, 2);
    EXPECT_EQ(Format(u"[%*d]", 4, 7), "[   7]");
    // A negative width from an argument acts as the '-' flag with width 4.
    EXPECT_EQ(Format(u"[%*d]", -4, 7), "[7   ]");
    EXPECT_EQ(Format(u"[%.*d]", 3, 7), "[007]");
    EXPECT_EQ(Format(u"[%.*d]", -1, 0), "[0]");  // a negative precision counts as none
    EXPECT_EQ(Format(u"ab%"), "ab");             // a format ending inside a conversion
    EXPECT_EQ(Format(u"%d%s", 1, u"x"), "1x");
}

struct FloatCase {
    const char16_t* format;
    double value;
    const char* expected;
};

TEST(WideFormat, FloatConversions) {
    const double inf = std::numeric_limits<double>::infinity();
    // "%g" picks the form by exponent: 100000 and 0.0001 stay in fixed form, 1000000 and 0.00001
    // switch, and trailing zeros are dropped. Rounding can raise the exponent: 9.999 plus 0.005 is
    // 10.004, shown as 1.00e+01.
    const FloatCase cases[] = {
        {u"%f", 1.5, "1.500000"},
        {u"%.2f", 3.14159, "3.14"},
        {u"%.0f", 2.5, "3"},           // rounding adds half a unit
        {u"%.1f", 0.04, "0.0"},
        {u"%.3f", 0.012, "0.012"},
        {u"%f", -0.5, "-0.500000"},
        {u"%f", 0.0, "0.000000"},
        {u"%10.3f", -1.5, "    -1.500"},
        {u"%010.3f", -1.5, "-00001.500"},
        {u"%-8.1f|", 2.0, "2.0     |"},
        {u"%+.1f", 1.0, "+1.0"},
        {u"%.0f", 123456789012.0, "123456789012"},
        {u"%e", 12345.678, "1.234568e+04"},
        {u"%E", 0.00012, "1.200000E-04"},
        {u"%e", 0.0, "0.000000e+00"},
        {u"%.0e", 5.0, "5e+00"},
        {u"%.2e", 9.999, "1.00e+01"},  // rounding carries into the exponent
        {u"%e", 1e100, "1.000000e+100"},
        {u"%e", -2.5e-300, "-2.500000e-300"},
        {u"%g", 100000.0, "100000"},
        {u"%g", 1000000.0, "1e+06"},
        {u"%g", 0.0, "0"},
        {u"%g", 0.0001, "0.0001"},
        {u"%g", 0.00001, "1e-05"},
        {u"%g", 123.456, "123.456"},
        {u"%g", 2.5, "2.5"},
        {u"%G", 1e-10, "1E-10"},
        {u"%g", 1234567.0, "1.234567e+06"},  // the exponent form keeps the precision as given
        {u"%.3g", 3.14159, "3.14"},
        {u"%10g|", 0.5, "       0.5|"},
        {u"%f", inf, "infinity"},
        {u"%f", -inf, "-infinity"},
        {u"%012.3f", inf, "    infinity"},  // no zeros and no precision for infinity
        {u"%+g", inf, "+infinity"},
    };
    for (const FloatCase& c : cases) EXPECT_EQ(Format(c.format, c.value), c.expected) << Narrow(c.format);
}

TEST(WideFormat, DigitsPastTheSixteenthPrintZero) {
    EXPECT_EQ(Format(u"%.20f", 0.1), "0.10000000000000000000");
    // Sixteen digits of 3 are followed by four zeros to reach the precision of 20, where a library
    // that prints the exact binary value would go on with further digits.
    EXPECT_EQ(Format(u"%.20f", 1.0 / 3.0), "0.33333333333333330000");
    EXPECT_EQ(Format(u"%.0f", 12345678901234567890.0), "12345678901234570000");
    EXPECT_EQ(Format(u"%.18e", 1.0 / 7.0), "1.428571428571428000e-01");
}

TEST(WideFormat, CapacityRule) {
    char16_t buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    // The count stops at the capacity, and a terminator is written only when a unit is left over
    // for it: six units in a capacity of 6 leave buffer[6] alone, a capacity of 7 ends the text.
    EXPECT_EQ(VoSnwprintf(buffer, 3, u"%s", u"abcdef"), 3);
    EXPECT_EQ(std::u16string(buffer, 4), u"abc#");  // no terminator
    EXPECT_EQ(VoSnwprintf(buffer, 6, u"abc%s", u"def"), 6);
    EXPECT_EQ(buffer[6], u'#');
    EXPECT_EQ(VoSnwprintf(buffer, 7, u"abc%s", u"def"), 6);
    EXPECT_EQ(std::u16string(buffer), u"abcdef");
    EXPECT_EQ(VoSnwprintf(buffer, 8, u"%5.1f", 2.25), 5);
    EXPECT_EQ(Narrow(buffer), "  2.3");

    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(VoSnwprintf(buffer, 0, u"x"), 0);
    EXPECT_EQ(VoSnwprintf(nullptr, 4, u"x"), 0);
    EXPECT_EQ(VoSnwprintf(buffer, 4, nullptr), 0);
    EXPECT_EQ(buffer[0], u'#');
}

// Fields longer than the scratch area go straight to the output and obey the capacity.
TEST(WideFormat, LongFieldsBeyondScratch) {
    std::string wide = Format(u"%500d|", 7);
    EXPECT_EQ(wide, std::string(499, ' ') + "7|");
    EXPECT_EQ(Format(u"%.600f", 1.0), "1." + std::string(600, '0'));
    EXPECT_EQ(Format(u"%-450s|", u"ab"), "ab" + std::string(448, ' ') + "|");
    EXPECT_EQ(Format(u"%.500d", 1), std::string(499, '0') + "1");
    EXPECT_EQ(Format(u"%f", 1e300).size(), 301u + 7u);

    char16_t small[10];
    // Padding has to stop at the capacity, otherwise these widths and precisions would run for
    // billions of steps.
    EXPECT_EQ(VoSnwprintf(small, 10, u"%2000000000d", 5), 10);
    EXPECT_EQ(std::u16string(small, 10), std::u16string(10, u' '));
    EXPECT_EQ(VoSnwprintf(small, 10, u"%.2000000000f", 0.5), 10);
    EXPECT_EQ(std::u16string(small, 10), u"0.50000000");
    // Trailing zeros are dropped before output here, so the text ends after three units and does
    // not fill the buffer.
    EXPECT_EQ(VoSnwprintf(small, 10, u"%.2000000000g", 0.5), 3);
    EXPECT_EQ(Narrow(small), "0.5");
}

TEST(WideFormat, NormaliserScalesIntoOneToTen) {
    struct Case {
        double value;
        int32_t position;
        double mantissa;
        int32_t sign;
        int32_t exponent;
    };
    // The position is the decimal at which half a unit is added: position 1 adds 0.05, position
    // -308 adds 0.5e308, and -999 leaves these values unrounded. A carry scales the value again,
    // so 9.96 becomes 10.01 and then 1.001 with exponent 1.
    const Case cases[] = {
        {1234.5, -999, 1.2345, 0, 3},
        {-0.05, -999, 5.0, 1, -2},
        {0.0, 3, 0.0, 0, 0},
        {9.96, 1, 1.001, 0, 1},     // 9.96 + 0.05 carries into the next decade
        {1e-300, -999, 1.0, 0, -300},
        {1.7e308, -999, 1.7, 0, 308},
        {1.7e308, -308, 2.2, 0, 308},  // the rounded value is beyond the double range
    };
    for (const Case& c : cases) {
        double value = c.value;
        // Starting at -1 shows that the routine stores the sign itself, as 1 or 0.
        int32_t sign = -1;
        EXPECT_EQ(VoFloatNormalize(&value, &sign, c.position), c.exponent) << c.value;
        EXPECT_NEAR(value, c.mantissa, 1e-12) << c.value;
        EXPECT_EQ(sign, c.sign);
    }
}

}  // namespace
