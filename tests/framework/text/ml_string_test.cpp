/*
 * Checks a reference-counted string buffer and the MlString class built on it. The RefString tests
 * call the buffer functions directly and look at capacity, length and reference count; the
 * MlString tests compare buffer pointers and counts to tell sharing from copying. The rest cover
 * growth, arguments that point into the string itself, formatting, slicing, and searches and case
 * changes that respect double-byte characters.
 */
#include "framework/text/ml_string.h"

#include <gtest/gtest.h>

#include <string>

#include "support/framework/print_capture.h"
#include "support/framework/trap_catcher.h"

namespace {

// A string may hold no buffer at all, so null reads as a count of 0 instead of being dereferenced.
uint32_t RefCount(const MlString& s) { return s.RefString() != nullptr ? s.RefString()->refCount : 0; }
uint32_t Capacity(const MlString& s) { return s.RefString() != nullptr ? s.RefString()->capacity : 0; }

TEST(RefString, CapacityIsThePowerOfTwoAboveLengthAndMinimum) {
    struct Case {
        int32_t length;
        int32_t minimum;
        uint32_t capacity;
    };
    // The capacity is strictly greater than both numbers, which leaves room for the terminator: 15
    // fits in 16, but 16 needs 32, and a minimum of 16 also gives 32 for a length of 3. The floor
    // is 16.
    const Case cases[] = {{0, 0, 16}, {15, 0, 16}, {16, 0, 32}, {31, 0, 32}, {32, 0, 64},
                          {3, 16, 32}, {3, 100, 128}, {200, 10, 256}};
    std::string text(256, 'x');
    for (const Case& c : cases) {
        VoRefString* buffer = VoRefStringCreate(text.c_str(), c.length, c.minimum);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->capacity, c.capacity) << c.length << "/" << c.minimum;
        EXPECT_EQ(buffer->length, static_cast<uint32_t>(c.length));
        EXPECT_EQ(buffer->refCount, 1u);
        EXPECT_EQ(VoRefStringText(buffer)[c.length], 0);
        VoRefStringRelease(buffer);
    }
    // The result is 2^31, one more than INT32_MAX, so the capacity has to be unsigned.
    EXPECT_EQ(VoRefStringCapacityFor(INT32_MAX, 0), 1u << 31);
}

TEST(RefString, ReserveUnsharesAndGrows) {
    VoRefString* buffer = VoRefStringCreate("abc", 3, 0);
    EXPECT_EQ(VoRefStringReserve(buffer, 0), buffer);    // unshared, nothing asked
    EXPECT_EQ(VoRefStringReserve(buffer, 15), buffer);   // capacity 16 exceeds 15
    VoRefString* grown = VoRefStringReserve(buffer, 16); // moves and frees the old one
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown->capacity, 32u);
    EXPECT_STREQ(VoRefStringText(grown), "abc");

    VoRefStringAddRef(grown);
    // Reserve gives up the caller's reference to the shared buffer and returns a private copy, so
    // grown drops from 2 to 1 and both need their own release.
    VoRefString* copy = VoRefStringReserve(grown, 0);
    ASSERT_NE(copy, grown);
    EXPECT_EQ(grown->refCount, 1u);
    EXPECT_EQ(copy->refCount, 1u);
    EXPECT_STREQ(VoRefStringText(copy), "abc");
    VoRefStringRelease(copy);

    VoRefString* empty = VoRefStringCreateEmpty(0);
    VoRefStringAddRef(empty);
    EXPECT_EQ(VoRefStringReserve(empty, 0), nullptr);  // a shared empty buffer becomes null
    // The null result still used up one of the two references.
    EXPECT_EQ(empty->refCount, 1u);
    VoRefStringRelease(empty);

    EXPECT_EQ(VoRefStringReserve(nullptr, 0), nullptr);
    VoRefString* fresh = VoRefStringReserve(nullptr, 20);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->length, 0u);
    EXPECT_EQ(fresh->capacity, 32u);
    VoRefStringRelease(fresh);
    VoRefStringRelease(grown);
}

