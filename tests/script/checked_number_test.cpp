// The checked conversions of numbers from scripts and data.
#include "script/api/checked_number.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "support/framework/print_capture.h"

namespace {

// A NaN compares unequal to everything, itself included, so a plain low-to-high range test written
// as two rejections would let it through. The tables below therefore list it apart from the
// infinities.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One row of a conversion table. Refused rows carry 0 in the last field, which is not read for
// them, because the number a refusal must return is the same for the whole table and is passed to
// ExpectCases as kept.
struct Case {
    const char* label;
    double value;
    bool accepted;
    double expected;  // when accepted
};

// Runs one conversion; checks the result and that a refusal printed exactly one line naming
// the source and an acceptance printed nothing.
template <typename Convert>
void ExpectCases(const Case* begin, const Case* end, double kept, Convert convert) {
    for (const Case* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->label);
        // The capture is made anew for each row, so the newline count of one refusal cannot
        // include a line printed by an earlier row.
        testsupport::PrintCapture capture;
        const double result = convert(c->value);
        const std::string text = capture.Text();
        if (c->accepted) {
            // The comparison is exact. A conversion through single precision must therefore list
            // its rounded result: 0.1 comes back as the double value of 0.1f, not as 0.1.
            EXPECT_EQ(result, c->expected);
            EXPECT_EQ(text, "");
        } else {
            // The kept value has to differ from what a conversion could plausibly give. In the
            // first table it is 7, so a refused -10.5 that was clamped to -10 would fail here.
            EXPECT_EQ(result, kept);
            EXPECT_NE(text.find("Probe value: "), std::string::npos) << text;
            EXPECT_NE(text.find("refused"), std::string::npos) << text;
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        }
    }
}

const NumberSource kProbe = {"Probe", "value"};

TEST(CheckedNumber, FloatAcceptsFiniteNumbersInItsRangeOnly) {
    const Case cases[] = {
        {"inside", 2.5, true, 2.5},        {"lower bound", -10.0, true, -10.0},
        {"upper bound", 10.0, true, 10.0}, {"rounded to single", 0.1, true, static_cast<double>(0.1f)},
        {"below", -10.5, false, 0},        {"above", 1e30, false, 0},
        {"NaN", kNaN, false, 0},           {"+inf", kInf, false, 0},
        {"-inf", -kInf, false, 0},
    };
    ExpectCases(std::begin(cases), std::end(cases), 7.0,
                [](double v) { return CheckedFloat(v, -10.0, 10.0, 7.0f, kProbe); });
}

TEST(CheckedNumber, FloatOverTheWholeSingleRangeRefusesWhatSingleCannotHold) {
    // 1e39 would become an infinity as a single: refused before the narrowing.
    testsupport::PrintCapture capture;
    // FLT_MAX is about 3.4e38, so 1e39 lies above the range and 3e38 inside it. The second call
    // returns the single nearest to 3e38.
    EXPECT_EQ(CheckedFloat(1e39, -FLT_MAX, FLT_MAX, 1.0f, kProbe), 1.0f);
    EXPECT_EQ(CheckedFloat(3e38, -FLT_MAX, FLT_MAX, 1.0f, kProbe), 3e38f);
}

TEST(CheckedNumber, IntTruncatesTowardZeroAndRefusesWhatFallsOutside) {
    // The range 0 to 100 applies to the truncated number: -0.5 becomes 0 and is taken, while -2.9
    // becomes -2 and is refused. The huge rows matter because converting a double that int32
    // cannot hold is undefined in C++.
    const Case cases[] = {
        {"fraction", 2.9, true, 2},
        {"negative fraction below the range", -2.9, false, 0},
        {"just below zero truncates into range", -0.5, true, 0},
        {"bound", 100.0, true, 100},
        {"past the bound", 101.0, false, 0},
        {"below", -1.0, false, 0},
        {"2^31", 2147483648.0, false, 0},
        {"-2^31-1", -2147483649.0, false, 0},
        {"1e30", 1e30, false, 0},
        {"NaN", kNaN, false, 0},
        {"-inf", -kInf, false, 0},
    };
    ExpectCases(std::begin(cases), std::end(cases), 42.0,
                [](double v) { return static_cast<double>(CheckedInt(v, 0, 100, 42, kProbe)); });
    testsupport::PrintCapture capture;
    // With a range that admits negatives, -2.9 gives -2; rounding down would give -3.
    EXPECT_EQ(CheckedInt(-2.9, -100, 100, 42, kProbe), -2);
}

