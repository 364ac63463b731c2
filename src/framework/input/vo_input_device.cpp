/*
 * Opens a DirectInput device in one pass, from interface to first Acquire, and takes both down in
 * reverse order through the same two pointers, which the caller keeps.
 */
#include "framework/input/vo_input_device.h"

#include "framework/base/vo_debug.h"
#include "platform/win32/module_path.h"

int32_t VoInputOpenSystemDevice(REFGUID guid, const DIDATAFORMAT* format, HWND window, IDirectInput8A** input,
                                IDirectInputDevice8A** device) {
    void* created = nullptr;
    if (FAILED(DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8A,
                                    &created, nullptr))) {
        VoPrintWarning("DirectInput8 Create Error.");
        return 0;
    }
    *input = static_cast<IDirectInput8A*>(created);
    (*input)->CreateDevice(guid, device, nullptr);
    // Failure is read from the pointer, not from the result of CreateDevice, so *device must be
    // null on entry.
    if (*device == nullptr) {
        VoPrintWarning("CreateDevice Error.");
        return 0;
    }
    (*device)->SetDataFormat(format);
    (*device)->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    (*device)->Acquire();
    return 1;
}

void VoInputReleaseSystemDevice(IDirectInput8A** input, IDirectInputDevice8A** device) {
    // Each pointer is tested on its own because a failed open can leave an interface without a
    // device.
    if (*device != nullptr) {
        (*device)->Unacquire();
        (*device)->Release();
        *device = nullptr;
    }
    if (*input != nullptr) {
        (*input)->Release();
        *input = nullptr;
    }
}
