// Screen points of the HUD turned into view-space directions under the UI camera (camera-table
// slot 62), for the effects the widgets place in front of that camera.
#pragma once

#include "scenegfx/math/ka_math_types.h"

inline constexpr int32_t kUICameraSlot = 62;

// The normalised direction (x - cx, cy - y, -h / (2 tan(fovy / 2))), with (cx, cy) the slot's
// screen offset and h its height, or half the display size and the display height without a
// screen. False (out untouched) without a camera or with a zero field of view.
bool UI_ScreenToViewDirection(float x, float y, KaVector* out);