TEST(MlString, CopyOnWrite) {
    MlString a("hello");
    MlString b(a);
    EXPECT_EQ(a.RefString(), b.RefString());
    EXPECT_EQ(RefCount(a), 2u);
    // Appending to a shared string first takes a private buffer, which leaves a as the sole owner
    // of the old one.
    b.Append(" world");
    EXPECT_STREQ(a.CStr(), "hello");
    EXPECT_STREQ(b.CStr(), "hello world");
    EXPECT_EQ(RefCount(a), 1u);
    EXPECT_EQ(RefCount(b), 1u);

    MlString c = a;
    c.MakeUpper();
    EXPECT_STREQ(a.CStr(), "hello");
    EXPECT_STREQ(c.CStr(), "HELLO");
    MlString d = a;
    d.Fill(2, 'z');
    EXPECT_STREQ(a.CStr(), "hello");
    EXPECT_STREQ(d.CStr(), "zz");
}

TEST(MlString, EmptyStringsHoldNoBuffer) {
    MlString empty;
    EXPECT_EQ(empty.RefString(), nullptr);
    EXPECT_STREQ(empty.CStr(), "");
    EXPECT_EQ(empty.Length(), 0);
    MlString other("abc");
    empty.Append(other);  // an empty string shares the appended buffer
    EXPECT_EQ(empty.RefString(), other.RefString());
    empty.Assign("");
    EXPECT_EQ(empty.RefString(), nullptr);
    MlString fill(0, 'x');
    EXPECT_EQ(fill.RefString(), nullptr);
    MlString five(5, 'x');
    EXPECT_STREQ(five.CStr(), "xxxxx");
}

TEST(MlString, CapacityFollowsLength) {
    MlString s(std::string(15, 'a').c_str());
    EXPECT_EQ(Capacity(s), 16u);
    s.Append("b");
    EXPECT_EQ(Capacity(s), 32u);
    EXPECT_EQ(s.Length(), 16);
    s.AppendFill(16, 'c');
    EXPECT_EQ(Capacity(s), 64u);
    EXPECT_EQ(s.Length(), 32);
}

TEST(MlString, AssignAndAppendFromItself) {
    MlString s("0123456789abcde");  // capacity 16: appending itself reallocates
    s.Append(s.CStr());
    EXPECT_STREQ(s.CStr(), "0123456789abcde0123456789abcde");
    // The source lies inside the buffer being overwritten: offset 20 of the 30 characters is the
    // '5' of the second copy, so five characters from there give 56789.
    s.Assign(s.CStr() + 20, 5);
    EXPECT_STREQ(s.CStr(), "56789");
    // The range is half-open: offsets 1 and 2 are taken, giving 67.
    s.AppendRange(s.CStr() + 1, s.CStr() + 3);
    EXPECT_STREQ(s.CStr(), "5678967");
    // A range whose end lies before its start counts as empty.
    s.AssignRange(s.CStr() + 3, s.CStr() + 1);
    EXPECT_STREQ(s.CStr(), "");
    MlString t("ab");
    t.Append(t);
    EXPECT_STREQ(t.CStr(), "abab");
}

TEST(MlString, ConcatenationAndFormatting) {
    MlString a("ab");
    EXPECT_STREQ((a + MlString("cd")).CStr(), "abcd");
    EXPECT_STREQ((a + "x").CStr(), "abx");
    EXPECT_STREQ(("x" + a).CStr(), "xab");
    EXPECT_STREQ(a.CStr(), "ab");

    MlString s;
    s.Format("%d-%s", 42, "z");
    EXPECT_STREQ(s.CStr(), "42-z");
    s.AppendFormat("/%s/", s.CStr());  // an argument inside the string itself
    EXPECT_STREQ(s.CStr(), "42-z/42-z/");
    std::string longText(3000, 'q');
    s.Format("<%s>", longText.c_str());  // beyond the stack area and the first heap area
    EXPECT_EQ(s.Length(), 3002);
    EXPECT_EQ(std::string(s.CStr()), "<" + longText + ">");
    s.AppendFormat("%s", longText.c_str());
    EXPECT_EQ(s.Length(), 6002);
}

