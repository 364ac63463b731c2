/*
 * Turns DirectInput keyboard and mouse input into a pad record with buttons, edges and two sticks.
 * QmxInputInit creates both devices, QmxInputPoll reads them and QmxInputTerm releases them. A
 * poll maps fresh key bytes together with the mouse events kept from the poll before, and only
 * then fetches new events. g_Keypad holds the devices, the last input and the mouse button state
 * that carries over from one mapping to the next.
 */
#include "effect/core/input/qmx_keyboard_pad.h"

#include <cstring>
#include <initializer_list>

#include "effect/core/draw/qmx_shader_cache.h"
#include "effect/core/input/qmx_input_property.h"
#include "platform/dinput/dinput.h"
#include "platform/dinput/dinput_dik.h"
#include "platform/win32/module_path.h"
#include "platform/win32/synch.h"

namespace {

constexpr HRESULT kKeypadInvalidHandle = static_cast<HRESULT>(0x80070006u);  // E_HANDLE
constexpr int32_t kKeypadAcquireAttempts = 4;
constexpr DWORD kKeypadKeyboardBuffer = 8;
constexpr int32_t kKeypadStickLimit = 100;
constexpr int32_t kKeypadMouseScale = 5;

struct KeypadEntry {
    uint32_t mask;
    uint8_t key;
};

// Applied in order: a later entry for the same mask decides.
constexpr KeypadEntry kKeypadTable[] = {
    {0x10, DIK_UP},  {0x20, DIK_DOWN},  {0x40, DIK_LEFT}, {0x80, DIK_RIGHT}, {0x100, DIK_RETURN},
    {0x1, DIK_RETURN}, {0x2, DIK_ESCAPE}, {0x2, DIK_BACK}, {0x200, DIK_Q},   {0x400, DIK_E},
    {0x1, DIK_Z},    {0x2, DIK_X},      {0x4, DIK_A},     {0x8, DIK_S},
};

struct KeypadModule {
    IDirectInput8A* input = nullptr;
    IDirectInputDevice8A* keyboard = nullptr;
    IDirectInputDevice8A* mouse = nullptr;
    HANDLE mouseEvent = nullptr;
    uint8_t keys[256] = {};
    DIDEVICEOBJECTDATA mouseEvents[QMX_KEYPAD_MOUSE_EVENTS] = {};
    DWORD mouseEventCount = 0;
    // Buffered mouse events report changes only, so the held state has to outlive the mapping that
    // saw the press.
    bool leftHeld = false;
    bool rightHeld = false;
};
KeypadModule g_Keypad;
QmxPadRecord g_PadRecords[QMX_PAD_RECORDS];

bool KeypadDown(const uint8_t keys[256], uint8_t key) {
    return (keys[key] & 0x80) != 0;
}

// With scale 5, a movement of 12 gives 60 and one of 30 is cut from 150 to 100.
int16_t KeypadStick(int64_t movement, int64_t scale) {
    int64_t value = movement * scale;
    if (value < -kKeypadStickLimit) value = -kKeypadStickLimit;
    if (value > kKeypadStickLimit) value = kKeypadStickLimit;
    return static_cast<int16_t>(value);
}

// The negative key wins when both are down.
int16_t KeypadFallback(const uint8_t keys[256], uint8_t negative, uint8_t positive) {
    if (KeypadDown(keys, negative)) return -kKeypadStickLimit;
    if (KeypadDown(keys, positive)) return kKeypadStickLimit;
    return 0;
}

// Only these cooperation failures are fatal; the others leave the device usable.
bool FatalCooperation(HRESULT result) {
    return result == kKeypadInvalidHandle || result == DIERR_NOTINITIALIZED || result == DIERR_INVALIDPARAM;
}

// Acquires again while the input is reported lost, a bounded number of times: without the focus
// the loss persists, and the next poll tries again.
void KeypadReacquire(IDirectInputDevice8A* device) {
    for (int32_t attempt = 0; attempt < kKeypadAcquireAttempts; ++attempt) {
        if (device->Acquire() != DIERR_INPUTLOST) return;
    }
}

}  // namespace

QmxPadRecord* QmxGetPadRecord(int32_t index) {
    if (index < 0 || index >= QMX_PAD_RECORDS) return nullptr;
    return &g_PadRecords[index];
}

HRESULT QmxInputInit() {
    HWND window = QmxShaderCacheGetWindow();
    // Clears records 1 and 2 only; 0 and 3 keep their contents.
    std::memset(&g_PadRecords[1], 0, sizeof(QmxPadRecord) * 2);
    // Drops what an earlier call created, even one that failed halfway, since an error return
    // below leaves its objects in g_Keypad.
    QmxInputTerm();
    void* created = nullptr;
    HRESULT result =
        DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8A, &created, nullptr);
    if (FAILED(result)) return result;
    g_Keypad.input = static_cast<IDirectInput8A*>(created);

    result = g_Keypad.input->CreateDevice(GUID_SysKeyboard, &g_Keypad.keyboard, nullptr);
    if (FAILED(result)) return result;
    result = g_Keypad.keyboard->SetDataFormat(&c_dfDIKeyboard);
    if (FAILED(result)) return result;
    result = g_Keypad.keyboard->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    if (FatalCooperation(result)) return result;
    // DirectInput refuses a new buffer size on an acquired device, so this has to come before
    // Acquire.
    QmxInputSetDeviceWord(g_Keypad.keyboard, DIPROP_BUFFERSIZE, kKeypadKeyboardBuffer);
    g_Keypad.keyboard->Acquire();

    result = g_Keypad.input->CreateDevice(GUID_SysMouse, &g_Keypad.mouse, nullptr);
    if (FAILED(result)) return result;
    result = g_Keypad.mouse->SetDataFormat(&c_dfDIMouse);
    if (FAILED(result)) return result;
    result = g_Keypad.mouse->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    if (FatalCooperation(result)) return result;
    g_Keypad.mouseEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    result = g_Keypad.mouse->SetEventNotification(g_Keypad.mouseEvent);
    if (FAILED(result)) return result;
    QmxInputSetDeviceWord(g_Keypad.mouse, DIPROP_BUFFERSIZE, QMX_KEYPAD_MOUSE_EVENTS);
    // A failure here still leaves both devices set up, and QmxInputPoll tries to acquire again
    // later.
    return g_Keypad.mouse->Acquire();
}

