/*
 * Checks fixed-size copy and append functions byte by byte against marked buffers, so stray
 * writes, missing terminators and padding all show. Two conventions appear: the strl functions
 * report the length they were asked to produce, letting a caller detect a cut, while the buffer
 * copies report what was stored. Sizes count the terminator's place, and size 0 writes nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "util/string/string_util.h"

namespace {

// A destination pre-filled with '#' so that every byte written or left alone is visible.
struct Dest {
    explicit Dest(size_t n, char fill = '#') : bytes(n, fill) {}
    char* data() { return bytes.data(); }
    std::string bytes;
};

TEST(Strlcpy, CopiesCutsAndAlwaysReportsSourceLength) {
    struct Case {
        const char* src;
        uint32_t size;
        uint32_t result;
        std::string after;  // the 6 bytes of the destination afterwards
    };
    // A result of at least size means a cut: 0123456789 into 5 bytes stores 0123 and a NUL but
    // returns 10. The explicit lengths in the expected strings keep the bytes after an embedded
    // NUL.
    const Case cases[] = {
        {"012", 5, 3, std::string("012\0##", 6)},   {"0123", 5, 4, std::string("0123\0#", 6)},
        {"01234", 5, 5, std::string("0123\0#", 6)}, {"0123456789", 5, 10, std::string("0123\0#", 6)},
        {"012", 1, 3, std::string("\0#####", 6)},   {"012", 0, 3, "######"},
        {"", 5, 0, std::string("\0#####", 6)},
    };
    for (const Case& c : cases) {
        Dest dst(6);
        EXPECT_EQ(prj::strlcpy(dst.data(), c.src, c.size), c.result) << c.src << " size " << c.size;
        EXPECT_EQ(dst.bytes, c.after) << c.src << " size " << c.size;
    }

    // The source is read only up to its NUL.
    const char src[] = "0123\0xyz";
    char dst[5] = {};
    EXPECT_EQ(prj::UtilStrlcpy(dst, src, sizeof(dst)), 4u);
    EXPECT_STREQ(dst, "0123");
}

TEST(Strlcat, AppendsWithinSize) {
    struct Case {
        std::string start;  // 6 bytes
        const char* src;
        uint32_t size;
        uint32_t result;
        std::string after;
    };
    // The result is the old length plus the source length. With A and size 4, two characters fit,
    // 4 - 1 - 1, giving A01, and 1 + 3 = 4 reaches size, so it was cut. If no NUL lies within
    // size, size itself stands for the old length: 4 + 3 = 7.
    const Case cases[] = {
        {std::string("A\0####", 6), "012", 0, 3, std::string("A\0####", 6)},
        {std::string("A\0####", 6), "012", 6, 4, std::string("A012\0#", 6)},
        {std::string("A\0####", 6), "012", 4, 4, std::string("A01\0##", 6)},
        {std::string("AB\0###", 6), "", 6, 2, std::string("AB\0###", 6)},
        {"ABCDEF", "012", 4, 7, "ABCDEF"},  // no NUL within size: untouched
        {std::string("ABC\0##", 6), "012", 4, 6, std::string("ABC\0##", 6)},
    };
    for (const Case& c : cases) {
        std::string dst = c.start;
        EXPECT_EQ(prj::strlcat(dst.data(), c.src, c.size), c.result) << c.start.c_str() << "+" << c.src;
        EXPECT_EQ(dst, c.after) << c.start.c_str() << "+" << c.src;
    }
}

TEST(StrlcpyN, BoundedSourceAndNoTerminatorCase) {
    struct Case {
        const char* src;
        uint32_t size;
        uint32_t n;
        uint32_t result;
        std::string after;  // the destination's 15 bytes afterwards, '#' where untouched
    };
    const std::string pad(15, '#');
    auto with = [&](const std::string& head) { return head + pad.substr(head.size()); };
    // n bounds how much of the source is read, and the result is the source length capped by n. A
    // terminator is written when the source's NUL is met within n or when the destination fills
    // up; if n runs out first there is none, as with abcd, size 5 and n 4.
    const Case cases[] = {
        {"abcdefghi", 5, 0, 0, pad},
        {"abcdefghi", 5, 2, 2, with("ab")},  // no terminator of its own
        {"abcdefghi", 5, 4, 4, with("abcd")},
        {"abcdefghi", 5, 5, 5, with(std::string("abcd\0", 5))},
        {"abcdefghi", 5, 10, 9, with(std::string("abcd\0", 5))},
        {"abcdefghi", 15, 10, 9, with(std::string("abcdefghi\0", 10))},
        {"abcd", 5, 10, 4, with(std::string("abcd\0", 5))},  // terminator exactly fills
        {"abcd", 5, 4, 4, with("abcd")},
        {"abcdefghi", 0, 10, 9, pad},
        {"abcdefghi", 1, 10, 9, with(std::string("\0", 1))},
        {"", 5, 10, 0, with(std::string("\0", 1))},
    };
    for (const Case& c : cases) {
        Dest dst(15);
        EXPECT_EQ(prj::strlcpy_n(dst.data(), c.src, c.size, c.n), c.result)
            << c.src << " size " << c.size << " n " << c.n;
        EXPECT_EQ(dst.bytes, c.after) << c.src << " size " << c.size << " n " << c.n;
    }
}

TEST(StrlcpyN, SixteenBitUnits) {
    const char16_t src[] = u"abc\u3042e";
    char16_t dst[8];
    std::fill(std::begin(dst), std::end(dst), u'#');
    EXPECT_EQ(prj::wstrlcpy_n(dst, src, 8, 2), 2u);
    EXPECT_EQ(std::u16string(dst, 8), u"ab######");
    // Sizes count 16-bit units: 4 leaves room for abc and the terminator, while the result is the
    // source's five units.
    EXPECT_EQ(prj::wstrlcpy_n(dst, src, 4, 10), 5u);
    EXPECT_EQ(std::u16string(dst, 8), std::u16string(u"abc\0####", 8));
    EXPECT_EQ(prj::wstrlcpy_n(dst, src, 8, 10), 5u);
    EXPECT_EQ(std::u16string(dst, 8), std::u16string(u"abc\u3042e\0##", 8));
}

TEST(BufferCopies, CountsTerminatorsAndPadding) {
    struct Case {
        const char* what;
        uint32_t (*fn)(char*, uint32_t, const char*, uint32_t);
        uint32_t size;
        uint32_t n;
        uint32_t result;
        std::string after;  // 6 bytes
    };
    // With size 3 and five source characters, copy_bounded stores xyz and no terminator, whereas
    // the other two keep one place back and store xy. copy_padded also zeroes the remainder, so
    // size 6 with n 2 gives four NULs.
    const Case cases[] = {
        {"bounded fits", prj::copy_bounded, 5, 3, 3, std::string("xyz\0##", 6)},
        {"bounded fills", prj::copy_bounded, 3, 5, 3, "xyz###"},
        {"bounded empty", prj::copy_bounded, 0, 3, 0, "######"},
        {"terminated fits", prj::copy_terminated, 5, 3, 3, std::string("xyz\0##", 6)},
        {"terminated cut", prj::copy_terminated, 3, 5, 2, std::string("xy\0###", 6)},
        {"terminated size 0", prj::copy_terminated, 0, 3, 0, "######"},
        {"padded fits", prj::copy_padded, 6, 2, 2, std::string("xy\0\0\0\0", 6)},
        {"padded cut", prj::copy_padded, 3, 5, 2, std::string("xy\0###", 6)},
        {"padded size 0", prj::copy_padded, 0, 3, 0, "######"},
    };
    const char src[] = "xyzvw";
    for (const Case& c : cases) {
        Dest dst(6);
        EXPECT_EQ(c.fn(dst.data(), c.size, src, c.n), c.result) << c.what;
        EXPECT_EQ(dst.bytes, c.after) << c.what;
    }
}

TEST(BufferCopies, SmallHelpers) {
    Dest buf(6);
    // An index equal to size is already outside, so the second call writes nothing and returns 0.
    EXPECT_EQ(prj::terminate_if_room(buf.data(), 4, 3), 1u);
    EXPECT_EQ(prj::terminate_if_room(buf.data(), 4, 4), 0u);
    EXPECT_EQ(buf.bytes, std::string("###\0##", 6));

    // Bytes 1 to 4 are cleared and counted, and byte 5 keeps its marker. A start at or beyond the
    // size clears nothing.
    EXPECT_EQ(prj::zero_fill_tail(buf.data(), 5, 1), 4u);
    EXPECT_EQ(prj::zero_fill_tail(buf.data(), 5, 5), 0u);
    EXPECT_EQ(prj::zero_fill_tail(buf.data(), 5, 9), 0u);
    EXPECT_EQ(buf.bytes, std::string("#\0\0\0\0#", 6));

    // A size of 0 must give 0, since 0 - 1 would wrap to a huge unsigned limit; otherwise the
    // limit is the smaller of n and size - 1.
    EXPECT_EQ(prj::copy_limit(0, 7), 0u);
    EXPECT_EQ(prj::copy_limit(5, 7), 4u);
    EXPECT_EQ(prj::copy_limit(5, 2), 2u);
    EXPECT_EQ(prj::saturating_sub(7, 3), 4u);
    EXPECT_EQ(prj::saturating_sub(3, 7), 0u);
    EXPECT_EQ(prj::saturating_sub(3, 3), 0u);
}

}  // namespace
