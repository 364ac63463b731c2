#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/core/qm_string.h"
#include "effect/core/qm_string_iterator.h"
#include "support/effect/effect_heap.h"

using testsupport::EffectHeap;

namespace {

std::string Str(const QmString& s) {
    return std::string(s.CStr(), static_cast<size_t>(s.Length()));
}

int32_t RefCount(const QmString& s) {
    return s.GetBuffer() != nullptr ? s.GetBuffer()->refCount : 0;
}

class QmStringTest : public testing::Test {
protected:
    EffectHeap m_Heap{1u << 20};
};

TEST_F(QmStringTest, ConstructionFromTextRangesAndRepeats) {
    const char* text = "abcdef";
    struct Case {
        QmString value;
        std::string expected;
    };
    const Case cases[] = {
        {QmString("abc", 2), "ab"},
        {QmString("", 5), ""},
        {QmString(static_cast<const char*>(nullptr), 5), ""},
        {QmString("abc", 0), "abc"},
        {QmString(text + 1, text + 4), "bcd"},
        {QmString(text + 4, text + 4), ""},
        {QmString(static_cast<const char*>(nullptr), text), ""},
        {QmString(text, 2, 5), "cde"},
        {QmString(text, 3, 3), ""},
        {QmString(3, 'x'), "xxx"},
        {QmString(0, 'x'), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Str(c.value), c.expected);
        if (c.expected.empty()) {
            EXPECT_EQ(c.value.GetBuffer(), nullptr) << "an empty string holds no buffer";
        }
    }
    QmString s;
    s.Assign("abc", 0);
    EXPECT_EQ(Str(s), "abc");
    EXPECT_STREQ(QmString().CStr(), "");
}

TEST_F(QmStringTest, CapacityIsTheNextPowerOfTwoAboveTheLength) {
    struct Case {
        int32_t length;
        int32_t capacity;
    };
    for (Case c : {Case{1, 32}, Case{31, 32}, Case{32, 64}, Case{63, 64}, Case{100, 128}, Case{256, 512}}) {
        QmString s(c.length, 'a');
        ASSERT_NE(s.GetBuffer(), nullptr);
        EXPECT_EQ(s.GetBuffer()->capacity, c.capacity) << c.length;
        EXPECT_EQ(s.CStr()[c.length], '\0');
    }
    QmString empty;
    empty.Reserve(40);
    ASSERT_NE(empty.GetBuffer(), nullptr);
    EXPECT_EQ(empty.GetBuffer()->capacity, 64);
    EXPECT_EQ(empty.Length(), 0);
    QmString grown("abc");
    grown.Reserve(70);
    EXPECT_EQ(grown.GetBuffer()->capacity, 128);
    EXPECT_EQ(Str(grown), "abc");
}

TEST_F(QmStringTest, CopiesShareTheBufferUntilTheFirstWrite) {
    QmString a("shared");
    QmString b(a);
    QmString c;
    c = a;
    EXPECT_EQ(a.GetBuffer(), b.GetBuffer());
    EXPECT_EQ(RefCount(a), 3);
    b.Append("!");
    EXPECT_NE(a.GetBuffer(), b.GetBuffer());
    EXPECT_EQ(RefCount(a), 2);
    EXPECT_EQ(Str(a), "shared");
    EXPECT_EQ(Str(b), "shared!");
    c.ToUpper();
    EXPECT_EQ(Str(c), "SHARED");
    EXPECT_EQ(Str(a), "shared");
    EXPECT_EQ(RefCount(a), 1);
    const QmString& same = a;
    a = same;
    EXPECT_EQ(RefCount(a), 1);

    QmString empty;
    empty.AppendString(a);
    EXPECT_EQ(empty.GetBuffer(), a.GetBuffer());
    QmString left = a.Left(99);
    EXPECT_EQ(RefCount(a), 3);
    EXPECT_EQ(left.GetBuffer(), a.GetBuffer());
}

TEST_F(QmStringTest, AppendingGrowsAndMayReadItsOwnText) {
    const std::string full = "0123456789012345678901234567890";  // 31 bytes: capacity 32, full
    QmString s(full.c_str());
    s.AppendString(s);
    EXPECT_EQ(Str(s), full + full);
    QmString t("abc");
    t.Append(t.CStr() + 1, 2);
    EXPECT_EQ(Str(t), "abcbc");
    t.AppendRange(t.CStr(), t.CStr() + 2).AppendRange("wxyz", 1, 3).AppendRepeat(2, '-').AppendRepeat(0, '?');
    EXPECT_EQ(Str(t), "abcbcabxy--");
    t.Append(nullptr).Append("").AppendRange(nullptr, nullptr);
    EXPECT_EQ(Str(t), "abcbcabxy--");
    EXPECT_EQ(Str(QmString("ab") + QmString("cd")), "abcd");
    EXPECT_EQ(Str(QmString("ab") + "cd"), "abcd");
    EXPECT_EQ(Str("ab" + QmString("cd")), "abcd");
}

TEST_F(QmStringTest, FormatUsesTheStackUpTo511BytesAndHeapBlocksBeyond) {
    struct Case {
        int32_t length;
        bool heapBlock;
    };
    for (Case c : {Case{511, false}, Case{512, true}, Case{1023, true}, Case{2047, true}}) {
        EffectHeap fixture(1u << 20);
        QmString s;
        std::string text(static_cast<size_t>(c.length), 'q');
        s.Format("%s", text.c_str());
        EXPECT_EQ(Str(s), text);
        // A heap block taken and returned during the formatting shows as peak above what the
        // string holds now.
        int32_t transient = fixture.Heap().GetPeakBytesInUse() - fixture.BytesInUse();
        if (c.heapBlock) {
            uint32_t block = 1024;
            while (block - 1 < static_cast<uint32_t>(c.length)) block *= 2;
            EXPECT_GE(transient, static_cast<int32_t>(block + 72)) << c.length;
            EXPECT_LT(transient, static_cast<int32_t>(block + 72 + 32)) << c.length;
        } else {
            EXPECT_EQ(transient, 0) << c.length;
        }
    }
    QmString s("n=");
    s.Printf("%d,%s", 42, "x");
    EXPECT_EQ(Str(s), "n=42,x");
    s.Format("%s", "");
    EXPECT_EQ(s.GetBuffer(), nullptr);
}

TEST_F(QmStringTest, LongFormattingWithoutHeapRoomClearsOrKeeps) {
    // Too small for the first 1024-byte formatting block.
    EffectHeap tiny(1024);
    QmString s("kept");
    std::string text(600, 'z');
    s.Printf("%s", text.c_str());
    EXPECT_EQ(Str(s), "kept");
    s.Format("%s", text.c_str());
    EXPECT_EQ(s.Length(), 0);
}

TEST_F(QmStringTest, AccessOutsideTheStringGivesZero) {
    QmString s("ab\xE9");
    EXPECT_EQ(s.GetAt(0), 'a');
    EXPECT_EQ(s.GetAt(2), static_cast<signed char>(0xE9));
    EXPECT_EQ(s.GetAt(-1), 0);
    EXPECT_EQ(s.GetAt(3), 0);
    EXPECT_EQ(QmString().GetAt(0), 0);
}

TEST_F(QmStringTest, SearchesInPlainText) {
    QmString s("a.b.c");
    EXPECT_EQ(s.FindChar('.', 0), 1);
    EXPECT_EQ(s.FindChar('.', 2), 3);
    EXPECT_EQ(s.FindChar('x', 0), -1);
    EXPECT_EQ(s.FindCharReverse('.'), 3);
    EXPECT_EQ(s.FindCharReverse('a'), 0);
    EXPECT_EQ(s.FindText("b.c", 0), 2);
    EXPECT_EQ(s.FindText("b.c", 3), -1);
    EXPECT_EQ(s.FindText(nullptr, 0), -1);
    EXPECT_EQ(QmString("abc").FindText("", 0), 0);
    EXPECT_EQ(QmString().FindText("", 0), -1);
    EXPECT_EQ(s.FindTextReverse("."), 3);
    EXPECT_EQ(s.FindTextReverse("a."), 0);
    EXPECT_EQ(s.FindTextReverse("zz"), -1);
}

TEST_F(QmStringTest, ShiftJisSearchQuirks) {
    // 0x83 0x5C is one double-byte character whose second byte is a backslash.
    QmString s(
        "\x83\x5C"
        "a");
    EXPECT_EQ(s.FindCharReverse(0x5C), 1);
    EXPECT_EQ(s.FindChar(0x5C, 0), -1);
    EXPECT_EQ(s.FindChar(0x83, 0), 0);
    EXPECT_EQ(s.FindText("\x5C", 0), -1);
    s.ToLower();
    EXPECT_EQ(Str(s),
              "\x83\x5C"
              "a");
    QmString upper(
        "\x82\x61"
        "b");
    upper.ToUpper();
    EXPECT_EQ(Str(upper),
              "\x82\x61"
              "B");
    // A trailing double-byte character: its second byte is never the reverse search's start.
    QmString tail("x\x83\x5C");
    EXPECT_EQ(tail.FindCharReverse(0x5C), -1);
    EXPECT_EQ(tail.FindTextReverse("\x83"), 1);
}

TEST_F(QmStringTest, ALeadByteBeforeTheEndNeverStepsPastIt) {
    QmString s("ab\x83");
    QmStringIteratorSJIS it;
    std::vector<std::pair<int32_t, int32_t>> walked;
    for (int32_t more = it.Attach(&s); more; more = it.Next(1))
        walked.emplace_back(it.GetPosition(), it.GetKind());
    const std::vector<std::pair<int32_t, int32_t>> expected = {
        {0, QM_CHAR_SINGLE}, {1, QM_CHAR_SINGLE}, {2, QM_CHAR_DOUBLE}};
    EXPECT_EQ(walked, expected);
    EXPECT_EQ(it.GetPosition(), 3);
    EXPECT_EQ(it.GetKind(), QM_CHAR_END);
    EXPECT_EQ(it.Next(1), 0);
    EXPECT_EQ(it.GetPosition(), 3);
    EXPECT_EQ(it.Last(), 1);
    EXPECT_EQ(it.GetPosition(), 2);
    EXPECT_EQ(s.FindChar('z', 0), -1);
    EXPECT_EQ(s.FindText("zz", 0), -1);
    s.ToFullWidth();
    EXPECT_EQ(Str(s), "\x82\x81\x82\x82\x83");
}

TEST_F(QmStringTest, IteratorsStepForwardAndBack) {
    QmString s(
        "a\x82\xA0"
        "b");
    QmStringIteratorSJIS it;
    EXPECT_EQ(it.GetKind(), QM_CHAR_END);
    EXPECT_EQ(it.Next(1), 0);
    EXPECT_EQ(it.Attach(&s), 1);
    EXPECT_EQ(it.Next(1), 1);
    EXPECT_EQ(it.GetPosition(), 1);
    EXPECT_STREQ(it.GetCharBytes(), "\x82\xA0");
    EXPECT_EQ(it.Next(1), 1);
    EXPECT_EQ(it.GetPosition(), 3);
    EXPECT_EQ(it.Prev(1, false), 1);
    EXPECT_EQ(it.GetPosition(), 1);
    EXPECT_EQ(it.Prev(1, false), 1);
    EXPECT_EQ(it.GetPosition(), 0);
    EXPECT_EQ(it.Prev(1, false), 0);
    EXPECT_EQ(it.GetPosition(), 0);
    it.Last();
    EXPECT_EQ(it.Prev(1, true), 1);
    EXPECT_EQ(it.GetPosition(), 2);
    EXPECT_EQ(it.GetKind(), QM_CHAR_SINGLE);  // the trail byte read as a character of its own
    EXPECT_EQ(*it.GetPointer(), '\xA0');

    QmStringIteratorBase bytes;
    int32_t count = 0;
    for (int32_t more = bytes.Attach(&s); more; more = bytes.Next(1)) ++count;
    EXPECT_EQ(count, 4);
    QmStringIteratorSJIS copy;
    copy = it;
    EXPECT_EQ(copy.GetPosition(), 2);
}

TEST_F(QmStringTest, SubstringsAndRemoval) {
    QmString abcd("abcd");
    EXPECT_EQ(Str(abcd.Left(0)), "");
    EXPECT_EQ(Str(abcd.Left(-1)), "");
    EXPECT_EQ(Str(abcd.Left(2)), "ab");
    EXPECT_EQ(Str(abcd.Right(0)), "");
    EXPECT_EQ(Str(abcd.Right(2)), "cd");
    EXPECT_EQ(Str(abcd.Mid(2, 10)), "cd");
    EXPECT_EQ(Str(abcd.Mid(5, 1)), "");
    EXPECT_EQ(Str(abcd.Mid(1, 2)), "bc");
    EXPECT_EQ(Str(abcd.Mid(-3, 2)), "ab");
    struct Case {
        bool left;
        int32_t n;
        std::string expected;
    };
    for (Case c : {Case{true, 1, "bcd"}, Case{true, 4, ""}, Case{true, 0, "abcd"}, Case{false, 1, "abc"},
                   Case{false, 9, ""}, Case{false, -2, "abcd"}}) {
        QmString s(abcd);
        c.left ? s.RemoveLeft(c.n) : s.RemoveRight(c.n);
        EXPECT_EQ(Str(s), c.expected) << c.left << " " << c.n;
    }
    EXPECT_EQ(Str(abcd), "abcd");
}

TEST_F(QmStringTest, InsertAndReplace) {
    struct Insert {
        int32_t position;
        const char* text;
        std::string expected;
    };
    for (Insert c : {Insert{-1, "x", "abx"}, Insert{0, "x", "xab"}, Insert{1, "xy", "axyb"},
                     Insert{2, "x", "abx"}, Insert{1, "", "ab"}, Insert{1, nullptr, "ab"}}) {
        QmString s("ab");
        s.Insert(c.position, c.text);
        EXPECT_EQ(Str(s), c.expected) << c.position;
    }
    struct Replace {
        const char* text;
        const char* from;
        const char* to;
        std::string expected;
    };
    for (Replace c : {Replace{"aaa", "aa", "b", "ba"}, Replace{"banana", "a", "", "bnn"},
                      Replace{"banana", "a", nullptr, "bnn"}, Replace{"a.b.c", ".", "//", "a//b//c"},
                      Replace{"abc", "x", "y", "abc"}, Replace{"", "a", "b", ""},
                      // The backslash inside the double-byte character is not an occurrence.
                      Replace{"\x83\x5C\\", "\\", "/", "\x83\x5C/"}}) {
        QmString s(c.text);
        s.Replace(c.from, c.to);
        EXPECT_EQ(Str(s), c.expected) << c.text;
    }
}

TEST_F(QmStringTest, FullWidthConversion) {
    struct Case {
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {"A1 ", "\x82\x60\x82\x50\x81\x40"},
        {"\\~\x7F", "\x81\x8F\x81\x60\x81\x5F"},
        {"\xB1\xDE", "\x83\x41\x81\x4A"},  // half-width A and the voiced mark stay two characters
        {"\x83\x5C\x80", "\x83\x5C\x80"},  // double-byte characters and other bytes are copied
    };
    for (const Case& c : cases) {
        QmString s(c.text);
        s.ToFullWidth();
        EXPECT_EQ(Str(s), c.expected) << c.text;
    }
    QmString empty;
    empty.ToFullWidth();
    EXPECT_EQ(empty.GetBuffer(), nullptr);
}

TEST_F(QmStringTest, EveryBufferGoesBackToTheStringHeap) {
    EffectHeap fixture(1u << 20);
    {
        QmString a("one");
        QmString b = a + " two";
        b.Replace("o", "0");
        b.ToFullWidth();
        QmString c(b);
        c.Format("%0600d", 1);
    }
    EXPECT_EQ(fixture.BytesInUse(), 0);
}

}  // namespace
