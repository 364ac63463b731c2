/*
 * Feeds fixed inputs to the formatter, the scanner, the UTF converters and the number parsers, and
 * compares answers, stored text and stop positions with expected ones. The table, scanner and
 * parser checks are templates over the character type, so one body serves the 8-bit and the 16-bit
 * edition. The functions at the end join these checks into one bool for each component. The parser
 * checks share errno with the code they test and clear it before each table row.
 */
#include "util/text/text_self_check.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "util/text/format_output.h"
#include "util/text/number_parse.h"
#include "util/text/scan_input.h"
#include "util/text/utf_convert.h"
#include "util/time/stopwatch.h"

namespace prj {

namespace {

// Selects which field of a FormatRow is passed after the format; kNone passes nothing.
enum class Arg { kNone, kInt, kDouble, kText, kWideText };

struct FormatRow {
    const char* format;
    Arg arg;
    int i;
    double d;
    const char* text;
    const char16_t* wide;
    const char* expected;
};

// Some rows pin less obvious rules. "%08.2e" of -12 is already nine characters, so the width adds
// nothing; "%08.2g" puts its zeros between sign and digits; "%.0f" of 0.5 rounds the tie to the
// even 0; "%g" turns to exponent form for 0.00005, whose exponent is below -4.
const FormatRow kFormatRows[] = {
    {"%d", Arg::kInt, 1234, 0, nullptr, nullptr, "1234"},
    {"%5d", Arg::kInt, 1234, 0, nullptr, nullptr, " 1234"},
    {"%-5d", Arg::kInt, 1234, 0, nullptr, nullptr, "1234 "},
    {"%05d", Arg::kInt, 1234, 0, nullptr, nullptr, "01234"},
    {"%f", Arg::kDouble, 0, 0.0, nullptr, nullptr, "0.000000"},
    {"%e", Arg::kDouble, 0, 0.0, nullptr, nullptr, "0.000000e+00"},
    {"%g", Arg::kDouble, 0, 0.0, nullptr, nullptr, "0"},
    {"%f", Arg::kDouble, 0, 12.3456, nullptr, nullptr, "12.345600"},
    {"%e", Arg::kDouble, 0, 12.3456, nullptr, nullptr, "1.234560e+01"},
    {"%g", Arg::kDouble, 0, 12.3456, nullptr, nullptr, "12.3456"},
    {"%f", Arg::kDouble, 0, 123456.0, nullptr, nullptr, "123456.000000"},
    {"%e", Arg::kDouble, 0, 123456.0, nullptr, nullptr, "1.234560e+05"},
    {"%g", Arg::kDouble, 0, 123456.0, nullptr, nullptr, "123456"},
    {"%f", Arg::kDouble, 0, 1234567.0, nullptr, nullptr, "1234567.000000"},
    {"%e", Arg::kDouble, 0, 1234567.0, nullptr, nullptr, "1.234567e+06"},
    {"%f", Arg::kDouble, 0, 0.0004, nullptr, nullptr, "0.000400"},
    {"%e", Arg::kDouble, 0, 0.0004, nullptr, nullptr, "4.000000e-04"},
    {"%g", Arg::kDouble, 0, 0.0004, nullptr, nullptr, "0.0004"},
    {"%f", Arg::kDouble, 0, 0.00005, nullptr, nullptr, "0.000050"},
    {"%e", Arg::kDouble, 0, 0.00005, nullptr, nullptr, "5.000000e-05"},
    {"%g", Arg::kDouble, 0, 0.00005, nullptr, nullptr, "5e-05"},
    {"%08.2f", Arg::kDouble, 0, -12.0, nullptr, nullptr, "-0012.00"},
    {"%08.2e", Arg::kDouble, 0, -12.0, nullptr, nullptr, "-1.20e+01"},
    {"%08.2g", Arg::kDouble, 0, -12.0, nullptr, nullptr, "-0000012"},
    {"%.0f", Arg::kDouble, 0, 0.5, nullptr, nullptr, "0"},
    {"%.0e", Arg::kDouble, 0, 0.5, nullptr, nullptr, "5e-01"},
    {"%.0g", Arg::kDouble, 0, 0.5, nullptr, nullptr, "0.5"},
    {"%.1f", Arg::kDouble, 0, 0.99, nullptr, nullptr, "1.0"},
    {"%.1e", Arg::kDouble, 0, 0.99, nullptr, nullptr, "9.9e-01"},
    {"%.1g", Arg::kDouble, 0, 0.99, nullptr, nullptr, "1"},
    {"%+0.1f", Arg::kDouble, 0, 0.5, nullptr, nullptr, "+0.5"},
    {"%+0.1e", Arg::kDouble, 0, 0.5, nullptr, nullptr, "+5.0e-01"},
    {"%+0.1g", Arg::kDouble, 0, 0.5, nullptr, nullptr, "+0.5"},
    {"%s", Arg::kText, 0, 0, "abc", nullptr, "abc"},
    {"%5s", Arg::kText, 0, 0, "abc", nullptr, "  abc"},
    {"%-5s", Arg::kText, 0, 0, "abc", nullptr, "abc  "},
    {"%8.4s", Arg::kText, 0, 0, "abcdefghij", nullptr, "    abcd"},
    {"%-8.4s", Arg::kText, 0, 0, "abcdefghij", nullptr, "abcd    "},
    {"%ls", Arg::kWideText, 0, 0, nullptr, u"abc", "abc"},
    {"%5ls", Arg::kWideText, 0, 0, nullptr, u"abc", "  abc"},
    {"%-5ls", Arg::kWideText, 0, 0, nullptr, u"abc", "abc  "},
    {"%8.4ls", Arg::kWideText, 0, 0, nullptr, u"abcdefghij", "    abcd"},
    {"%-8.4ls", Arg::kWideText, 0, 0, nullptr, u"abcdefghij", "abcd    "},
    {"%c", Arg::kInt, 97, 0, nullptr, nullptr, "a"},
    {"%lc", Arg::kInt, 97, 0, nullptr, nullptr, "a"},
    {"%%", Arg::kNone, 0, 0, nullptr, nullptr, "%"},
};

// The narrow and the 16-bit edition must give the same text for each row.
template <class C>
bool format_row(const FormatRow& row) {
    // Both arrays are fixed: a new row's format must fit 16 characters with its terminator, and
    // its expected text 32.
    C format[16];
    C out[32];
    const std::size_t n = std::strlen(row.format);
    // Running to n inclusive copies the terminator too. The plain cast is enough because the
    // formats are ASCII.
    for (std::size_t i = 0; i <= n; ++i) format[i] = static_cast<C>(row.format[i]);
    // Takes zero or one argument and picks the edition by character size at compile time, so the
    // switch below is written once for both.
    auto call = [&](auto... args) {
        if constexpr (sizeof(C) == 1) {
            return format_buffer(reinterpret_cast<char*>(out), 32, reinterpret_cast<const char*>(format), args...);
        } else {
            return wformat_buffer(reinterpret_cast<char16_t*>(out), 32, reinterpret_cast<const char16_t*>(format), args...);
        }
    };
    // No expected length equals -1, so a row whose arg matched no case would fail.
    int result = -1;
    switch (row.arg) {
        case Arg::kNone: result = call(); break;
        case Arg::kInt: result = call(row.i); break;
        case Arg::kDouble: result = call(row.d); break;
        case Arg::kText: result = call(row.text); break;
        case Arg::kWideText: result = call(row.wide); break;
    }
    const std::size_t length = std::strlen(row.expected);
    if (result != static_cast<int>(length)) return false;
    // The index reaches length itself, so the terminator is compared as well.
    for (std::size_t i = 0; i <= length; ++i) {
        if (out[i] != static_cast<C>(static_cast<unsigned char>(row.expected[i]))) return false;
    }
    return true;
}

template <class C>
bool format_table() {
    bool ok = true;
    // The call stands before ok so that a failed row does not short-circuit the rows after it.
    for (const FormatRow& row : kFormatRows) ok = format_row<C>(row) && ok;
    return ok;
}

const char kKana[] = "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86\xE3\x81\x88\xE3\x81\x8A";

// In the narrow edition width and precision count bytes. Precision 4 has room for one whole
// three-byte character, which width 8 pads with five spaces; "%-4lc" adds one space to its three
// bytes.
bool narrow_units() {
    const std::string a = "\xE3\x81\x82";
    return format_string("%8.4s", kKana) == "     " + a && format_string("%-8.4s", kKana) == a + "     " &&
           format_string("%8.4ls", u"あいうえお") == "     " + a && format_string("%-4lc", 0x3042) == a + " ";
}

// In the 16-bit edition width and precision count units, so the same "%8.4s" keeps four characters
// and adds four spaces, and "%-4lc" adds three.
bool wide_units() {
    return wformat_string(u"%8.4s", kKana) == u"    あいうえ" && wformat_string(u"%-8.4s", kKana) == u"あいうえ    " &&
           wformat_string(u"%8.4ls", u"あいうえお") == u"    あいうえ" && wformat_string(u"%-4lc", 0x3042) == u"あ   ";
}

// The -1 in v marks it as untouched. A failed number on "a" gives 0 because input remains, while
// the empty input gives -1. With "@%d" on "@a" the literal is consumed and the number is not, so
// the length comes back as 1.
template <class C, class Scan>
bool scan_checks(Scan scan, const C* t1234, const C* ta, const C* empty, const C* at_a, const C* fd, const C* at_fd) {
    int v = -1;
    std::size_t length = 0;
    if (scan(t1234, &length, fd, &v) != 1 || v != 1234) return false;
    v = -1;
    if (scan(ta, &length, fd, &v) != 0 || v != -1) return false;
    if (scan(empty, &length, fd, &v) != -1) return false;
    return scan(at_a, &length, at_fd, &v) == 0 && length == 1 && v == -1;
}

// Sets the length before the call because scan_buffer reads it as the input size and then
// overwrites it with the count consumed.
int scan_narrow(const char* in, std::size_t* length, const char* format, int* v) {
    *length = std::strlen(in);
    return scan_buffer(in, length, format, v);
}

int scan_wide(const char16_t* in, std::size_t* length, const char16_t* format, int* v) {
    std::size_t n = 0;
    while (in[n] != 0) ++n;
    *length = n;
    return wscan_buffer(in, length, format, v);
}

// Widens character by character, which is right for ASCII only.
template <class C>
std::basic_string<C> text_of(const char* ascii) {
    return std::basic_string<C>(ascii, ascii + std::strlen(ascii));
}

template <class C>
bool integer_parser_checks() {
    struct Row {
        const char* text;
        // The largest unsigned 64-bit value does not fit here and is written as -1, the result of
        // the same cast applied to parse_ullong below.
        int64_t value;
        int width;  // 32 or 64
        bool is_signed;
        bool range_error;
    };
    // Rows stand at a type's limit or past it; past it the parser must clamp to the limit and
    // report a range error. 4772185885 modulo 2^32 is 477218589, which is larger than the
    // 477218588 made by its first nine digits, so an overflow test that looks only for a shrinking
    // value would miss it.
    const Row rows[] = {
        {"-2147483648", INT32_MIN, 32, true, false},     {"-2147483649", INT32_MIN, 32, true, true},
        {"2147483647", INT32_MAX, 32, true, false},      {"2147483648", INT32_MAX, 32, true, true},
        {"4294967295", UINT32_MAX, 32, false, false},    {"4294967296", UINT32_MAX, 32, false, true},
        {"4772185885", UINT32_MAX, 32, false, true},     {"-9223372036854775808", INT64_MIN, 64, true, false},
        {"-9223372036854775809", INT64_MIN, 64, true, true}, {"9223372036854775807", INT64_MAX, 64, true, false},
        {"9223372036854775808", INT64_MAX, 64, true, true},
        {"18446744073709551615", -1, 64, false, false},  {"18446744073709551616", -1, 64, false, true},
    };
    bool ok = true;
    for (const Row& r : rows) {
        const std::basic_string<C> text = text_of<C>(r.text);
        // The parsers take end as the input limit and move it back to where they stopped, so it is
        // set anew before each call.
        const C* end = text.c_str() + text.size();
        // Without this, ERANGE left by an earlier row could be taken for this row's.
        errno = 0;
        int64_t got;
        if (r.width == 32) {
            got = r.is_signed ? parse_long(text.c_str(), end, 10) : static_cast<int64_t>(parse_ulong(text.c_str(), end, 10));
        } else {
            got = r.is_signed ? parse_llong(text.c_str(), end, 10) : static_cast<int64_t>(parse_ullong(text.c_str(), end, 10));
        }
        // Comparing both ways also fails a row that reports a range error it should not.
        ok = ok && got == r.value && (errno == ERANGE) == r.range_error;
    }
    const std::basic_string<C> abc = text_of<C>("ABC");
    const C* end = abc.c_str() + 3;
    // No decimal digit is found, so the value is 0 and end returns to the start.
    ok = ok && parse_long(abc.c_str(), end, 10) == 0 && end == abc.c_str();
    end = abc.c_str() + 3;
    // In base 16 the text is 10 * 256 + 11 * 16 + 12 = 2748.
    ok = ok && parse_long(abc.c_str(), end, 16) == 2748 && end == abc.c_str() + 3;
    const std::basic_string<C> hex = text_of<C>("0x_");
    end = hex.c_str() + 3;
    // No hex digit follows the prefix, so only the 0 is read and end stops at the x.
    return ok && parse_long(hex.c_str(), end, 16) == 0 && end == hex.c_str() + 1;
}

template <class C>
bool floating_parser_checks() {
    struct Row {
        const char* text;
        double value;
        bool range_error;
    };
    // Overflow gives an infinity and underflow a zero, both with ERANGE; a spelled INF gives the
    // same infinity without an error, and a zero mantissa stays zero however large its exponent.
    const Row rows[] = {
        {"12.3456", 12.3456, false},  {"3.14159265358979323846", 3.141592653589793, false},
        {"4294967296", 4294967296.0, false}, {"18446744073709551616", 18446744073709551616.0, false},
        {"0", 0.0, false},            {"-0", -0.0, false},  {"0.0e+0", 0.0, false},
        {"1e-400", 0.0, true},        {"-1e-400", 0.0, true}, {"1e+400", HUGE_VAL, true},
        {"-1e+400", -HUGE_VAL, true}, {"INF", HUGE_VAL, false}, {"-INF", -HUGE_VAL, false},
        {"0e999", 0.0, false},
    };
    bool ok = true;
    for (const Row& r : rows) {
        const std::basic_string<C> text = text_of<C>(r.text);
        const C* end = text.c_str() + text.size();
        errno = 0;
        const double got = parse_double(text.c_str(), end);
        // Accepts the exact value or a neighbouring double. The equality test comes first and
        // settles infinities and zeros.
        const bool close = got == r.value || std::nextafter(got, r.value) == r.value;
        ok = ok && close && (errno == ERANGE) == r.range_error && end == text.c_str() + text.size();
    }
    const std::basic_string<C> nan = text_of<C>("nan(n_char_sequence)1");
    const C* end = nan.c_str() + nan.size();
    // NaN equals nothing, itself included, hence isnan. The final 1 lies outside the parentheses
    // and must stay unread.
    ok = ok && std::isnan(parse_double(nan.c_str(), end)) && end == nan.c_str() + nan.size() - 1;
    const std::basic_string<C> blank = text_of<C>(" -");
    end = blank.c_str() + blank.size();
    // A sign without digits is no number, so even the leading space is given back.
    return ok && parse_double(blank.c_str(), end) == 0.0 && end == blank.c_str();
}

}  // namespace

bool format_self_check() {
    bool ok = format_table<char>() && narrow_units();
    char cut[5];
    // Both calls answer the full length, 8, whatever was stored; with 5 places, four characters
    // and the terminator are kept.
    ok = ok && format_buffer(cut, 0, "abcdefgh") == 8 && format_buffer(cut, 5, "abcdefgh") == 8 &&
         std::strcmp(cut, "abcd") == 0;
    // 0xE9 is not ASCII and is no complete UTF-8 character on its own, so the narrow "%c" must
    // answer -1.
    return ok && format_buffer(cut, sizeof cut, "%c", 0xE9) == -1;
}

bool wformat_self_check() {
    return format_table<char16_t>() && wide_units();
}

bool scan_self_check() {
    return scan_checks<char>(scan_narrow, "1234", "a", "", "@a", "%d", "@%d");
}

bool wscan_self_check() {
    return scan_checks<char16_t>(scan_wide, u"1234", u"a", u"", u"@a", u"%d", u"@%d");
}

bool utf_conversion_self_check() {
    char16_t unit = 0;
    // Covers a whole character, one cut to two bytes (-2), an overlong zero, an encoded surrogate,
    // and U+1F600, of which the unit keeps 0xF600.
    bool ok = utf8_decode(&unit, "\xE3\x81\x82", 3) == 3 && unit == 0x3042 && utf8_decode(&unit, "\xE3\x81\x82", 2) == -2 &&
              utf8_decode(&unit, "\xC0\x80", 2) == -1 && utf8_decode(&unit, "\xED\xA0\x80", 3) == -1 &&
              utf8_decode(&unit, "\xF0\x9F\x98\x80", 4) == 4 && unit == 0xF600;
    // Ten bytes hold three whole three-byte characters, four bytes hold one.
    ok = ok && utf8_prefix_length(kKana, 10) == 9 && utf8_prefix_length(kKana, 4) == 3;
    char16_t units[8];
    // Six characters are asked of a text of five, so the zero unit lands at index 5 and that index
    // is the answer.
    ok = ok && utf8_to_utf16_n(units, kKana, 6) == 5 && units[5] == 0;
    const char16_t text[] = u"ABCあいうえお";
    const char16_t* p = text;
    // Three ASCII bytes and five times three make 18, and the terminator fills the last place; p
    // becomes null only because it fits.
    char bytes[19];
    ok = ok && utf16_to_utf8(bytes, &p, sizeof bytes) == 18 && p == nullptr && bytes[18] == '\0';
    return ok && utf8_to_wstring(std::string(kKana)) == u"あいうえお";
}

bool number_parser_self_check() {
    static int64_t timings[4];
    bool ok = true;
    {
        // Each block limits one timer's life to one parser family and character type. The check
        // stands before ok so that it runs after an earlier failure too.
        ScopedStopwatch timer(&timings[0]);
        ok = integer_parser_checks<char>() && ok;
    }
    {
        ScopedStopwatch timer(&timings[1]);
        ok = integer_parser_checks<char16_t>() && ok;
    }
    {
        ScopedStopwatch timer(&timings[2]);
        ok = floating_parser_checks<char>() && ok;
    }
    {
        ScopedStopwatch timer(&timings[3]);
        ok = floating_parser_checks<char16_t>() && ok;
    }
    return ok;
}

}  // namespace prj
