// Character classes, integer parsing, comment skipping and splitting for the attribute-tree
// parser. Characters are compared as their low 8 bits.
#pragma once

#include <cstdint>

class QmString;

int32_t QmxIsAlpha(int32_t ch);
int32_t QmxIsDigit(int32_t ch);
// Hexadecimal digits, and also x and X.
int32_t QmxIsHexChar(int32_t ch);
int32_t QmxIsIdentChar(int32_t ch);
// Tab, line feed, form feed, carriage return and space (not vertical tab).
int32_t QmxIsSpace(int32_t ch);
int32_t QmxIsOperatorChar(int32_t ch);
int32_t QmxIsDelimiterChar(int32_t ch);

// Decimal with an optional minus, or hexadecimal after "$" or "0x" (no sign); wraps in 32 bits.
int32_t QmxParseInt(const char* text);
// Advances over spaces, "//" line comments and "/* */" block comments.
void QmxSkipSpaceAndComments(const char** cursor);
// Advances to ch (1) or to the terminating NUL (0).
int32_t QmxSkipToChar(const char** cursor, int32_t ch);
// Splits text at the first byte of separator into a new array (runtime allocator, released with
// delete[]) of *count strings; tabs, line feeds and spaces are dropped from the pieces. Null when
// the array cannot be had.
QmString* QmxSplitString(const char* text, const char* separator, int32_t* count);
