/*
 * Formats printf-style text into a bounded buffer of 16-bit units. VoWcsFormat walks the format,
 * ParseConversion gathers one conversion, and EmitInteger, EmitPadded or EmitFloat writes the
 * field through a shared Output that drops whatever exceeds the capacity. Floating-point values
 * pass through VoFloatNormalize, which rounds before it scales, so a carry is already in the
 * exponent when TakeDigits extracts the digits. A FloatText then describes the field, so its
 * length is known before the first unit is written, as right justification needs. The argument
 * list travels by pointer so that each step resumes where the previous one stopped.
 */
#include "framework/text/vo_wcs_format.h"

#include <cmath>

#include "framework/text/vo_wcs.h"
#include "framework/text/vo_wide_convert.h"

namespace {

// Lies outside the positions at which VoFloatNormalize rounds, so it can share a parameter with
// real positions.
constexpr int32_t kNoRounding = -999;
// Significant digits the normaliser produces; later positions print as '0'.
constexpr int32_t kSignificantDigits = 16;

// Output bounded by the capacity; once full, nothing more is written.
struct Output {
    char16_t* text;
    int32_t capacity;
    int32_t count;

    bool Full() const { return count >= capacity; }
    void Put(char16_t c) {
        if (count < capacity) text[count++] = c;
    }
    // A zero or negative n writes nothing, and a full output ends the loop, so a width of
    // 1000000000 costs no more than the capacity.
    void Repeat(char16_t c, int32_t n) {
        for (; n > 0 && count < capacity; --n) text[count++] = c;
    }
    void Write(const char16_t* s, int32_t n) {
        for (int32_t i = 0; i < n && count < capacity; ++i) text[count++] = s[i];
    }
};

// precision counts only while precisionGiven is set, which keeps "%.0d" apart from "%d".
struct Conversion {
    bool space = false;
    bool alternate = false;
    bool plus = false;
    bool left = false;
    bool zero = false;
    int32_t width = 0;
    bool precisionGiven = false;
    int32_t precision = 0;
    char16_t length = 0;
    char16_t conversion = 0;
};

// Combines the table entries whose bits are set in the exponent: 13 is 8 + 4 + 1, giving 1e8 x 1e4
// x 1e1. Nine bits cover magnitudes up to 511; higher bits are ignored, so callers must stay
// within that.
double Pow10(int32_t exponent) {
    static constexpr double kSteps[] = {1e1, 1e2, 1e4, 1e8, 1e16, 1e32, 1e64, 1e128, 1e256};
    double result = 1.0;
    uint32_t magnitude = exponent < 0 ? 0u - static_cast<uint32_t>(exponent) : static_cast<uint32_t>(exponent);
    for (int32_t bit = 8; bit >= 0; --bit) {
        if ((magnitude & (1u << bit)) == 0) continue;
        result = exponent < 0 ? result / kSteps[bit] : result * kSteps[bit];
    }
    return result;
}

// Saturating decimal number of the format (width or precision digits).
int32_t ReadNumber(const char16_t*& f) {
    int32_t value = 0;
    // The test precedes the multiplication, so value never passes 1000000009 and cannot overflow:
    // after "123456789" one more digit sets it to 1000000000, where it stays.
    for (; VoWIsDigit(*f); ++f) value = value > 100000000 ? 1000000000 : value * 10 + (*f - u'0');
    return value;
}

// Returns the position of the conversion letter itself, not of the unit after it, because the loop
// in VoWcsFormat steps past the letter.
const char16_t* ParseConversion(const char16_t* f, Conversion* conv, va_list* args) {
    for (;; ++f) {
        if (*f == u' ') conv->space = true;
        else if (*f == u'#') conv->alternate = true;
        else if (*f == u'+') conv->plus = true;
        else if (*f == u'-') conv->left = true;
        else if (*f == u'0') conv->zero = true;
        else break;
    }
    if (*f == u'*') {
        ++f;
        int32_t width = va_arg(*args, int);
        if (width < 0) {  // as in C: a negative width left-justifies
            conv->left = true;
            // Negating INT32_MIN would overflow, so it becomes the largest width instead.
            width = width == INT32_MIN ? INT32_MAX : -width;
        }
        conv->width = width;
    } else {
        conv->width = ReadNumber(f);
    }
    if (*f == u'.') {
        ++f;
        // A '.' without digits means a given precision of 0, since ReadNumber returns 0 when it
        // finds no digit.
        conv->precisionGiven = true;
        if (*f == u'*') {
            ++f;
            conv->precision = va_arg(*args, int);
            if (conv->precision < 0) {  // as in C: a negative precision counts as not given
                conv->precision = 0;
                conv->precisionGiven = false;
            }
        } else {
            conv->precision = ReadNumber(f);
        }
    }
    if (*f == u'h' || *f == u'l') conv->length = *f++;
    conv->conversion = *f;
    return f;
}

// Right- or left-justifies text of n units in the width with spaces.
void EmitPadded(Output* out, const Conversion& conv, const char16_t* text, int32_t n, bool honourLeft) {
    int32_t spaces = conv.width > n ? conv.width - n : 0;
    bool left = honourLeft && conv.left;
    if (!left) out->Repeat(u' ', spaces);
    out->Write(text, n);
    if (left) out->Repeat(u' ', spaces);
}

// A minus wins over '+', and '+' over a space; 0 means the field has no sign unit.
char16_t SignOf(const Conversion& conv, bool negative) {
    if (negative) return u'-';
    if (conv.plus) return u'+';
    if (conv.space) return u' ';
    return 0;
}

// Builds the bare digits in scratch, then derives zeros and spaces from their count. conv is a
// copy because the octal case changes its precision.
void EmitInteger(Output* out, Conversion conv, char16_t* scratch, va_list* args) {
    char16_t* digits = scratch;
    char16_t conversion = conv.conversion;
    if (conversion == u'p') {
        uint64_t value = reinterpret_cast<uintptr_t>(va_arg(*args, void*));
        int32_t n = 0;
        // Runs at least once, so a null pointer prints "0". The lowest digit comes first, hence
        // the reversal afterwards.
        do {
            int32_t d = static_cast<int32_t>(value & 15);
            digits[n++] = static_cast<char16_t>(d < 10 ? u'0' + d : u'A' + d - 10);
            value >>= 4;
        } while (value != 0);
        digits[n] = 0;
        VoWcsRev(digits);
    } else if (conversion == u'd' || conversion == u'i') {
        int32_t value = va_arg(*args, int);
        // Keeps the low 16 bits with their sign: 65535 becomes -1 here but stays 65535 in the
        // unsigned branch.
        if (conv.length == u'h') value = static_cast<int16_t>(value);
        VoWFromInt(value, digits, 10);
    } else {
        uint32_t value = va_arg(*args, unsigned int);
        if (conv.length == u'h') value = static_cast<uint16_t>(value);
        int32_t base = conversion == u'u' ? 10 : (conversion == u'o' ? 8 : 16);
        VoWFromUInt(value, digits, base);
        if (conversion == u'X') VoWcsUpr(digits);
    }
    // The minus is split from the digits so that zeros can go between them; only the signed
    // decimal branch produces one.
    bool negative = digits[0] == u'-';
    if (negative) ++digits;
    int32_t count = VoWcsLen(digits);
    // A value of 0 with an explicit precision of 0 has no digits, though the width still applies.
    if (conv.precisionGiven && conv.precision == 0 && count == 1 && digits[0] == u'0') count = 0;

    const char16_t* prefix = nullptr;
    bool isZero = count == 0 || (count == 1 && digits[0] == u'0');
    if (conv.alternate && (conversion == u'x' || conversion == u'X') && !isZero) {
        prefix = conversion == u'x' ? u"0x" : u"0X";
    }
    // Forces a leading 0 by asking for one digit more than there are: 8 gives "10", the precision
    // becomes 3 and the field reads "010".
    if (conv.alternate && conversion == u'o' && (!conv.precisionGiven || conv.precision < count)) {
        conv.precisionGiven = true;
        conv.precision = count + 1;
    }
    char16_t sign = SignOf(conv, negative);
    // A prefix takes the place of a sign, here and in the writes below, so lead counts one or the
    // other.
    int32_t lead = prefix != nullptr ? 2 : (sign != 0 ? 1 : 0);
    int32_t zeros = 0;
    // For -42, "%08d" has lead 1 and count 2, so 5 zeros give "-0000042". "%8.5d" gets 3 zeros
    // from the precision and 2 spaces in front, giving "  -00042".
    if (conv.precisionGiven && conv.precision > count) {
        zeros = conv.precision - count;
    } else if (conv.zero && !conv.left && conv.width > lead + count) {
        zeros = conv.width - lead - count;
    }
    // A precision taken from '*' can be INT32_MAX, and adding the sign to that would overflow 32
    // bits.
    int64_t used = static_cast<int64_t>(lead) + zeros + count;
    int32_t spaces = conv.width > used ? static_cast<int32_t>(conv.width - used) : 0;
    if (!conv.left) out->Repeat(u' ', spaces);
    if (prefix != nullptr) out->Write(prefix, 2);
    else if (sign != 0) out->Put(sign);
    out->Repeat(u'0', zeros);
    out->Write(digits, count);
    if (conv.left) out->Repeat(u' ', spaces);
}

// A floating-point field: sign, integer digits, optional fraction and optional exponent, described
// by its digits so that fields of any length stream straight to the output.
struct FloatText {
    bool negative = false;
    const char16_t* word = nullptr;  // "infinity" or "nan" instead of digits
    int32_t digits[kSignificantDigits] = {};
    int32_t shift = 0;  // decimal exponent of the first integer digit
    int32_t intDigits = 1;
    int32_t fracDigits = 0;
    char16_t expLetter = 0;
    int32_t exponent = 0;

