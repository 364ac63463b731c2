#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "util/fs/glob_match.h"
#include "util/selfcheck/component_self_checks.h"

namespace {

// The first matcher, which retried every star recursively (exponential in the stars), kept as
// the reference the backtracking matcher must agree with.
struct RecursiveGlob {
    bool pathname, period;

    bool refuses(const char* s, const char* se, bool leading) const {
        return s == se || (pathname && *s == '/') || (period && leading && *s == '.');
    }
    static const char* bracket(const char* p, const char* pe, unsigned char ch, bool* selected) {
        bool negate = p < pe && *p == '!';
        if (negate) ++p;
        bool member = false, first = true;
        for (;;) {
            if (p == pe) return nullptr;
            const unsigned char c = static_cast<unsigned char>(*p++);
            if (c == ']' && !first) break;
            first = false;
            if (p + 1 < pe && *p == '-' && p[1] != ']') {
                const unsigned char hi = static_cast<unsigned char>(p[1]);
                p += 2;
                for (unsigned char b = c;; ++b) {
                    if (b == ch) member = true;
                    if (b == hi) break;
                }
            } else if (c == ch) {
                member = true;
            }
        }
        *selected = member != negate;
        return p;
    }
    int match(const char* p, const char* pe, const char* s, const char* se, bool leading) const {
        while (p < pe) {
            const char c = *p++;
            if (c == '*') {
                while (p < pe && *p == '*') ++p;
                if (p == pe) {
                    if (s == se) return 0;
                    if (refuses(s, se, leading)) return 1;
                    if (pathname && std::memchr(s, '/', static_cast<size_t>(se - s)) != nullptr) return 1;
                    return 0;
                }
                for (;;) {
                    if (match(p, pe, s, se, leading) == 0) return 0;
                    if (refuses(s, se, leading)) return 1;
                    ++s;
                    leading = false;
                }
            }
            if (c == '?' || c == '[') {
                if (refuses(s, se, leading)) return 1;
                if (c == '[') {
                    bool selected = false;
                    p = bracket(p, pe, static_cast<unsigned char>(*s), &selected);
                    if (p == nullptr || !selected) return 1;
                }
                ++s;
                leading = false;
                continue;
            }
            if (s == se || *s != c) return 1;
            ++s;
            leading = pathname && period && c == '/';
        }
        return s == se ? 0 : 1;
    }
    static int run(const std::string& pattern, const std::string& text, int flags) {
        const RecursiveGlob g{(flags & prj::GLOB_PATHNAME) != 0, (flags & prj::GLOB_PERIOD) != 0};
        const char* p = pattern.c_str();
        const char* s = text.c_str();
        return g.match(p, p + pattern.size(), s, s + text.size(), true);
    }
};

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

TEST(GlobMatch, AgreesWithTheRecursiveMatcher) {
    const prj::GlobCheckCase table[] = {
        {"*a*b", "aXbab", 0, 0},       {"*a*b*c", "abacbc", 0, 0},    {"a*/*b", "ax/yb", 2, 0},
        {"*/*.c", "d/e/f.c", 2, 1},    {"*/*/*.c", "d/e/f.c", 2, 0},  {"*x*", ".x", 4, 1}   ,
        {"*/.*", "a/.b", 6, 0},        {"*?/*", "ab/.c", 6, 1},       {"a*[/]*", "a/b", 2, 1},
        {"*[.]x", ".x", 4, 1},         {"*[.]x", "a.x", 4, 0},        {"**?*", "/", 2, 1},
        {"x*y*z", "xyyzzy", 0, 1},     {"*b*", "a/b/c", 2, 1},        {"*", "a/.b", 6, 1},
        {"*/*", "/", 2, 0},            {"*[", "a[", 0, 1},            {"*[a", "xa", 0, 1},
    };
    for (const prj::GlobCheckCase& c : table) {
        EXPECT_EQ(RecursiveGlob::run(c.pattern, c.text, c.flags), c.result) << c.pattern << " " << c.text;
        EXPECT_EQ(prj::glob_match(c.pattern, c.text, c.flags), c.result)
            << '"' << c.pattern << "\" \"" << c.text << "\" " << c.flags;
    }

    // Random pairs over an alphabet where every rule meets every other: wildcards, brackets with
    // ranges and negation, slashes and periods, under every flag combination.
    std::mt19937 rng(117);
    const std::string patternChars = "ab./*?*[]!-";
    const std::string textChars = "ab./]-!";
    for (int round = 0; round < 200000; ++round) {
        std::string pattern, text;
        for (size_t n = rng() % 9; n > 0; --n) pattern += patternChars[rng() % patternChars.size()];
        for (size_t n = rng() % 9; n > 0; --n) text += textChars[rng() % textChars.size()];
        const int flags = static_cast<int>(rng() % 4) * 2;
        ASSERT_EQ(prj::glob_match(pattern.c_str(), text.c_str(), flags), RecursiveGlob::run(pattern, text, flags))
            << '"' << pattern << "\" \"" << text << "\" " << flags;
    }
}

TEST(GlobMatch, ManyStarsStayLinearInTheBacktracking) {
    // Each star retried recursively would try C(60, 20) placements here before failing; the
    // matcher answers at once (a regression shows up as this test never finishing).
    std::string stars;
    for (int i = 0; i < 20; ++i) stars += "*a";
    const std::string name(60, 'a');
    for (int flags : {0, prj::GLOB_PATHNAME | prj::GLOB_PERIOD}) {
        EXPECT_EQ(prj::glob_match((stars + "b").c_str(), name.c_str(), flags), 1);
        EXPECT_EQ(prj::glob_match((stars + "*").c_str(), name.c_str(), flags), 0);
        EXPECT_EQ(prj::glob_match((stars + "*b").c_str(), (name + "/b").c_str(), flags), flags ? 1 : 0);
    }
}

}  // namespace
