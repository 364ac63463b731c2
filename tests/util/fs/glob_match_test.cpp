#include <gtest/gtest.h>

#include "util/fs/glob_match.h"
#include "util/selfcheck/component_self_checks.h"

namespace {

TEST(GlobMatch, LibraryCases) {
    for (const prj::GlobCheckCase& c : prj::glob_check_cases()) {
        EXPECT_EQ(prj::glob_match(c.pattern, c.text, c.flags), c.result)
            << '"' << c.pattern << "\" \"" << c.text << "\" " << c.flags;
    }
}

TEST(GlobMatch, BracketsWildcardsAndOrdinaryCharacters) {
    const prj::GlobCheckCase cases[] = {
        {"[a-c]x", "bx", 0, 0},  {"[a-c]x", "dx", 0, 1}, {"[]a]", "]", 0, 0},    {"[!]a]", "]", 0, 1},
        {"[-a]", "-", 0, 0},     {"[a-]", "-", 0, 0},    {"[abc", "a", 0, 1},    {"[", "[", 0, 1},
        {"[z-a]", "\xff", 0, 0}, {"[z-a]", "a", 0, 0},   {"[z-a]", "m", 0, 1},   {"a\\b", "a\\b", 0, 0},
        {"a\\*", "a*", 0, 1},    {"?", "", 0, 1},        {"", "", 0, 0},         {"", "a", 0, 1},
        {"A*", "abc", 0, 1},     {"a**c", "abbc", 0, 0}, {"?a", ".a", 4, 1},     {"a/?", "a/.", 6, 1},
        {"a/?", "a/.", 2, 0},    {"a?b", "a/b", 2, 1},   {"a[/]b", "a/b", 2, 1}, {"x*?", "x.", 4, 0},
        {"*/b", "a/b", 2, 0},    {"*", "", 6, 0},
    };
    for (const prj::GlobCheckCase& c : cases) {
        EXPECT_EQ(prj::glob_match(c.pattern, c.text, c.flags), c.result)
            << '"' << c.pattern << "\" \"" << c.text << "\" " << c.flags;
    }
    EXPECT_EQ(prj::glob_match(nullptr, "a", 0), 1);
    EXPECT_EQ(prj::glob_match("a", nullptr, 0), 1);
}

}  // namespace
