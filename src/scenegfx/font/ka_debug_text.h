// Debug text: formatted strings queued at character cells of the graphics library's debug
// printer and drawn at the frame end, with a colour and cell size that can be saved on a
// per-frame stack.
#pragma once

#include <cstdint>

// Clears the debug-print state (offsets 0, 0; scales 1, 1). 1 on success.
int32_t KaDebugPrintInit();
// Takes the work area's buffers (21 bytes per character) and starts the printer on them when a
// device is up. 1 on success.
int32_t KaDebugTextInit(void* charBuffer, int32_t charBufferSize, void* formatBuffer, int32_t formatBufferSize,
                        int32_t charCapacity);
// Releases the printer and clears the state.
void KaDebugTextEnd();
void KaDebugTextEnable();
void KaDebugTextDisable();
int32_t KaDebugTextIsEnabled();

// Queues the text at cell (x / character width, y / character height). Returns 0.
int32_t KaDebugPrintf(int32_t x, int32_t y, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Test seam: sees every KaDebugPrintf text with its pixel position, printed or not (null: none).
using KaDebugTextObserver = void (*)(int32_t x, int32_t y, const char* text);
void KaDebugTextSetObserver(KaDebugTextObserver observer);
// Writes the text (at most 4095 characters) to the debugger output.
void KaDebugOutputf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// 0xAARRGGBB; the printer gets it rotated left by 8 bits.
void KaDebugTextSetColor(uint32_t argb);
uint32_t KaDebugTextGetColor();
// Sizes of 0 or less are refused with a message (they would divide the cell position by zero).
void KaDebugTextSetCharSize(int32_t size);
void KaDebugTextSetCharWidth(int32_t width);
void KaDebugTextSetCharHeight(int32_t height);
int32_t KaDebugTextGetCharWidth();
int32_t KaDebugTextGetCharHeight();

// Saves colour, width and height in frame memory; (3, 84) and 0 when none is left.
int32_t KaDebugTextPushState();
// Restores the newest saved state; (3, 85) and 0 on an empty stack.
int32_t KaDebugTextPopState();
int32_t KaDebugTextStackDepth();
// Empties the state stack (frame start).
void KaDebugTextClearStack();
// Reports (3, 86) when the state stack is not empty, then draws the queued characters.
void KaDebugTextFlush();
