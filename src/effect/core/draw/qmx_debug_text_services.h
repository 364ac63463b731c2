// On-screen debug text of the effect runtime, drawn with the basic font. The basic font exists
// only once the debug text has been opened (QmxDebugTextOpen); until then every print does
// nothing.
#pragma once

#include <cstdint>

// Formats into a 1024-byte buffer (longer text is cut) and prints it at the text cell
// (column, row).
void QmxDebugPrint(int32_t column, int32_t row, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Cell size of the debug text: double-byte cells width x 2 by height, ASCII cells half as wide.
void QmxDebugSetFontSize(float width, float height);
// Renders the ASCII glyph sheet with font id 0 and makes the basic font over it; 1 on success
// (or when the debug text is open already), 0 when the font or its texture cannot be made.
int32_t QmxDebugTextOpen();
void QmxDebugTextClose();
