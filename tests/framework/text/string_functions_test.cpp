/*
 * Checks C-style string functions in a narrow and a 16-bit wide family: length, copying,
 * comparing, searching, tokenizing and in-place edits, plus bounded formatting and byte order
 * marks. Results are checked as text, counts or pointers into the input. Narrow turns wide results
 * into plain strings, writing a unit such as 0xC0 as an escape, so they compare against ordinary
 * literals.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/text/vo_str.h"
#include "framework/text/vo_wcs.h"
#include "framework/text/wide_text.h"

namespace {

TEST(NarrowString, CompareIsUnsignedAndClamped) {
    EXPECT_EQ(VoStrCmp("abc", "abc"), 0);
    EXPECT_EQ(VoStrCmp("abc", "abd"), -1);
    EXPECT_EQ(VoStrCmp("abcd", "abc"), 1);
    EXPECT_EQ(VoStrCmp("\x81", "a"), 1);  // bytes above 127 sort after ASCII
    EXPECT_EQ(VoStrCmp("", ""), 0);
}

TEST(NarrowString, OwnOperations) {
    char text[16] = "hello";
    EXPECT_EQ(VoStrLen(text), 5);
    EXPECT_EQ(VoStrSize(text), 6);
    EXPECT_STREQ(VoStrRev(text), "olleh");
    char empty[1] = "";
    EXPECT_STREQ(VoStrRev(empty), "");
    EXPECT_STREQ(VoStrNSet(text, 'x', 2), "xxleh");
    EXPECT_STREQ(VoStrNSet(text, 'y', 40), "yyyyy");  // stops at the terminator
    EXPECT_STREQ(VoStrSet(text, 'z'), "zzzzz");
    EXPECT_STREQ(VoStrSpnP("aab!", "ab"), "!");
    EXPECT_EQ(VoStrSpnP("abab", "ab"), nullptr);
    EXPECT_EQ(VoStrSpnP("", "ab"), nullptr);
}

TEST(NarrowString, BoundedFormatting) {
    char buffer[8];
    EXPECT_EQ(VoSnprintf(buffer, sizeof(buffer), "%d-%s", 12, "ab"), 5);
    EXPECT_STREQ(buffer, "12-ab");
    // The return value is the full length of 6 even though only three characters and the
    // terminator fit, so a result at or above the size means the text was cut.
    EXPECT_EQ(VoSnprintf(buffer, 4, "%s", "abcdef"), 6);
    EXPECT_STREQ(buffer, "abc");
    std::memcpy(buffer, "keep", 5);
    // With no room or no buffer nothing is written and the result is 0, not the length that would
    // be needed; "keep" has to survive.
    EXPECT_EQ(VoSnprintf(buffer, 0, "%s", "x"), 0);
    EXPECT_EQ(VoSnprintf(nullptr, 4, "%s", "x"), 0);
    EXPECT_STREQ(buffer, "keep");
}

TEST(NarrowString, ForwardedOperations) {
    char text[32] = "a,b;c";
    EXPECT_EQ(VoStrCSpn(text, ";"), 3);
    EXPECT_EQ(VoStrSpn(text, "a,"), 2);
    EXPECT_EQ(VoStrChr(text, ';'), text + 3);
    const char* again = "abca";
    EXPECT_EQ(VoStrRChr(again, 'a'), again + 3);
    EXPECT_EQ(VoStrPBrk(text, ";,"), text + 1);
    EXPECT_STREQ(VoStrStr(text, "b;"), "b;c");
    EXPECT_EQ(VoStrNCmp("abc", "abd", 2), 0);
    // A negative count compares no characters, so different strings come out equal.
    EXPECT_EQ(VoStrNCmp("abc", "abd", -5), 0);
    char copy[8] = "zzzzzzz";
    VoStrNCpy(copy, "ab", 4);
    // All eight bytes are compared: two copied, two zeros of padding up to the count of 4, and the
    // old contents after that.
    EXPECT_EQ(std::memcmp(copy, "ab\0\0zzz", 8), 0);
    VoStrNCat(copy, "cdef", 2);
    EXPECT_STREQ(copy, "abcd");
    // Tokenizing cuts text in place, so it follows the searches that need it whole; null continues
    // from the saved position.
    EXPECT_STREQ(VoStrTok(text, ",;"), "a");
    EXPECT_STREQ(VoStrTok(nullptr, ",;"), "b");
    EXPECT_STREQ(VoStrCat(VoStrCpy(copy, "x"), "y"), "xy");
}

TEST(WideString, LengthCopyAndAppend) {
    char16_t text[16];
    VoWcsCpy(text, u"abc");
    EXPECT_EQ(VoWcsLen(text), 3);
    // The size is in bytes with the terminator: (3 + 1) * 2 = 8.
    EXPECT_EQ(VoWcsSize(text), 8);
    VoWcsCat(text, u"de");
    EXPECT_EQ(Narrow(text), "abcde");
    VoWcsNCat(text, u"fghij", 2);
    EXPECT_EQ(Narrow(text), "abcdefg");

    char16_t copy[6] = {u'#', u'#', u'#', u'#', u'#', u'#'};
    VoWcsNCpy(copy, u"ab", 4);  // pads with zeros up to the count
    EXPECT_EQ(std::u16string(copy, 6), std::u16string(u"ab\0\0##", 6));
    VoWcsNCpy(copy, u"vwxyz", 3);  // no terminator when the source is long enough
    EXPECT_EQ(std::u16string(copy, 6), std::u16string(u"vwx\0##", 6));
}

TEST(WideString, Comparisons) {
    EXPECT_EQ(VoWcsCmp(u"abc", u"abc"), 0);
    EXPECT_EQ(VoWcsCmp(u"abc", u"abe"), 'c' - 'e');
    EXPECT_EQ(VoWcsCmp(u"ab", u"abc"), -'c');
    // Units compare as unsigned 16-bit values; read as signed, 0xFFFF would be -1 and sort below
    // 'a'.
    EXPECT_EQ(VoWcsCmp(u"\xFFFF", u"a"), 0xFFFF - 'a');
    EXPECT_EQ(VoWcsNCmp(u"abcx", u"abcy", 3), 0);
    EXPECT_EQ(VoWcsNCmp(u"a", u"b", 0), 0);
    EXPECT_EQ(VoWcsICmp(u"HeLLo", u"hello"), 0);
    // Both sides are lowered before the difference is taken, so the result is between 'a' and 'b',
    // not 'A' and 'b'.
    EXPECT_EQ(VoWcsICmp(u"A", u"b"), 'a' - 'b');
    EXPECT_EQ(VoWcsNICmp(u"ABCx", u"abcY", 3), 0);
    EXPECT_NE(VoWcsNICmp(u"ABCx", u"abcY", 4), 0);
}

TEST(WideString, Searches) {
    const char16_t* text = u"abcabc";
    EXPECT_EQ(VoWcsChr(text, u'c'), text + 2);
    EXPECT_EQ(VoWcsChr(text, 0), text + 6);
    EXPECT_EQ(VoWcsChr(text, u'z'), nullptr);
    EXPECT_EQ(VoWcsRChr(text, u'a'), text + 3);
    const char16_t* first = u"xyz";
    EXPECT_EQ(VoWcsRChr(first, u'x'), first);  // a unit only in the first position
    const char16_t* empty = u"";
    EXPECT_EQ(VoWcsRChr(empty, 0), empty);
    EXPECT_EQ(VoWcsRChr(text, u'q'), nullptr);
    EXPECT_EQ(VoWcsStr(text, u"ca"), text + 2);
    EXPECT_EQ(VoWcsStr(text, u"cb"), nullptr);
    // An empty pattern finds nothing here, unlike wcsstr, which returns the start of the text.
    EXPECT_EQ(VoWcsStr(text, u""), nullptr);
    EXPECT_EQ(VoWcsStr(u"", u"a"), nullptr);
    EXPECT_EQ(VoWcsPBrk(text, u"xc"), text + 2);
    EXPECT_EQ(VoWcsPBrk(text, u"xy"), nullptr);
    EXPECT_EQ(VoWcsSpn(text, u"ab"), 2);
    EXPECT_EQ(VoWcsCSpn(text, u"c"), 2);
    EXPECT_EQ(VoWcsCSpn(text, u"z"), 6);
    EXPECT_EQ(VoWcsSpnP(text, u"ab"), text + 2);
    EXPECT_EQ(VoWcsSpnP(text, u"abc"), nullptr);
}

TEST(WideString, TokenizerSharesOnePosition) {
    char16_t text[] = u",,one,two;;three";
    // Runs of delimiters are skipped as a whole, so neither the leading ",," nor the ";;" gives an
    // empty token.
    EXPECT_EQ(Narrow(VoWcsTok(text, u",;")), "one");
    EXPECT_EQ(Narrow(VoWcsTok(nullptr, u",;")), "two");
    EXPECT_EQ(Narrow(VoWcsTok(nullptr, u",;")), "three");
    EXPECT_EQ(VoWcsTok(nullptr, u",;"), nullptr);
    char16_t blanks[] = u";;;";
    EXPECT_EQ(VoWcsTok(blanks, u";"), nullptr);
}

TEST(WideString, InPlaceChanges) {
    char16_t text[] = u"aB1zZ\xC0";
    // Each call works on what the one before it left behind. The ASCII letters change case, while
    // 0xC0 is left as it is by both conversions.
    EXPECT_EQ(Narrow(VoWcsUpr(text)), "AB1ZZ\\u00C0");
    EXPECT_EQ(Narrow(VoWcsLwr(text)), "ab1zz\\u00C0");
    EXPECT_EQ(Narrow(VoWcsRev(text)), "\\u00C0zz1ba");
    EXPECT_EQ(Narrow(VoWcsNSet(text, u'-', 2)), "--z1ba");
    EXPECT_EQ(Narrow(VoWcsSet(text, u'*')), "******");
    char16_t one[] = u"q";
    EXPECT_EQ(Narrow(VoWcsRev(one)), "q");
}

TEST(WideString, ByteOrderMark) {
    const unsigned char little[] = {0xFF, 0xFE, 'a', 0};
    const unsigned char big[] = {0xFE, 0xFF, 0, 'a'};
    const unsigned char none[] = {'a', 0, 'b', 0};
    EXPECT_EQ(VoWcsBomSize(little, 4), 2);
    EXPECT_EQ(VoWcsBomSize(big, 4), 2);
    EXPECT_EQ(VoWcsBomSize(none, 4), 0);
    // One byte cannot hold a two-byte mark.
    EXPECT_EQ(VoWcsBomSize(little, 1), 0);
    EXPECT_EQ(VoWcsHasBom(little, 2), 1);
    EXPECT_EQ(VoWcsHasBom(little, 1), 0);
    EXPECT_EQ(VoWcsHasBom(none, 4), 0);
}

}  // namespace
