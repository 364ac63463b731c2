// The device objects that DirectInput hands out, over the input hub's devices.
#pragma once

#include "platform/dinput/dinput.h"
#include "platform/dinput/input_hub.h"

namespace dinput {

// A new device object on the hub's device (reference count 1).
IDirectInputDevice8A* CreateDevice(uint32_t hubId);
// The instance record of a hub device.
void FillDeviceInstance(const HubDevice& device, DIDEVICEINSTANCEA* out);
GUID InstanceGuid(uint32_t hubId);
// How many of the format's actions the device can take.
int CountMappableActions(const HubDevice& device, const DIACTIONFORMATA& format);

}  // namespace dinput
