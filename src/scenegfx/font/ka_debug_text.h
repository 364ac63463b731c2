// The debug-print system and the queued debug text drawn at the frame end.
#pragma once

#include <cstdint>

// Clears the debug-print state (offsets 0, 0; scales 1, 1). 1 on success.
int32_t KaDebugPrintInit();
int32_t KaDebugTextInit(void* charBuffer, int32_t charBufferSize, void* formatBuffer,
                        int32_t formatBufferSize, int32_t charCapacity);
// Releases the debug-text resources and clears the state.
void KaDebugTextEnd();
// Empties the debug-text state stack.
void KaDebugTextClearStack();
// Reports (3, 86) when the state stack is not empty, then draws the queued characters.
void KaDebugTextFlush();
// Debug text at pixel (x, y). The text queue is not built yet, so debug text is off and nothing
// is printed; returns the number of characters queued (0).
int32_t KaDebugPrintf(int32_t x, int32_t y, const char* format, ...) __attribute__((format(printf, 3, 4)));
