// A development front end that drives pad record 1 from the keyboard and the mouse: keys give
// buttons and both sticks, mouse movement with a button held moves a stick.
#pragma once

#include <cstdint>

#include "platform/win32/win32_types.h"

struct DIDEVICEOBJECTDATA;

struct QmxPadRecord {
    uint32_t held;
    uint32_t unused;
    uint32_t pressed;   // held now, not at the previous mapping
    uint32_t released;  // held at the previous mapping, not now
    int16_t stick1X, stick1Y;
    int16_t stick2X, stick2Y;
};
static_assert(sizeof(QmxPadRecord) == 24);

inline constexpr int32_t QMX_PAD_RECORDS = 4;
inline constexpr uint32_t QMX_KEYPAD_MOUSE_EVENTS = 16;

QmxPadRecord* QmxGetPadRecord(int32_t index);

// Creates the keyboard and mouse devices cooperating with the shader loader's window
// (QmxShaderCacheInit); returns a DirectInput result.
HRESULT QmxInputInit();
void QmxInputTerm();
// Reads the keys (mapping them into pad record 1 when that works) and the mouse events for the
// next mapping.
void QmxInputPoll();
// Maps the last key bytes and mouse events into the record.
void QmxInputMapKeys(QmxPadRecord* record);

// The mapping itself, over given key bytes and mouse events.
void QmxInputMapKeyState(const uint8_t keys[256], const DIDEVICEOBJECTDATA* events, uint32_t eventCount,
                         QmxPadRecord* record);
