#include <gtest/gtest.h>

#include <string>

#include "util/string/string_util.h"

namespace {

int Sign(int v) {
    return (v > 0) - (v < 0);
}

TEST(StringCompare, RangeOrder) {
    struct Case {
        std::string a, b;
        int sign;
    };
    const Case cases[] = {
        {"abc", "abc", 0},
        {"abc", "abd", -1},
        {"abd", "abc", 1},
        {"ab", "abc", -1},
        {"abc", "ab", 1},
        {"", "", 0},
        {"", "a", -1},
        {"\x80", "\x7F", 1},  // bytes compare unsigned
        {std::string("a\0b", 3), std::string("a\0c", 3), -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(prj::compare_range(c.a, c.b)), c.sign) << c.a << " vs " << c.b;
        EXPECT_EQ(Sign(prj::compare_range(c.a.data(), static_cast<uint32_t>(c.a.size()), c.b.data(),
                                          static_cast<uint32_t>(c.b.size()))),
                  c.sign);
    }
    const char16_t wide_a[] = u"ab\uFFFF";
    const char16_t wide_b[] = u"ab\u0100";
    EXPECT_EQ(prj::compare_range(wide_a, 3, wide_b, 3), 1);
    EXPECT_EQ(prj::compare_range(wide_b, 3, wide_a, 3), -1);
    EXPECT_EQ(prj::compare_range(wide_a, 2, wide_b, 3), -1);
    EXPECT_EQ(prj::compare_range(wide_a, 2, wide_b, 2), 0);
}

TEST(StringCompare, NoCase) {
    EXPECT_EQ(prj::compare_nocase(std::string("STRINGCOMPARE"), std::string("stringcompare")), 0);
    EXPECT_GT(prj::compare_nocase(std::string("STRINGCOMPARE"), std::string("stringcomp")), 0);
    EXPECT_LT(prj::compare_nocase(std::string(""), std::string("a")), 0);
    EXPECT_EQ(prj::compare_nocase(std::string("ABC"), std::string("abd")), 'c' - 'd');
    // Only A-Z fold: 'Z' becomes 'z', so '[' (just after 'Z') compares below it.
    EXPECT_EQ(prj::compare_nocase(std::string("["), std::string("Z")), '[' - 'z');
    EXPECT_NE(prj::compare_nocase(std::string("\xC4"), std::string("\xE4")), 0);

    const char16_t a[] = u"INF\u00C4";
    const char16_t b[] = u"inf\u00C4";
    const char16_t c[] = u"inf\u00E4";
    EXPECT_EQ(prj::compare_nocase(a, 4, b, 4), 0);
    EXPECT_LT(prj::compare_nocase(a, 4, c, 4), 0);
    EXPECT_LT(prj::compare_nocase(a, 3, b, 4), 0);
}

TEST(StringSearch, FindBytes) {
    const char hay[] = "abcab\0xyz";  // 9 bytes, NUL inside
    struct Case {
        const char* needle;
        uint32_t needle_len;
        uint32_t hay_len;
        int offset;  // -1: not found
    };
    const Case cases[] = {
        {"ab", 2, 9, 0},   {"ca", 2, 9, 2},         {"xyz", 3, 9, 6},  // ends at the last byte
        {"\0x", 2, 9, 5},  {"abcab\0xyz", 9, 9, 0},                    // the whole haystack
        {"xyz", 3, 8, -1}, {"abd", 3, 9, -1},       {"", 0, 9, 0},
        {"", 0, 0, 0},     {"a", 1, 0, -1},         {"abcab\0xyzq", 10, 9, -1},
    };
    for (const Case& c : cases) {
        const char* hit = prj::find_bytes(hay, c.hay_len, c.needle, c.needle_len);
        if (c.offset < 0) {
            EXPECT_EQ(hit, nullptr) << c.needle;
        } else {
            EXPECT_EQ(hit, hay + c.offset) << c.needle;
        }
    }

    EXPECT_EQ(prj::find_last_byte(hay, 'b', 9), hay + 4);
    EXPECT_EQ(prj::find_last_byte(hay, 'b', 4), hay + 1);
    EXPECT_EQ(prj::find_last_byte(hay, 'z', 8), nullptr);
    EXPECT_EQ(prj::find_last_byte(hay, 'a', 0), nullptr);
}

TEST(StringList, SplitsOnDelimiterSet) {
    struct Case {
        std::string text, delimiters;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"&a=1&&b=2&", "&", {"a=1", "b=2"}},
        {" one,two ,,three", ", ", {"one", "two", "three"}},
        {"single", ",", {"single"}},
        {",,,", ",", {}},
        {"", ",", {}},
        {"no delimiters", "", {"no delimiters"}},
    };
    for (const Case& c : cases) {
        const prj::StringList list(c.text, c.delimiters);
        EXPECT_EQ(static_cast<const std::vector<std::string>&>(list), c.tokens) << c.text;
    }
    prj::StringList list("x y", " ");
    list.assign("p|q", "|");
    EXPECT_EQ(list, (std::vector<std::string>{"p", "q"}));
    EXPECT_EQ(prj::join(list, ", "), "p, q");
}

