// The bounded printf-style formatter for 16-bit strings.
#pragma once

#include <cstdarg>
#include <cstdint>

// Units of the scratch area that VoWcsFormat is given.
inline constexpr int32_t VO_WCS_FORMAT_SCRATCH_UNITS = 384;

// Formats into output: flags " #+-0", width and precision (digits or "*"), length "h" or "l",
// and the conversions d i u o x X p c s n f e E g G (any other letter prints itself). Writes at
// most capacity units; when the text reaches the capacity it returns the capacity without a
// terminator, otherwise it terminates the text and returns the units before the terminator.
// scratch holds VO_WCS_FORMAT_SCRATCH_UNITS units (null uses an area of its own); a field longer
// than that is written straight to the output.
int32_t VoWcsFormat(char16_t* scratch, char16_t* output, int32_t capacity, const char16_t* format, va_list args);

// The formatter's decimal normaliser: records the sign of *value (1 for negative), adds the
// rounding term 0.5 x 10^-digitPosition (none for the position -999, which only asks for the
// exponent), scales |*value| into [1, 10) and returns the decimal exponent (0 for a value of 0).
int32_t VoFloatNormalize(double* value, int32_t* sign, int32_t digitPosition);

// VoWcsFormat with a scratch area of its own; 0 without writing for a null buffer or format or a
// size of 0.
int32_t VoSnwprintf(char16_t* buffer, int32_t size, const char16_t* format, ...);
