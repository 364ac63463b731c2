/*
 * Connects the runtime's keyboard, mouse and pad objects to DirectInput 8 and to the environment's
 * remote input. An update reads the raw device states into buffers of the single VmlInput, then
 * calls Update on the matching runtime device. The fill functions turn those buffers, or the
 * environment's remote values, into that device's newest record. The DirectInput objects sit in
 * g_InputDevices and the runtime devices in VmlInput, and a pad has the same index in both.
 * QmxInputDevicesInit has to run first; until then the device getters return null and the fill
 * functions leave the record as it is.
 */
#include "effect/core/input/qmx_input_backend.h"

#include <cstring>
#include <initializer_list>

#include "effect/core/input/qmx_input.h"
#include "effect/core/qmx_env.h"
#include "effect/core/input/qmx_input_property.h"
#include "platform/dinput/dinput.h"
#include "platform/win32/cursor.h"
#include "platform/win32/module_path.h"
#include "platform/win32/window.h"

namespace {

// A ratio at or below this counts as unknown, so the cursor conversions skip the scaling instead
// of dividing by zero.
constexpr float kInputMinRatio = 0.0000001f;
constexpr LONG kInputAxisRange = 255;

// The DirectInput objects, held once for the program beside the single back end.
struct InputDevices {
    IDirectInput8A* input = nullptr;
    // The first joystickCount entries are set without gaps, and each holds a reference that
    // ~VmlInput releases.
    IDirectInputDevice8A* joysticks[QMX_INPUT_MAX_PADS] = {};
    int32_t joystickCount = 0;
    IDirectInputDevice8A* mouse = nullptr;
    IDirectInputDevice8A* keyboard = nullptr;
};
InputDevices g_InputDevices;

class VmlInput : public QmxBase {
public:
    VmlInput(HINSTANCE instance, HWND window);
    ~VmlInput() override;

    void Update();

