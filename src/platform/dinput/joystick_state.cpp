/*
 * Translates a hub device into the fixed DIJOYSTATE layout and describes that same layout to
 * object enumeration. Both paths cap the device's axes, hats and buttons with the same three
 * helpers, so each object listed has a slot that FillJoystickState fills. The object ids handed
 * out by EnumerateJoystickObjects can be passed back to AxisIndexFromObjectId to find the hub
 * axis.
 */
#include "platform/dinput/joystick_state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/dinput/action_map.h"

namespace dinput {

namespace {

// The order must match the pointer table in FillJoystickState, since one index picks both the name
// and the field.
constexpr const char* kJoystickAxisNames[kJoystickFormatAxes] = {"X Axis",     "Y Axis",     "Z Axis",
                                                                  "X Rotation", "Y Rotation", "Z Rotation",
                                                                  "Slider 0",   "Slider 1"};
constexpr DWORD kJoystickPovOffset = offsetof(DIJOYSTATE, rgdwPOV);
constexpr DWORD kJoystickButtonOffset = offsetof(DIJOYSTATE, rgbButtons);

// The cap also keeps loops inside the format's arrays: a stick with 10 axes yields 8, one with 2
// yields 2.
int FormatAxes(const HubDevice& device) {
    return std::min(static_cast<int>(device.axes.size()), kJoystickFormatAxes);
}
int FormatPovs(const HubDevice& device) {
    return std::min(static_cast<int>(device.hats.size()), kJoystickFormatPovs);
}
int FormatButtons(const HubDevice& device) {
    return std::min(static_cast<int>(device.buttons.size()), kJoystickFormatButtons);
}

// Reports one object; false when the callback asked to stop.
bool ReportObject(LPDIENUMDEVICEOBJECTSCALLBACKA callback, void* reference, DWORD offset, DWORD type,
                  const char* name) {
    // Lives on the stack, so the callback may use it only during the call. Fields not set below
    // read as zero.
    DIDEVICEOBJECTINSTANCEA object{};
    object.dwSize = sizeof(object);
    object.dwOfs = offset;
    object.dwType = type;
    std::snprintf(object.tszName, sizeof(object.tszName), "%s", name);
    return callback(&object, reference) != DIENUM_STOP;
}

}  // namespace

// Axes and buttons the device lacks stay 0 from the memset.
void FillJoystickState(const HubDevice& device, const std::vector<AxisRange>& ranges, DWORD deadZone,
                       DIJOYSTATE* out) {
    std::memset(out, 0, sizeof(*out));
    LONG* axes[kJoystickFormatAxes] = {&out->lX,  &out->lY,  &out->lZ,           &out->lRx,
                                       &out->lRy, &out->lRz, &out->rglSlider[0], &out->rglSlider[1]};
    for (int i = 0; i < FormatAxes(device); ++i) {
        AxisRange range = static_cast<size_t>(i) < ranges.size() ? ranges[i] : AxisRange{};
        *axes[i] = static_cast<LONG>(AxisValue(device.axes[i], deadZone, range.min, range.max));
    }
    // Runs over all four POVs, not just the present ones: 0 would read as a hat pushed up, so
    // absent hats need the centred value 0xFFFFFFFF.
    for (int i = 0; i < kJoystickFormatPovs; ++i) {
        out->rgdwPOV[i] = i < FormatPovs(device) ? HatValue(static_cast<uint32_t>(device.hats[i])) : 0xFFFFFFFFu;
    }
    for (int i = 0; i < FormatButtons(device); ++i) {
        out->rgbButtons[i] = static_cast<BYTE>(ButtonValue(device.buttons[i] != 0));
    }
}

// The low byte of an id is the object type and the instance sits above it: 0x0202 is absolute axis
// 2, giving index 2 on a stick with three or more axes and -1 on one with two.
int AxisIndexFromObjectId(const HubDevice& device, DWORD objectId) {
    if ((objectId & 0xFF) != DIDFT_ABSAXIS) return -1;
    int index = static_cast<int>(DIDFT_GETINSTANCE(objectId));
    return index < FormatAxes(device) ? index : -1;
}

HRESULT EnumerateJoystickObjects(const HubDevice& device, LPDIENUMDEVICEOBJECTSCALLBACKA callback,
                                 void* reference, DWORD flags) {
    if (callback == nullptr) return DIERR_INVALIDPARAM;
    // DIDFT_ALL is zero, so a bit test could not detect it and it needs its own comparison.
    bool all = flags == DIDFT_ALL;
    if (all || (flags & DIDFT_AXIS) != 0) {
        for (int i = 0; i < FormatAxes(device); ++i) {
            // Offsets follow the field order of DIJOYSTATE: axis 3 is at byte 12, which is lRx.
            DWORD offset = static_cast<DWORD>(i) * sizeof(LONG);
            if (!ReportObject(callback, reference, offset, DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(i),
                              kJoystickAxisNames[i])) {
                return DI_OK;
            }
        }
    }
    if (all || (flags & DIDFT_BUTTON) != 0) {
        for (int i = 0; i < FormatButtons(device); ++i) {
            char name[24];
            std::snprintf(name, sizeof(name), "Button %d", i);
            // The button bytes start at 48, after 32 bytes of axes and 16 of POVs, so button 5 is
            // at 53. A stop request ends the whole enumeration and still counts as success.
            if (!ReportObject(callback, reference, kJoystickButtonOffset + i, DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(i),
                              name)) {
                return DI_OK;
            }
        }
    }
    if (all || (flags & DIDFT_POV) != 0) {
        for (int i = 0; i < FormatPovs(device); ++i) {
            char name[24];
            std::snprintf(name, sizeof(name), "Hat %d", i);
            if (!ReportObject(callback, reference, kJoystickPovOffset + i * sizeof(DWORD),
                              DIDFT_POV | DIDFT_MAKEINSTANCE(i), name)) {
                return DI_OK;
            }
        }
    }
    return DI_OK;
}

}  // namespace dinput
