// The game camera (camera-table slot 9) as the weapons read it.
#pragma once

#include "platform/d3d9/d3dx_math.h"

class KaCamera;

inline constexpr int32_t kWeaponGameCameraSlot = 9;

KaCamera* WeaponCamera_Get();
// The view matrix and its inverse; both identity without the camera (false).
bool WeaponCamera_GetView(D3DXMATRIX* view, D3DXMATRIX* inverse);
