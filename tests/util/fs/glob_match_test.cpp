#include <gtest/gtest.h>

#include "util/fs/glob_match.h"

namespace {

struct GlobCase {
    const char* pattern;
    const char* text;
    int flags;
    int result;
};

TEST(GlobMatch, LibraryCases) {
    const GlobCase cases[] = {
        {"ba", "ba", 0, 0},          {"ba", "bana", 0, 1},         {"ba*", "ba", 0, 0},
        {"ba*", "bana", 0, 0},       {"ba*na", "bana", 0, 0},      {"ba*na", "banana", 0, 0},
        {"ba*na", "banana~", 0, 1},  {"*", "a/b", 0, 0},           {"*", "a/b", 2, 1},
        {"*/*", "a/b", 2, 0},        {"*?*", "a/b", 2, 1},         {"[abc]", "a", 0, 0},
        {"[abc]", "d", 0, 1},        {"[!abc]", "a", 0, 1},        {"[!abc]", "d", 0, 0},
        {"*", "foo.c", 6, 0},        {"*.*", "foo.c", 6, 0},       {"*.[abc]", "foo.c", 6, 0},
        {"*.[abc]", "foo.h", 6, 1},  {"*.[!abc]", "foo.c", 6, 1},  {"*.[!abc]", "foo.h", 6, 0},
        {"*", ".a", 0, 0},           {"*", ".a", 6, 1},            {"*/*", "a/.b", 6, 1},
        {"*/*", "a/.b", 2, 0},       {"*b/c*", "ab/cd", 6, 0},     {"*c", "foo.c", 6, 0},
        {".*", ".", 6, 0},           {".*", "..", 6, 0},           {".*", ".a", 6, 0},
    };
    for (const GlobCase& c : cases) {
        EXPECT_EQ(prj::glob_match(c.pattern, c.text, c.flags), c.result)
            << '"' << c.pattern << "\" \"" << c.text << "\" " << c.flags;
    }
}

TEST(GlobMatch, BracketsWildcardsAndOrdinaryCharacters) {
    const GlobCase cases[] = {
        {"[a-c]x", "bx", 0, 0},     {"[a-c]x", "dx", 0, 1},   {"[]a]", "]", 0, 0},      {"[!]a]", "]", 0, 1},
        {"[-a]", "-", 0, 0},        {"[a-]", "-", 0, 0},      {"[abc", "a", 0, 1},      {"[", "[", 0, 1},
        {"[z-a]", "\xff", 0, 0},    {"[z-a]", "a", 0, 0},     {"[z-a]", "m", 0, 1},     {"a\\b", "a\\b", 0, 0},
        {"a\\*", "a*", 0, 1},       {"?", "", 0, 1},          {"", "", 0, 0},           {"", "a", 0, 1},
        {"A*", "abc", 0, 1},        {"a**c", "abbc", 0, 0},   {"?a", ".a", 4, 1},       {"a/?", "a/.", 6, 1},
        {"a/?", "a/.", 2, 0},       {"a?b", "a/b", 2, 1},     {"a[/]b", "a/b", 2, 1},   {"x*?", "x.", 4, 0},
        {"*/b", "a/b", 2, 0},       {"*", "", 6, 0},
    };
    for (const GlobCase& c : cases) {
        EXPECT_EQ(prj::glob_match(c.pattern, c.text, c.flags), c.result)
            << '"' << c.pattern << "\" \"" << c.text << "\" " << c.flags;
    }
    EXPECT_EQ(prj::glob_match(nullptr, "a", 0), 1);
    EXPECT_EQ(prj::glob_match("a", nullptr, 0), 1);
}

}  // namespace