// The mouse is released before the event it signals is closed. The null checks allow a call with
// nothing created, which QmxInputInit relies on.
void QmxInputTerm() {
    for (IDirectInputDevice8A** device : {&g_Keypad.keyboard, &g_Keypad.mouse}) {
        if (*device == nullptr) continue;
        (*device)->Unacquire();
        (*device)->Release();
        *device = nullptr;
    }
    if (g_Keypad.input != nullptr) g_Keypad.input->Release();
    g_Keypad.input = nullptr;
    if (g_Keypad.mouseEvent != nullptr) CloseHandle(g_Keypad.mouseEvent);
    g_Keypad.mouseEvent = nullptr;
    g_Keypad.mouseEventCount = 0;
    g_Keypad.leftHeld = false;
    g_Keypad.rightHeld = false;
}

void QmxInputPoll() {
    if (g_Keypad.keyboard != nullptr) {
        if (FAILED(g_Keypad.keyboard->GetDeviceState(sizeof(g_Keypad.keys), g_Keypad.keys))) {
            // Record 1 is not mapped after a failed read and keeps its last values.
            KeypadReacquire(g_Keypad.keyboard);
        } else {
            QmxInputMapKeys(QmxGetPadRecord(1));
        }
    }
    // Cleared after the mapping above has used it, so that a failed mouse read leaves no old
    // events for the next one.
    g_Keypad.mouseEventCount = 0;
    if (g_Keypad.mouse != nullptr) {
        DWORD count = QMX_KEYPAD_MOUSE_EVENTS;
        if (FAILED(g_Keypad.mouse->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), g_Keypad.mouseEvents, &count, 0))) {
            KeypadReacquire(g_Keypad.mouse);
        } else {
            g_Keypad.mouseEventCount = count;
        }
    }
}

void QmxInputMapKeys(QmxPadRecord* record) {
    QmxInputMapKeyState(g_Keypad.keys, g_Keypad.mouseEvents, g_Keypad.mouseEventCount, record);
}

void QmxInputMapKeyState(const uint8_t keys[256], const DIDEVICEOBJECTDATA* events, uint32_t eventCount,
                         QmxPadRecord* record) {
    if (record == nullptr) return;
    uint32_t buttons = 0;
    for (const KeypadEntry& entry : kKeypadTable) {
        // Each entry sets or clears its mask: with Return down and Z up, Return sets 0x1 and Z
        // clears it again, while 0x100 stays set.
        buttons = KeypadDown(keys, entry.key) ? buttons | entry.mask : buttons & ~entry.mask;
    }
    // If held was 0x3 and the buttons are now 0x6, pressed is 0x4 and released 0x1. Mapping the
    // same keys twice empties both.
    const uint32_t old = record->held;
    record->pressed = buttons & ~old;
    record->released = old & ~buttons;
    record->held = buttons;
    record->stick1X = record->stick1Y = record->stick2X = record->stick2Y = 0;

    int32_t moveX = 0;
    int32_t moveY = 0;
    for (uint32_t i = 0; events != nullptr && i < eventCount; ++i) {
        const DIDEVICEOBJECTDATA& event = events[i];
        const int32_t value = static_cast<int32_t>(event.dwData);
        if (event.dwOfs == DIMOFS_X) moveX = value;
        if (event.dwOfs == DIMOFS_Y) moveY = value;
        // Kept in g_Keypad even when the caller supplies the events, so a result can depend on
        // earlier calls.
        if (event.dwOfs == DIMOFS_BUTTON0) g_Keypad.leftHeld = (event.dwData & 0x80) != 0;
        if (event.dwOfs == DIMOFS_BUTTON1) g_Keypad.rightHeld = (event.dwData & 0x80) != 0;
    }
    // While the mouse moves along this axis the keys for it are ignored: a stick follows the mouse
    // if its button is held and otherwise stays 0. With both buttons held, both sticks move.
    if (moveX != 0) {
        const int16_t v = KeypadStick(moveX, kKeypadMouseScale);
        if (g_Keypad.leftHeld) record->stick1X = v;
        if (g_Keypad.rightHeld) record->stick2X = v;
    } else {
        record->stick1X = KeypadFallback(keys, DIK_NUMPAD4, DIK_NUMPAD6);
        record->stick2X = KeypadFallback(keys, DIK_K, DIK_SEMICOLON);
    }
    if (moveY != 0) {
        // The scale is negative because DirectInput counts downward movement as positive: -8, a
        // move up, gives 40.
        const int16_t v = KeypadStick(moveY, -kKeypadMouseScale);
        if (g_Keypad.leftHeld) record->stick1Y = v;
        if (g_Keypad.rightHeld) record->stick2Y = v;
    } else {
        record->stick1Y = KeypadFallback(keys, DIK_NUMPAD2, DIK_NUMPAD8);
        record->stick2Y = KeypadFallback(keys, DIK_L, DIK_O);
    }
}
