#include "effect/core/qmx_log.h"

#include <cstdio>

#include "platform/win32/debug_output.h"

int32_t QmxLogPrintfV(const char* format, va_list arguments) {
    char line[QMX_LOG_BUFFER_SIZE];
    line[0] = '\0';
    // A negative result (encoding error) leaves whatever the formatter wrote; terminate it.
    if (std::vsnprintf(line, sizeof line, format, arguments) < 0) line[sizeof line - 1] = '\0';
    OutputDebugStringA(line);
    return std::printf("%s", line);
}

int32_t QmxLogPrintf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int32_t result = QmxLogPrintfV(format, arguments);
    va_end(arguments);
    return result;
}
