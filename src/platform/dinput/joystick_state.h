// The immediate joystick state (c_dfDIJoystick) of a hub device and the objects that
// EnumObjects lists.
//
// Hub axes 0 to 7 fill lX, lY, lZ, lRx, lRy, lRz and the two sliders in that order; further axes
// are not part of the format. Hats 0 to 3 fill the POVs, buttons 0 to 31 the button bytes.
#pragma once

#include <vector>

#include "platform/dinput/dinput.h"
#include "platform/dinput/input_hub.h"

namespace dinput {

inline constexpr int kJoystickFormatAxes = 8;
inline constexpr int kJoystickFormatPovs = 4;
inline constexpr int kJoystickFormatButtons = 32;
inline constexpr LONG kDefaultAxisMin = 0;
inline constexpr LONG kDefaultAxisMax = 65535;

struct AxisRange {
    LONG min = kDefaultAxisMin;
    LONG max = kDefaultAxisMax;
};

// ranges: one per hub axis (missing entries read as the default range).
void FillJoystickState(const HubDevice& device, const std::vector<AxisRange>& ranges, DWORD deadZone,
                       DIJOYSTATE* out);

// The hub axis named by an object id (dwType) of an absolute axis, or -1.
int AxisIndexFromObjectId(const HubDevice& device, DWORD objectId);

HRESULT EnumerateJoystickObjects(const HubDevice& device, LPDIENUMDEVICEOBJECTSCALLBACKA callback,
                                 void* reference, DWORD flags);

}  // namespace dinput