TEST(StringOps, JoinReplaceTrimCase) {
    EXPECT_EQ(prj::join({"a", "b", "c"}, ", "), "a, b, c");
    EXPECT_EQ(prj::join({"a"}, ", "), "a");
    EXPECT_EQ(prj::join({}, ", "), "");

    struct Replace {
        const char *text, *pattern, *replacement, *result;
    };
    const Replace replaces[] = {
        {"chara.type.x.type", ".", "/", "chara/type/x/type"},
        {"aaa", "aa", "b", "ba"},
        {"aaa", "a", "aa", "aaaaaa"},  // replacements are not rescanned
        {"&amp;lt;", "&amp;", "&", "&lt;"},
        {"none here", "zz", "y", "none here"},
        {"abc", "abc", "", ""},
        {"abc", "", "x", "abc"},
    };
    for (const Replace& r : replaces) {
        EXPECT_EQ(prj::replace_all(r.text, r.pattern, r.replacement), r.result)
            << r.text << " / " << r.pattern;
    }

    EXPECT_EQ(prj::trim(" \tkeep  this\r\n"), "keep  this");
    EXPECT_EQ(prj::trim(" \t\r\n\v\f"), "");
    EXPECT_EQ(prj::trim("x"), "x");
    EXPECT_EQ(prj::to_lower("MiXeD 12_\xC4"), "mixed 12_\xC4");
    EXPECT_EQ(prj::to_upper("MiXeD 12_\xE4"), "MIXED 12_\xE4");
}

TEST(StringOps, NumberConversionsUseThirtyTwoBitLongs) {
    EXPECT_EQ(prj::to_long("  -42xyz"), -42);
    EXPECT_EQ(prj::to_long(std::string("7f"), 16), 0x7F);
    EXPECT_EQ(prj::to_long("0x1A", 0), 26);
    EXPECT_EQ(prj::to_long("none"), 0);
    EXPECT_EQ(prj::to_long("99999999999"), INT32_MAX);
    EXPECT_EQ(prj::to_long("-99999999999"), INT32_MIN);

    EXPECT_EQ(prj::to_ulong("3042", 16), 0x3042u);
    EXPECT_EQ(prj::to_ulong(std::string("4294967295")), 0xFFFFFFFFu);
    EXPECT_EQ(prj::to_ulong("4294967296"), 0xFFFFFFFFu);
    EXPECT_EQ(prj::to_ulong("-1"), 0xFFFFFFFFu);
    EXPECT_EQ(prj::to_ulong(" -2"), 0xFFFFFFFEu);
    EXPECT_EQ(prj::to_ulong("+5"), 5u);
    EXPECT_EQ(prj::to_ulong("-99999999999"), 0xFFFFFFFFu);
    EXPECT_EQ(prj::to_ulong("--1"), 0u);
    EXPECT_EQ(prj::to_ulong("- 1"), 0u);
    EXPECT_EQ(prj::to_ulong("zz"), 0u);

    EXPECT_DOUBLE_EQ(prj::to_double(" 2.5e3 rest"), 2500.0);
    EXPECT_EQ(prj::to_double("nothing"), 0.0);
    EXPECT_EQ(prj::to_float("0.1"), static_cast<float>(0.1));
}

TEST(StringOps, HashString) {
    EXPECT_EQ(prj::hash_string(""), 0u);
    EXPECT_EQ(prj::hash_string("ab"), 583u);
    // A high byte counts as negative: 'a' * 5 + (-1).
    EXPECT_EQ(prj::hash_string("a\xFF"), 97u * 5u - 1u);
    // 16 'z': 122 * (5^16 - 1) / 4 = 4653930664032, taken modulo 2^32.
    EXPECT_EQ(prj::hash_string("zzzzzzzzzzzzzzzz"), 2481082464u);
}

TEST(StringOps, CutDecoratedName) {
    struct Case {
        const char *text, *result;
    };
    const Case cases[] = {
        {"body__DIVSKN_03", "body__DIVSKN"},
        {"a__b__DIVSKN_x", "a__b__DIVSKN"},  // the marker wins over an earlier "__"
        {"mesh__lod1", "mesh"},
        {"__lead", ""},
        {"plain_name", "plain_name"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(prj::cut_decorated_name(std::string(c.text)), c.result) << c.text;
        std::string in_place = c.text;
        prj::cut_decorated_name(&in_place);
        EXPECT_EQ(in_place, c.result) << c.text;
    }
}

}  // namespace
