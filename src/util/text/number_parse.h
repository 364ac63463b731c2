// The library's bounded text-to-number parsers, for 8-bit and 16-bit text.
//
// Range forms parse [begin, end) and set end to where they stopped; the NUL-terminated forms
// parse up to the terminator and store the stop position when asked. Like strtod/strtol: leading
// white space and a sign are accepted, "INF", "INFINITY" and "NAN" (optionally "NAN(chars)") in
// any case, bases 2-36 or 0 (chosen by a "0x" or "0" prefix). Overflow and underflow set errno to
// ERANGE; a parse that consumes nothing answers 0 with the stop position at begin and leaves errno
// alone. Floating results are the nearest value to the mantissa digits taken (a mantissa stops
// taking digits once its value passes a tenth of the type's maximum).
#pragma once

#include <cstdint>

namespace prj {

// ---- Range forms ----
double parse_double(const char* begin, const char*& end);
double parse_double(const char16_t* begin, const char16_t*& end);
long double parse_long_double(const char* begin, const char*& end);
long double parse_long_double(const char16_t* begin, const char16_t*& end);
float parse_float(const char* begin, const char*& end);  // computed in single precision
float parse_float(const char16_t* begin, const char16_t*& end);
int32_t parse_long(const char* begin, const char*& end, int base);
int32_t parse_long(const char16_t* begin, const char16_t*& end, int base);
uint32_t parse_ulong(const char* begin, const char*& end, int base);
uint32_t parse_ulong(const char16_t* begin, const char16_t*& end, int base);
int64_t parse_llong(const char* begin, const char*& end, int base);
int64_t parse_llong(const char16_t* begin, const char16_t*& end, int base);
uint64_t parse_ullong(const char* begin, const char*& end, int base);
uint64_t parse_ullong(const char16_t* begin, const char16_t*& end, int base);
inline int64_t parse_intmax(const char* begin, const char*& end, int base) { return parse_llong(begin, end, base); }
inline uint64_t parse_uintmax(const char* begin, const char*& end, int base) { return parse_ullong(begin, end, base); }
inline int64_t parse_intmax(const char16_t* begin, const char16_t*& end, int base) { return parse_llong(begin, end, base); }
inline uint64_t parse_uintmax(const char16_t* begin, const char16_t*& end, int base) { return parse_ullong(begin, end, base); }

// ---- NUL-terminated forms ----
double parse_double(const char* text, const char** stop = nullptr);
double parse_double(const char16_t* text, const char16_t** stop = nullptr);
long double parse_long_double(const char* text, const char** stop = nullptr);
long double parse_long_double(const char16_t* text, const char16_t** stop = nullptr);
float parse_float(const char* text, const char** stop = nullptr);
float parse_float(const char16_t* text, const char16_t** stop = nullptr);
int32_t parse_long(const char* text, const char** stop = nullptr, int base = 10);
int32_t parse_long(const char16_t* text, const char16_t** stop = nullptr, int base = 10);
uint32_t parse_ulong(const char* text, const char** stop = nullptr, int base = 10);
uint32_t parse_ulong(const char16_t* text, const char16_t** stop = nullptr, int base = 10);
int64_t parse_llong(const char* text, const char** stop = nullptr, int base = 10);
int64_t parse_llong(const char16_t* text, const char16_t** stop = nullptr, int base = 10);
uint64_t parse_ullong(const char* text, const char** stop = nullptr, int base = 10);
uint64_t parse_ullong(const char16_t* text, const char16_t** stop = nullptr, int base = 10);

// ---- Whole ranges: the value only, where parsing stopped is not handed back ----
double ParseDouble(const char* begin, const char* end);
float ParseFloat(const char* begin, const char* end);  // the double narrowed
int32_t ParseLong(const char* begin, const char* end, int base);
uint32_t ParseUnsignedLong(const char* begin, const char* end, int base);

}  // namespace prj
