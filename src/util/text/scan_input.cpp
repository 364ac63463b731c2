#include "util/text/scan_input.h"

#include <cctype>
#include <cstdint>

#include "util/text/number_parse.h"
#include "util/text/utf_convert.h"

namespace prj {

namespace {

enum class Length { kNone, kHH, kH, kL, kLL, kJ, kZ, kT, kBigL };

struct Args {
    va_list ap;
};

bool is_white(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}
bool is_white(char16_t c) {
    return is_space_unit(c);
}

char low_byte(char c) {
    return c;
}
char low_byte(char16_t c) {
    return static_cast<char>(c & 0xFF);
}

template <class C>
struct Reader {
    const C* input;
    std::size_t length;
    std::size_t pos = 0;
    int assigned = 0;

    bool at_end() const { return pos >= length; }
    void skip_white() {
        while (!at_end() && is_white(input[pos])) ++pos;
    }
    // End of a field that may take at most width characters (-1: unbounded).
    const C* field_end(int width) const {
        if (width < 0 || static_cast<std::size_t>(width) >= length - pos) return input + length;
        return input + pos + static_cast<std::size_t>(width);
    }
};

void store_signed(Args& a, Length length, int64_t v) {
    switch (length) {
        case Length::kHH: *va_arg(a.ap, signed char*) = static_cast<signed char>(v); break;
        case Length::kH: *va_arg(a.ap, short*) = static_cast<short>(v); break;
        case Length::kL: *va_arg(a.ap, long*) = static_cast<long>(v); break;
        case Length::kLL: *va_arg(a.ap, long long*) = static_cast<long long>(v); break;
        case Length::kJ: *va_arg(a.ap, intmax_t*) = static_cast<intmax_t>(v); break;
        case Length::kZ: *va_arg(a.ap, size_t*) = static_cast<size_t>(v); break;
        case Length::kT: *va_arg(a.ap, ptrdiff_t*) = static_cast<ptrdiff_t>(v); break;
        default: *va_arg(a.ap, int*) = static_cast<int>(v); break;
    }
}

bool is_wide_integer(Length length) {
    return length == Length::kL || length == Length::kLL || length == Length::kJ || length == Length::kZ ||
           length == Length::kT;
}

// One integer conversion; answers false when the parser consumed nothing.
template <class C>
bool scan_integer(Reader<C>& r, int conversion, Length length, int width, bool suppress, Args& a) {
    r.skip_white();
    const C* begin = r.input + r.pos;
    const C* end = r.field_end(width);
    const bool is_signed = conversion == 'd' || conversion == 'i';
    const int base = conversion == 'd' || conversion == 'u' ? 10 : conversion == 'i' ? 0 : conversion == 'o' ? 8 : 16;
    int64_t value;
    if (conversion == 'p' || is_wide_integer(length)) {
        value = is_signed ? parse_llong(begin, end, base) : static_cast<int64_t>(parse_ullong(begin, end, base));
    } else {
        value = is_signed ? parse_long(begin, end, base) : static_cast<int64_t>(parse_ulong(begin, end, base));
    }
    if (end == begin) return false;
    r.pos = static_cast<std::size_t>(end - r.input);
    if (suppress) return true;
    if (conversion == 'p') {
        *va_arg(a.ap, void**) = reinterpret_cast<void*>(static_cast<uintptr_t>(value));
    } else {
        store_signed(a, length, value);
    }
    ++r.assigned;
    return true;
}

template <class C>
void scan_floating(Reader<C>& r, Length length, int width, bool suppress, Args& a) {
    r.skip_white();
    const C* begin = r.input + r.pos;
    const C* end = r.field_end(width);
    double wide_value = 0;
    float narrow_value = 0;
    if (length == Length::kL || length == Length::kBigL) {
        wide_value = parse_double(begin, end);
    } else {
        narrow_value = parse_float(begin, end);
    }
    if (end == begin) return;
    r.pos = static_cast<std::size_t>(end - r.input);
    if (suppress) return;
    if (length == Length::kL) {
        *va_arg(a.ap, double*) = wide_value;
    } else if (length == Length::kBigL) {
        *va_arg(a.ap, long double*) = wide_value;
    } else {
        *va_arg(a.ap, float*) = narrow_value;
    }
    ++r.assigned;
}

// Membership table of a scanset; units above 255 belong to negated sets only.
struct Scanset {
    bool member[256] = {};
    bool negated = false;

