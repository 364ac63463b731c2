/*
 * Reads the system mouse once per frame through one global server and lets linked clients turn
 * that state into button edges, hold counts, a wheel total and a cursor position. Clients keep a
 * pointer to the server's state instead of a copy, while the cursor comes from the Windows cursor
 * and not from the device. VoMouseSetWindow clears the server pointer and sets the window that
 * both the device and the clients use, so it comes first, then VoMouseServerCreate, then the
 * clients.
 */
#include "framework/input/vo_mouse.h"

#include "framework/base/vo_debug.h"
#include "framework/input/vo_input_device.h"
#include "platform/win32/cursor.h"

namespace {

VoMouseServer* g_MouseServer = nullptr;
HWND g_MouseWindow = nullptr;

}  // namespace

VoMouseServer::VoMouseServer() {
    m_Tag = VO_TAG_MOUSE_SERVER;
}

// Releases the device and the interface as the keyboard server does, so a recreated server
// starts from a fresh device.
VoMouseServer::~VoMouseServer() {
    // Clients must drop their pointers before the server's memory goes, since they point straight
    // at m_MouseState.
    VoInputDetachClients(m_ClientHead);
    VoInputReleaseSystemDevice(&m_Input, &m_Device);
    m_Tag = VO_TAG_DEAD;
}

HWND VoMouseServer::GetWindow() const {
    return g_MouseWindow;
}

int32_t VoMouseServer::Update() {
    switch (m_State) {
        case -1:
            return 0;
        case 0: {
            if (VoInputOpenSystemDevice(GUID_SysMouse, &c_dfDIMouse, g_MouseWindow, &m_Input, &m_Device) ==
                0) {
                // The failure is kept: later updates return 0 without opening the device again.
                m_State = -1;
                return 0;
            }
            m_State = 1;
            return 1;
        }
        case 1: {
            HRESULT result = m_Device->GetDeviceState(sizeof(m_MouseState), &m_MouseState);
            // Acquisition is lost when the window leaves the foreground. This frame only asks for
            // the device again and skips the clients, whose buttons, wheel total and cursor stay
            // as they were until a later read succeeds.
            if (result == DIERR_INPUTLOST || result == DIERR_NOTACQUIRED) {
                m_Device->Acquire();
                return 0;
            }
            for (VoMouse* client = m_ClientHead; client != nullptr; client = client->m_Next) client->Update();
            return 1;
        }
        default:
            return 1;
    }
}

VoMouse::VoMouse() {
    m_Tag = VO_TAG_MOUSE_CLIENT;
    m_Window = g_MouseWindow;
    LONG frameX = 0;
    LONG frameY = 0;
    // The offsets from the window's corner to its client area are worked out once from the style,
    // so a later style change does not reach this client.
    win32::GetFrameOffsets(GetWindowLongA(m_Window, GWL_STYLE), &frameX, &frameY);
    m_FrameX = frameX;
    m_FrameY = frameY;
    m_Server = VoMouseServerGet();
    if (m_Server == nullptr) {
        VoPrintWarning("Mouse server does not exist.");
        AddFlags(VO_FLAG_FAILED);
        return;
    }
    VoInputLinkClient(m_Server->m_ClientHead, this);
    m_State = m_Server->GetState();
}

VoMouse::~VoMouse() {
    if (m_Server != nullptr) VoInputUnlinkClient(m_Server->m_ClientHead, this);
    m_Tag = VO_TAG_DEAD;
}

