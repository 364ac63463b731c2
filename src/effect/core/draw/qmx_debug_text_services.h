// On-screen debug text of the effect runtime. It draws with the basic font, which exists only
// once the debug text has been opened; nothing opens it in this system yet, so both calls do
// nothing.
#pragma once

#include <cstdint>

// Formats into a 1024-byte buffer and prints it at the text cell (column, row).
void QmxDebugPrint(int32_t column, int32_t row, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Cell size of the debug text: double-byte cells width x height, ASCII cells half as wide.
void QmxDebugSetFontSize(float width, float height);
