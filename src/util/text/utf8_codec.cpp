/*
 * Encodes a code point by cutting it into six-bit groups behind a lead byte, and decodes through
 * the strict decoder shared with the 16-bit conversions, narrowing its answers to this interface.
 */
#include "util/text/utf8_codec.h"

#include "util/text/utf_convert.h"

namespace prj {

void AppendUtf8(std::string& text, uint32_t cp) {
    if (cp < 0x80) {
        text.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        text.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        text.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // U+3042 splits into 3, 1 and 2, giving the bytes E3 81 82.
        text.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        text.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp <= 0x10FFFF) {
        text.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        text.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string Utf8FromCodePoint(uint32_t code_point) {
    std::string text;
    AppendUtf8(text, code_point);
    return text;
}

int DecodeUtf8(uint32_t* out, const char* bytes, std::size_t length) {
    if (bytes == nullptr) return 0;
    if (length == 0) return -1;
    uint32_t cp = 0;
    const int n = detail::decode_utf8_sequence(reinterpret_cast<const unsigned char*>(bytes), length, &cp);
    // The decoder's -2 for a cut-short sequence becomes -1 here.
    if (n < 0) return -1;
    if (out != nullptr) *out = cp;
    // The decoder counts a NUL as one byte; this interface answers 0.
    return cp == 0 ? 0 : n;
}

}  // namespace prj