    template <class C>
    bool contains(C c) const {
        const unsigned u = static_cast<unsigned>(c) & (sizeof(C) == 1 ? 0xFFu : 0xFFFFu);
        return u < 256 ? member[u] : negated;
    }
};

// Parses the set after '['; answers the format position after ']' or null at a zero character.
template <class C>
const C* parse_scanset(const C* f, Scanset& set) {
    if (*f == C('^')) {
        set.negated = true;
        ++f;
    }
    if (*f == C(']')) {
        set.member[static_cast<unsigned char>(']')] = true;
        ++f;
    }
    for (; *f != C(']'); ++f) {
        if (*f == 0) return nullptr;
        set.member[static_cast<unsigned>(*f) & 0xFF] = true;
    }
    if (set.negated) {
        for (bool& m : set.member) m = !m;
    }
    return f + 1;
}

template <class C>
const C* parse_length(const C* f, Length& length) {
    switch (*f) {
        case C('h'): length = f[1] == C('h') ? Length::kHH : Length::kH; return f + (length == Length::kHH ? 2 : 1);
        case C('l'): length = f[1] == C('l') ? Length::kLL : Length::kL; return f + (length == Length::kLL ? 2 : 1);
        case C('j'): length = Length::kJ; return f + 1;
        case C('z'): length = Length::kZ; return f + 1;
        case C('t'): length = Length::kT; return f + 1;
        case C('L'): length = Length::kBigL; return f + 1;
        default: return f;
    }
}

template <class C>
int scan_core_t(const C* input, std::size_t* length, const C* format, va_list args) {
    Reader<C> r{input, *length};
    Args a;
    va_copy(a.ap, args);
    const C* f = format;
    bool stopped = false;
    while (*f != 0 && !stopped) {
        if (is_white(*f)) {
            r.skip_white();
            ++f;
            continue;
        }
        if (*f != C('%')) {
            if (r.at_end() || r.input[r.pos] != *f) break;
            ++r.pos;
            ++f;
            continue;
        }
        ++f;
        bool suppress = false;
        if (*f == C('*')) {
            suppress = true;
            ++f;
        }
        int width = -1;
        if (*f >= C('0') && *f <= C('9')) {
            width = 0;
            for (; *f >= C('0') && *f <= C('9'); ++f) {
                if (width < 100000000) width = width * 10 + static_cast<int>(*f - C('0'));
            }
        }
        Length len = Length::kNone;
        f = parse_length(f, len);
        if (*f == 0) break;
        const int conversion = static_cast<int>(*f++);
        switch (conversion) {
            case '%':
                if (r.at_end() || r.input[r.pos] != C('%')) {
                    stopped = true;
                } else {
                    ++r.pos;
                }
                break;
            case 'c': {
                const int limit = width < 0 ? 1 : width;
                char* out = suppress ? nullptr : va_arg(a.ap, char*);
                int count = 0;
                for (; count < limit && !r.at_end(); ++count, ++r.pos) {
                    if (out) out[count] = low_byte(r.input[r.pos]);
                }
                if (count == 0) {
                    stopped = true;
                } else if (out) {
                    ++r.assigned;
                }
                break;
            }
            case 's': {
                r.skip_white();
                char* out = suppress ? nullptr : va_arg(a.ap, char*);
                int count = 0;
                for (; (width < 0 || count < width) && !r.at_end() && !is_white(r.input[r.pos]); ++count, ++r.pos) {
                    if (out) out[count] = low_byte(r.input[r.pos]);
                }
                if (out) {
                    out[count] = '\0';
                    ++r.assigned;
                }
                break;
            }
            case '[': {
                Scanset set;
                f = parse_scanset(f, set);
                if (f == nullptr) {
                    stopped = true;
                    break;
                }
                char* out = suppress ? nullptr : va_arg(a.ap, char*);
                int count = 0;
                for (; (width < 0 || count < width) && !r.at_end() && set.contains(r.input[r.pos]); ++count, ++r.pos) {
                    if (out) out[count] = low_byte(r.input[r.pos]);
                }
                if (count == 0) {
                    stopped = true;
                } else if (out) {
                    out[count] = '\0';
                    ++r.assigned;
                }
                break;
            }
            case 'd': case 'i': case 'o': case 'u': case 'x': case 'X': case 'p':
                scan_integer(r, conversion, len, width, suppress, a);
                break;
            case 'f':
                scan_floating(r, len, width, suppress, a);
                break;
            case 'n':
                if (!suppress) store_signed(a, len == Length::kBigL ? Length::kNone : len, static_cast<int64_t>(r.pos));
                break;
            default:
                break;
        }
    }
    va_end(a.ap);
    *length = r.pos;
    if (r.assigned == 0 && r.pos >= r.length) return -1;
    return r.assigned;
}

template <class C>
std::size_t text_length(const C* text) {
    std::size_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

}  // namespace

int scan_core(const char* input, std::size_t* length, const char* format, va_list args) {
    return scan_core_t(input, length, format, args);
}

int wscan_core(const char16_t* input, std::size_t* length, const char16_t* format, va_list args) {
    return scan_core_t(input, length, format, args);
}

int vscan_string(const char* input, const char* format, va_list args) {
    std::size_t length = text_length(input);
    return scan_core_t(input, &length, format, args);
}

int vwscan_string(const char16_t* input, const char16_t* format, va_list args) {
    std::size_t length = text_length(input);
    return scan_core_t(input, &length, format, args);
}

int scan_string(const char* input, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = vscan_string(input, format, args);
    va_end(args);
    return result;
}

int wscan_string(const char16_t* input, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = vwscan_string(input, format, args);
    va_end(args);
    return result;
}

int scan_buffer(const char* input, std::size_t* length, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = scan_core_t(input, length, format, args);
    va_end(args);
    return result;
}

int wscan_buffer(const char16_t* input, std::size_t* length, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = scan_core_t(input, length, format, args);
    va_end(args);
    return result;
}

}  // namespace prj