    // Positions outside the stored digits read as 0, so the accessors need no bounds checks of
    // their own.
    int32_t DigitAt(int32_t index) const {
        return index >= 0 && index < kSignificantDigits ? digits[index] : 0;
    }
    // Fraction digit j (from 0) and integer digit i (from 0, leftmost first).
    int32_t Fraction(int32_t j) const { return DigitAt(shift + j + 1); }
    // 123.4 has shift 2 and intDigits 3, so Integer(0) reads digits[0] and Fraction(0) reads
    // digits[3]. For 0.05 shift is -2: Integer(0) and Fraction(0) fall before the array and read
    // 0, and Fraction(1) reads digits[0].
    int32_t Integer(int32_t i) const { return DigitAt(shift - (intDigits - 1 - i)); }

    int32_t ExponentDigits() const {
        int32_t n = 0;
        for (uint32_t e = static_cast<uint32_t>(exponent < 0 ? -exponent : exponent); e != 0; e /= 10) ++n;
        return n < 2 ? 2 : n;
    }
    // Must count exactly what Emit writes, because EmitFloat computes the padding from it.
    int64_t Length() const {
        if (word != nullptr) return VoWcsLen(word);
        int64_t n = intDigits;
        if (fracDigits > 0) n += 1 + static_cast<int64_t>(fracDigits);
        if (expLetter != 0) n += 2 + ExponentDigits();
        return n;
    }
    void Emit(Output* out) const {
        if (word != nullptr) {
            out->Write(word, VoWcsLen(word));
            return;
        }
        for (int32_t i = 0; i < intDigits && !out->Full(); ++i) out->Put(static_cast<char16_t>(u'0' + Integer(i)));
        if (fracDigits > 0) {
            out->Put(u'.');
            for (int32_t j = 0; j < fracDigits && !out->Full(); ++j) {
                out->Put(static_cast<char16_t>(u'0' + Fraction(j)));
            }
        }
        if (expLetter != 0) {
            out->Put(expLetter);
            out->Put(exponent < 0 ? u'-' : u'+');
            char16_t text[12];
            VoWFromInt(exponent < 0 ? -exponent : exponent, text, 10);
            out->Repeat(u'0', ExponentDigits() - VoWcsLen(text));
            out->Write(text, VoWcsLen(text));
        }
    }
};

// Normalises value with rounding at the digit position and takes its significant digits.
int32_t TakeDigits(FloatText* text, double value, int32_t digitPosition) {
    int32_t sign;
    int32_t exponent = VoFloatNormalize(&value, &sign, digitPosition);
    text->negative = sign != 0;
    for (int32_t& digit : text->digits) {
        int32_t d = static_cast<int32_t>(value);
        digit = d < 0 ? 0 : (d > 9 ? 9 : d);
        // The small bias keeps a remainder just under a whole digit from truncating to one less.
        // Over the fifteen steps it grows to about 0.56 at the last digit, so a value of 0 still
        // yields sixteen zeros.
        value = (value - d) * 10.0 + 5e-15;
    }
    return exponent;
}

int32_t ExponentOnly(double value) {
    int32_t sign;
    return VoFloatNormalize(&value, &sign, kNoRounding);
}

void MakeFixed(FloatText* text, double value, int32_t precision) {
    // The exponent is taken after rounding, so the integer part grows with a carry: 9.996 with
    // precision 2 becomes 10.001, n is 1 and the text is "10.00".
    int32_t n = TakeDigits(text, value, precision);
    text->shift = n;
    text->intDigits = n >= 0 ? n + 1 : 1;
    text->fracDigits = precision;
}

void MakeExponent(FloatText* text, double value, int32_t precision, char16_t letter) {
    // The rounding position depends on the exponent, so that is found first, unrounded. 9996 with
    // precision 2 has x = 3 and rounds at position -1: 9996 + 5 = 10001, exponent 4, printed as
    // "1.00e+04".
    int32_t x = ExponentOnly(value);
    text->exponent = TakeDigits(text, value, precision - x);
    text->shift = 0;
    text->intDigits = 1;
    text->fracDigits = precision;
    text->expLetter = letter;
}

void MakeGeneral(FloatText* text, double value, int32_t precision, char16_t conversion) {
    int32_t x = ExponentOnly(value);
    FloatText probe;
    // The probe finds the rounded exponent that decides the style. With precision 6, 1234.5 gives
    // u = 3 and the fixed style with 6 - 3 - 1 = 2 fraction digits; 1e6 gives u = 6 and the
    // exponent style.
    int32_t u = TakeDigits(&probe, value, precision - x);
    if (value == 0.0 || (u >= -4 && u < precision)) {
        MakeFixed(text, value, u == precision - 1 ? 1 : precision - u - 1);
    } else {
        MakeExponent(text, value, precision, conversion == u'g' ? u'e' : u'E');
    }
    // Starting the trimming from the last stored non-zero digit keeps a huge precision from making
    // it loop over millions of zeros.
    int32_t last = -1;
    for (int32_t i = 0; i < kSignificantDigits; ++i) {
        if (text->digits[i] != 0) last = i;
    }
    // Only digits up to the last non-zero significant one can be non-zero.
    int32_t keep = last < 0 ? 0 : last - text->shift;
    // Digits past the rounding position still hold the rounding term and must go. 1234.5 is stored
    // as 1234.505, so keep is cut to 2, and the loop then drops the 0 to leave "1234.5".
    if (keep > text->fracDigits) keep = text->fracDigits;
    while (keep > 0 && text->Fraction(keep - 1) == 0) --keep;
    // keep is negative when the last non-zero digit lies left of the point.
    text->fracDigits = keep < 0 ? 0 : keep;
}

void EmitFloat(Output* out, Conversion conv, va_list* args) {
    double value = va_arg(*args, double);
    FloatText text;
    if (!conv.precisionGiven) conv.precision = 6;
    if (std::isinf(value) || std::isnan(value)) {
        // Only an infinity can be negative here; both words are padded with spaces even under the
        // '0' flag.
        text.negative = std::signbit(value) && std::isinf(value);
        text.word = std::isinf(value) ? u"infinity" : u"nan";
        conv.zero = false;
    } else if (conv.conversion == u'f') {
        MakeFixed(&text, value, conv.precision);
    } else if (conv.conversion == u'e' || conv.conversion == u'E') {
        MakeExponent(&text, value, conv.precision, conv.conversion);
    } else {
        MakeGeneral(&text, value, conv.precision, conv.conversion);
    }
    char16_t sign = SignOf(conv, text.negative);
    int64_t used = text.Length() + (sign != 0 ? 1 : 0);
    int64_t pad = conv.width > used ? conv.width - used : 0;
    // The padding is either all zeros, after the sign, or all spaces: "%010.2f" of -3.14159 has 5
    // units in use and becomes "-000003.14".
    int32_t zeros = conv.zero && !conv.left ? static_cast<int32_t>(pad) : 0;
    int32_t spaces = static_cast<int32_t>(pad) - zeros;
    if (!conv.left) out->Repeat(u' ', spaces);
    if (sign != 0) out->Put(sign);
    out->Repeat(u'0', zeros);
    text.Emit(out);
    if (conv.left) out->Repeat(u' ', spaces);
}

}  // namespace