    HINSTANCE m_Instance;
    HWND m_Window;
    // Same index as g_InputDevices.joysticks; entries past the joystick count stay null.
    QmxPad* m_Pads[QMX_INPUT_MAX_PADS] = {};
    QmxMouse* m_Mouse = nullptr;
    QmxKeyboard* m_Keyboard = nullptr;
    DIJOYSTATE m_JoyStates[QMX_INPUT_MAX_PADS] = {};
    DIMOUSESTATE m_MouseState = {};
    // Indexed by DirectInput scan code, unlike the keyboard record, which is indexed by runtime
    // key code.
    uint8_t m_KeyState[256] = {};

private:
    void OpenJoysticks();
    void OpenMouse();
    void OpenKeyboard();
};

VmlInput* g_VmlInput = nullptr;

// True implies that g_QmxEnv is not null; the fill functions rely on this when they use it without
// a test of their own.
bool IsRemoteMode() {
    return g_QmxEnv != nullptr && g_QmxEnv->IsRemoteInput() != 0;
}

// Enumeration callback that appends one controller. A device that cannot be created or queried is
// skipped without using up an index, so the pads stay numbered from 0 without holes. Once the
// array is full, further controllers are ignored.
BOOL CollectGameController(const DIDEVICEINSTANCEA* instance, void* reference) {
    auto* devices = static_cast<InputDevices*>(reference);
    if (devices->joystickCount >= QMX_INPUT_MAX_PADS) return DIENUM_CONTINUE;
    IDirectInputDevice8A* device = nullptr;
    if (FAILED(devices->input->CreateDevice(instance->guidInstance, &device, nullptr)) || device == nullptr) {
        return DIENUM_CONTINUE;
    }
    DIDEVCAPS caps{};
    // DirectInput requires the size to be set before the call; the capabilities serve only to test
    // that the device answers.
    caps.dwSize = sizeof(caps);
    if (FAILED(device->GetCapabilities(&caps))) {
        device->Release();
        return DIENUM_CONTINUE;
    }
    devices->joysticks[devices->joystickCount++] = device;
    return DIENUM_CONTINUE;
}

// Called once for each axis of a joystick. It makes the driver scale that axis to -255..255, the
// range QmxPadState promises. A failure ends the enumeration, and the axes not yet reached keep
// their range.
BOOL SetAxisRange(const DIDEVICEOBJECTINSTANCEA* object, void* reference) {
    auto* device = static_cast<IDirectInputDevice8A*>(reference);
    DIPROPRANGE range{};
    range.diph.dwSize = sizeof(range);
    range.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    range.diph.dwHow = DIPH_BYID;
    range.diph.dwObj = object->dwType;
    range.lMin = -kInputAxisRange;
    range.lMax = kInputAxisRange;
    return FAILED(device->SetProperty(DIPROP_RANGE, &range.diph)) ? DIENUM_STOP : DIENUM_CONTINUE;
}

// If DirectInput cannot be created, a mouse object still exists, and Update drives it in remote
// mode only. Otherwise each device is opened on its own, so a missing one leaves just its own
// pointer null.
VmlInput::VmlInput(HINSTANCE instance, HWND window) : m_Instance(instance), m_Window(window) {
    void* created = nullptr;
    if (FAILED(DirectInput8Create(instance, DIRECTINPUT_VERSION, IID_IDirectInput8A, &created, nullptr)) ||
        created == nullptr) {
        m_Mouse = new QmxMouse(0, 2);
        return;
    }
    g_InputDevices.input = static_cast<IDirectInput8A*>(created);
    OpenJoysticks();
    OpenMouse();
    OpenKeyboard();
}

void VmlInput::OpenJoysticks() {
    g_InputDevices.input->EnumDevices(DI8DEVCLASS_GAMECTRL, CollectGameController, &g_InputDevices,
                                      DIEDFL_ATTACHEDONLY);
    for (int32_t i = 0; i < g_InputDevices.joystickCount; ++i) {
        IDirectInputDevice8A* device = g_InputDevices.joysticks[i];
        // Data format, axis properties and cooperative level must all be set before Acquire,
        // because DirectInput rejects these changes on an acquired device.
        device->SetDataFormat(&c_dfDIJoystick);
        device->EnumObjects(SetAxisRange, device, DIDFT_AXIS);
        QmxInputSetDeviceWord(device, DIPROP_AXISMODE, DIPROPAXISMODE_ABS);
        // Foreground access means that DirectInput takes the joystick away when the window loses
        // focus; the Acquire in Update wins it back.
        device->SetCooperativeLevel(m_Window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
        device->Acquire();
        m_Pads[i] = new QmxPad(i, 2);
    }
}

void VmlInput::OpenMouse() {
    IDirectInputDevice8A* device = nullptr;
    if (FAILED(g_InputDevices.input->CreateDevice(GUID_SysMouse, &device, nullptr)) || device == nullptr) return;
    g_InputDevices.mouse = device;
    device->SetDataFormat(&c_dfDIMouse);
    device->SetCooperativeLevel(m_Window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
    device->Acquire();
    m_Mouse = new QmxMouse(0, 2);
}

void VmlInput::OpenKeyboard() {
    IDirectInputDevice8A* device = nullptr;
    if (FAILED(g_InputDevices.input->CreateDevice(GUID_SysKeyboard, &device, nullptr)) || device == nullptr) {
        return;
    }
    g_InputDevices.keyboard = device;
    device->SetDataFormat(&c_dfDIKeyboard);
    // Background access keeps the keyboard acquired without focus, so it is the foreground test in
    // Update that stops key input then. DISCL_NOWINKEY disables the Windows key while the device
    // is acquired.
    device->SetCooperativeLevel(m_Window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND | DISCL_NOWINKEY);
    device->Acquire();
    m_Keyboard = new QmxKeyboard(0, 2);
}

VmlInput::~VmlInput() {
    delete m_Mouse;
    delete m_Keyboard;
    for (QmxPad*& pad : m_Pads) {
        delete pad;
        pad = nullptr;
    }
    // Devices are unacquired before their release, and the DirectInput interface that created them
    // goes last. Clearing the pointers and the count lets a later QmxInputDevicesInit start from
    // an empty state.
    for (IDirectInputDevice8A** device : {&g_InputDevices.mouse, &g_InputDevices.keyboard}) {
        if (*device == nullptr) continue;
        (*device)->Unacquire();
        (*device)->Release();
        *device = nullptr;
    }
    for (int32_t i = 0; i < g_InputDevices.joystickCount; ++i) {
        g_InputDevices.joysticks[i]->Unacquire();
        g_InputDevices.joysticks[i]->Release();
        g_InputDevices.joysticks[i] = nullptr;
    }
    g_InputDevices.joystickCount = 0;
    if (g_InputDevices.input != nullptr) g_InputDevices.input->Release();
    g_InputDevices.input = nullptr;
}

void VmlInput::Update() {
    const bool remote = IsRemoteMode();
    // Remote input does not depend on focus, so these two devices are updated before the
    // foreground test below can return.
    if (remote) {
        if (m_Mouse != nullptr) m_Mouse->Update();
        if (m_Keyboard != nullptr) m_Keyboard->Update();
    }
    if (GetForegroundWindow() != m_Window) {
        // In the background nothing is updated: the device records keep their last values.
        std::memset(m_JoyStates, 0, sizeof(m_JoyStates));
        if (!remote) std::memset(m_KeyState, 0, sizeof(m_KeyState));
        std::memset(&m_MouseState, 0, sizeof(m_MouseState));
        return;
    }
    for (int32_t i = 0; i < g_InputDevices.joystickCount; ++i) {
        IDirectInputDevice8A* device = g_InputDevices.joysticks[i];
        // A failed read usually means that the device was lost. It is acquired again for the next
        // update, and its buffer is zeroed so that no stale input remains. The pad itself is not
        // updated, so its history does not age in this frame.
        if (FAILED(device->Poll()) || FAILED(device->GetDeviceState(sizeof(DIJOYSTATE), &m_JoyStates[i]))) {
            device->Acquire();
            std::memset(&m_JoyStates[i], 0, sizeof(DIJOYSTATE));
            continue;
        }
        if (m_Pads[i] != nullptr) m_Pads[i]->Update();
    }
    // In remote mode the keyboard was already updated above, with keys from the environment, so
    // the real keyboard is not read.
    if (!remote && g_InputDevices.keyboard != nullptr) {
        if (FAILED(g_InputDevices.keyboard->GetDeviceState(sizeof(m_KeyState), m_KeyState))) {
            g_InputDevices.keyboard->Acquire();
            std::memset(m_KeyState, 0, sizeof(m_KeyState));
        } else if (m_Keyboard != nullptr) {
            m_Keyboard->Update();
        }
    }
    if (g_InputDevices.mouse != nullptr) {
        if (FAILED(g_InputDevices.mouse->GetDeviceState(sizeof(m_MouseState), &m_MouseState))) {
            g_InputDevices.mouse->Acquire();
            std::memset(&m_MouseState, 0, sizeof(m_MouseState));
        } else if (m_Mouse != nullptr) {
            m_Mouse->Update();
        }
    }
}

// Client size over the environment's screen size, per axis; 0 when either is unknown.
void ClientToScreenRatios(HWND window, float* ratioX, float* ratioY) {
    // Both sizes start at zero, so a size that is not filled in gives ratio 0. A client 1280 wide
    // on a screen 640 wide gives 2.
    uint32_t width = 0;
    uint32_t height = 0;
    QmxGetEnvScreenSize(&width, &height);
    RECT client{};
    GetClientRect(window, &client);
    *ratioX = width > 0 ? static_cast<float>(client.right - client.left) / static_cast<float>(width) : 0.0f;
    *ratioY = height > 0 ? static_cast<float>(client.bottom - client.top) / static_cast<float>(height) : 0.0f;
}

// Distance from the window's corner to its client area, for a window with a caption and a fixed
// dialog frame. QmxInputGetMouseState and QmxInputSetCursor must use the same offsets to stay
// inverse to each other.
void FrameOffsets(LONG* x, LONG* y) {
    *x = GetSystemMetrics(SM_CXDLGFRAME);
    *y = GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION);
}

}  // namespace

// A second call returns 1, keeps the existing back end and ignores its window. The result is 1
// even when DirectInput or a device could not be opened, so callers have to test the getters for
// null.
int32_t QmxInputDevicesInit(HWND window) {
    if (g_VmlInput != nullptr) return 1;
    g_VmlInput = new VmlInput(GetModuleHandleA(nullptr), window);
    return g_VmlInput != nullptr ? 1 : 0;
}

void QmxInputDevicesTerm() {
    delete g_VmlInput;
    g_VmlInput = nullptr;
}

void QmxInputDevicesUpdate() {
    if (g_VmlInput != nullptr) g_VmlInput->Update();
}

QmxKeyboard* QmxGetKeyboard(int32_t) {
    return g_VmlInput != nullptr ? g_VmlInput->m_Keyboard : nullptr;
}

QmxMouse* QmxGetMouse(int32_t) {
    return g_VmlInput != nullptr ? g_VmlInput->m_Mouse : nullptr;
}

QmxPad* QmxGetPad(int32_t index) {
    if (g_VmlInput == nullptr || index < 0 || index >= QMX_INPUT_MAX_PADS) return nullptr;
    return g_VmlInput->m_Pads[index];
}

// Reads the program-wide device list, so it also works without a back end and gives 0 then.
int32_t QmxGetPadCount() {
    return g_InputDevices.joystickCount;
}

// Win32 keeps a display counter: the result is the new count, and the cursor is visible while it
// is 0 or more. Calls to hide and show therefore have to balance.
int32_t QmxShowCursor(int32_t show) {
    return ShowCursor(show);
}

void QmxInputGetKeyboardState(uint8_t* record, int32_t) {
    if (g_VmlInput == nullptr || record == nullptr) return;
    if (!IsRemoteMode()) {
        QmxInputKeyboardRecordFromRaw(g_VmlInput->m_KeyState, record);
        return;
    }
    // Takes at most one key change per call. The other codes keep the values that record 0 still
    // has from the previous frame, so a key stays down until its release arrives. Codes outside
    // the record are dropped.
    int32_t code = -1;
    int32_t state = 0;
    if (g_QmxEnv->TakeRemoteKey(&code, &state) != 0 && code >= 0 && code < QMX_KEY_CODES) {
        record[code] = state == 1 ? 1 : 0;
    }
}

void QmxInputGetMouseState(QmxMouseState* record, int32_t) {
    if (g_VmlInput == nullptr || record == nullptr) return;
    // A reference, so remote button bits set below stay in the shared buffer until it is next read
    // or zeroed.
    DIMOUSESTATE& raw = g_VmlInput->m_MouseState;
    if (IsRemoteMode()) {
        int32_t x = 0;
        int32_t y = 0;
        g_QmxEnv->GetRemoteMouse(&x, &y, nullptr);
        record->x = static_cast<float>(x);
        record->y = static_cast<float>(y);
        record->z = 0.0f;
        uint32_t left = 0;
        uint32_t middle = 0;
        uint32_t right = 0;
        g_QmxEnv->GetRemoteButtons(&left, &middle, &right);
        // A remote press adds to the real buttons; any other value leaves the byte as read.
        if (left == 1) raw.rgbButtons[0] |= 0x80;
        if (right == 1) raw.rgbButtons[1] |= 0x80;
        if (middle == 1) raw.rgbButtons[2] |= 0x80;
    } else {
        POINT cursor{};
        GetCursorPos(&cursor);
        RECT window{};
        GetWindowRect(g_VmlInput->m_Window, &window);
        LONG frameX = 0;
        LONG frameY = 0;
        FrameOffsets(&frameX, &frameY);
        // From desktop to client pixels, then to the environment's screen units. With the window
        // at 100, a frame of 3 and a ratio of 2, a cursor at 503 becomes 400 and then 200.
        float x = static_cast<float>(cursor.x - window.left - frameX);
        float y = static_cast<float>(cursor.y - window.top - frameY);
        float ratioX = 0.0f;
        float ratioY = 0.0f;
        ClientToScreenRatios(g_VmlInput->m_Window, &ratioX, &ratioY);
        if (ratioX > kInputMinRatio) x /= ratioX;
        if (ratioY > kInputMinRatio) y /= ratioY;
        record->x = x;
        record->y = y;
        // The raw wheel value is relative, so it is added to the total the record still holds from
        // the previous frame.
        record->z += static_cast<float>(raw.lZ);
    }
    record->buttons = 0;
    // Buttons 0, 1 and 2 become bits 1, 2 and 4, so left and middle together give 5. The hold
    // count also builds on the record's old value: it grows by one per call while the button is
    // down and returns to 0 on release.
    for (int32_t button = 0; button < 3; ++button) {
        const bool down = (raw.rgbButtons[button] & 0x80) != 0;
        if (down) record->buttons |= 1 << button;
        record->hold[button] = down ? record->hold[button] + 1 : 0;
    }
}

void QmxInputGetPadState(QmxPadState* record, int32_t index) {
    if (g_VmlInput == nullptr || record == nullptr || index < 0 || index >= QMX_INPUT_MAX_PADS) return;
    QmxInputPadRecordFromRaw(g_VmlInput->m_JoyStates[index], record);
}

void QmxInputSetCursor(const QmxVector* position) {
    if (g_VmlInput == nullptr || position == nullptr) return;
    float x = position->x;
    float y = position->y;
    float ratioX = 0.0f;
    float ratioY = 0.0f;
    // Reverses the conversion in QmxInputGetMouseState: scale first, then add frame and window
    // origin. With the same numbers, 200 becomes 400 and then 503.
    ClientToScreenRatios(g_VmlInput->m_Window, &ratioX, &ratioY);
    if (ratioX > kInputMinRatio) x *= ratioX;
    if (ratioY > kInputMinRatio) y *= ratioY;
    LONG frameX = 0;
    LONG frameY = 0;
    FrameOffsets(&frameX, &frameY);
    RECT window{};
    GetWindowRect(g_VmlInput->m_Window, &window);
    SetCursorPos(static_cast<int>(x) + frameX + window.left, static_cast<int>(y) + frameY + window.top);
}
