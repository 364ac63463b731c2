#include "effect/core/draw/qmx_debug_text_services.h"

#include <cstdarg>
#include <cstdio>

void QmxDebugPrint(int32_t, int32_t, const char* format, ...) {
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    // No basic font: the text is not drawn.
}

void QmxDebugSetFontSize(float, float) {}
