/*
 * Tests a second properties parser, whose line rules are plainer and whose find() gives a pointer
 * to a view of the value or null, and then two matchers that compare a dotted key with a pattern.
 * The parser tests go from text through load() to list(), which prints sorted by key.
 */
#include "util/properties/substring_properties.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "util/properties/key_pattern.h"

namespace {

std::string listed(const std::string& text) {
    prj::SubstringProperties p;
    std::istringstream in(text);
    p.load(in);
    std::ostringstream out;
    p.list(out);
    return out.str();
}

TEST(SubstringProperties, LoadThenList) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"fruits=apple, banana, pear, cantaloupe, watermelon, kiwi, mango\n",
         "fruits=apple, banana, pear, cantaloupe, watermelon, kiwi, mango\n"},
        {"=novalue\nbare\n  lead = x\n", "  lead = x\nbare=\n"},
        {"#c\n!c\n\nb=2\r\na=1", "a=1\nb=2\n"},
        {"k=first\nk=second\n", "k=first\n"},
        {"v=\\u00e9tail\n", "v=\xC3\xA9tail\n"},
        {"v=\\u3042\\u0041\n",
         "v=\xE3\x81\x82"
         "A\n"},
        {"v=a\\uD800b\n", "v=ab\n"},
        {"v=a\\u12\n", "v=a\n"},
        {"v=a\\zb\\tc\\\n", "v=azb\tc\n"},
        {"v=\\u  41x\n", "v=Ax\n"},
        {"k\\=x=y:z\n", "k=x=y:z\n"},
        {"\\u0041=1\n", "A=1\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(listed(c.in), c.out) << c.in;
}

TEST(SubstringProperties, FindAndStore) {
    prj::SubstringProperties p;
    const std::string text = "b= x\na=1\n";
    p.load(text.data(), text.size());
    const prj::substring_ref* v = p.find("a");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->str(), "1");
    EXPECT_EQ(p.find("zz"), nullptr);
    std::ostringstream out;
    p.store(out, "hdr\nx=1", "when");
    EXPECT_EQ(out.str(), "#hdr\n#x=1\n#when\na=1\nb=\\ x\n");
    // Reloading replaces everything.
    p.load("c=3", 3);
    EXPECT_EQ(p.find("a"), nullptr);
    EXPECT_EQ(p.find("c")->str(), "3");
}

TEST(KeyPattern, Dotted) {
    const char* key = "chara.type.x.type";
    struct Case {
        const char* pattern;
        bool match;
    };
    // A ? takes exactly one segment, so four are needed here. A * spans several segments together
    // with the dots at its ends, hence chara*type matches and chara.*.type does not. Text has to
    // follow it, so chara.* fails.
    const Case cases[] = {
        {"chara.type.x.type", true},
        {"*type", true},
        {"chara*type", true},
        {"*x", false},
        {"?.?.?.?", true},
        {"?.?.?", false},
        {"*", false},
        {"chara.*", false},
        {"chara.*.type", false},
        {"", false},
        {"chara.type", false},
        {"chara.type.x.type.y", false},
        {"?.type*type", true},
        {"Chara*type", false},
    };
    for (const auto& c : cases) EXPECT_EQ(prj::match_key_pattern(c.pattern, key), c.match) << c.pattern;
    EXPECT_FALSE(prj::match_key_pattern("", ""));
}

TEST(KeyPattern, Path) {
    const char* key = "chara.type.x.type";
    struct Case {
        const char* pattern;
        bool match;
    };
    // Each single * takes one segment, while // skips any number, even none, as between x and type
    // in //x//type. The last segment must be consumed, so //x fails although x occurs.
    const Case cases[] = {
        {"/chara/type/x/type", true},
        {"//type", true},
        {"/chara//type", true},
        {"//x", false},
        {"chara/type/x/type", false},
        {"/", false},
        {"", false},
        {"/*/*/x/*", true},
        {"/*/*/*", false},
        {"//x//type", true},
        {"/chara/type", false},
    };
    for (const auto& c : cases) EXPECT_EQ(prj::match_key_path(c.pattern, key), c.match) << c.pattern;
}

}  // namespace
