/*
 * Creates the DirectInput object, has it enumerate the attached devices that fit an action format
 * and keeps them in a growing array. Create comes first; the enumeration it starts calls AddDevice
 * for each device, which runs the owner's callback and then applies the action map. A new
 * enumeration drops the devices held before, so entries taken from GetDevices must not be kept
 * across it. An entry holds one reference to its device, while its userData belongs to the
 * callback's owner.
 */
#include "framework/input/vo_pad_util.h"

#include <cstring>

#include "framework/memory/vo_memory.h"
#include "platform/win32/module_path.h"

namespace {

constexpr int32_t kCapacityStep = 10;
constexpr DWORD kCooperativeLevel = DISCL_NONEXCLUSIVE | DISCL_FOREGROUND;

BOOL EnumerateCallback(const DIDEVICEINSTANCEA* instance, IDirectInputDevice8A* device, DWORD, DWORD,
                       void* reference) {
    // The result is not passed on, so a device that fails does not end the enumeration of the
    // rest.
    static_cast<VoPadUtil*>(reference)->AddDevice(instance, device);
    return DIENUM_CONTINUE;
}

}  // namespace

VoPadUtil::VoPadUtil() {
    m_Capacity = kCapacityStep;
    m_Devices = static_cast<VoPadDeviceEntry*>(VoMemAlloc(sizeof(VoPadDeviceEntry) * m_Capacity));
    // With capacity 0 the first AddDevice finds the array full and tries the allocation again.
    if (m_Devices == nullptr) {
        m_Capacity = 0;
    } else {
        std::memset(m_Devices, 0, sizeof(VoPadDeviceEntry) * m_Capacity);
    }
}

VoPadUtil::~VoPadUtil() {
    // The devices go first, while the array that lists them still exists.
    ReleaseDevices();
    VoMemFree(m_Devices);
    m_Devices = nullptr;
    if (m_Input != nullptr) m_Input->Release();
    m_Input = nullptr;
    m_Tag = VO_TAG_DEAD;
}

// Leaves userData alone, so its owner must free it beforehand.
void VoPadUtil::ReleaseDevices() {
    for (int32_t i = 0; i < m_Count; ++i) {
        if (m_Devices[i].device == nullptr) continue;
        m_Devices[i].device->Unacquire();
        m_Devices[i].device->Release();
        m_Devices[i].device = nullptr;
    }
    m_Count = 0;
}

HRESULT VoPadUtil::Create(HWND window, LPCSTR userName, const DIACTIONFORMATA* format,
                          VoPadDeviceAdded callback, void* userData) {
    // These fields must be set before SetActionFormat, because AddDevice reads them during the
    // enumeration. The user name is kept as a pointer and must outlive its use here.
    m_Window = window;
    m_UserName = userName;
    m_Callback = callback;
    m_CallbackData = userData;
    void* input = nullptr;
    HRESULT result = DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8A,
                                        &input, nullptr);
    if (FAILED(result)) return result;
    m_Input = static_cast<IDirectInput8A*>(input);
    return SetActionFormat(format, true);
}

HRESULT VoPadUtil::SetActionFormat(const DIACTIONFORMATA* format, bool reenumerate) {
    if (format == nullptr) return E_INVALIDARG;
    // ConfigureDevices passes m_Format itself, and memcpy must not copy an object onto itself. The
    // copy is shallow: rgoAction still points at the caller's actions, which must stay alive.
    if (format != &m_Format) std::memcpy(&m_Format, format, sizeof(m_Format));
    if (reenumerate) {
        ReleaseDevices();
        if (m_Input == nullptr) return E_FAIL;
        return m_Input->EnumDevicesBySemantics(m_UserName, &m_Format, EnumerateCallback, this,
                                               DIEDBSFL_ATTACHEDONLY);
    }
    // DirectInput does not accept a new action map on an acquired device.
    UnacquireDevices();
    HRESULT first = S_OK;
    for (int32_t i = 0; i < m_Count; ++i) {
        IDirectInputDevice8A* device = m_Devices[i].device;
        if (device == nullptr) continue;
        HRESULT result = device->BuildActionMap(&m_Format, m_UserName, DIDBAM_DEFAULT);
        if (SUCCEEDED(result)) result = device->SetActionMap(&m_Format, m_UserName, DIDSAM_DEFAULT);
        // Keeps the first error but goes on, so the other devices still get the new map.
        if (FAILED(result) && SUCCEEDED(first)) first = result;
    }
    return first;
}