TEST(CheckedNumber, IntOverTheWholeInt32RangeKeepsItsEnds) {
    testsupport::PrintCapture capture;
    EXPECT_EQ(CheckedInt(-2147483648.0, INT32_MIN, INT32_MAX, 0, kProbe), INT32_MIN);
    // 2147483647.9 is greater than INT32_MAX as a double but truncates to exactly that bound, so
    // it must be accepted without a message.
    EXPECT_EQ(CheckedInt(2147483647.9, INT32_MIN, INT32_MAX, 0, kProbe), INT32_MAX);
    EXPECT_EQ(capture.Text(), "");
}

TEST(CheckedNumber, AngleFrameAndVolumeFormsKeepTheirDocumentedRanges) {
    // Angles are not wrapped into one turn. A quarter is 16384 units, so a turn is 65536, yet
    // -70000.7 yields -70000 and not -4464.
    const Case angles[] = {
        {"quarter turn", 16384.0, true, 16384},
        {"negative, beyond a turn", -70000.7, true, -70000},
        {"1e30", 1e30, false, 0},
        {"NaN", kNaN, false, 0},
    };
    ExpectCases(std::begin(angles), std::end(angles), 5.0,
                [](double v) { return static_cast<double>(CheckedAngle(v, 5, kProbe)); });
    const Case frames[] = {
        {"a second", 60.0, true, 60.0},
        {"none", -1.0, true, -1.0},
        {"the largest", kCheckedFramesMax, true, kCheckedFramesMax},
        {"past it", kCheckedFramesMax * 2, false, 0},
        {"NaN", kNaN, false, 0},
        {"+inf", kInf, false, 0},
    };
    ExpectCases(std::begin(frames), std::end(frames), 10.0,
                [](double v) { return static_cast<double>(CheckedFrames(v, 10.0f, kProbe)); });
    const Case volumes[] = {
        {"nominal", 1.0, true, 1.0},
        {"silent", 0.0, true, 0.0},
        {"loud", kCheckedVolumeMax, true, kCheckedVolumeMax},
        {"negative", -0.1, false, 0},
        {"huge", 1e30, false, 0},
        {"NaN", kNaN, false, 0},
    };
    ExpectCases(std::begin(volumes), std::end(volumes), 0.5,
                [](double v) { return static_cast<double>(CheckedVolume(v, 0.5f, kProbe)); });
}

TEST(CheckedNumber, MessageNamesAKeyWithoutAParameterAndShowsTheKeptValue) {
    testsupport::PrintCapture capture;
    // The source here has only its first name, so the colon follows the key directly with no
    // parameter between them.
    EXPECT_EQ(CheckedFloat(kNaN, 0.0, 1e6, 100.0f, {"ENEMY_E01_HP"}), 100.0f);
    EXPECT_NE(capture.Text().find("ENEMY_E01_HP: nan refused (not a finite number); 100 kept"),
              std::string::npos)
        << capture.Text();
}

TEST(CheckedNumber, AcceptNumberDropsTheCallWithOneLine) {
    testsupport::PrintCapture capture;
    EXPECT_TRUE(AcceptNumber(3.0, 0.0, 4.0, kProbe));
    EXPECT_EQ(capture.Text(), "");
    // There is no kept value in this form, so the message ends in "call ignored". The capture
    // gathers both refusals, and the two searches below look through the same text.
    EXPECT_FALSE(AcceptNumber(kNaN, 0.0, 4.0, kProbe));
    EXPECT_FALSE(AcceptNumber(5.0, 0.0, 4.0, kProbe));
    EXPECT_NE(capture.Text().find("Probe value: nan refused (not a finite number); call ignored"),
              std::string::npos);
    EXPECT_NE(capture.Text().find("Probe value: 5 refused (out of range); call ignored"), std::string::npos);
}

}  // namespace
