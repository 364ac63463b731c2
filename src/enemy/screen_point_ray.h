// The view ray through a screen pixel, in the camera space of a camera and screen slot.
#pragma once

#include <cstdint>

#include "scenegfx/math/ka_math_types.h"

// Writes the unit direction (z negative in front of the camera) through the screen point
// (pixels; z ignored) for the slot's camera and screen. Without the table, camera or screen of
// the slot, out is left alone and false returned.
bool ScreenPointToCameraRay(int32_t slot, const KaVector& screenPoint, KaVector* out);