int32_t VoMouse::Update() {
    RECT rect{};
    POINT cursor{};
    GetWindowRect(m_Window, &rect);
    GetCursorPos(&cursor);
    // GetWindowRect includes the frame, so both the window's corner and the frame offset are taken
    // off. With cursor.x 508, rect.left 100 and m_FrameX 8 the result is 400.
    m_CursorX = cursor.x - m_FrameX - rect.left;
    m_CursorY = cursor.y - m_FrameY - rect.top;
    // A client without a server still follows the cursor, but its wheel and buttons stay
    // unchanged.
    if (m_State == nullptr) return 0;
    // The device reports the wheel as movement since the last read, so the position has to be
    // summed here.
    m_WheelTotal += m_State->lZ;
    for (int i = 0; i < 3; ++i) {
        Button& button = m_Buttons[i];
        // Saved before down is overwritten; IsPressed and IsReleased compare the two.
        button.previousDown = button.down;
        if ((m_State->rgbButtons[i] & 0x80) != 0) {
            button.down = 1;
            button.holdCount += 1;
        } else {
            button.down = 0;
            button.holdCount = 0;
        }
    }
    return 1;
}

void VoMouse::GetPosition(float* x, float* y, float* wheel) const {
    if (x != nullptr) *x = static_cast<float>(m_CursorX);
    if (y != nullptr) *y = static_cast<float>(m_CursorY);
    if (wheel != nullptr) *wheel = static_cast<float>(m_WheelTotal);
}

int32_t VoMouse::IsDown(int button) const {
    return InRange(button) ? m_Buttons[button].down : 0;
}

int32_t VoMouse::IsPressed(int button) const {
    return InRange(button) && m_Buttons[button].down != 0 && m_Buttons[button].previousDown == 0;
}

int32_t VoMouse::IsReleased(int button) const {
    return InRange(button) && m_Buttons[button].previousDown != 0 && m_Buttons[button].down == 0;
}

// Unlike the keyboard version, the press frame gets no special case. With delay 0 and interval 5
// the first hit is at hold count 5, while the default delay 0 and interval 1 hit on each held
// frame.
int32_t VoMouse::IsRepeat(int button) const {
    if (!InRange(button)) return 0;
    int32_t hold = m_Buttons[button].holdCount;
    return hold > m_RepeatDelay && hold % m_RepeatInterval == 0;
}

void VoMouse::GetRepeat(int32_t* delay, int32_t* interval) const {
    if (delay != nullptr) *delay = m_RepeatDelay;
    if (interval != nullptr) *interval = m_RepeatInterval;
}

int32_t VoMouse::SetRepeat(int32_t delay, int32_t interval) {
    return VoInputSetRepeat(&m_RepeatDelay, &m_RepeatInterval, delay, interval);
}

// Places the system cursor so that the next update reads back (x, y): the frame offsets that the
// update subtracts are added here.
void VoMouse::SetPosition(int32_t x, int32_t y, int32_t wheel) {
    // The stored values change at once, so the getters return the new position and wheel total
    // before the next update.
    m_CursorX = x;
    m_CursorY = y;
    m_WheelTotal = wheel;
    RECT rect{};
    GetWindowRect(m_Window, &rect);
    SetCursorPos(rect.left + m_FrameX + x, rect.top + m_FrameY + y);
}

int32_t VoMouseSetWindow(HWND window) {
    g_MouseServer = nullptr;
    g_MouseWindow = window;
    return window != nullptr;
}

int32_t VoMouseServerCreate() {
    if (g_MouseServer != nullptr) {
        VoPrintWarning("mouse server already exists.");
        return 0;
    }
    g_MouseServer = new VoMouseServer();
    return 1;
}

VoMouseServer* VoMouseServerGet() {
    return g_MouseServer;
}

int32_t VoMouseServerUpdate() {
    if (g_MouseServer == nullptr) {
        VoPrintWarning("mouse server does not exist.");
        return 0;
    }
    return g_MouseServer->Update();
}

// Clients may outlive the server: its destructor detaches them, after which their deltas read 0.
int32_t VoMouseServerDestroy() {
    if (g_MouseServer == nullptr) {
        VoPrintWarning("mouse server does not exist.");
        return 0;
    }
    delete g_MouseServer;
    g_MouseServer = nullptr;
    return 1;
}

int32_t VoMouseServerEnd() {
    return 1;
}
