// The debug printer's positioned text (the loading screen, the auto-play banner). The debug text
// drawer is not built: the text goes to an installed sink, if any, and is otherwise not drawn.
#pragma once

#include <cstdint>

using KaDebugPrintSink = void (*)(float x, float y, const char* text);

void KaDebugPrintf(float x, float y, const char* format, ...) __attribute__((format(printf, 3, 4)));
void KaDebugPrintSetSink(KaDebugPrintSink sink);

// Cell size, colour (ARGB, -1 white) and scale of the debug text.
void KaDebugTextSetCellSize(int32_t width, int32_t height);
void KaDebugTextSetColor(int32_t argb);
void KaDebugTextSetScale(int32_t scale);
void KaDebugTextGetCellSize(int32_t* width, int32_t* height);
int32_t KaDebugTextGetColor();
int32_t KaDebugTextGetScale();
