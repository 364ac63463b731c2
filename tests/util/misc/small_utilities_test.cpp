/*
 * Covers small independent helpers: UTF-8 encoding and decoding, a seeded hash that yields
 * repeatable random numbers, float classification and stepping, and a cursor that appends text
 * within a fixed buffer. Most checks sit at a boundary, such as the last code point of a given
 * length, the step across zero or the last free byte of the buffer.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "util/misc/float_util.h"
#include "util/misc/random_hash.h"
#include "util/text/text_cursor.h"
#include "util/text/utf8_codec.h"

namespace {

TEST(Utf8Codec, EncodeCodePoints) {
    EXPECT_EQ(prj::Utf8FromCodePoint(0x41), "A");
    // This is the last code point that fits in two bytes: the upper five bits give DF and the
    // lower six give BF.
    EXPECT_EQ(prj::Utf8FromCodePoint(0x7FF), "\xDF\xBF");
    EXPECT_EQ(prj::Utf8FromCodePoint(0x3042), "\xE3\x81\x82");
    // The encoder writes a surrogate as three bytes, whereas the decoder below refuses the same
    // bytes.
    EXPECT_EQ(prj::Utf8FromCodePoint(0xD800), "\xED\xA0\x80");
    EXPECT_EQ(prj::Utf8FromCodePoint(0x1F600), "\xF0\x9F\x98\x80");
    EXPECT_EQ(prj::Utf8FromCodePoint(0x10FFFF), "\xF4\x8F\xBF\xBF");
    EXPECT_EQ(prj::Utf8FromCodePoint(0x110000), "");
    std::string text = "x";
    // A code point above 10FFFF appends nothing and leaves the text as it was.
    prj::AppendUtf8(text, 0x110000);
    prj::AppendUtf8(text, 0xE9);
    EXPECT_EQ(text, "x\xC3\xA9");
}

TEST(Utf8Codec, DecodeValidates) {
    struct Case {
        const char* bytes;
        std::size_t length;
        int result;
        uint32_t cp;
    };
    // The refused rows are an overlong form, a surrogate, a value above 10FFFF, a sequence cut
    // short and an impossible lead byte.
    const Case cases[] = {
        {"\xC0\x80", 2, -1, 0},        {"\xED\xA0\x80", 3, -1, 0}, {"\xF4\x90\x80\x80", 4, -1, 0},
        {"\xE3\x81\x82", 2, -1, 0},    {"\xE3\x81\x82", 3, 3, 0x3042}, {"\xF0\x9F\x98\x80", 4, 4, 0x1F600},
        {"A", 1, 1, 0x41},             {"\xFF", 1, -1, 0},
    };
    for (const Case& c : cases) {
        // The marker value shows that a failed decode leaves the output untouched.
        uint32_t cp = 0xDEAD;
        EXPECT_EQ(prj::DecodeUtf8(&cp, c.bytes, c.length), c.result) << c.bytes;
        EXPECT_EQ(cp, c.result > 0 ? c.cp : 0xDEADu);
    }
    uint32_t cp = 5;
    EXPECT_EQ(prj::DecodeUtf8(&cp, "", 1), 0);
    EXPECT_EQ(cp, 0u);
    // A null source gives 0, while a zero length with real text is an error.
    EXPECT_EQ(prj::DecodeUtf8(&cp, nullptr, 3), 0);
    EXPECT_EQ(prj::DecodeUtf8(&cp, "A", 0), -1);
}

TEST(RandomHash, PublishedPseudoDesValues) {
    // The published check values of the four-round pseudo-DES hash: (left, right) in and out.
    struct Case {
        uint32_t left, right, left_out, right_out;
    };
    const Case cases[] = {
        {1, 1, 0x604D1DCE, 0x509C0C23},
        {1, 99, 0xD97F8571, 0xA66CB41A},
        {99, 1, 0x7822309D, 0x64300984},
        {99, 99, 0xD7F376F0, 0x59BA89EB},
    };
    for (const Case& c : cases) {
        // The hash overwrites both words, so it works on copies of the table's values.
        uint32_t l = c.left, r = c.right;
        prj::PseudoDesHash(&l, &r);
        EXPECT_EQ(l, c.left_out);
        EXPECT_EQ(r, c.right_out);
        // The seed acts as the left word and the index as the right one; Next returns the right
        // output.
        EXPECT_EQ(prj::RandomHash(c.left).Next(c.right), c.right_out);
    }
}

TEST(RandomHash, FloatsAreTheUpperBitsInUnitRange) {
    const prj::RandomHash random(1);
    const uint32_t h = random.Next(1);  // 0x509C0C23
    // Dropping 9 bits leaves 23, and dividing by 2^23 gives at most 8388607/8388608, which a float
    // holds exactly and which stays below 1.
    const float expected = static_cast<float>(h >> 9) / 8388608.0f;
    EXPECT_EQ(random.NextFloat(1), expected);
    for (uint32_t i = 0; i < 1000; ++i) {
        const float f = random.NextFloat(i);
        EXPECT_GE(f, 0.0f);
        EXPECT_LT(f, 1.0f);
    }
    EXPECT_NE(prj::RandomHash(2).Next(7), prj::RandomHash(3).Next(7));
}

TEST(FloatFunctions, Classification) {
    EXPECT_TRUE(std::isinf(prj::FloatInfinity()));
    EXPECT_GT(prj::FloatInfinity(), 0.0f);
    EXPECT_TRUE(prj::IsNaN(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(prj::IsNaN(prj::FloatInfinity()));
    EXPECT_FALSE(prj::IsNaN(1.0f));
    EXPECT_TRUE(prj::IsNegative(-1.0f));
    // The test is a comparison with zero and not a look at the sign bit, so negative zero and a
    // NaN with its sign set are not negative.
    EXPECT_FALSE(prj::IsNegative(-0.0f));
    EXPECT_FALSE(prj::IsNegative(-std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE(prj::is_inf(-HUGE_VAL));
    EXPECT_FALSE(prj::is_inf(std::nan("")));
    EXPECT_TRUE(prj::is_inf(-prj::FloatInfinity()));
    EXPECT_TRUE(prj::is_nan(std::nan("")));
    EXPECT_TRUE(prj::ApproximatelyEqual(0.016, 0.0160001, 0.001));
    EXPECT_FALSE(prj::ApproximatelyEqual(0.016, 0.018, 0.001));
}

TEST(FloatFunctions, NextAfter) {
    const float denorm = std::numeric_limits<float>::denorm_min();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(prj::NextAfter(1.0f, 2.0f), 1.0000001f);
    EXPECT_EQ(prj::NextAfter(1.0f, 0.0f), std::nextafter(1.0f, 0.0f));
    EXPECT_EQ(prj::NextAfter(-1.0f, 0.0f), std::nextafter(-1.0f, 0.0f));
    EXPECT_EQ(prj::NextAfter(-1.0f, -2.0f), std::nextafter(-1.0f, -2.0f));
    // Stepping down from zero must switch to the smallest negative denormal; subtracting one from
    // the bits of +0 would wrap to a NaN pattern.
    const float neg = prj::NextAfter(0.0f, -1.0f);
    EXPECT_EQ(std::bit_cast<uint32_t>(neg), 0x80000001u);
    EXPECT_EQ(prj::NextAfter(0.0f, 1.0f), denorm);
    // The next bit pattern after the largest finite float is infinity.
    EXPECT_EQ(prj::NextAfter(FLT_MAX, prj::FloatInfinity()), prj::FloatInfinity());
    EXPECT_EQ(prj::NextAfter(-FLT_MAX, -prj::FloatInfinity()), -prj::FloatInfinity());
    EXPECT_EQ(prj::NextAfter(1.0f, 1.0f), 1.0f);
    EXPECT_TRUE(std::isnan(prj::NextAfter(nan, 1.0f)));
    EXPECT_TRUE(std::isnan(prj::NextAfter(1.0f, nan)));
    EXPECT_EQ(prj::next_after(1.0, 2.0), std::nextafter(1.0, 2.0));
    EXPECT_EQ(prj::float_near(1.0f, 1.0f), 1);
    // The result is 1 for equal values, 2 for direct neighbours and 0 for anything further apart;
    // 1.0000002f is two steps from 1.
    EXPECT_EQ(prj::float_near(1.0f, 1.0000001f), 2);
    EXPECT_EQ(prj::float_near(1.0f, 1.0000002f), 0);
    EXPECT_EQ(prj::double_near(3.0, std::nextafter(3.0, 0.0)), 2);
}

TEST(FloatFunctions, PowersRemaindersAndNearZero) {
    EXPECT_EQ(prj::ipow(10.0, 3), 1000.0);
    // A negative exponent gives the reciprocal: 1 / (2 * 2) = 0.25.
    EXPECT_EQ(prj::ipow(2.0f, -2), 0.25f);
    EXPECT_EQ(prj::ipow(10.0L, 0), 1.0L);
    EXPECT_EQ(prj::ipow(3.0, 5), 243.0);
    EXPECT_FLOAT_EQ(prj::fmod_float(5.5f, 2.0f), 1.5f);
    // The remainder takes the sign of the dividend.
    EXPECT_FLOAT_EQ(prj::fmod_float(-5.5f, 2.0f), -1.5f);
    EXPECT_TRUE(prj::near_zero(0.0000005f));
    EXPECT_TRUE(prj::near_zero(-0.000001f));
    EXPECT_FALSE(prj::near_zero(0.00001f));
}

TEST(TextCursor, BoundedAppends) {
    char array[8];
    std::memset(array, '#', sizeof array);
    prj::TextCursor cursor(array, sizeof array);
    // Only eight of the ten characters fit, and no terminator is stored. The returned pointer is
    // the new end position.
    EXPECT_EQ(cursor.AppendText("abcdefghij"), array + 8);
    EXPECT_EQ(std::string(array, 8), "abcdefgh");
    // A full buffer makes a further append a no-op.
    EXPECT_EQ(cursor.AppendInt(5), array + 8);
    EXPECT_EQ(cursor.Written(), 8u);

    cursor.Rewind();
    cursor.AppendText("ab");
    cursor.AppendInt(-123);
    EXPECT_EQ(cursor.Written(), 6u);
    EXPECT_EQ(std::string(array, 6), "ab-123");
    // Room of two: one digit stored, the formatter's terminator takes the last place.
    cursor.AppendInt(45);
    // The terminator is not counted, so the length rises from 6 to 7.
    EXPECT_EQ(cursor.Written(), 7u);
    // The explicit length keeps the final zero byte in the comparison.
    EXPECT_EQ(std::string(array, 8), std::string("ab-1234\0", 8));
}

}  // namespace
