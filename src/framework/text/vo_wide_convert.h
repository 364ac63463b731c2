// Conversions on 16-bit (UTF-16 code unit) strings: character classes, number parsing and
// formatting, and backslash-escape decoding.
#pragma once

#include <cstdint>

int32_t VoWIsDigit(char16_t c);
// Tab, line feed, vertical tab, form feed, carriage return and space.
int32_t VoWIsSpace(char16_t c);

// Reads at most count characters after the leading blanks (a sign counts); base 2 to 36, else 0.
int32_t VoWToInt(const char16_t* text, int32_t count, int32_t base);
int32_t VoWToIntZ(const char16_t* text, int32_t base);
// Single precision; an exponent is read only after a fraction part ("1e5" is 1, "1.5e2" is 150).
float VoWToFloat(const char16_t* text, int32_t count);
float VoWToFloatZ(const char16_t* text);

// Base 10 is signed, other bases unsigned; digits above 9 are 'a' to 'z'. Null for a base outside
// 2 to 36 or a null buffer (which must hold 33 units).
char16_t* VoWFromInt(int32_t value, char16_t* buffer, int32_t base);
char16_t* VoWFromUInt(uint32_t value, char16_t* buffer, int32_t base);
// Writes at most maximum units, the terminator included: sign, integer digits, '.' and exact
// fraction digits while room remains, then drops trailing zeros except the one after the '.'.
// Null for maximum 0 (or less) or a null buffer.
char16_t* VoWFromFloat(float value, int32_t maximum, char16_t* buffer);

// Copies up to count units (or to the terminator) decoding \a \b \f \n \r \t \v \" \' and \\.
// An unknown escape (or a backslash as the last character) stores its position in *errorPosition
// and stops; without an error position the pair is dropped. *errorPosition is -1 when no error
// occurred. A null destination only counts. Returns the units written, terminator excluded.
int32_t VoWUnescape(char16_t* destination, const char16_t* source, int32_t count, int32_t* errorPosition);
int32_t VoWUnescapeZ(char16_t* destination, const char16_t* source, int32_t* errorPosition);
