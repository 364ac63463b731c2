// The library's printf-style formatter, in a narrow edition (UTF-8 text, 8-bit output) and a wide
// edition (16-bit units). It parses the directives itself and generates its own digits, so its
// output departs from the printf family in a few deliberate ways:
//   - an integer precision counts the sign ("%+.3d" of 5 is "+05"), and combines with the 0 flag;
//   - '#' does nothing for integers; a negative '*' width means no padding (not left alignment);
//   - 'a'/'A' give fixed notation; 'g'/'G' count their precision after the decimal point;
//   - precision 0 truncates ("%.0f" of 1.9 is "1"); rounding looks at one further digit only;
//   - -0.0 prints without '-', every NaN prints as "-nan"/"-NAN", infinities never take '+';
//   - "%c" of 0 writes nothing; narrow texts must be valid UTF-8 (else the call answers -1) and
//     are cut only between whole characters; an unknown conversion writes its letter alone.
// Argument widths are the host's: 'l', 'z' and 't' read long, size_t and ptrdiff_t, 'll' and 'j'
// 64 bits, 'L' with a floating conversion a long double; "%p" prints the whole pointer in
// lower-case hex without prefix. "%ls" takes a const char16_t*, "%lc" a char16_t (as int).
// Nothing allocates except the string-returning entries; no state is kept between calls.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

namespace prj {

// Formats into out, storing at most *length characters (no terminator); *length receives the
// count produced, stored or not. Answers that count, or -1 when a narrow text argument is not
// valid UTF-8 (what came before it stays stored and counted in *length).
int format_core(char* out, std::size_t* length, const char* format, va_list args);
int wformat_core(char16_t* out, std::size_t* length, const char16_t* format, va_list args);

// snprintf contract: stores at most size-1 characters and, when size is not 0, a terminating zero
// after what was stored. Answers the full count, so a result >= size means the output was cut.
int vformat_buffer(char* buffer, std::size_t size, const char* format, va_list args);
int format_buffer(char* buffer, std::size_t size, const char* format, ...);
int vwformat_buffer(char16_t* buffer, std::size_t size, const char16_t* format, va_list args);
int wformat_buffer(char16_t* buffer, std::size_t size, const char16_t* format, ...);

// The output cut to 255 characters (units).
std::string format_string(const char* format, ...);
std::u16string wformat_string(const char16_t* format, ...);

}  // namespace prj
