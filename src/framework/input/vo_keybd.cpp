/*
 * Reads the whole keyboard once per frame into one 256-byte table and hands it to a linked list of
 * clients, which derive edges, hold counts and repeats from their own two latest copies.
 * VoKeybdServerUpdate drives the single global server, and the server drives the clients.
 * VoKeybdSetWindow clears the global server pointer, so it belongs before VoKeybdServerCreate, and
 * a client needs the server to exist when it is constructed.
 */
#include "framework/input/vo_keybd.h"

#include <cstring>

#include "framework/base/vo_debug.h"
#include "framework/input/vo_input_device.h"
#include "framework/memory/vo_mem_util.h"

namespace {

VoKeybdServer* g_KeybdServer = nullptr;
HWND g_KeybdWindow = nullptr;

}  // namespace

VoKeybdServer::VoKeybdServer() {
    m_Tag = VO_TAG_KEYBD_SERVER;
    std::memset(m_KeyState, 0, sizeof(m_KeyState));
}

VoKeybdServer::~VoKeybdServer() {
    // Clears the server pointer in each remaining client, so a client destroyed later skips the
    // unlink in its own destructor.
    VoInputDetachClients(m_ClientHead);
    VoInputReleaseSystemDevice(&m_Input, &m_Device);
    m_Tag = VO_TAG_DEAD;
}

int32_t VoKeybdServer::Update() {
    switch (m_State) {
        case -1:
            return 0;
        case 0: {
            std::memset(m_KeyState, 0, sizeof(m_KeyState));
            if (VoInputOpenSystemDevice(GUID_SysKeyboard, &c_dfDIKeyboard, g_KeybdWindow, &m_Input,
                                        &m_Device) == 0) {
                // A failed open is final for this server: later updates return 0 without trying
                // again, and the destructor releases whatever was created.
                m_State = -1;
                return 0;
            }
            m_State = 1;
            return 1;
        }
        case 1: {
            // Acquire on a device already held returns S_FALSE, which FAILED does not count as an
            // error, so calling it each frame is harmless. It is needed because a foreground
            // device loses its acquisition when the window goes to the background.
            if (FAILED(m_Device->Acquire())) return 1;
            HRESULT result = m_Device->GetDeviceState(sizeof(m_KeyState), m_KeyState);
            if (result == DIERR_INPUTLOST) {
                m_Device->Acquire();
                return 0;
            }
            // m_Next is read after the client's Update returns, so that Update must not unlink or
            // delete the client.
            for (VoKeybd* client = m_ClientHead; client != nullptr; client = client->m_Next) client->Update();
            return 1;
        }
        default:
            return 1;
    }
}

void VoKeybdServer::CopyKeyState(uint8_t* destination) const {
    VoMemMove8(destination, m_KeyState, 256);
}

VoKeybd::VoKeybd() {
    m_Tag = VO_TAG_KEYBD_CLIENT;
    std::memset(m_HoldCount, 0, sizeof(m_HoldCount));
    std::memset(m_Buffers, 0, sizeof(m_Buffers));
    m_Server = VoKeybdServerGet();
    if (m_Server == nullptr) {
        VoPrintWarning("Keyboard server does not exist.");
        AddFlags(VO_FLAG_FAILED);
        return;
    }
    VoInputLinkClient(m_Server->m_ClientHead, this);
}

VoKeybd::~VoKeybd() {
    if (m_Server != nullptr) VoInputUnlinkClient(m_Server->m_ClientHead, this);
    m_Tag = VO_TAG_DEAD;
}

void VoKeybd::Update() {
    // Flipping the index makes the former current buffer the last one, so only one copy per frame
    // is needed. It must come before the copy, or the previous frame would be overwritten and no
    // edge could be seen.
    m_Index ^= 1;
    std::memcpy(m_Buffers[m_Index], m_Server->GetKeyState(), 256);
    for (int key = 0; key < 256; ++key) {
        // The count is 1 on the first frame a key is down and falls back to 0 on release.
        m_HoldCount[key] = (m_Buffers[m_Index][key] & 0x80) != 0 ? m_HoldCount[key] + 1 : 0;
    }
}

int32_t VoKeybd::IsDown(int key) const {
    return InRange(key) && (Current()[key] & 0x80) != 0;
}

int32_t VoKeybd::IsPressed(int key) const {
    return InRange(key) && (Current()[key] & 0x80) != 0 && (Last()[key] & 0x80) == 0;
}

int32_t VoKeybd::IsReleased(int key) const {
    return InRange(key) && (Last()[key] & 0x80) != 0 && (Current()[key] & 0x80) == 0;
}

// True on the press frame, then on hold counts above the delay that are multiples of the interval.
// With delay 18 and interval 5 that is frame 1, then 20, 25 and 30: the multiples count from the
// press, not from the end of the delay. SetRepeat stores at least 1 as interval, so the remainder
// never divides by zero.
int32_t VoKeybd::IsRepeat(int key) const {
    if (IsPressed(key)) return 1;
    if (!InRange(key)) return 0;
    int32_t hold = m_HoldCount[key];
    return hold > m_RepeatDelay && hold % m_RepeatInterval == 0;
}

void VoKeybd::GetRepeat(int32_t* delay, int32_t* interval) const {
    if (delay != nullptr) *delay = m_RepeatDelay;
    if (interval != nullptr) *interval = m_RepeatInterval;
}

int32_t VoKeybd::SetRepeat(int32_t delay, int32_t interval) {
    return VoInputSetRepeat(&m_RepeatDelay, &m_RepeatInterval, delay, interval);
}

int32_t VoKeybdSetWindow(HWND window) {
    g_KeybdServer = nullptr;
    g_KeybdWindow = window;
    return window != nullptr;
}

int32_t VoKeybdServerCreate() {
    if (g_KeybdServer != nullptr) {
        VoPrintWarning("Keybord Server already exist.");
        return 0;
    }
    g_KeybdServer = new VoKeybdServer();
    return 1;
}

VoKeybdServer* VoKeybdServerGet() {
    return g_KeybdServer;
}

int32_t VoKeybdServerUpdate() {
    if (g_KeybdServer == nullptr) {
        VoPrintWarning("keyboard server does not exist.");
        return 0;
    }
    return g_KeybdServer->Update();
}

// Succeeds without a server too, unlike VoMouseServerDestroy, which warns and returns 0.
int32_t VoKeybdServerDestroy() {
    if (g_KeybdServer != nullptr) delete g_KeybdServer;
    g_KeybdServer = nullptr;
    return 1;
}

int32_t VoKeybdServerEnd() {
    return 1;
}

// The pointer leads into the server's own table, so it changes with each read and ends with the
// server.
const uint8_t* VoKeybdGetKeyState() {
    if (g_KeybdServer == nullptr) {
        VoPrintWarning("keyboard server does not exist.");
        return nullptr;
    }
    return g_KeybdServer->GetKeyState();
}