TEST(MlString, LeftRightAndMid) {
    MlString s("abcdef");
    // A slice that covers the whole string shares its buffer, so these compare pointers, not text.
    EXPECT_EQ(s.Left(10).RefString(), s.RefString());
    EXPECT_EQ(s.Right(6).RefString(), s.RefString());
    EXPECT_STREQ(s.Left(2).CStr(), "ab");
    EXPECT_STREQ(s.Left(0).CStr(), "");
    EXPECT_STREQ(s.Left(-3).CStr(), "");
    EXPECT_STREQ(s.Right(2).CStr(), "ef");
    EXPECT_STREQ(s.Right(-1).CStr(), "");
    EXPECT_STREQ(s.Mid(2, 3).CStr(), "cde");
    EXPECT_STREQ(s.Mid(4, 10).CStr(), "ef");
    // A negative start moves to 0 without shortening the count, so two characters remain.
    EXPECT_STREQ(s.Mid(-2, 2).CStr(), "ab");
    EXPECT_STREQ(s.Mid(9, 2).CStr(), "");
    EXPECT_EQ(s.Mid(0, 6).RefString(), s.RefString());
}

// "x", a double-byte character whose trail byte is 'a', "ya".
const char kMixed[] = "x\x83\x61ya";

TEST(MlString, SearchesSkipTrailBytes) {
    MlString s(kMixed);
    EXPECT_EQ(s.Find('a'), 4);
    EXPECT_EQ(s.Find('a', 5), -1);
    EXPECT_EQ(s.Find(0x83), 1);  // a lead byte finds its character
    EXPECT_EQ(s.Find(0x83, 2), -1);
    EXPECT_EQ(s.Find('y', 2), 3);  // a start inside a character tests the next boundary
    // The bytes 'a' and 'y' do stand next to each other at offset 2, but that 'a' is a trail byte,
    // so no match may begin there.
    EXPECT_EQ(s.FindText("ay"), -1);
    EXPECT_EQ(s.FindText("ya"), 3);
    EXPECT_EQ(s.FindText("\x83\x61"), 1);
    EXPECT_EQ(s.ReverseFind('a'), 4);
    EXPECT_EQ(s.ReverseFind('x'), 0);
    EXPECT_EQ(s.ReverseFind('q'), -1);
    EXPECT_EQ(s.ReverseFindText("\x83"), 1);
    EXPECT_EQ(MlString("xax").ReverseFindText("x"), 2);
    EXPECT_EQ(MlString("\x83\x61z").ReverseFind('a'), -1);
    EXPECT_EQ(MlString().Find('a'), -1);
    EXPECT_EQ(MlString().ReverseFind('a'), -1);
}

TEST(MlString, CaseChangeLeavesTrailBytes) {
    MlString s(kMixed);
    // Treating each byte alone would turn the 0x61 trail byte into 0x41 and change the character.
    s.MakeUpper();
    EXPECT_STREQ(s.CStr(), "X\x83\x61YA");
    MlString t("AB\x83\x5A" "C");  // trail byte 'Z'
    t.MakeLower();
    EXPECT_STREQ(t.CStr(), "ab\x83\x5A" "c");
}

TEST(MlString, MakeSJISTraps) {
    testsupport::PrintCapture capture;
    testsupport::TrapCatcher catcher;
    MlString s("abc");
    // The catcher turns the trap into an exception, so the test can go on and look for the printed
    // message.
    EXPECT_THROW(s.MakeSJIS(), testsupport::TrapRaised);
    EXPECT_NE(capture.Text().find("MlString::MakeSJIS() is not support yet..."), std::string::npos);
}

}  // namespace
