// Decimal digit generators of the formatter's floating conversions. They work in double
// precision with modf/floor/log10 and round by looking at one further digit, which is what makes
// the formatter's floating output its own rather than printf's.
#pragma once

namespace prj::detail {

// Digits never go past this area; a precision that asks for more gets zeros instead (the caller
// appends them), so the output length stays exact.
inline constexpr int kFloatDigitArea = 323;

struct FloatDigits {
    char digits[kFloatDigitArea + 1];  // one spare slot for a rounding carry
    int count = 0;                     // digits stored
    int int_digits = 0;                // leading digits before the decimal point
    int frac_digits = 0;               // fraction digits produced (no trailing zeros appended)
    int exponent = 0;                  // decimal exponent (exponential form only)
};

// Fixed notation of x >= 0 with up to precision fraction digits. Stops early when the fraction
// runs out; precision 0 truncates.
void fixed_digits(double x, int precision, FloatDigits* out);

// Exponential notation of x >= 0: integer part of the mantissa in full, then up to precision
// fraction digits. x == 0 gives the single digit 0 and exponent 0.
void exponential_digits(double x, int precision, FloatDigits* out);

// floor(log10(x)) as an integer, x > 0.
int decimal_exponent(double x);

}  // namespace prj::detail
