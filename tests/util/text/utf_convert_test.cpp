/*
 * Checks conversion between UTF-8 bytes and UTF-16 units, from single characters through length
 * measuring to whole texts. Each decoded character becomes one char16_t, so there are no surrogate
 * pairs. The single-character decoder separates malformed input (-1) from a sequence cut short
 * (-2); the whole-text calls treat a cut tail more mildly than a bad byte.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "util/text/utf_convert.h"

namespace {

// Five characters of three bytes each, 15 in all, so a limit that is not a multiple of 3 falls
// inside a character.
const char kKana[] = "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86\xE3\x81\x88\xE3\x81\x8A";  // あいうえお

TEST(Utf8Decode, WellFormedTable) {
    struct Case {
        const char* bytes;
        std::size_t available;
        int result;
        char16_t unit;  // stored on success
    };
    // Most cases sit on a boundary: DF BF and E0 A0 80 are the last two-byte and first three-byte
    // characters, and F4 8F BF BF is U+10FFFF, with F4 90 80 80 just past it.
    const Case cases[] = {
        {"A", 3, 1, 0x41},
        {"\xE3\x81\x82", 3, 3, 0x3042},
        {"\xE3\x81\x82", 2, -2, 0},
        {"\xC0\x80", 2, -1, 0},              // overlong
        {"\xC2\x80", 2, 2, 0x80},
        {"\xDF\xBF", 2, 2, 0x7FF},
        {"\xE0\x9F\xBF", 3, -1, 0},          // overlong three-byte
        {"\xE0\xA0\x80", 3, 3, 0x800},
        {"\xED\x9F\xBF", 3, 3, 0xD7FF},
        {"\xED\xA0\x80", 3, -1, 0},          // surrogate
        {"\xEF\xBF\xBF", 3, 3, 0xFFFF},
        {"\xF0\x8F\xBF\xBF", 4, -1, 0},
        {"\xF0\x9F\x98\x80", 4, 4, 0xF600},  // U+1F600 keeps its low 16 bits
        {"\xF4\x8F\xBF\xBF", 4, 4, 0xFFFF},
        {"\xF4\x90\x80\x80", 4, -1, 0},
        {"\xF5\x80\x80\x80", 4, -1, 0},
        {"\x80", 1, -1, 0},
        {"\xE3\x81" "A", 3, -1, 0},
        {"\xE3", 1, -2, 0},
    };
    for (const Case& c : cases) {
        // No case decodes to 0xAAAA, so a store on a failed decode would show.
        char16_t unit = 0xAAAA;
        EXPECT_EQ(prj::utf8_decode(&unit, c.bytes, c.available), c.result) << std::hex << (c.bytes[0] & 0xFF);
        EXPECT_EQ(unit, c.result > 0 ? c.unit : 0xAAAA);
    }
    char16_t unit = 7;
    // A zero byte returns 0 yet is stored, replacing the 7.
    EXPECT_EQ(prj::utf8_decode(&unit, "", 1), 0);
    EXPECT_EQ(unit, 0);
    EXPECT_EQ(prj::utf8_decode(&unit, nullptr, 4), 0);
    EXPECT_EQ(prj::utf8_decode(&unit, "A", 0), -1);
    // A null destination still yields the sequence length.
    EXPECT_EQ(prj::utf8_decode(nullptr, "\xE3\x81\x82", 3), 3);
}

TEST(Utf8Encode, UnitsAndClasses) {
    char out[4] = {};
    EXPECT_EQ(prj::utf8_encode_unit(out, 0x41), 1);
    EXPECT_EQ(out[0], 'A');
    EXPECT_EQ(prj::utf8_encode_unit(out, 0x3042), 3);
    EXPECT_EQ(std::string(out, 3), "\xE3\x81\x82");
    EXPECT_EQ(prj::utf8_encode_unit(out, 0x7FF), 2);
    EXPECT_EQ(std::string(out, 2), "\xDF\xBF");
    // A lone surrogate is encoded as three bytes that utf8_decode rejects, so it does not survive
    // a round trip.
    EXPECT_EQ(prj::utf8_encode_unit(out, 0xD800), 3);
    EXPECT_EQ(std::string(out, 3), "\xED\xA0\x80");
    EXPECT_EQ(prj::utf8_encode_unit(nullptr, 0x41), 0);
    EXPECT_EQ(prj::utf8_unit_length(0x7F), 1);
    EXPECT_EQ(prj::utf8_unit_length(0x80), 2);
    EXPECT_EQ(prj::utf8_unit_length(0x800), 3);
    EXPECT_TRUE(prj::is_printable_unit(32));
    EXPECT_FALSE(prj::is_printable_unit(127));
    EXPECT_FALSE(prj::is_printable_unit(31));
    EXPECT_TRUE(prj::is_printable_unit(0x3042));
    EXPECT_TRUE(prj::is_space_unit(9));
    EXPECT_TRUE(prj::is_space_unit(13));
    EXPECT_FALSE(prj::is_space_unit(14));
    EXPECT_TRUE(prj::is_space_unit(32));
}

TEST(Utf8Measure, PrefixAndCounts) {
    // Ten bytes end inside the fourth character, so the result falls back to 9; -1 means up to the
    // terminator.
    EXPECT_EQ(prj::utf8_prefix_length(kKana, 10), 9);
    EXPECT_EQ(prj::utf8_prefix_length(kKana, 4), 3);
    EXPECT_EQ(prj::utf8_prefix_length(kKana, -1), 15);
    EXPECT_EQ(prj::utf8_prefix_length("ab\xFF", -1), -1);
    EXPECT_EQ(prj::utf8_prefix_length("ab\xFF", 2), 2);
    EXPECT_EQ(prj::utf8_count_chars(kKana, -1), 5);
    // Two bytes would not hold even one of these characters, so this limit counts characters.
    EXPECT_EQ(prj::utf8_count_chars(kKana, 2), 2);
    EXPECT_EQ(prj::utf8_count_chars("a\x80", -1), -1);
    EXPECT_EQ(prj::utf8_count_chars("a\xE3", -1), 2);  // a cut sequence never reads past the NUL
    EXPECT_EQ(prj::utf16_utf8_length(u"ABCあいうえお", -1), 18);
    // ABC and one kana take 6 bytes; the next would need 9, over the limit of 7.
    EXPECT_EQ(prj::utf16_utf8_length(u"ABCあいうえお", 7), 6);
    EXPECT_EQ(prj::utf16_utf8_length(u"ABC", 0), 0);
}

TEST(Utf8ToUtf16, WholeTexts) {
    char16_t out[8];
    // The filler makes the terminator checks meaningful: a zero unit can only come from the call.
    std::memset(out, 0xAA, sizeof out);
    EXPECT_EQ(prj::utf8_to_utf16_n(out, kKana, 6), 5);
    EXPECT_EQ(std::u16string(out), u"あいうえお");
    EXPECT_EQ(prj::utf8_to_utf16_n(out, kKana, 3), 3);
    EXPECT_EQ(prj::utf8_to_utf16_n(out, "a\xC0\x80", 3), -1);

    std::memset(out, 0xAA, sizeof out);
    EXPECT_EQ(prj::utf8_to_utf16(out, 8, kKana, 15), 5);
    EXPECT_EQ(out[5], 0);
    EXPECT_EQ(prj::utf8_to_utf16(out, 3, kKana, 15), 3);  // full output: no terminator
    // This unit is left from the previous call, which shows that nothing was written past the
    // capacity of 3.
    EXPECT_EQ(out[3], u'え');
    EXPECT_EQ(prj::utf8_to_utf16(out, 8, kKana, 4), 1);   // second character cut by the end
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(prj::utf8_to_utf16(out, 8, "a\xFF", 2), -1);
}

TEST(Utf16ToUtf8, CapacityAndTextPointer) {
    const char16_t text[] = u"ABCあいうえお";
    const char16_t* p = text;
    // With a null output the capacity of 0 is no limit: the full length comes back and the pointer
    // becomes null, as after a complete conversion.
    EXPECT_EQ(prj::utf16_to_utf8(nullptr, &p, 0), 18);
    EXPECT_EQ(p, nullptr);

    char out[20];
    std::memset(out, 'x', sizeof out);
    p = text;
    // 18 bytes and the terminator just fit in 19; the null pointer reports that the whole text was
    // converted.
    EXPECT_EQ(prj::utf16_to_utf8(out, &p, 19), 18);
    EXPECT_EQ(p, nullptr);
    EXPECT_STREQ(out, "ABC\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86\xE3\x81\x88\xE3\x81\x8A");

    // Exactly filled: no terminator, nothing past the capacity, the pointer left at the zero unit.
    std::memset(out, 'x', sizeof out);
    p = text;
    EXPECT_EQ(prj::utf16_to_utf8(out, &p, 18), 18);
    EXPECT_EQ(out[18], 'x');
    EXPECT_EQ(p, text + 8);

    std::memset(out, 'x', sizeof out);
    p = text;
    EXPECT_EQ(prj::utf16_to_utf8(out, &p, 5), 3);  // あ needs three bytes, only two are left
    // The pointer stays on the first unit not converted, where a further call could go on.
    EXPECT_EQ(p, text + 3);
    EXPECT_EQ(out[3], 'x');
}

TEST(Utf8ToWstring, StopsOrRejects) {
    EXPECT_EQ(prj::utf8_to_wstring(std::string(kKana)), u"あいうえお");
    EXPECT_EQ(prj::utf8_to_wstring(std::string("ab\xE3")), u"ab");
    // A malformed byte discards the whole result, even the valid 'a', while the cut tail above
    // only ends it.
    EXPECT_EQ(prj::utf8_to_wstring(std::string("a\xFF")), u"");
    // The explicit 5 keeps the zero byte and "cd" in the input, so the conversion itself has to
    // stop at the zero.
    EXPECT_EQ(prj::utf8_to_wstring(std::string("ab\0cd", 5)), u"ab");
}

}  // namespace
