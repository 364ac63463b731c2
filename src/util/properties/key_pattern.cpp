/*
 * Matches dotted keys against two pattern languages by recursive descent with backtracking. In
 * each language a pair of functions alternates: one consumes a segment from both pattern and key,
 * the other consumes the separator or wildcard that must follow it. Patterns and keys are passed
 * by value between them, so a failed attempt leaves the caller's position intact for the next try.
 * A match succeeds only when pattern and key run out together.
 */
#include "util/properties/key_pattern.h"

namespace prj {

namespace {

// ---- Dotted patterns: tokens "?", ".", "*" and runs of other characters ----

substring_ref take_dotted_token(substring_ref& pattern) {
    // The empty token is neither a wildcard nor a literal, so callers treat the end of the pattern
    // as a mismatch.
    if (pattern.empty()) return pattern;
    const char* end = pattern.begin() + 1;
    if (*pattern.begin() != '?' && *pattern.begin() != '.' && *pattern.begin() != '*') {
        end = substring_ref(pattern.begin(), pattern.end()).find_first_of("?.*");
    }
    const substring_ref token(pattern.begin(), end);
    pattern = substring_ref(end, pattern.end());
    return token;
}

bool is_token(substring_ref token, char c) {
    return token.size() == 1 && *token.begin() == c;
}
bool is_literal(substring_ref token) {
    return !token.empty() && !is_token(token, '?') && !is_token(token, '.') && !is_token(token, '*');
}

bool dotted_after_segment(substring_ref pattern, substring_ref key);

bool dotted_segment(substring_ref pattern, substring_ref key) {
    const substring_ref token = take_dotted_token(pattern);
    if (is_token(token, '?')) {
        if (key.empty()) return false;
        take_dotted_segment(key);
    } else if (is_literal(token)) {
        if (key.empty() || !(take_dotted_segment(key) == token)) return false;
    } else {
        return false;
    }
    if (pattern.empty() && key.empty()) return true;
    // If only one side has run out, this call ends in false: an empty pattern offers no separator,
    // and an empty key no segment.
    return dotted_after_segment(pattern, key);
}

bool dotted_after_segment(substring_ref pattern, substring_ref key) {
    const substring_ref token = take_dotted_token(pattern);
    if (is_token(token, '.')) return dotted_segment(pattern, key);
    if (!is_token(token, '*')) return false;
    // Tries the rest of the pattern at each key segment in turn, first without skipping any. For
    // "a*b" and "a.x.b", "b" fails against "x", x is dropped, and "b" then matches.
    for (;;) {
        if (dotted_segment(pattern, key)) return true;
        if (key.empty()) return false;
        take_dotted_segment(key);
    }
}

// ---- Path patterns: "//", "/" and runs up to the next "/" ----

enum class PathToken { None, Separator, Descendant, Segment };

PathToken take_path_token(substring_ref& pattern, substring_ref& segment) {
    if (pattern.empty()) return PathToken::None;
    if (*pattern.begin() == '/') {
        // The double slash has to be tested first, or it would be read as two separators with no
        // segment between them.
        if (pattern.size() > 1 && pattern.begin()[1] == '/') {
            pattern.remove_prefix(2);
            return PathToken::Descendant;
        }
        pattern.remove_prefix(1);
        return PathToken::Separator;
    }
    const char* end = pattern.find('/');
    // segment is written only for this kind of token; for the others it keeps its former value.
    segment = substring_ref(pattern.begin(), end);
    pattern = substring_ref(end, pattern.end());
    return PathToken::Segment;
}

bool path_after_segment(substring_ref pattern, substring_ref key);

bool path_segment(substring_ref pattern, substring_ref key) {
    substring_ref segment;
    if (take_path_token(pattern, segment) != PathToken::Segment || key.empty()) return false;
    const substring_ref key_segment = take_dotted_segment(key);
    if (!is_token(segment, '*') && !(key_segment == segment)) return false;
    if (pattern.empty() && key.empty()) return true;
    return path_after_segment(pattern, key);
}

bool path_after_segment(substring_ref pattern, substring_ref key) {
    substring_ref segment;
    const PathToken token = take_path_token(pattern, segment);
    if (token == PathToken::Separator) return path_segment(pattern, key);
    if (token != PathToken::Descendant) return false;
    // With "/a//c" and "a.b.c", "c" is tried against b, b is skipped, and the next try succeeds.
    for (;;) {
        if (path_segment(pattern, key)) return true;
        if (key.empty()) return false;
        take_dotted_segment(key);
    }
}

}  // namespace

bool match_key_pattern(substring_ref pattern, substring_ref key) {
    // An opening star is handled as if a segment had just been matched, which lets it skip leading
    // key segments or none.
    if (!pattern.empty() && *pattern.begin() == '*') return dotted_after_segment(pattern, key);
    return dotted_segment(pattern, key);
}

bool match_key_path(substring_ref pattern, substring_ref key) {
    if (pattern.empty() || *pattern.begin() != '/') return false;
    // The leading slash is consumed as an ordinary separator, so "//c" can also find c below other
    // segments.
    return path_after_segment(pattern, key);
}

}  // namespace prj
