#include "util/fs/glob_match.h"

#include <cstring>

namespace prj {

namespace {

constexpr int kMatch = 0;
constexpr int kNoMatch = 1;

struct Matcher {
    bool pathname;
    bool period;

    // Whether a wildcard may not consume the character at s.
    bool refuses(const char* s, const char* se, bool leading) const {
        return s == se || (pathname && *s == '/') || (period && leading && *s == '.');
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

    int match(const char* p, const char* pe, const char* s, const char* se, bool leading) const {
        while (p < pe) {
            const char c = *p++;
            if (c == '*') {
                while (p < pe && *p == '*') ++p;
                if (p == pe) {
                    if (s == se) return kMatch;
                    if (refuses(s, se, leading)) return kNoMatch;
                    if (pathname && std::memchr(s, '/', static_cast<size_t>(se - s)) != nullptr)
                        return kNoMatch;
                    return kMatch;
                }
                for (;;) {
                    const int result = match(p, pe, s, se, leading);
                    if (result != kNoMatch) return result;
                    if (refuses(s, se, leading)) return kNoMatch;
                    ++s;
                    leading = false;
                }
            }
            if (c == '?') {
                if (refuses(s, se, leading)) return kNoMatch;
                ++s;
                leading = false;
                continue;
            }
            if (c == '[') {
                if (refuses(s, se, leading)) return kNoMatch;
                bool selected = false;
                p = bracket(p, pe, static_cast<unsigned char>(*s), &selected);
                if (p == nullptr || !selected) return kNoMatch;
                ++s;
                leading = false;
                continue;
            }
            if (s == se || *s != c) return kNoMatch;
            ++s;
            leading = pathname && period && c == '/';
        }
        return s == se ? kMatch : kNoMatch;
    }
};

}  // namespace

int glob_match(const char* pattern, const char* text, int flags) {
    if (pattern == nullptr || text == nullptr) return kNoMatch;
    const Matcher matcher{(flags & GLOB_PATHNAME) != 0, (flags & GLOB_PERIOD) != 0};
    return matcher.match(pattern, pattern + std::strlen(pattern), text, text + std::strlen(text), true);
}

}  // namespace prj