int32_t VoFloatNormalize(double* value, int32_t* sign, int32_t digitPosition) {
    double x = *value;
    *sign = x < 0.0 ? 1 : 0;
    x = std::fabs(x);
    // Scaling could never bring these into [1, 10), so they return early with exponent 0.
    if (x == 0.0 || !std::isfinite(x)) {
        *value = x;
        return 0;
    }
    int32_t exponent = 0;
    // A position outside this range adds no rounding term, so "%.400f" prints unrounded digits.
    if (digitPosition != kNoRounding && digitPosition <= 308 && digitPosition >= -309) {
        double term = 0.5 * Pow10(-digitPosition);
        // The largest double with "%.0e" rounds at position -308, and adding 5e307 would overflow.
        // Both parts are divided by 10 and the exponent starts at 1 to make up for it.
        if (!std::isfinite(x + term)) {  // near the top of the range: round one decade lower
            x /= 10.0;
            term /= 10.0;
            exponent = 1;
        }
        x += term;
    }
    static constexpr int32_t kSteps[] = {256, 128, 64, 32, 16, 8, 4, 2, 1};
    if (x >= 10.0) {
        // Each step is tried once, largest first: 1234.5 is divided by 1e2 and then by 1e1,
        // leaving 1.2345 with exponent 3.
        for (int32_t step : kSteps) {
            double scale = Pow10(step);
            if (x >= scale) {
                x /= scale;
                exponent += step;
            }
        }
    } else if (x < 1.0) {
        // A step is taken only if the result stays below 10: 0.0025 skips 1e4, which would give
        // 25, then takes 1e2 and 1e1 to reach 2.5 with exponent -3.
        for (int32_t step : kSteps) {
            double scaled = x * Pow10(step);
            if (scaled < 10.0) {
                x = scaled;
                exponent -= step;
            }
        }
    }
    // Scaling by inexact powers can leave the mantissa an ulp outside [1, 10).
    if (x >= 10.0) {
        x /= 10.0;
        ++exponent;
    } else if (x < 1.0) {
        x *= 10.0;
        --exponent;
    }
    *value = x;
    return exponent;
}

