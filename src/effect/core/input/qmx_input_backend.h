// The input back end: one VmlInput over DirectInput 8 owning the runtime's devices, and the free
// functions that reach it. Nothing in the game starts it, so the device getters answer null until
// a host calls QmxInputDevicesInit.
#pragma once

#include <cstdint>

#include "effect/core/qmx_vector.h"
#include "platform/win32/window_metrics.h"

class QmxKeyboard;
class QmxMouse;
class QmxPad;
struct DIJOYSTATE;
struct QmxMouseState;
struct QmxPadState;

inline constexpr int32_t QMX_INPUT_MAX_PADS = 8;

int32_t QmxInputDevicesInit(HWND window);
void QmxInputDevicesTerm();
void QmxInputDevicesUpdate();
QmxKeyboard* QmxGetKeyboard(int32_t index);
QmxMouse* QmxGetMouse(int32_t index);
QmxPad* QmxGetPad(int32_t index);
int32_t QmxGetPadCount();
int32_t QmxShowCursor(int32_t show);

// Fill record 0 of a device from the back end; without one the record keeps its values.
void QmxInputGetKeyboardState(uint8_t* record, int32_t index);
void QmxInputGetMouseState(QmxMouseState* record, int32_t index);
void QmxInputGetPadState(QmxPadState* record, int32_t index);
void QmxInputSetCursor(const QmxVector* position);

// The conversions of the raw DirectInput states into device records.
// Each runtime key code takes bit 0x80 of its key's byte; codes without a key become 0.
void QmxInputKeyboardRecordFromRaw(const uint8_t raw[256], uint8_t record[256]);
void QmxInputPadRecordFromRaw(const DIJOYSTATE& raw, QmxPadState* record);
// The direction bits of a point-of-view value in hundredths of a degree.
uint32_t QmxInputPovDirections(uint32_t pov);
// The DirectInput scan code of a runtime key code, or 0 when the code has no key.
uint8_t QmxInputScanCodeOfKey(int32_t code);