HRESULT VoPadUtil::AddDevice(const DIDEVICEINSTANCEA* instance, IDirectInputDevice8A* device) {
    // The cooperative level can only be changed while the device is not acquired.
    device->Unacquire();
    HRESULT result = device->SetCooperativeLevel(m_Window, kCooperativeLevel);
    if (FAILED(result)) return result;
    // Grows in steps of ten, from 10 to 20 and so on. The entries move, so pointers to them from
    // before are no longer valid.
    if (m_Count == m_Capacity) {
        int32_t capacity = m_Capacity + kCapacityStep;
        auto* grown = static_cast<VoPadDeviceEntry*>(VoMemAlloc(sizeof(VoPadDeviceEntry) * capacity));
        if (grown == nullptr) return E_OUTOFMEMORY;
        std::memset(grown, 0, sizeof(VoPadDeviceEntry) * capacity);
        if (m_Count > 0) std::memcpy(grown, m_Devices, sizeof(VoPadDeviceEntry) * m_Count);
        VoMemFree(m_Devices);
        m_Devices = grown;
        m_Capacity = capacity;
    }
    VoPadDeviceEntry* entry = &m_Devices[m_Count++];
    entry->device = device;
    entry->userData = nullptr;
    // The enumeration gives up its own reference after the callback, so without this one the
    // stored pointer would dangle. ReleaseDevices gives it back.
    device->AddRef();
    if (m_Callback != nullptr) {
        result = m_Callback(entry, instance, m_CallbackData);
        if (FAILED(result)) return result;
    }
    // Building finds the device's objects for the actions; setting then applies that map together
    // with the format's axis range and buffer size.
    result = device->BuildActionMap(&m_Format, m_UserName, DIDBAM_DEFAULT);
    if (FAILED(result)) return result;
    result = device->SetActionMap(&m_Format, m_UserName, DIDSAM_DEFAULT);
    if (FAILED(result)) return result;
    return S_OK;
}

// Hands out the live array, not a copy; the caller may change userData in it but must not free the
// array.
HRESULT VoPadUtil::GetDevices(VoPadDeviceEntry** devices, int32_t* count) {
    if (devices == nullptr || count == nullptr) return E_INVALIDARG;
    *devices = m_Devices;
    *count = m_Count;
    return S_OK;
}

HRESULT VoPadUtil::ConfigureDevices(HWND window, void* surface, LPDICONFIGUREDEVICESCALLBACK callback,
                                    DWORD flags, void* reference) {
    if (m_Input == nullptr) return E_FAIL;
    // The devices must not be acquired while DirectInput's configuration dialog runs.
    UnacquireDevices();
    DICONFIGUREDEVICESPARAMSA params{};
    params.dwSize = DICONFIGUREDEVICESPARAMS_SIZE;
    params.dwcUsers = m_UserName != nullptr ? 1 : 0;
    params.lptszUserNames = const_cast<LPSTR>(m_UserName);
    params.dwcFormats = 1;
    params.lprgFormats = &m_Format;
    params.hwnd = window;
    params.lpUnkDDSTarget = surface;
    HRESULT result = m_Input->ConfigureDevices(callback, &params, flags, reference);
    if (FAILED(result)) return result;
    // An edit can change the mappings, so the devices are enumerated again to apply them, and an
    // entry's index may change.
    if ((flags & DICD_EDIT) != 0) return SetActionFormat(&m_Format, true);
    return result;
}

void VoPadUtil::UnacquireDevices() {
    for (int32_t i = 0; i < m_Count; ++i) {
        if (m_Devices[i].device != nullptr) m_Devices[i].device->Unacquire();
    }
}
