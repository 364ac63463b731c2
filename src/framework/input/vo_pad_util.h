// The pad layer's device manager: creates the DirectInput interface, enumerates the attached
// devices that match the action format, maps the format onto each of them and opens the
// device-configuration dialog.
#pragma once

#include <cstdint>

#include "framework/base/vo_base.h"
#include "platform/dinput/dinput.h"

struct VoPadDeviceEntry {
    IDirectInputDevice8A* device;
    void* userData;
};

using VoPadDeviceAdded = HRESULT (*)(VoPadDeviceEntry* entry, const DIDEVICEINSTANCEA* instance,
                                     void* userData);

class VoPadUtil : public VoBase {
public:
    VoPadUtil();
    ~VoPadUtil() override;

    HRESULT Create(HWND window, LPCSTR userName, const DIACTIONFORMATA* format, VoPadDeviceAdded callback,
                   void* userData);
    HRESULT SetActionFormat(const DIACTIONFORMATA* format, bool reenumerate);
    HRESULT AddDevice(const DIDEVICEINSTANCEA* instance, IDirectInputDevice8A* device);
    HRESULT GetDevices(VoPadDeviceEntry** devices, int32_t* count);
    HRESULT ConfigureDevices(HWND window, void* surface, LPDICONFIGUREDEVICESCALLBACK callback, DWORD flags,
                             void* reference);
    void SetWindow(HWND window) { m_Window = window; }
    void UnacquireDevices();

private:
    void ReleaseDevices();

    HWND m_Window = nullptr;
    LPCSTR m_UserName = nullptr;
    IDirectInput8A* m_Input = nullptr;
    VoPadDeviceEntry* m_Devices = nullptr;
    int32_t m_Capacity = 0;
    int32_t m_Count = 0;
    DIACTIONFORMATA m_Format{};
    VoPadDeviceAdded m_Callback = nullptr;
    void* m_CallbackData = nullptr;
};
