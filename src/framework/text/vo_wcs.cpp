/*
 * Provides the string functions for zero-terminated 16-bit text, written out by hand because
 * wchar_t need not be 16 bits wide. They work on single code units, so a surrogate pair counts as
 * two, and case folding covers ASCII letters alone. The four comparisons share one template that
 * differs by its folding function, and the span functions also drive the tokenizer. The tokenizer
 * keeps its place in a global; the rest hold no state.
 */
#include "framework/text/vo_wcs.h"

#include <cstring>
#include <utility>

namespace {

// Where the next VoWcsTok call resumes, null once the text is used up. There is one for the whole
// program, so only one text can be split at a time.
char16_t* g_tokenPosition = nullptr;

char16_t FoldLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

char16_t FoldUpper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// The set's terminator is not a member, so asking for 0 answers false.
bool InSet(char16_t c, const char16_t* set) {
    for (; *set != 0; ++set) {
        if (*set == c) return true;
    }
    return false;
}

// Answers the difference of the first unequal units after folding, not just a sign: "a" against
// "c" gives -2. A count of 0 or less compares equal.
template <typename Fold>
int32_t Compare(const char16_t* a, const char16_t* b, int32_t count, Fold fold) {
    for (; count > 0; --count, ++a, ++b) {
        int32_t x = fold(*a);
        int32_t y = fold(*b);
        if (x != y) return x - y;
        // Both strings end here, and going on would read past their terminators.
        if (x == 0) break;
    }
    return 0;
}

char16_t Same(char16_t c) { return c; }

constexpr int32_t kUnbounded = 0x7FFFFFFF;

}  // namespace

int32_t VoWcsLen(const char16_t* text) {
    const char16_t* p = text;
    while (*p != 0) ++p;
    return static_cast<int32_t>(p - text);
}

// In bytes with the terminator: "ab" needs 6.
int32_t VoWcsSize(const char16_t* text) { return VoWcsLen(text) * 2 + 2; }

char16_t* VoWcsCpy(char16_t* destination, const char16_t* source) {
    char16_t* d = destination;
    while ((*d++ = *source++) != 0) {
    }
    return destination;
}

char16_t* VoWcsCat(char16_t* destination, const char16_t* source) {
    VoWcsCpy(destination + VoWcsLen(destination), source);
    return destination;
}

char16_t* VoWcsNCpy(char16_t* destination, const char16_t* source, int32_t count) {
    int32_t i = 0;
    for (; i < count && source[i] != 0; ++i) destination[i] = source[i];
    // Pads with zeros up to count: "ab" with 4 writes a, b, 0, 0. With 2 this loop does nothing
    // and the result has no terminator.
    for (; i < count; ++i) destination[i] = 0;
    return destination;
}

// Unlike VoWcsNCpy this ends with a terminator in every case, so the destination needs room for
// count + 1 units after its present text.
char16_t* VoWcsNCat(char16_t* destination, const char16_t* source, int32_t count) {
    char16_t* d = destination + VoWcsLen(destination);
    for (; count > 0 && *source != 0; --count) *d++ = *source++;
    *d = 0;
    return destination;
}

int32_t VoWcsCmp(const char16_t* a, const char16_t* b) { return Compare(a, b, kUnbounded, Same); }

int32_t VoWcsNCmp(const char16_t* a, const char16_t* b, int32_t count) { return Compare(a, b, count, Same); }

// Folding to lower case also settles the order against the characters between Z and a: "_" (95)
// sorts before "A", which is compared as 97.
int32_t VoWcsICmp(const char16_t* a, const char16_t* b) { return Compare(a, b, kUnbounded, FoldLower); }

int32_t VoWcsNICmp(const char16_t* a, const char16_t* b, int32_t count) {
    return Compare(a, b, count, FoldLower);
}

char16_t* VoWcsChr(const char16_t* text, char16_t c) {
    for (;; ++text) {
        // Tested before the terminator, so searching for 0 finds the end of the text. VoWcsRChr
        // agrees, as it starts there.
        if (*text == c) return const_cast<char16_t*>(text);
        if (*text == 0) return nullptr;
    }
}

