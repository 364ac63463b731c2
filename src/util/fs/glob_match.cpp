#include "util/fs/glob_match.h"

#include <cstring>

namespace prj {

namespace {

constexpr int kMatch = 0;
constexpr int kNoMatch = 1;

struct Matcher {
    bool pathname;
    bool period;
    const char* text;  // start of the text: the first leading position

    // Whether a position starts a name: the text's start, or (with both rules) after a slash.
    // Under GLOB_PATHNAME only a literal slash consumes "/", so this follows from the position.
    bool leading(const char* s) const { return s == text || (pathname && period && s[-1] == '/'); }

    // Whether a wildcard may not consume the character at s.
    bool refuses(const char* s, const char* se) const {
        return s == se || (pathname && *s == '/') || (period && *s == '.' && leading(s));
    }

    // Reads the bracket expression after "[" at p; answers the position after its "]" (null when
    // the pattern ends first) and whether ch is selected.
    static const char* bracket(const char* p, const char* pe, unsigned char ch, bool* selected) {
        bool negate = false;
        if (p < pe && *p == '!') {
            negate = true;
            ++p;
        }
        bool member = false;
        bool first = true;
        for (;;) {
            if (p == pe) return nullptr;
            const unsigned char c = static_cast<unsigned char>(*p++);
            if (c == ']' && !first) break;
            first = false;
            if (p + 1 < pe && *p == '-' && p[1] != ']') {
                // Steps a byte at a time with wrap-around, so a reversed range wraps past 255.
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

    // Matches one pattern element other than "*" at p against s; on success advances both.
    bool step(const char*& p, const char* pe, const char*& s, const char* se) const {
        const char c = *p;
        if (c == '?' || c == '[') {
            if (refuses(s, se)) return false;
            const char* next = p + 1;
            if (c == '[') {
                bool selected = false;
                next = bracket(next, pe, static_cast<unsigned char>(*s), &selected);
                if (next == nullptr || !selected) return false;
            }
            p = next;
            ++s;
            return true;
        }
        if (s == se || *s != c) return false;
        ++p;
        ++s;
        return true;
    }

    // Only the latest star is ever retried: a wildcard consumes any run of characters it does not
    // refuse, and what it refuses depends on the position alone (a slash is consumed only by a
    // literal slash, so an earlier star could not move the text a later star sees past one). So
    // when the elements after the latest star fail, letting an earlier star take more cannot help,
    // and the work stays within pattern length times text length.
    int match(const char* p, const char* pe, const char* s, const char* se) const {
        const char* starPattern = nullptr;  // the elements after the latest star
        const char* starText = nullptr;     // where they are tried next
        for (;;) {
            if (p < pe && *p == '*') {
                while (p < pe && *p == '*') ++p;
                if (p == pe) {
                    for (; s < se; ++s)
                        if (refuses(s, se)) return kNoMatch;
                    return kMatch;
                }
                starPattern = p;
                starText = s;
                continue;
            }
            if (p < pe && step(p, pe, s, se)) continue;
            if (p == pe && s == se) return kMatch;
            if (starPattern == nullptr || refuses(starText, se)) return kNoMatch;
            p = starPattern;
            s = ++starText;
        }
    }
};

}  // namespace

int glob_match(const char* pattern, const char* text, int flags) {
    if (pattern == nullptr || text == nullptr) return kNoMatch;
    const Matcher matcher{(flags & GLOB_PATHNAME) != 0, (flags & GLOB_PERIOD) != 0, text};
    return matcher.match(pattern, pattern + std::strlen(pattern), text, text + std::strlen(text));
}

}  // namespace prj
