/*
 * Parses and prints numbers as 16-bit text and decodes backslash escapes. Both parsers share
 * SkipBlanksAndSign, which also starts the count of units used against the limit, and the float
 * parser hands its exponent to the integer parser. The integer printers write digits lowest first
 * through UnsignedDigits and then reverse the buffer. VoWFromFloat instead works in 128-bit
 * integers and 64-bit fixed point, so its digits carry no rounding error. The functions keep no
 * state between calls.
 */
#include "framework/text/vo_wide_convert.h"

#include <cmath>

#include "framework/text/vo_wcs.h"

namespace {

// Digit value of '0'-'9', 'A'-'Z' or 'a'-'z'; 36 for anything else.
int32_t DigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
    if (c >= u'a' && c <= u'z') return c - u'a' + 10;
    // No accepted base exceeds 36, so the single test digit >= base in VoWToInt also stops at
    // other characters and at the terminator.
    return 36;
}

// A null text gets length 0, which the parsers answer with 0 and VoWUnescape with an empty result.
int32_t Length(const char16_t* text) { return text != nullptr ? VoWcsLen(text) : 0; }

// Leading blanks do not count against the limit; a sign does.
const char16_t* SkipBlanksAndSign(const char16_t* p, int32_t count, int32_t* read, bool* negative) {
    while (VoWIsSpace(*p)) ++p;
    *negative = false;
    *read = 0;
    // With the text "  -42", a count of 3 covers the sign and both digits, while a count of 2
    // yields -4.
    if (count > 0 && (*p == u'+' || *p == u'-')) {
        *negative = *p == u'-';
        ++p;
        *read = 1;
    }
    return p;
}

// Leaves the digits in reverse order for the caller to turn round. The do-while gives "0" for a
// value of 0, and base 2 needs up to 32 digits plus the terminator.
char16_t* UnsignedDigits(uint32_t value, char16_t* buffer, int32_t base) {
    int32_t n = 0;
    do {
        int32_t digit = static_cast<int32_t>(value % static_cast<uint32_t>(base));
        buffer[n++] = static_cast<char16_t>(digit < 10 ? u'0' + digit : u'a' + digit - 10);
        value /= static_cast<uint32_t>(base);
    } while (value != 0);
    buffer[n] = 0;
    return buffer;
}

}  // namespace

int32_t VoWIsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int32_t VoWIsSpace(char16_t c) { return (c >= 9 && c <= 13) || c == u' '; }

