// The library's scanf-style reader over a text of known length (no NUL needed), in a narrow
// edition (8-bit input) and a wide edition (16-bit input; its c, s and [ conversions store the
// low byte of each unit into char buffers). Numbers go through the bounded parsers of
// util/text/number_parse.h. Where it departs from scanf:
//   - a number conversion that reads nothing is skipped without taking its argument and without
//     stopping; the next directive starts at the same place;
//   - "%s" always stores a terminator and counts an assignment, even when it copied nothing;
//   - scansets have no ranges (a-z is three characters); in the wide edition a unit above 255
//     belongs to negated sets only; e, g, a, E, G, A are ignored;
//   - the result is -1 only when nothing was assigned and the whole input was consumed.
// Argument widths are the host's: 'l', 'z' and 't' store long, size_t and ptrdiff_t ('%ld' and
// '%lu' parse 64 bits), 'll' and 'j' 64 bits, "%p" a whole pointer, "%Lf" a long double.
// Without a width, s, c and [ copy as much as the input provides: the buffer must be larger than
// the rest of the input.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace prj {

// *length: in, the input length; out, the characters consumed. Answers the assignments made.
int scan_core(const char* input, std::size_t* length, const char* format, va_list args);
int vscan_string(const char* input, const char* format, va_list args);
int scan_string(const char* input, const char* format, ...);
int scan_buffer(const char* input, std::size_t* length, const char* format, ...);

int wscan_core(const char16_t* input, std::size_t* length, const char16_t* format, va_list args);
int vwscan_string(const char16_t* input, const char16_t* format, va_list args);
int wscan_string(const char16_t* input, const char16_t* format, ...);
int wscan_buffer(const char16_t* input, std::size_t* length, const char16_t* format, ...);

}  // namespace prj
