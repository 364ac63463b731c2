// A device-wide DWORD property of a DirectInput device, shared by the runtime's input modules.
#pragma once

#include "platform/dinput/dinput.h"

inline HRESULT QmxInputSetDeviceWord(IDirectInputDevice8A* device, DIPROPGUID property, DWORD value) {
    DIPROPDWORD word{};
    word.diph.dwSize = sizeof(word);
    word.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    word.diph.dwHow = DIPH_DEVICE;
    word.dwData = value;
    return device->SetProperty(property, &word.diph);
}
