// The effect runtime's log line: one printf-style text to the debugger output, then to standard
// output.
#pragma once

#include <cstdarg>
#include <cstdint>

// Size of the line buffer; longer output is cut to fit.
inline constexpr int32_t QMX_LOG_BUFFER_SIZE = 1028;

// Formats into a buffer on the stack, writes it to OutputDebugStringA and then to standard output
// (never as a format a second time). Returns the standard-output print's result. No line break is
// added.
int32_t QmxLogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int32_t QmxLogPrintfV(const char* format, va_list arguments);
