/*
 * Reads both guns from one DirectInput joystick and serves the result through free functions over
 * a single global object. Each update first reports recoil to the shell, which works without a
 * device, and then polls. Button states alternate between two buffers, so a press is found by
 * comparing the newest read with the one before. A failed poll or read leaves buttons and axes as
 * they were last read.
 */
#include "cabinet/gun/gun_joystick.h"

#include "cabinet/shell/shell_messages.h"
#include "cabinet/shell/shell_mgr.h"
#include "framework/base/vo_debug.h"
#include "platform/win32/module_path.h"

namespace {

GunJoystick* g_GunJoystick = nullptr;

// ScaleGunAxis has the same limits written into its formula, so the two must change together.
constexpr LONG kGunAxisMin = -1000;
constexpr LONG kGunAxisMax = 1000;

// Called by EnumObjects once per axis, with the device as the reference. The first axis that
// refuses the range ends the enumeration.
BOOL SetGunAxisRange(const DIDEVICEOBJECTINSTANCEA* object, void* reference) {
    auto* device = static_cast<IDirectInputDevice8A*>(reference);
    DIPROPRANGE range{};
    range.diph.dwSize = sizeof(DIPROPRANGE);
    range.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    range.diph.dwHow = DIPH_BYID;
    range.diph.dwObj = object->dwType;
    range.lMin = kGunAxisMin;
    range.lMax = kGunAxisMax;
    return FAILED(device->SetProperty(DIPROP_RANGE, &range.diph)) ? DIENUM_STOP : DIENUM_CONTINUE;
}

// -1000 gives 255 and 1000 gives 0: the guns' axes run opposite to the screen.
int16_t ScaleGunAxis(LONG axis) {
    // The centre, 0, gives 1000 * 255 / 2000 = 127 after truncation, and 500 gives 63. The
    // subtraction is done in 64 bits so that it cannot overflow.
    return static_cast<int16_t>((1000 - static_cast<int64_t>(axis)) * 255 / 2000);
}

}  // namespace

GunJoystick::GunJoystick(HWND window) {
    void* created = nullptr;
    if (FAILED(DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8A, &created,
                                  nullptr))) {
        VoPrintWarning("GunJoystick: DirectInput8Create failed");
        return;
    }
    m_Input = static_cast<IDirectInput8A*>(created);
    if (FAILED(m_Input->CreateDevice(GUID_Joystick, &m_Device, nullptr)) || m_Device == nullptr) {
        // A null device is what IsPresent and Update go by; the object itself stays usable for
        // recoil.
        m_Device = nullptr;
        VoPrintInfo("GunJoystick: no gun joystick, the mouse stands in");
        return;
    }
    // Data format, cooperative level and axis ranges must be set before Acquire, because
    // DirectInput refuses to change them on an acquired device.
    m_Device->SetDataFormat(&c_dfDIJoystick);
    m_Device->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    m_Device->EnumObjects(SetGunAxisRange, m_Device, DIDFT_AXIS);
    // The result can be ignored: if the device is not acquired, the poll in Update fails and tries
    // again.
    m_Device->Acquire();
}

GunJoystick::~GunJoystick() {
    if (m_Device != nullptr) {
        m_Device->Unacquire();
        m_Device->Release();
    }
    if (m_Input != nullptr) m_Input->Release();
}

bool GunJoystick::IsButtonOn(int32_t slot) const {
    if (slot < 0 || slot >= GUN_JOYSTICK_SLOTS) return false;
    // DirectInput sets the high bit of a button's byte while it is down.
    return (m_Buttons[m_Current][slot] & 0x80) != 0;
}

bool GunJoystick::IsButtonPressed(int32_t slot) const {
    if (slot < 0 || slot >= GUN_JOYSTICK_SLOTS) return false;
    // m_Current ^ 1 is the buffer of the previous successful read.
    return (m_Buttons[m_Current][slot] & 0x80) != 0 && (m_Buttons[m_Current ^ 1][slot] & 0x80) == 0;
}

void GunJoystick::RequestRecoil(int32_t gun, uint8_t pattern) {
    RequestRecoil(gun);
    // One pattern serves both guns: the latest one goes out with either gun's report, including
    // reports for requests made without a pattern.
    m_RecoilPattern = pattern;
}

void GunJoystick::RequestRecoil(int32_t gun) {
    if (gun == 0) m_Recoil1 = 1;
    if (gun == 1) m_Recoil2 = 1;
}