int32_t VoWcsFormat(char16_t* scratch, char16_t* output, int32_t capacity, const char16_t* format, va_list args) {
    if (output == nullptr || capacity <= 0 || format == nullptr) return 0;
    char16_t ownScratch[VO_WCS_FORMAT_SCRATCH_UNITS];
    if (scratch == nullptr) scratch = ownScratch;
    Output out{output, capacity, 0};
    // Where va_list is an array type, the parameter has decayed to a pointer and its address is no
    // va_list*; a local copy can be passed on by address.
    va_list list;
    va_copy(list, args);
    // Once the output is full the rest of the format is not read, so later arguments are not
    // consumed and a later "%n" stores nothing.
    for (const char16_t* f = format; *f != 0 && !out.Full(); ++f) {
        if (*f != u'%') {
            out.Put(*f);
            continue;
        }
        Conversion conv;
        f = ParseConversion(f + 1, &conv, &list);
        switch (conv.conversion) {
            case 0:
                // Stepping back lets the loop's ++f land on the terminator instead of beyond it.
                --f;  // the format ended inside a conversion
                break;
            case u'd': case u'i': case u'u': case u'o': case u'x': case u'X': case u'p':
                EmitInteger(&out, conv, scratch, &list);
                break;
            case u'c': {
                char16_t c = static_cast<char16_t>(va_arg(list, int) & 0xFF);
                EmitPadded(&out, conv, &c, 1, true);
                break;
            }
            case u's': {
                const char16_t* s = va_arg(list, const char16_t*);
                // A null string prints nothing, not even the padding of its width.
                if (s == nullptr) break;
                int32_t n = 0;
                while (s[n] != 0 && (!conv.precisionGiven || n < conv.precision)) ++n;
                EmitPadded(&out, conv, s, n, true);
                break;
            }
            case u'n':
                *va_arg(list, int*) = out.count;
                break;
            case u'f': case u'e': case u'E': case u'g': case u'G':
                EmitFloat(&out, conv, &list);
                break;
            default:
                // "%%" ends up here too. The '-' flag is ignored, so "%-5%" still puts four spaces
                // before the '%'.
                EmitPadded(&out, conv, &conv.conversion, 1, false);
                break;
        }
    }
    va_end(list);
    // "abc" returns 3 both for capacity 3, unterminated, and for capacity 4, terminated; callers
    // must compare the result with the capacity to tell them apart.
    if (out.Full()) return capacity;
    output[out.count] = 0;
    return out.count;
}

// A result equal to size means that buffer has no terminator, as with VoWcsFormat.
int32_t VoSnwprintf(char16_t* buffer, int32_t size, const char16_t* format, ...) {
    if (buffer == nullptr || size <= 0 || format == nullptr) return 0;
    char16_t scratch[VO_WCS_FORMAT_SCRATCH_UNITS];
    va_list args;
    va_start(args, format);
    int32_t result = VoWcsFormat(scratch, buffer, size, format, args);
    va_end(args);
    return result;
}