int32_t VoWToInt(const char16_t* text, int32_t count, int32_t base) {
    if (text == nullptr || count <= 0 || base < 2 || base > 36) return 0;
    int32_t read;
    bool negative;
    const char16_t* p = SkipBlanksAndSign(text, count, &read, &negative);
    uint32_t value = 0;  // wraps like the 32-bit arithmetic it stands for
    for (; read < count; ++read, ++p) {
        int32_t digit = DigitValue(*p);
        if (digit >= base) break;
        value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
    }
    // Negating as unsigned avoids signed overflow: "-2147483648" accumulates 2147483648, whose
    // negation is the same bit pattern and converts to INT32_MIN.
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

int32_t VoWToIntZ(const char16_t* text, int32_t base) { return VoWToInt(text, Length(text), base); }

float VoWToFloat(const char16_t* text, int32_t count) {
    if (text == nullptr || count <= 0) return 0.0f;
    int32_t read;
    bool negative;
    const char16_t* p = SkipBlanksAndSign(text, count, &read, &negative);
    float value = 0.0f;
    for (; read < count && VoWIsDigit(*p); ++read, ++p) value = value * 10.0f + static_cast<float>(*p - u'0');
    if (read < count && *p == u'.') {
        ++read;
        ++p;
        // Each fraction digit adds its own weight: "1.25" is 1 + 2 x 0.1 + 5 x 0.01 in single
        // precision.
        float weight = 0.1f;
        for (; read < count && VoWIsDigit(*p); ++read, ++p) {
            value += static_cast<float>(*p - u'0') * weight;
            weight *= 0.1f;
        }
        if (read < count && (*p == u'e' || *p == u'E')) {
            ++read;
            ++p;
            // The exponent gets only what is left of the limit: "1.5e23" with count 5 has one unit
            // left, reads 2 and gives 150. With nothing left VoWToInt returns 0 and the value
            // stays as it is.
            int32_t exponent = VoWToInt(p, count - read, 10);
            // Stop early once the value cannot change any more, so a huge exponent is cheap.
            bool up = exponent > 0;
            uint32_t steps = up ? static_cast<uint32_t>(exponent) : 0u - static_cast<uint32_t>(exponent);
            // Takes eight decades at a time: an exponent of 10 is one factor of 1e8 here and two
            // factors of 10 in the next loop.
            for (; steps >= 8 && value != 0.0f && std::isfinite(value); steps -= 8) {
                value = up ? value * 1e8f : value / 1e8f;
            }
            for (; steps > 0 && value != 0.0f && std::isfinite(value); --steps) {
                value = up ? value * 10.0f : value / 10.0f;
            }
        }
    }
    return negative ? -value : value;
}

float VoWToFloatZ(const char16_t* text) { return VoWToFloat(text, Length(text)); }

char16_t* VoWFromUInt(uint32_t value, char16_t* buffer, int32_t base) {
    if (buffer == nullptr || base < 2 || base > 36) return nullptr;
    return VoWcsRev(UnsignedDigits(value, buffer, base));
}

char16_t* VoWFromInt(int32_t value, char16_t* buffer, int32_t base) {
    if (buffer == nullptr || base < 2 || base > 36) return nullptr;
    // Other bases show the bit pattern, so -1 in base 16 is "ffffffff".
    if (base != 10 || value >= 0) return VoWFromUInt(static_cast<uint32_t>(value), buffer, base);
    // The magnitude is formed as unsigned because INT32_MIN has no positive int32_t counterpart.
    UnsignedDigits(0u - static_cast<uint32_t>(value), buffer, 10);
    int32_t n = VoWcsLen(buffer);
    // The digits are still reversed, so the sign goes at the end: -42 is "24", then "24-", then
    // "-42".
    buffer[n] = u'-';
    buffer[n + 1] = 0;
    return VoWcsRev(buffer);
}

char16_t* VoWFromFloat(float value, int32_t maximum, char16_t* buffer) {
    if (buffer == nullptr || maximum <= 0) return nullptr;
    int32_t room = maximum - 1;  // units left before the terminator
    int32_t n = 0;
    // Units beyond the room are dropped silently, which always leaves a place for the terminator.
    auto put = [&](char16_t c) {
        if (n < room) buffer[n++] = c;
    };
    if (std::isnan(value) || std::isinf(value)) {
        const char16_t* word = std::isnan(value) ? u"nan" : (value < 0 ? u"-inf" : u"inf");
        for (; *word != 0; ++word) put(*word);
        buffer[n] = 0;
        return buffer;
    }
    // Negative zero compares equal to 0 and prints "0.0" as well.
    if (value == 0.0f) {
        for (const char16_t* p = u"0.0"; *p != 0; ++p) put(*p);
        buffer[n] = 0;
        return buffer;
    }
    if (value < 0.0f) {
        put(u'-');
        value = -value;
    }
    // Every finite float's integer part fits in 128 bits, and a fraction whose lowest bit lies
    // above 2^-64 is exact as a 64-bit fixed-point number, so the digits are the exact ones.
    double whole = std::floor(static_cast<double>(value));
    double fraction = static_cast<double>(value) - whole;
    unsigned __int128 integer = static_cast<unsigned __int128>(whole);
    // The largest float, about 3.4e38, has 39 integer digits.
    char16_t digits[40];
    int32_t count = 0;
    do {
        digits[count++] = static_cast<char16_t>(u'0' + static_cast<int32_t>(integer % 10));
        integer /= 10;
    } while (integer != 0);
    while (count > 0) put(digits[--count]);
    if (n < room) {
        put(u'.');
        // Index of the first fraction digit; the trimming below stops after it, so 2.0 keeps its
        // "2.0".
        int32_t point = n;
        uint64_t fixed = static_cast<uint64_t>(std::ldexp(fraction, 64));
        while (n < room) {
            // Multiplying by 10 moves the next digit into the upper 64 bits and leaves the
            // remainder below: 0.5 is 2^63, and ten times that is 5 x 2^64. Digits are cut, not
            // rounded, so 2.75 with maximum 4 gives "2.7".
            unsigned __int128 product = static_cast<unsigned __int128>(fixed) * 10u;
            put(static_cast<char16_t>(u'0' + static_cast<int32_t>(product >> 64)));
            fixed = static_cast<uint64_t>(product);
        }
        while (n > point + 1 && buffer[n - 1] == u'0') --n;
    }
    buffer[n] = 0;
    return buffer;
}

int32_t VoWUnescape(char16_t* destination, const char16_t* source, int32_t count, int32_t* errorPosition) {
    if (errorPosition != nullptr) *errorPosition = -1;
    if (source == nullptr) {
        if (destination != nullptr) *destination = 0;
        return 0;
    }
    int32_t written = 0;
    // Counts even without a destination, so a first call can measure the text; the buffer then
    // needs one unit more than the result.
    auto put = [&](char16_t c) {
        if (destination != nullptr) destination[written] = c;
        ++written;
    };
    // count limits source units, so an escape uses up two of them. written never runs ahead of i.
    for (int32_t i = 0; i < count && source[i] != 0; ++i) {
        if (source[i] != u'\\') {
            put(source[i]);
            continue;
        }
        if (i + 1 >= count || source[i + 1] == 0) {
            // Here the position is that of the backslash; for an unknown escape below it is that
            // of the letter, since i has already moved on.
            if (errorPosition != nullptr) *errorPosition = i;
            break;
        }
        char16_t mapped;
        switch (source[++i]) {
            case u'a': mapped = 7; break;
            case u'b': mapped = 8; break;
            case u'f': mapped = 12; break;
            case u'n': mapped = 10; break;
            case u'r': mapped = 13; break;
            case u't': mapped = 9; break;
            case u'v': mapped = 11; break;
            case u'"': mapped = 34; break;
            case u'\'': mapped = 39; break;
            case u'\\': mapped = 92; break;
            default:
                // continue goes on with the outer loop, so the text a\qb becomes "ab".
                if (errorPosition == nullptr) continue;
                *errorPosition = i;
                if (destination != nullptr) destination[written] = 0;
                return written;
        }
        put(mapped);
    }
    if (destination != nullptr) destination[written] = 0;
    return written;
}

int32_t VoWUnescapeZ(char16_t* destination, const char16_t* source, int32_t* errorPosition) {
    return VoWUnescape(destination, source, Length(source), errorPosition);
}