char16_t* VoWcsRChr(const char16_t* text, char16_t c) {
    for (const char16_t* p = text + VoWcsLen(text);; --p) {
        if (*p == c) return const_cast<char16_t*>(p);
        if (p == text) return nullptr;
    }
}

char16_t* VoWcsStr(const char16_t* text, const char16_t* pattern) {
    // An empty pattern finds nothing, whereas strstr would return the text itself.
    if (*text == 0 || *pattern == 0) return nullptr;
    int32_t n = VoWcsLen(pattern);
    for (; *text != 0; ++text) {
        // Near the end the text's own terminator differs from the pattern and stops the
        // comparison, so nothing beyond it is read.
        if (VoWcsNCmp(text, pattern, n) == 0) return const_cast<char16_t*>(text);
    }
    return nullptr;
}

char16_t* VoWcsPBrk(const char16_t* text, const char16_t* set) {
    for (; *text != 0; ++text) {
        if (InSet(*text, set)) return const_cast<char16_t*>(text);
    }
    return nullptr;
}

int32_t VoWcsSpn(const char16_t* text, const char16_t* set) {
    int32_t n = 0;
    while (text[n] != 0 && InSet(text[n], set)) ++n;
    return n;
}

int32_t VoWcsCSpn(const char16_t* text, const char16_t* set) {
    int32_t n = 0;
    while (text[n] != 0 && !InSet(text[n], set)) ++n;
    return n;
}

char16_t* VoWcsSpnP(const char16_t* text, const char16_t* set) {
    const char16_t* p = text + VoWcsSpn(text, set);
    return *p != 0 ? const_cast<char16_t*>(p) : nullptr;
}

// Pass the text first and null afterwards. Runs of separators count as one: "a,,b" split at ","
// gives "a", "b", then null. The text is changed, and the tokens point into it.
char16_t* VoWcsTok(char16_t* text, const char16_t* separators) {
    if (text != nullptr) g_tokenPosition = text;
    if (g_tokenPosition == nullptr) return nullptr;
    char16_t* token = g_tokenPosition + VoWcsSpn(g_tokenPosition, separators);
    // Only separators were left. Clearing the position makes later null calls return null at once.
    if (*token == 0) {
        g_tokenPosition = nullptr;
        return nullptr;
    }
    char16_t* end = token + VoWcsCSpn(token, separators);
    if (*end != 0) {
        *end = 0;
        // The separator has become the token's terminator, so the next search starts one unit
        // after it.
        g_tokenPosition = end + 1;
    } else {
        g_tokenPosition = nullptr;
    }
    return token;
}

char16_t* VoWcsLwr(char16_t* text) {
    for (char16_t* p = text; *p != 0; ++p) *p = FoldLower(*p);
    return text;
}

char16_t* VoWcsUpr(char16_t* text) {
    for (char16_t* p = text; *p != 0; ++p) *p = FoldUpper(*p);
    return text;
}

char16_t* VoWcsSet(char16_t* text, char16_t value) {
    for (char16_t* p = text; *p != 0; ++p) *p = value;
    return text;
}

char16_t* VoWcsNSet(char16_t* text, char16_t value, int32_t count) {
    for (char16_t* p = text; count > 0 && *p != 0; ++p, --count) *p = value;
    return text;
}

char16_t* VoWcsRev(char16_t* text) {
    // right stays one past the last unit to swap, so an empty or one-unit text is left alone.
    for (char16_t *left = text, *right = text + VoWcsLen(text); left + 1 < right; ++left, --right) {
        std::swap(*left, right[-1]);
    }
    return text;
}

// Size is in bytes, and so is the answer: 2 for a UTF-16 mark in either byte order, else 0.
// Reading byte by byte keeps the test independent of the machine's order and the buffer's
// alignment.
int32_t VoWcsBomSize(const void* buffer, int32_t size) {
    if (buffer == nullptr || size <= 1) return 0;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    bool mark = (bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF);
    return mark ? 2 : 0;
}

int32_t VoWcsHasBom(const void* buffer, int32_t size) { return size >= 2 && VoWcsBomSize(buffer, size) != 0; }
