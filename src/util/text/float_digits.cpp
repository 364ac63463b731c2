#include "util/text/float_digits.h"

#include <cmath>
#include <cstring>

namespace prj::detail {

namespace {

// Appends the integer digits of ip (>= 0, integral), most significant first.
void integer_digits(double ip, FloatDigits* out) {
    char reversed[kFloatDigitArea];
    int n = 0;
    do {
        int digit = static_cast<int>(std::fmod(ip, 10.0));
        if (digit < 0 || digit > 9) digit = 0;
        reversed[n++] = static_cast<char>('0' + digit);
        ip = std::floor(ip / 10.0);
    } while (ip != 0.0 && n < kFloatDigitArea);
    for (int i = 0; i < n; ++i) out->digits[out->count + i] = reversed[n - 1 - i];
    out->count += n;
    out->int_digits = n;
}

// Appends fraction digits of frac (0 <= frac < 1) and rounds on the next digit. Answers true when
// rounding carried out of the first digit (a '1' was prepended).
bool fraction_digits(double frac, int precision, FloatDigits* out) {
    while (frac != 0.0 && out->frac_digits < precision && out->count < kFloatDigitArea) {
        double digit;
        frac = std::modf(frac * 10.0, &digit);
        out->digits[out->count++] = static_cast<char>('0' + static_cast<int>(digit));
        ++out->frac_digits;
    }
    if (precision == 0 || out->frac_digits != precision || frac == 0.0) return false;
    double next;
    std::modf(frac * 10.0, &next);
    if (next <= 4.0) return false;
    for (int i = out->count - 1; i >= 0; --i) {
        if (out->digits[i] != '9') {
            ++out->digits[i];
            return false;
        }
        out->digits[i] = '0';
    }
    std::memmove(out->digits + 1, out->digits, static_cast<size_t>(out->count));
    out->digits[0] = '1';
    ++out->count;
    return true;
}

double power_of_ten(int n) {
    double result = 1.0, base = 10.0;
    for (; n > 0; n >>= 1) {
        if (n & 1) result *= base;
        base *= base;
    }
    return result;
}

}  // namespace

int decimal_exponent(double x) {
    return static_cast<int>(std::floor(std::log10(x)));
}

void fixed_digits(double x, int precision, FloatDigits* out) {
    *out = FloatDigits{};
    double ip;
    const double frac = std::modf(x, &ip);
    integer_digits(ip, out);
    if (fraction_digits(frac, precision, out)) ++out->int_digits;
}

void exponential_digits(double x, int precision, FloatDigits* out) {
    *out = FloatDigits{};
    if (x == 0.0) {
        out->digits[0] = '0';
        out->count = out->int_digits = 1;
        return;
    }
    int exponent = decimal_exponent(x);
    double mantissa;
    if (exponent >= 0) {
        mantissa = x / power_of_ten(exponent);
    } else if (exponent >= -300) {
        mantissa = x / (1.0 / power_of_ten(-exponent));
    } else {
        // 10^|X| overflows below about 1e-308: scale into range first.
        mantissa = (x * 1e300) / (1.0 / power_of_ten(-exponent - 300));
    }
    double ip;
    const double frac = std::modf(mantissa, &ip);
    integer_digits(ip, out);
    if (fraction_digits(frac, precision, out)) {
        --out->count;  // the carry keeps the digit count: drop the last one
        ++exponent;
    }
    out->exponent = exponent;
}

}  // namespace prj::detail
