/*
 * Gives the C string functions 32-bit signed lengths and counts and adds a few that the standard
 * library lacks, such as reversing and filling in place. Nearly all of them expect non-null,
 * terminated strings, and those that write trust the caller for enough room. Searches take const
 * text but return a writable pointer into it.
 */
#include "framework/text/vo_str.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// Converted directly, a negative count would become a huge size_t and remove the limit.
size_t Count(int32_t count) { return count > 0 ? static_cast<size_t>(count) : 0; }

}  // namespace

int32_t VoStrCmp(const char* a, const char* b) {
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    // Ends at the first difference or at a shared terminator. Comparing as unsigned puts bytes
    // from 0x80 up after ASCII, whether or not plain char is signed.
    while (*x == *y && *x != 0) {
        ++x;
        ++y;
    }
    return *x < *y ? -1 : (*x > *y ? 1 : 0);
}

char* VoStrCpy(char* destination, const char* source) { return strcpy(destination, source); }

char* VoStrCat(char* destination, const char* source) { return strcat(destination, source); }

int32_t VoStrLen(const char* text) { return static_cast<int32_t>(strlen(text)); }

int32_t VoStrSize(const char* text) { return VoStrLen(text) + 1; }

char* VoStrRev(char* text) {
    // right points one past the last byte left to swap. For "abc" one swap leaves left at 1 and
    // right at 2, and the middle byte stays; an empty string is never entered.
    for (char *left = text, *right = text + strlen(text); left + 1 < right; ++left, --right) {
        std::swap(*left, right[-1]);
    }
    return text;
}

char* VoStrSet(char* text, int32_t value) {
    for (char* p = text; *p != 0; ++p) *p = static_cast<char>(value);
    return text;
}

char* VoStrNSet(char* text, int32_t value, int32_t count) {
    for (char* p = text; count > 0 && *p != 0; ++p, --count) *p = static_cast<char>(value);
    return text;
}

char* VoStrSpnP(const char* text, const char* set) {
    const char* p = text + strspn(text, set);
    return *p != 0 ? const_cast<char*>(p) : nullptr;
}

int32_t VoSnprintf(char* buffer, int32_t size, const char* format, ...) {
    if (buffer == nullptr || size <= 0 || format == nullptr) return 0;
    va_list args;
    va_start(args, format);
    int result = vsnprintf(buffer, static_cast<size_t>(size), format, args);
    va_end(args);
    // This is the length of the full formatted text, so a result of size or more means the output
    // was cut; a negative one reports a formatting error.
    return result;
}

int32_t VoStrCSpn(const char* text, const char* set) { return static_cast<int32_t>(strcspn(text, set)); }

char* VoStrChr(const char* text, int32_t c) { return const_cast<char*>(strchr(text, c)); }

int32_t VoStrNCmp(const char* a, const char* b, int32_t count) { return strncmp(a, b, Count(count)); }

char* VoStrPBrk(const char* text, const char* set) { return const_cast<char*>(strpbrk(text, set)); }

char* VoStrRChr(const char* text, int32_t c) { return const_cast<char*>(strrchr(text, c)); }

int32_t VoStrSpn(const char* text, const char* set) { return static_cast<int32_t>(strspn(text, set)); }

char* VoStrStr(const char* text, const char* pattern) { return const_cast<char*>(strstr(text, pattern)); }

// strtok remembers its place between calls and writes terminators into the text, so two strings
// cannot be split alternately.
char* VoStrTok(char* text, const char* separators) { return strtok(text, separators); }

char* VoStrNCat(char* destination, const char* source, int32_t count) {
    // strncat adds a terminator after the copied bytes, so the destination needs room for count +
    // 1 more.
    return strncat(destination, source, Count(count));
}

char* VoStrNCpy(char* destination, const char* source, int32_t count) {
    // strncpy fills the rest with zeros, but writes no terminator when the source has count bytes
    // or more.
    return strncpy(destination, source, Count(count));
}
