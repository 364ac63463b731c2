#include "util/text/number_parse.h"

#include <cerrno>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <limits>

#include "util/text/utf_convert.h"

namespace prj {

namespace {

constexpr unsigned char kNoDigit = 127;

struct DigitTable {
    unsigned char value[256];
    constexpr DigitTable() : value() {
        for (int i = 0; i < 256; ++i) value[i] = kNoDigit;
        for (int i = 0; i < 10; ++i) value['0' + i] = static_cast<unsigned char>(i);
        for (int i = 0; i < 26; ++i) {
            value['A' + i] = static_cast<unsigned char>(10 + i);
            value['a' + i] = static_cast<unsigned char>(10 + i);
        }
    }
};
constexpr DigitTable kDigits;

unsigned digit_of(char c) {
    return kDigits.value[static_cast<unsigned char>(c)];
}
unsigned digit_of(char16_t c) {
    return c < 256 ? kDigits.value[c] : kNoDigit;
}

bool is_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool is_space(char16_t c) {
    return is_space_unit(c);
}

// Case-insensitive match of an ASCII word at p (the caller checked that n units remain).
template <class C>
bool matches_word(const C* p, const char* word, int n) {
    for (int i = 0; i < n; ++i) {
        unsigned c = static_cast<unsigned>(p[i]);
        if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
        if (c != static_cast<unsigned char>(word[i])) return false;
    }
    return true;
}

template <class C>
bool is_name_char(C c) {
    const unsigned u = static_cast<unsigned>(c);
    return u == '_' || (u < 128 && digit_of(c) != kNoDigit);
}

// Saturates far beyond any representable exponent, so huge exponent texts still overflow or
// underflow instead of wrapping.
constexpr long long kExponentCap = 100000000;
constexpr int kScaleCap = 100000;

// Digits a mantissa can take before its running value passes max / 10 (310 for double), with
// room for the exponent written after them.
constexpr int kMaxDigits = 320;
struct Digits {
    char text[kMaxDigits + 24];
    int count = 0;
};

template <class F>
struct Limits {
    static constexpr F kMax = std::numeric_limits<F>::max();
    static constexpr F kMin = std::numeric_limits<F>::min();
};

template <class F, class C>
F parse_floating(const C* begin, const C*& end) {
    const C* const e = end;
    const C* p = begin;
    while (p < e && is_space(*p)) ++p;
    bool negative = false;
    if (p < e && (*p == C('+') || *p == C('-'))) {
        negative = *p == C('-');
        ++p;
    }
    const C* const after_sign = p;
    const F fit_limit = Limits<F>::kMax / F(10);
    // The running value decides which digits are taken; the taken digits (from the first nonzero
    // one) are converted at the end, correctly rounded.
    F value = 0;
    Digits digits;
    long long exponent = 0;
    bool any_digit = false;
    bool point = false;
    for (; p < e; ++p) {
        if (*p == C('.')) {
            if (point) break;
            point = true;
            continue;
        }
        const unsigned d = digit_of(*p);
        if (d > 9) break;
        any_digit = true;
        if (value <= fit_limit && digits.count < kMaxDigits) {
            value = value * F(10) + F(static_cast<int>(d));
            if (digits.count > 0 || d != 0) digits.text[digits.count++] = static_cast<char>('0' + d);
            if (point) --exponent;
        } else if (!point) {
            ++exponent;
        }
    }
    if (!any_digit) {
        p = after_sign;
        const long remaining = static_cast<long>(e - p);
        if (remaining >= 3 && matches_word(p, "INF", 3)) {
            p += remaining >= 8 && matches_word(p + 3, "INITY", 5) ? 8 : 3;
            end = p;
            const F inf = std::numeric_limits<F>::infinity();
            return negative ? -inf : inf;
        }
        if (remaining >= 3 && matches_word(p, "NAN", 3)) {
            p += 3;
            if (p < e && *p == C('(')) {
                const C* q = p + 1;
                while (q < e && is_name_char(*q)) ++q;
                if (q < e && *q == C(')')) p = q + 1;
            }
            end = p;
            return std::numeric_limits<F>::quiet_NaN();
        }
        end = begin;
        return 0;
    }
    if (p < e && (*p == C('e') || *p == C('E'))) {
        const C* q = p + 1;
        bool exp_negative = false;
        if (q < e && (*q == C('+') || *q == C('-'))) {
            exp_negative = *q == C('-');
            ++q;
        }
        long long exp_value = 0;
        const C* digits_start = q;
        for (; q < e && digit_of(*q) <= 9; ++q) {
            if (exp_value < kExponentCap) exp_value = exp_value * 10 + digit_of(*q);
        }
        if (q != digits_start) {
            exponent += exp_negative ? -exp_value : exp_value;
            p = q;
        }
    }
    end = p;
    if (digits.count == 0) return negative ? -F(0) : F(0);
    if (exponent > kScaleCap) exponent = kScaleCap;
    if (exponent < -kScaleCap) exponent = -kScaleCap;
    // The digits as "DDDDe<exponent>": the value is their integer times ten to the exponent.
    char* tail = digits.text + digits.count;
    *tail++ = 'e';
    tail = std::to_chars(tail, digits.text + sizeof(digits.text), exponent).ptr;
    F r = 0;
    const std::from_chars_result read = std::from_chars(digits.text, tail, r);
    // Out of range: above the largest value when the integer part has digits, else below zero's
    // neighbours.
    const bool overflow = read.ec == std::errc::result_out_of_range && digits.count + exponent > 0;
    if (overflow || r > Limits<F>::kMax) {
        errno = ERANGE;
        const F inf = std::numeric_limits<F>::infinity();
        return negative ? -inf : inf;
    }
    // Subnormal results count as underflow.
    if (read.ec != std::errc() || r < Limits<F>::kMin) {
        errno = ERANGE;
        return F(0);
    }
    return negative ? -r : r;
}

template <class U>
struct IntegerScan {
    U value = 0;
    bool negative = false;
    bool overflow = false;
};

// Answers false when nothing was parsed (end is then begin).
template <class U, class C>
bool scan_integer(const C* begin, const C*& end, int base, IntegerScan<U>& out) {
    const C* const e = end;
    const C* p = begin;
    end = begin;
    if (base != 0 && (base < 2 || base > 36)) return false;
    while (p < e && is_space(*p)) ++p;
    if (p == e) return false;
    if (*p == C('+') || *p == C('-')) {
        out.negative = *p == C('-');
        if (++p == e) return false;
    }
    bool prefixed = false;
    if ((base == 0 || base == 16) && e - p >= 2 && p[0] == C('0') && (p[1] == C('x') || p[1] == C('X'))) {
        base = 16;
        p += 2;
        prefixed = true;
    } else if (base == 0) {
        base = *p == C('0') ? 8 : 10;
    }
    const U max = std::numeric_limits<U>::max();
    const U ubase = static_cast<U>(base);
    const U limit = max / ubase;
    const U last = max % ubase;
    const C* digits_start = p;
    for (; p < e; ++p) {
        const unsigned d = digit_of(*p);
        if (d >= static_cast<unsigned>(base)) break;
        if (out.overflow) continue;
        if (out.value < limit || (out.value == limit && d <= last)) {
            out.value = out.value * ubase + d;
        } else {
            out.overflow = true;
        }
    }
    if (p == digits_start) {
        if (!prefixed) return false;
        out.value = 0;
        out.negative = false;
        end = p - 1;  // at the 'x'
        return true;
    }
    end = p;
    return true;
}

template <class S, class C>
S parse_signed(const C* begin, const C*& end, int base) {
    using U = std::make_unsigned_t<S>;
    IntegerScan<U> scan;
    if (!scan_integer(begin, end, base, scan)) return 0;
    const U magnitude_limit = static_cast<U>(std::numeric_limits<S>::max()) + 1;
    if (scan.negative) {
        if (scan.overflow || scan.value > magnitude_limit) {
            errno = ERANGE;
            return std::numeric_limits<S>::min();
        }
        return static_cast<S>(U(0) - scan.value);
    }
    if (scan.overflow || scan.value > magnitude_limit - 1) {
        errno = ERANGE;
        return std::numeric_limits<S>::max();
    }
    return static_cast<S>(scan.value);
}

template <class U, class C>
U parse_unsigned(const C* begin, const C*& end, int base) {
    IntegerScan<U> scan;
    if (!scan_integer(begin, end, base, scan)) return 0;
    if (scan.overflow) {
        errno = ERANGE;
        return scan.negative ? U(0) : std::numeric_limits<U>::max();
    }
    return scan.negative ? static_cast<U>(U(0) - scan.value) : scan.value;
}

template <class C>
const C* terminator_of(const C* text) {
    while (*text != 0) ++text;
    return text;
}

// Runs a range parser over a NUL-terminated text and reports the stop position when asked.
template <class C, class Parse>
auto parse_terminated(const C* text, const C** stop, Parse parse) {
    const C* end = terminator_of(text);
    auto value = parse(text, end);
    if (stop != nullptr) *stop = end;
    return value;
}

}  // namespace

#define PRJ_RANGE_PARSERS(C)                                                                      \
    double parse_double(const C* b, const C*& e) { return parse_floating<double>(b, e); }        \
    long double parse_long_double(const C* b, const C*& e) { return parse_floating<double>(b, e); } \
    float parse_float(const C* b, const C*& e) { return parse_floating<float>(b, e); }           \
    int32_t parse_long(const C* b, const C*& e, int base) { return parse_signed<int32_t>(b, e, base); } \
    uint32_t parse_ulong(const C* b, const C*& e, int base) { return parse_unsigned<uint32_t>(b, e, base); } \
    int64_t parse_llong(const C* b, const C*& e, int base) { return parse_signed<int64_t>(b, e, base); } \
    uint64_t parse_ullong(const C* b, const C*& e, int base) { return parse_unsigned<uint64_t>(b, e, base); }

PRJ_RANGE_PARSERS(char)
PRJ_RANGE_PARSERS(char16_t)
#undef PRJ_RANGE_PARSERS

#define PRJ_TERMINATED_PARSERS(C)                                                                 \
    double parse_double(const C* t, const C** s) {                                                \
        return parse_terminated(t, s, [](const C* b, const C*& e) { return parse_double(b, e); }); \
    }                                                                                             \
    float parse_float(const C* t, const C** s) {                                                  \
        return parse_terminated(t, s, [](const C* b, const C*& e) { return parse_float(b, e); });  \
    }                                                                                             \
    int32_t parse_long(const C* t, const C** s, int base) {                                       \
        return parse_terminated(t, s, [base](const C* b, const C*& e) { return parse_long(b, e, base); }); \
    }                                                                                             \
    uint32_t parse_ulong(const C* t, const C** s, int base) {                                     \
        return parse_terminated(t, s, [base](const C* b, const C*& e) { return parse_ulong(b, e, base); }); \
    }                                                                                             \
    int64_t parse_llong(const C* t, const C** s, int base) {                                      \
        return parse_terminated(t, s, [base](const C* b, const C*& e) { return parse_llong(b, e, base); }); \
    }                                                                                             \
    uint64_t parse_ullong(const C* t, const C** s, int base) {                                    \
        return parse_terminated(t, s, [base](const C* b, const C*& e) { return parse_ullong(b, e, base); }); \
    }

PRJ_TERMINATED_PARSERS(char)
PRJ_TERMINATED_PARSERS(char16_t)
#undef PRJ_TERMINATED_PARSERS

long double parse_long_double(const char* text, const char** stop) {
    return parse_terminated(text, stop, [](const char* b, const char*& e) { return parse_long_double(b, e); });
}

long double parse_long_double(const char16_t* text, const char16_t** stop) {
    return parse_terminated(text, stop, [](const char16_t* b, const char16_t*& e) { return parse_long_double(b, e); });
}

double ParseDouble(const char* begin, const char* end) {
    return parse_double(begin, end);
}

float ParseFloat(const char* begin, const char* end) {
    return static_cast<float>(parse_double(begin, end));
}

int32_t ParseLong(const char* begin, const char* end, int base) {
    return parse_long(begin, end, base);
}

uint32_t ParseUnsignedLong(const char* begin, const char* end, int base) {
    return parse_ulong(begin, end, base);
}

}  // namespace prj