// Sends a message only when a request starts or stops. Requests on frames 1 and 2 but not on 3
// send an on message at 1, nothing at 2 and an off message at 3. The request is cleared each time,
// so a lasting recoil has to be asked for every frame. Gun numbers are 1 and 2 here, while
// RequestRecoil takes 0 and 1.
void GunJoystick::ReportRecoil(int32_t gunNumber, int32_t* request, int32_t* last) const {
    if (*request != *last) {
        const uint8_t payload[3] = {static_cast<uint8_t>(gunNumber), static_cast<uint8_t>(*request != 0 ? 1 : 0),
                                    m_RecoilPattern};
        ShellMgr_Send(GAME_MSG_TRIGGER_RECOIL, payload, sizeof(payload));
    }
    *last = *request;
    *request = 0;
}

bool GunJoystick::Reacquire() {
    for (int32_t attempt = 0; attempt < GUN_JOYSTICK_ACQUIRE_ATTEMPTS; ++attempt) {
        if (m_Device->Acquire() != DIERR_INPUTLOST) {
            m_LostReported = false;
            return true;
        }
    }
    // Warned about once per loss; a later successful Acquire arms the warning again.
    if (!m_LostReported) VoPrintWarning("GunJoystick: input stays lost, retrying next frame");
    m_LostReported = true;
    return false;
}

void GunJoystick::Update() {
    ReportRecoil(1, &m_Recoil1, &m_LastRecoil1);
    ReportRecoil(2, &m_Recoil2, &m_LastRecoil2);
    if (m_Device == nullptr) return;
    if (FAILED(m_Device->Poll())) {
        // Nothing is read in this frame even if the device comes back; the next update polls
        // again.
        Reacquire();
        return;
    }
    DIJOYSTATE state;
    if (FAILED(m_Device->GetDeviceState(sizeof(state), &state))) return;
    // Switched only after a successful read. The first read goes into buffer 0 and is compared
    // with the zeroed buffer 1, so a button already held then counts as pressed.
    m_Current ^= 1;
    uint8_t* slots = m_Buttons[m_Current];
    // Device buttons 4 and 5 are wired the other way round from the lever slots.
    static constexpr int kGunSlotButton[GUN_JOYSTICK_SLOTS] = {0, 1, 2, 3, 5, 4};
    for (int32_t slot = 0; slot < GUN_JOYSTICK_SLOTS; ++slot) slots[slot] = state.rgbButtons[kGunSlotButton[slot]];
    m_Gun1Axes[0] = ScaleGunAxis(state.lY);
    m_Gun1Axes[1] = ScaleGunAxis(state.lX);
    m_Gun2Axes[0] = ScaleGunAxis(state.lRx);
    m_Gun2Axes[1] = ScaleGunAxis(state.lZ);
}

void GunJoystick_Create(HWND window) {
    // A second call keeps the existing object and its window.
    if (g_GunJoystick == nullptr) g_GunJoystick = new GunJoystick(window);
}

void GunJoystick_Free() {
    delete g_GunJoystick;
    // Cleared so that later calls find no object and Create can make a new one.
    g_GunJoystick = nullptr;
}

void GunJoystick_Update() {
    if (g_GunJoystick != nullptr) g_GunJoystick->Update();
}

int32_t GunJoystick_IsPresent() {
    return g_GunJoystick != nullptr && g_GunJoystick->IsPresent() ? 1 : 0;
}

// Either output may be null. With an object but no device, the outputs receive the axes' initial
// 0.
void GunJoystick_GetGun1Axes(int16_t* first, int16_t* second) {
    if (g_GunJoystick == nullptr) return;
    if (first != nullptr) *first = g_GunJoystick->m_Gun1Axes[0];
    if (second != nullptr) *second = g_GunJoystick->m_Gun1Axes[1];
}

void GunJoystick_GetGun2Axes(int16_t* first, int16_t* second) {
    if (g_GunJoystick == nullptr) return;
    if (first != nullptr) *first = g_GunJoystick->m_Gun2Axes[0];
    if (second != nullptr) *second = g_GunJoystick->m_Gun2Axes[1];
}

int32_t GunJoystick_IsButtonOn(int32_t slot) {
    return g_GunJoystick != nullptr && g_GunJoystick->IsButtonOn(slot) ? 1 : 0;
}

int32_t GunJoystick_IsButtonPressed(int32_t slot) {
    return g_GunJoystick != nullptr && g_GunJoystick->IsButtonPressed(slot) ? 1 : 0;
}

void GunJoystick_RequestRecoil(int32_t gun, uint8_t pattern) {
    if (g_GunJoystick != nullptr) g_GunJoystick->RequestRecoil(gun, pattern);
}

// Leaves the recoil pattern as the last patterned request set it.
void GunJoystick_RequestRecoil1() {
    if (g_GunJoystick != nullptr) g_GunJoystick->RequestRecoil(0);
}

void GunJoystick_RequestRecoil2() {
    if (g_GunJoystick != nullptr) g_GunJoystick->RequestRecoil(1);
}

// Null before Create and after Free. The object stays owned here, so callers must not delete it or
// keep the pointer past Free.
GunJoystick* GunJoystick_Get() {
    return g_GunJoystick;
}
