/*
 * Converts between UTF-8 and 16-bit units on top of one strict sequence decoder. utf8_decode
 * reduces its result to a unit and gives the zero byte an answer of its own, and the reading loops
 * advance by the count it returns; utf8_count_chars goes by lead bytes instead. In the other
 * direction, utf8_unit_length must agree with utf8_encode_unit, since the capacity check relies on
 * it before writing.
 */
#include "util/text/utf_convert.h"

namespace prj {

namespace detail {

int decode_utf8_sequence(const unsigned char* b, std::size_t available, uint32_t* code_point) {
    if (available == 0) return -1;
    const unsigned lead = b[0];
    int length;
    // The allowed range of the second byte, narrowed below for four lead bytes; later bytes take
    // the full continuation range.
    unsigned second_lo = 0x80, second_hi = 0xBF;
    uint32_t value;
    if (lead < 0x80) {
        *code_point = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        // A smaller second byte would encode a value below 0x800, which has a shorter form.
        if (lead == 0xE0) second_lo = 0xA0;
        // ED A0 would begin the surrogates at U+D800.
        if (lead == 0xED) second_hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        // A smaller second byte would encode a value below 0x10000.
        if (lead == 0xF0) second_lo = 0x90;
        // F4 90 would already be 0x110000, past the last code point.
        if (lead == 0xF4) second_hi = 0x8F;
    } else {
        // Continuation bytes, C0 and C1 (overlong forms only) and F5 upwards cannot lead.
        return -1;
    }
    if (available < static_cast<std::size_t>(length)) return -2;
    // Checked byte by byte so that a zero byte (never a continuation) stops the reading.
    for (int i = 1; i < length; ++i) {
        const unsigned c = b[i];
        const unsigned lo = i == 1 ? second_lo : 0x80;
        const unsigned hi = i == 1 ? second_hi : 0xBF;
        if (c < lo || c > hi) return -1;
        // For E3 81 82 the value goes from 3 to 0xC1 to 0x3042.
        value = (value << 6) | (c & 0x3F);
    }
    *code_point = value;
    return length;
}

}  // namespace detail

namespace {

// Lead-byte sequence length without validation; 0 for a byte that cannot lead.
int lead_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Enough for any one sequence; the decoder stops at a zero byte before reading further.
constexpr std::size_t kTerminatedAvailable = 4;

}  // namespace

int utf8_decode(char16_t* out, const char* text, std::size_t available) {
    if (text == nullptr) return 0;
    if (available == 0) return -1;
    // The decoder would answer 1 for a zero byte; the loops below need 0 to see the end of the
    // text.
    if (text[0] == '\0') {
        if (out != nullptr) *out = 0;
        return 0;
    }
    uint32_t cp = 0;
    const int n = detail::decode_utf8_sequence(reinterpret_cast<const unsigned char*>(text), available, &cp);
    if (n > 0 && out != nullptr) *out = static_cast<char16_t>(cp & 0xFFFF);
    return n;
}

int utf8_encode_unit(char* out, char16_t unit) {
    if (out == nullptr) return 0;
    if (unit < 0x80) {
        out[0] = static_cast<char>(unit);
        return 1;
    }
    if (unit < 0x800) {
        out[0] = static_cast<char>(0xC0 | (unit >> 6));
        out[1] = static_cast<char>(0x80 | (unit & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (unit >> 12));
    out[1] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (unit & 0x3F));
    return 3;
}

int utf8_unit_length(char16_t unit) {
    return unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
}

bool is_printable_unit(char16_t unit) {
    return unit >= 32 && unit != 127;
}

bool is_space_unit(char16_t unit) {
    return (unit >= 9 && unit <= 13) || unit == 32;
}

// The text must end in a zero byte even when a limit is given: the character that crosses the
// limit is decoded before its length is compared, and an invalid one there still gives -1.
int utf8_prefix_length(const char* text, int limit) {
    int length = 0;
    while (limit < 0 || length < limit) {
        const int n = utf8_decode(nullptr, text + length, kTerminatedAvailable);
        if (n == 0) break;
        if (n < 0) return -1;
        if (limit >= 0 && length + n > limit) break;
        length += n;
    }
    return length;
}

int utf8_count_chars(const char* text, int limit) {
    int count = 0;
    const char* p = text;
    while ((limit < 0 || count < limit) && *p != '\0') {
        const int n = lead_length(static_cast<unsigned char>(*p));
        if (n == 0) return -1;
        ++p;
        // A sequence broken off by the zero byte still counts as one character.
        for (int i = 1; i < n && *p != '\0'; ++i) ++p;
        ++count;
    }
    return count;
}

int utf16_utf8_length(const char16_t* text, int limit) {
    int length = 0;
    for (const char16_t* p = text; *p != 0; ++p) {
        const int n = utf8_unit_length(*p);
        if (limit >= 0 && length + n > limit) break;
        length += n;
    }
    return length;
}

// out needs room for n units. When all n are decoded no zero unit is added.
int utf8_to_utf16_n(char16_t* out, const char* text, int n) {
    const char* p = text;
    for (int i = 0; i < n; ++i) {
        const int used = utf8_decode(&out[i], p, kTerminatedAvailable);
        if (used == 0) return i;
        if (used < 0) return -1;
        p += used;
    }
    return n;
}

int utf8_to_utf16(char16_t* out, std::size_t capacity, const char* bytes, std::size_t count) {
    std::size_t stored = 0;
    std::size_t pos = 0;
    while (pos < count && stored < capacity) {
        const int used = utf8_decode(&out[stored], bytes + pos, count - pos);
        // A cut-short tail is not an error here: the units before it are kept and it is left out.
        if (used == 0 || used == -2) break;
        if (used < 0) return -1;
        pos += static_cast<std::size_t>(used);
        ++stored;
    }
    // A full output gets no zero unit, so the caller must go by the count.
    if (stored < capacity) out[stored] = 0;
    return static_cast<int>(stored);
}

int utf16_to_utf8(char* out, const char16_t** text, std::size_t capacity) {
    const char16_t* p = *text;
    if (out == nullptr) {
        *text = nullptr;
        return utf16_utf8_length(p, -1);
    }
    std::size_t written = 0;
    for (; *p != 0; ++p) {
        const std::size_t n = static_cast<std::size_t>(utf8_unit_length(*p));
        // Checked before writing, so a character is stored whole or not at all. With capacity 4,
        // two three-byte units store only the first and *text points at the second.
        if (written + n > capacity) {
            *text = p;
            return static_cast<int>(written);
        }
        written += static_cast<std::size_t>(utf8_encode_unit(out + written, *p));
    }
    if (written < capacity) {
        out[written] = '\0';
        *text = nullptr;
    } else {
        *text = p;  // the terminator itself did not fit
    }
    return static_cast<int>(written);
}

std::u16string utf8_to_wstring(const char* bytes, std::size_t count) {
    std::u16string result;
    std::size_t pos = 0;
    while (pos < count) {
        char16_t unit = 0;
        const int used = utf8_decode(&unit, bytes + pos, count - pos);
        if (used == 0 || used == -2) break;
        // Discards what was already decoded; the caller cannot tell this from an empty input.
        if (used < 0) return std::u16string();
        result.push_back(unit);
        pos += static_cast<std::size_t>(used);
    }
    return result;
}

std::u16string utf8_to_wstring(const std::string& text) {
    return utf8_to_wstring(text.data(), text.size());
}

}  // namespace prj
