/*
 * Checks the line-end counters and converters against tables of short strings, in both the char
 * and the char16_t form. Each conversion case asks for the size first, allocates exactly that
 * much, converts, and then repeats the steps on a widened copy, so the size query and the
 * conversion are held to each other. The last test passes arguments for which the result must be
 * 0.
 */
#include "framework/text/vo_line_end.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CountCase {
    const char* text;
    // Brace order is loneCr, loneLf, crLf, total. A pair adds one to total, not two: "\r\r\n\n" is
    // a lone CR, a pair and a lone LF, so total is 3.
    VoLineEndCounts expected;
};

TEST(LineEnd, CountsLoneEndsAndPairs) {
    const CountCase cases[] = {
        {"abc", {0, 0, 0, 0}},
        {"a\r\nb\nc", {0, 1, 1, 2}},
        {"a\rb\r", {2, 0, 0, 2}},
        {"\n\r", {1, 1, 0, 2}},   // LF then CR is not a pair
        {"\r\r\n\n", {1, 1, 1, 3}},
    };
    for (const CountCase& c : cases) {
        VoLineEndCounts counts;
        VoLineEndCount(&counts, c.text, static_cast<int32_t>(std::string(c.text).size()));
        EXPECT_EQ(counts.loneCr, c.expected.loneCr) << c.text;
        EXPECT_EQ(counts.loneLf, c.expected.loneLf) << c.text;
        EXPECT_EQ(counts.crLf, c.expected.crLf) << c.text;
        EXPECT_EQ(counts.total, c.expected.total) << c.text;
    }
    VoLineEndCounts counts;
    // The length is in char16_t units: a, CR, LF, b, LF, c make 6.
    VoWLineEndCount(&counts, u"a\r\nb\nc", 6);
    EXPECT_EQ(counts.crLf, 1);
    EXPECT_EQ(counts.loneLf, 1);
    // A CR at the end of the length does not pair with an LF beyond it.
    VoLineEndCount(&counts, "a\r\n", 2);
    EXPECT_EQ(counts.loneCr, 1);
    EXPECT_EQ(counts.crLf, 0);
}

struct ConvertCase {
    const char* source;
    int32_t mode;
    const char* expected;
};

TEST(LineEnd, ConvertedSizeMatchesConversion) {
    const ConvertCase cases[] = {
        {"a\r\nb\nc", VO_LINE_END_CRLF, "a\r\nb\r\nc"},  // 8 characters with the terminator
        {"a\r\nb\nc", VO_LINE_END_LF, "a\nb\nc"},
        {"a\r\nb\nc", VO_LINE_END_CR, "a\rb\rc"},
        {"x\ry\rz", VO_LINE_END_LF, "x\ny\nz"},
        {"\r\n\r\n", VO_LINE_END_CRLF, "\r\n\r\n"},
        {"plain", VO_LINE_END_CRLF, "plain"},
    };
    for (const ConvertCase& c : cases) {
        std::string source = c.source;
        int32_t length = static_cast<int32_t>(source.size());
        int32_t size = VoLineEndConvertedSize(c.mode, source.c_str(), length);
        EXPECT_EQ(size, static_cast<int32_t>(std::string(c.expected).size()) + 1) << c.source;
        // The '#' filling makes a terminator that was counted in the size but not written show up
        // in the comparison below.
        std::string destination(static_cast<size_t>(size), '#');
        EXPECT_EQ(VoLineEndConvert(destination.data(), c.mode, source.c_str(), length), size);
        EXPECT_EQ(destination, std::string(c.expected) + '\0');

        std::u16string wide(source.begin(), source.end());
        // The wide functions return bytes, while the buffer is sized in units: the first case
        // needs 8 units and returns 16.
        EXPECT_EQ(VoWLineEndConvertedSize(c.mode, wide.c_str(), length), size * 2);
        std::u16string wideOut(static_cast<size_t>(size), u'#');
        EXPECT_EQ(VoWLineEndConvert(wideOut.data(), c.mode, wide.c_str(), length), size * 2);
        std::string expected = std::string(c.expected) + '\0';
        EXPECT_EQ(wideOut, std::u16string(expected.begin(), expected.end()));
    }
}

TEST(LineEnd, RejectsBadArguments) {
    char out[8];
    EXPECT_EQ(VoLineEndConvertedSize(3, "a\n", 2), 0);
    EXPECT_EQ(VoLineEndConvertedSize(-1, "a\n", 2), 0);
    EXPECT_EQ(VoLineEndConvertedSize(0, nullptr, 2), 0);
    // A length of 0 gives 0, not the size of a lone terminator.
    EXPECT_EQ(VoLineEndConvertedSize(0, "a\n", 0), 0);
    EXPECT_EQ(VoLineEndConvert(out, 3, "a\n", 2), 0);
    EXPECT_EQ(VoLineEndConvert(nullptr, 0, "a\n", 2), 0);
    EXPECT_EQ(VoLineEndConvert(out, 0, nullptr, 2), 0);
    EXPECT_EQ(VoWLineEndConvertedSize(2, nullptr, 2), 0);
}

}  // namespace
