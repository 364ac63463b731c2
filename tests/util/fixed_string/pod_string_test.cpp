#include "util/fixed_string/pod_string.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace {

using Str7 = prj::PodStringOnArray<7, 6>;
using Str8Full = prj::PodStringOnArray<8, 8>;
using Str8 = prj::PodStringOnArray<8, 7>;
using Str8Zero = prj::PodStringOnArray<8, 7, true>;
using Str10Full = prj::PodStringOnArray<10, 10>;
using Str10 = prj::PodStringOnArray<10, 9>;
using Str16 = prj::PodStringOnArray<16, 15>;

static_assert(std::is_trivially_copyable_v<Str16> && sizeof(Str16) == 16);

template <typename S>
std::string streamed(const S& s) {
    std::ostringstream out;
    out << s;
    return out.str();
}

TEST(PodString, AssignCutsToCapacity) {
    Str8 s8;
    s8.assign("0123456789");
    EXPECT_EQ(s8.length(), 7u);
    EXPECT_EQ(s8.compare("0123456"), 0);
    EXPECT_TRUE(s8 == std::string("0123456"));

    Str7 s7;
    s7.assign(s8);
    EXPECT_EQ(streamed(s7), "012345");
    EXPECT_TRUE(s7 < "0123456");

    Str8Full full;
    full.assign("0123456789");
    EXPECT_EQ(full.length(), 8u);
    EXPECT_EQ(std::string(full.m_Text, 8), "01234567");

    s8.assign("");
    EXPECT_EQ(s8.length(), 0u);
    EXPECT_TRUE(s8.empty());

    s8.assign("ab\0cd", 5);
    EXPECT_EQ(streamed(s8), "ab");
    s8.assign("abcdefgh", 3);
    EXPECT_EQ(streamed(s8), "abc");
}

TEST(PodString, AppendStopsAtCapacity) {
    Str8Full full;
    full.assign("0123456789");
    Str16 s16;
    s16.assign(full);
    EXPECT_EQ(streamed(s16), "01234567");
    s16.append(s16);
    EXPECT_EQ(streamed(s16), "012345670123456");
    EXPECT_EQ(s16.length(), 15u);
    s16.append(full);  // already at capacity
    EXPECT_EQ(s16.length(), 15u);

    full.append(s16);  // holds N bytes: nothing happens
    EXPECT_EQ(full.length(), 8u);
}

TEST(PodString, ZeroFillClearsTheTail) {
    Str8Zero z;
    z.assign("0123456789");
    z.assign("");
    for (char c : z.m_Text) EXPECT_EQ(c, '\0');
    Str8 plain;
    plain.assign("0123456789");
    plain.assign("");
    EXPECT_EQ(plain.m_Text[1], '1');  // only one NUL written
}

TEST(PodString, PositionAssign) {
    Str10 src;
    src.assign("012345678");
    Str10 dst;
    dst.assign(src, 2, 8);
    EXPECT_EQ(streamed(dst), "2345678");
    dst.assign(src, 8, 8);
    EXPECT_EQ(streamed(dst), "8");
    try {
        dst.assign(src, 9, 1);
        FAIL() << "no throw";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "PodStringOnArray::assign");
    }
}

TEST(PodString, StreamAndCompare) {
    Str10 s10;
    s10.assign("0123456789");
    EXPECT_EQ(streamed(s10), "012345678");
    Str10Full s10f;
    s10f.assign("0123456789");
    EXPECT_EQ(streamed(s10f), "0123456789");
    EXPECT_GT(s10f.compare("0123"), 0);
    EXPECT_LT(s10f.compare("1"), 0);
    EXPECT_GT(s10f.compare("0123456788"), 0);
    EXPECT_EQ(s10f.compare(std::string("0123456789")), 0);
}

}  // namespace
