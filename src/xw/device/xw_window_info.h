// The window the graphics library's device was made for, as the runtime's input code asks for it
// (DirectInput cooperates with that window).
#pragma once

struct XwWindowInfo {
    void* m_Window;  // the device's focus window; null without a device
};

// Read from the device's creation parameters at each call.
const XwWindowInfo* xwGetWindowInfo();
