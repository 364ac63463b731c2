/*
 * Counts line ends and rewrites them as CR, LF or CR LF. Three templates do the work for both
 * character widths, and the public functions are thin wrappers that turn the 16-bit results into
 * bytes. Callers ask for the converted size first, allocate that much, then convert; both steps
 * treat CR LF as one line end, which keeps the size and the output in agreement. The length alone
 * bounds the text, so a zero inside it is an ordinary character.
 */
#include "framework/text/vo_line_end.h"

namespace {

template <typename Char>
void Count(VoLineEndCounts* out, const Char* text, int32_t length) {
    VoLineEndCounts counts{0, 0, 0, 0};
    for (int32_t i = 0; text != nullptr && i < length; ++i) {
        if (text[i] == '\r') {
            // The look-ahead stays within length, so a CR in last place is a lone one. "\r\r\n"
            // counts one lone CR and one pair.
            if (i + 1 < length && text[i + 1] == '\n') {
                ++counts.crLf;
                ++i;
            } else {
                ++counts.loneCr;
            }
        } else if (text[i] == '\n') {
            ++counts.loneLf;
        }
    }
    counts.total = counts.loneCr + counts.loneLf + counts.crLf;
    if (out != nullptr) *out = counts;
}

template <typename Char>
int32_t ConvertedSize(int32_t mode, const Char* text, int32_t length) {
    if (text == nullptr || length <= 0 || mode < 0 || mode > VO_LINE_END_CRLF) return 0;
    VoLineEndCounts counts;
    Count(&counts, text, length);
    // Each lone CR or LF grows by one character and pairs keep their size: "a\rb\n" needs 4 + 1 +
    // 1 + 1 = 7. In the other modes each pair shrinks by one instead.
    if (mode == VO_LINE_END_CRLF) return length + 1 + counts.loneCr + counts.loneLf;
    return length + 1 - counts.crLf;
}

template <typename Char>
int32_t Convert(Char* destination, int32_t mode, const Char* source, int32_t length) {
    if (destination == nullptr || source == nullptr || length <= 0 || mode < 0 || mode > VO_LINE_END_CRLF) {
        return 0;
    }
    int32_t n = 0;
    for (int32_t i = 0; i < length; ++i) {
        Char c = source[i];
        if (c != '\r' && c != '\n') {
            destination[n++] = c;
            continue;
        }
        if (c == '\r' && i + 1 < length && source[i + 1] == '\n') ++i;
        // CR LF mode passes both tests and so writes both characters, in that order.
        if (mode != VO_LINE_END_LF) destination[n++] = '\r';
        if (mode != VO_LINE_END_CR) destination[n++] = '\n';
    }
    destination[n++] = 0;
    return n;
}

}  // namespace

void VoLineEndCount(VoLineEndCounts* out, const char* text, int32_t length) { Count(out, text, length); }

void VoWLineEndCount(VoLineEndCounts* out, const char16_t* text, int32_t length) { Count(out, text, length); }

int32_t VoLineEndConvertedSize(int32_t mode, const char* text, int32_t length) {
    return ConvertedSize(mode, text, length);
}

int32_t VoWLineEndConvertedSize(int32_t mode, const char16_t* text, int32_t length) {
    return ConvertedSize(mode, text, length) * 2;
}

int32_t VoLineEndConvert(char* destination, int32_t mode, const char* source, int32_t length) {
    return Convert(destination, mode, source, length);
}

int32_t VoWLineEndConvert(char16_t* destination, int32_t mode, const char16_t* source, int32_t length) {
    return Convert(destination, mode, source, length) * 2;
}
