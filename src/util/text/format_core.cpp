// Directive parsing and the integer, text and floating conversions of both formatter editions.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "util/text/float_digits.h"
#include "util/text/format_output.h"
#include "util/text/utf_convert.h"

namespace prj {

namespace {

// For 's' and 'c', kL selects 16-bit text. kBigL matters only to floating conversions; integers
// treat it like kNone.
enum class Length { kNone, kHH, kH, kL, kLL, kJ, kZ, kT, kBigL };

// One parsed directive. A negative width or precision means none was given, which differs from a
// precision of 0. Each '%' must start from a fresh object, since the parser only sets what it
// finds.
struct Directive {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alt = false;
    bool zero = false;
    int width = -1;
    int precision = -1;
    Length length = Length::kNone;
    int conversion = 0;
};

// va_list is an array type on this ABI; wrapping it lets helpers consume arguments by reference.
struct Args {
    va_list ap;
};

// Output that is cut at capacity but counted in full: count keeps growing after writing stops,
// which is how callers learn the length they need. It writes no terminator, and with capacity 0 it
// never touches out.
template <class C>
struct Sink {
    C* out;
    std::size_t capacity;
    std::size_t count = 0;

    void put(C c) {
        if (count < capacity) out[count] = c;
        ++count;
    }
    void fill(C c, long n) {
        for (; n > 0; --n) put(c);
    }
    void put_ascii(const char* text, int n) {
        for (int i = 0; i < n; ++i) put(static_cast<C>(static_cast<unsigned char>(text[i])));
    }
};

// Field layout shared by numbers: spaces, sign, zeros, then the body, then right padding.
struct Field {
    char sign = 0;
    long zeros = 0;  // zeros between the sign and the body (precision zeros)
    long body = 0;   // characters after sign and zeros
};

// Writes all that precedes the body; the caller then writes exactly f.body characters and calls
// close_field with the same arguments. For sign '-', body "123" and width 8 the gap is 4, giving
// "-0000123" with zero_pad and "    -123" without. With the left flag the gap is left to
// close_field.
template <class C>
void open_field(Sink<C>& sink, const Directive& d, const Field& f, bool zero_pad) {
    const long total = (f.sign ? 1 : 0) + f.zeros + f.body;
    const long gap = d.width > total ? d.width - total : 0;
    if (!d.left && !zero_pad) sink.fill(C(' '), gap);
    if (f.sign) sink.put(static_cast<C>(f.sign));
    if (!d.left && zero_pad) sink.fill(C('0'), gap);
    sink.fill(C('0'), f.zeros);
}

template <class C>
void close_field(Sink<C>& sink, const Directive& d, const Field& f) {
    const long total = (f.sign ? 1 : 0) + f.zeros + f.body;
    if (d.left && d.width > total) sink.fill(C(' '), d.width - total);
}

char sign_char(const Directive& d) {
    return d.plus ? '+' : d.space ? ' ' : 0;
}

// ---- Integers ----

struct IntegerArg {
    uint64_t magnitude = 0;
    bool negative = false;
};

IntegerArg read_signed(Args& a, Length length) {
    int64_t v;
    switch (length) {
        // Variadic calls promote small integers to int, so the value is read as int and then
        // narrowed: 300 under "%hhd" becomes 44.
        case Length::kHH: v = static_cast<signed char>(va_arg(a.ap, int)); break;
        case Length::kH: v = static_cast<short>(va_arg(a.ap, int)); break;
        case Length::kL: v = va_arg(a.ap, long); break;
        case Length::kLL: v = va_arg(a.ap, long long); break;
        case Length::kJ: v = va_arg(a.ap, intmax_t); break;
        case Length::kZ: return {static_cast<uint64_t>(va_arg(a.ap, size_t)), false};
        case Length::kT: v = va_arg(a.ap, ptrdiff_t); break;
        default: v = va_arg(a.ap, int); break;
    }
    // Negating in unsigned arithmetic also covers the smallest 64-bit value, whose magnitude
    // 9223372036854775808 has no signed counterpart.
    if (v < 0) return {0 - static_cast<uint64_t>(v), true};
    return {static_cast<uint64_t>(v), false};
}

uint64_t read_unsigned(Args& a, Length length) {
    switch (length) {
        case Length::kHH: return static_cast<unsigned char>(va_arg(a.ap, unsigned));
        case Length::kH: return static_cast<unsigned short>(va_arg(a.ap, unsigned));
        case Length::kL: return va_arg(a.ap, unsigned long);
        case Length::kLL: return va_arg(a.ap, unsigned long long);
        case Length::kJ: return va_arg(a.ap, uintmax_t);
        case Length::kZ: return va_arg(a.ap, size_t);
        case Length::kT: return static_cast<uint64_t>(static_cast<int64_t>(va_arg(a.ap, ptrdiff_t)));
        default: return va_arg(a.ap, unsigned);
    }
}

// Reduces the argument to a magnitude and a sign, collects the digits from the least significant
// end and writes them in reverse between open_field and close_field.
template <class C>
void format_integer(Sink<C>& sink, const Directive& d, Args& a) {
    IntegerArg value;
    unsigned base = 10;
    bool upper = false;
    bool is_signed = false;
    switch (d.conversion) {
        case 'd':
        case 'i': value = read_signed(a, d.length); is_signed = true; break;
        case 'u': value.magnitude = read_unsigned(a, d.length); break;
        case 'o': value.magnitude = read_unsigned(a, d.length); base = 8; break;
        case 'X': upper = true; [[fallthrough]];
        case 'x': value.magnitude = read_unsigned(a, d.length); base = 16; break;
        default:  // 'p'
            // A pointer is shown as bare lower-case hex digits.
            value.magnitude = reinterpret_cast<uintptr_t>(va_arg(a.ap, void*));
            base = 16;
            break;
    }
    const char* digit_set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[24];  // 22 suffice for a 64-bit value in base 8
    int n = 0;
    // Zero with precision 0 has no digits at all, though sign and width still apply: "%+.0d" gives
    // "+". Otherwise the do loop makes sure that zero yields one digit.
    if (!(value.magnitude == 0 && d.precision == 0)) {
        uint64_t v = value.magnitude;
        do {
            digits[n++] = digit_set[v % base];
            v /= base;
        } while (v != 0);
    }
    Field f;
    if (is_signed) f.sign = value.negative ? '-' : sign_char(d);
    // For -42 under "%.5d", n is 2 and with_sign is 3, so two zeros follow the sign: "-0042". For
    // 42 there are three: "00042".
    const long with_sign = n + (f.sign ? 1 : 0);
    // The precision counts the sign character.
    f.zeros = d.precision > with_sign ? d.precision - with_sign : 0;
    f.body = n;
    open_field(sink, d, f, d.zero);
    for (int i = n - 1; i >= 0; --i) sink.put(static_cast<C>(digits[i]));
    close_field(sink, d, f);
}

// ---- Texts ----

// A text argument: narrow (UTF-8) or 16-bit, measured before anything is written.
struct TextArg {
    // Exactly one pointer is set by the time the text is measured, and the helpers choose their
    // branch by which one is not null.
    const char* narrow = nullptr;
    const char16_t* wide = nullptr;
};

// Output units of the text within the precision, or -1 when a narrow text is invalid UTF-8.
int measure_text(char, const TextArg& t, int limit) {
    return t.narrow ? utf8_prefix_length(t.narrow, limit) : utf16_utf8_length(t.wide, limit);
}

// The unnamed first parameter only picks the overload for the output type. Here the result counts
// 16-bit units, so narrow text is decoded to be measured. Both loops test the limit before reading
// on, so "%.3ls" looks at no more than three units of its argument.
int measure_text(char16_t, const TextArg& t, int limit) {
    int units = 0;
    if (t.wide) {
        while ((limit < 0 || units < limit) && t.wide[units] != 0) ++units;
        return units;
    }
    for (const char* p = t.narrow; limit < 0 || units < limit; ++units) {
        const int used = utf8_decode(nullptr, p, 4);
        if (used == 0) break;
        if (used < 0) return -1;
        p += used;
    }
    return units;
}

// units counts output bytes, not input units, and must come from measure_text for the same text,
// since no terminator is checked here.
void emit_text(Sink<char>& sink, const TextArg& t, int units) {
    if (t.narrow) {
        for (int i = 0; i < units; ++i) sink.put(t.narrow[i]);
        return;
    }
    // One 16-bit unit takes at most three UTF-8 bytes; U+20AC takes all three and lowers units by
    // 3.
    char bytes[3];
    for (const char16_t* p = t.wide; units > 0; ++p) {
        const int n = utf8_encode_unit(bytes, *p);
        for (int i = 0; i < n; ++i) sink.put(bytes[i]);
        units -= n;
    }
}

void emit_text(Sink<char16_t>& sink, const TextArg& t, int units) {
    if (t.wide) {
        for (int i = 0; i < units; ++i) sink.put(t.wide[i]);
        return;
    }
    const char* p = t.narrow;
    for (int i = 0; i < units; ++i) {
        char16_t unit = 0;
        // The result can be added unchecked because measure_text has already decoded the same
        // bytes and rejected invalid ones.
        p += utf8_decode(&unit, p, 4);
        sink.put(unit);
    }
}

// Answers false when the text is not valid UTF-8.
template <class C>
bool format_text(Sink<C>& sink, const Directive& d, Args& a) {
    // The second element stays 0, so a single character can go through the same path as a
    // terminated string.
    char narrow_char[2] = {0, 0};
    char16_t wide_char[2] = {0, 0};
    TextArg t;
    // The modifier describes the argument, not the output: either edition accepts both kinds of
    // text and converts where they differ.
    const bool wide_arg = d.length == Length::kL;
    if (d.conversion == 's') {
        if (wide_arg) {
            t.wide = va_arg(a.ap, const char16_t*);
            // The placeholder may be narrow even for a 16-bit argument, because each sink can take
            // either kind.
            if (t.wide == nullptr) t.narrow = "(null)";
        } else {
            t.narrow = va_arg(a.ap, const char*);
            if (t.narrow == nullptr) t.narrow = "(null)";
        }
    } else if (d.conversion == 'c') {
        if (wide_arg) {
            wide_char[0] = static_cast<char16_t>(va_arg(a.ap, int));
            t.wide = wide_char;
        } else {
            narrow_char[0] = static_cast<char>(va_arg(a.ap, int));
            t.narrow = narrow_char;
        }
    } else {
        // "%%" consumes no argument but is laid out like other text, so "%5%" gives four spaces
        // and a percent sign.
        t.narrow = "%";
    }
    const int units = measure_text(C(), t, d.precision);
    // Leaves before open_field, so a rejected text puts out nothing, not even its padding.
    if (units < 0) return false;
    Field f;
    f.body = units;
    open_field(sink, d, f, false);
    emit_text(sink, t, units);
    close_field(sink, d, f);
    return true;
}

// ---- Floating point ----

bool is_upper(int conversion) {
    return conversion == 'A' || conversion == 'E' || conversion == 'F' || conversion == 'G';
}

// Works in stages: take off the sign, choose fixed or exponential notation, generate the digits,
// then settle every part's length before the first character goes out. The lengths must come first
// because padding on the left depends on the total.
template <class C>
void format_float(Sink<C>& sink, const Directive& d, Args& a) {
    double x = d.length == Length::kBigL ? static_cast<double>(va_arg(a.ap, long double))
                                         : va_arg(a.ap, double);
    const bool upper = is_upper(d.conversion);
    if (!std::isfinite(x)) {
        // The minus is part of the text and is stepped over for positive infinity, which leaves
        // "inf".
        const char* text = std::isnan(x) ? (upper ? "-NAN" : "-nan") : (upper ? "-INF" : "-inf");
        if (x >= 0.0) ++text;  // never true for a NaN
        Field f;
        f.body = static_cast<long>(std::strlen(text));
        // Zero padding is refused here: infinity under "%08f" gets five spaces in front.
        open_field(sink, d, f, false);
        sink.put_ascii(text, static_cast<int>(f.body));
        close_field(sink, d, f);
        return;
    }
    Field f;
    f.sign = sign_char(d);
    if (x < 0.0) {
        x = -x;
        f.sign = '-';
    }
    const int lower = upper ? d.conversion + ('a' - 'A') : d.conversion;
    const bool general = lower == 'g';
    int precision = d.precision < 0 ? 6 : d.precision;
    if (general && precision == 0) precision = 1;
    // The '#' flag keeps the point even when no fraction follows. The general form starts with a
    // point and may lose it below.
    bool point = general || precision != 0 || d.alt;

    bool exponential = false;
    if (lower == 'e') {
        exponential = true;
    } else if (general && x != 0.0) {
        // decimal_exponent needs x > 0, so zero stays in fixed notation. With precision 6, 123456
        // has exponent 5 and stays fixed, 1234567 has 6 and turns exponential; 0.0005 has -4 and
        // stays fixed, 0.00005 has -5 and does not.
        const int e = detail::decimal_exponent(x);
        exponential = !(e >= -4 && e < precision);
    }
    detail::FloatDigits digits;
    if (exponential) {
        detail::exponential_digits(x, precision, &digits);
    } else {
        detail::fixed_digits(x, precision, &digits);
    }
    // Exponential layout: the first digit before the point, all others after it.
    const int lead = exponential ? 1 : digits.int_digits;
    // Taken from the stored count so that a rounding carry is included. 9.99 under "%.1f" yields
    // the digits "100" with two before the point, hence "10.0"; under "%.1e" it yields "10" with
    // exponent 1, hence "1.0e+01".
    int after = digits.count - lead;
    long appended = 0;
    if (general && !d.alt) {
        while (after > 0 && digits.digits[lead + after - 1] == '0') --after;
        // When stripping removes the whole fraction the point goes as well: 1.9999999 under "%g"
        // rounds to 2.000000 and prints as "2".
        if (after == 0) point = false;
    } else {
        // The generators stop once the fraction runs out, so the missing zeros are added here: 0.5
        // under "%.3f" has one fraction digit and gets two zeros.
        appended = precision - digits.frac_digits;
        if (appended < 0) appended = 0;
    }
    char exponent_text[8];
    int exponent_length = 0;
    if (exponential) {
        int e = digits.exponent;
        exponent_text[exponent_length++] = upper ? 'E' : 'e';
        exponent_text[exponent_length++] = e < 0 ? '-' : '+';
        if (e < 0) e = -e;
        char rev[6];
        int n = 0;
        do {
            rev[n++] = static_cast<char>('0' + e % 10);
            e /= 10;
        } while (e != 0);
        // The exponent has at least two digits, so 5 is written as "05".
        if (n < 2) rev[n++] = '0';
        while (n > 0) exponent_text[exponent_length++] = rev[--n];
    }
    // Must match exactly what is written between open_field and close_field, or the padding comes
    // out wrong. For 0.500 it is 1 + 1 + 1 + 2 + 0 = 5.
    f.body = lead + (point ? 1 : 0) + after + appended + exponent_length;
    open_field(sink, d, f, d.zero);
    sink.put_ascii(digits.digits, lead);
    if (point) sink.put(C('.'));
    sink.put_ascii(digits.digits + lead, after);
    sink.fill(C('0'), appended);
    sink.put_ascii(exponent_text, exponent_length);
    close_field(sink, d, f);
}

// ---- %n ----

template <class C>
void store_count(const Directive& d, Args& a, std::size_t count) {
    switch (d.length) {
        case Length::kHH: *va_arg(a.ap, signed char*) = static_cast<signed char>(count); break;
        case Length::kH: *va_arg(a.ap, short*) = static_cast<short>(count); break;
        case Length::kL: *va_arg(a.ap, long*) = static_cast<long>(count); break;
        case Length::kLL: *va_arg(a.ap, long long*) = static_cast<long long>(count); break;
        case Length::kJ: *va_arg(a.ap, intmax_t*) = static_cast<intmax_t>(count); break;
        case Length::kZ: *va_arg(a.ap, size_t*) = count; break;
        case Length::kT: *va_arg(a.ap, ptrdiff_t*) = static_cast<ptrdiff_t>(count); break;
        default: *va_arg(a.ap, int*) = static_cast<int>(count); break;
    }
}

// ---- Directive parsing ----

template <class C>
int read_number(const C*& p) {
    long value = 0;
    while (*p >= C('0') && *p <= C('9')) {
        // Further digits are skipped once the value reaches 100000000, so the result is at most
        // 999999999 and fits an int. With no digits the answer is 0, which makes "%.f" mean
        // precision 0.
        if (value < 100000000) value = value * 10 + (*p - C('0'));
        ++p;
    }
    return static_cast<int>(value);
}

// Parses the directive after '%'; answers null when a zero character ends the output.
template <class C>
const C* parse_directive(const C* p, Directive& d, Args& a) {
    for (;; ++p) {
        switch (*p) {
            case C('-'): d.left = true; continue;
            case C('+'): d.plus = true; continue;
            case C(' '): d.space = true; continue;
            case C('#'): d.alt = true; continue;
            case C('0'): d.zero = true; continue;
            default: break;
        }
        // Reached at the first character that is not a flag; the flag cases continue the loop, so
        // flags may come in any order and repeat.
        break;
    }
    if (d.plus) d.space = false;
    if (*p == C('*')) {
        // Arguments are consumed in the order width, precision, value, so this read has to happen
        // before the conversion takes its own.
        const int w = va_arg(a.ap, int);
        d.width = w < 0 ? -1 : w;
        ++p;
    } else if (*p >= C('1') && *p <= C('9')) {
        // A leading 0 was already taken as a flag: "%010d" is the zero flag and width 10.
        d.width = read_number(p);
    }
    if (*p == C('.')) {
        ++p;
        if (*p == C('*')) {
            // A negative value is kept, and the conversions then treat it as no precision.
            d.precision = va_arg(a.ap, int);
            ++p;
        } else {
            d.precision = read_number(p);
        }
    }
    switch (*p) {
        case C('h'):
            ++p;
            d.length = Length::kH;
            if (*p == C('h')) {
                ++p;
                d.length = Length::kHH;
            }
            break;
        case C('l'):
            ++p;
            d.length = Length::kL;
            if (*p == C('l')) {
                ++p;
                d.length = Length::kLL;
            }
            break;
        case C('j'): ++p; d.length = Length::kJ; break;
        case C('z'): ++p; d.length = Length::kZ; break;
        case C('t'): ++p; d.length = Length::kT; break;
        case C('L'): ++p; d.length = Length::kBigL; break;
        default: break;
    }
    if (*p == 0) return nullptr;
    d.conversion = static_cast<int>(*p);
    return p + 1;
}

// The loop behind every entry point: plain characters are copied, and each directive is parsed and
// handed to its conversion. On entry *length is the room in units without a terminator; on return
// it is the full count, which may be larger. Invalid UTF-8 ends the run with -1, and *length then
// covers the output before the failing directive.
template <class C>
int format_core_t(C* out, std::size_t* length, const C* format, va_list args) {
    Sink<C> sink{out, *length};
    Args a;
    // Working on a copy leaves the caller's list where it was. All paths out of the loop use
    // break, so the va_end below is reached.
    va_copy(a.ap, args);
    int result = 0;
    const C* p = format;
    while (*p != 0) {
        if (*p != C('%')) {
            sink.put(*p++);
            continue;
        }
        Directive d;
        p = parse_directive(p + 1, d, a);
        // A format that ends inside a directive is no error: "abc%" gives "abc" and the result 3.
        if (p == nullptr) break;
        switch (d.conversion) {
            case 'd': case 'i': case 'u': case 'o': case 'x': case 'X': case 'p':
                format_integer(sink, d, a);
                break;
            case 'f': case 'F': case 'a': case 'A': case 'e': case 'E': case 'g': case 'G':
                format_float(sink, d, a);
                break;
            case 's': case 'c': case '%':
                if (!format_text(sink, d, a)) result = -1;
                break;
            case 'n':
                store_count<C>(d, a, sink.count);
                break;
            default:
                // An unknown conversion prints its own character and takes no value argument, so
                // "%y" gives "y".
                sink.put(static_cast<C>(d.conversion));
                break;
        }
        if (result < 0) break;
    }
    va_end(a.ap);
    *length = sink.count;
    if (result < 0) return -1;
    return sink.count > INT32_MAX ? INT32_MAX : static_cast<int>(sink.count);
}

// Adds the terminator that format_core_t leaves out, keeping one place for it. With size 8, "hello
// world" is stored as "hello w" plus a zero and the result is 11, so a result of size or more
// means the text was cut. Size 0 writes nothing.
template <class C>
int vformat_buffer_t(C* buffer, std::size_t size, const C* format, va_list args) {
    std::size_t length = size == 0 ? 0 : size - 1;
    const int result = format_core_t(buffer, &length, format, args);
    if (size != 0) buffer[length < size - 1 ? length : size - 1] = 0;
    return result;
}

// Limits format_string and wformat_string to 255 units; longer text is cut without notice to the
// caller.
constexpr std::size_t kStringEntryBuffer = 256;

}  // namespace

int format_core(char* out, std::size_t* length, const char* format, va_list args) {
    return format_core_t(out, length, format, args);
}

int wformat_core(char16_t* out, std::size_t* length, const char16_t* format, va_list args) {
    return format_core_t(out, length, format, args);
}

int vformat_buffer(char* buffer, std::size_t size, const char* format, va_list args) {
    return vformat_buffer_t(buffer, size, format, args);
}

int vwformat_buffer(char16_t* buffer, std::size_t size, const char16_t* format, va_list args) {
    return vformat_buffer_t(buffer, size, format, args);
}

int format_buffer(char* buffer, std::size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = vformat_buffer_t(buffer, size, format, args);
    va_end(args);
    return result;
}

int wformat_buffer(char16_t* buffer, std::size_t size, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = vformat_buffer_t(buffer, size, format, args);
    va_end(args);
    return result;
}

std::string format_string(const char* format, ...) {
    char buffer[kStringEntryBuffer];
    va_list args;
    va_start(args, format);
    // The result is not looked at, so after a failed conversion the string holds what was written
    // before it.
    vformat_buffer_t(buffer, sizeof buffer, format, args);
    va_end(args);
    return std::string(buffer);
}

std::u16string wformat_string(const char16_t* format, ...) {
    char16_t buffer[kStringEntryBuffer];
    va_list args;
    va_start(args, format);
    // The size counts units, so the element count is passed; sizeof would give twice as many.
    vformat_buffer_t(buffer, kStringEntryBuffer, format, args);
    va_end(args);
    return std::u16string(buffer);
}

}  // namespace prj
