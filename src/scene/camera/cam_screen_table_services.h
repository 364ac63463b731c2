// The camera and screen table's lifetime as the system start-up and shutdown reach it. Not built
// yet: creation makes no table and the destruction has nothing to free.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3dx_math.h"

bool CamScreenTable_Create();  // false: no table
void CamScreenTable_Destroy();

class KaEnv;
class KaCamera;

// Binds a render channel's environment to a camera slot; nothing without the table.
void CameraTable_BindChannel(KaEnv* env, int32_t slot);
// The camera of a slot; null without the table.
KaCamera* CameraTable_GetCamera(int32_t slot);
// Registers the game's camera motions; nothing without the table.
void RegisterCameraMotions();
// Projects a world point (x, y, z, 1) with the camera and screen of a table slot into the screen's
// coordinates and gives the screen's width and height; true exactly when the point lies inside
// the screen and in front of the camera. False (nothing written) without the table or for a slot
// past 66. The table installs its projector once it exists (null: none).
using CameraTableProjector = bool (*)(int32_t slot, const D3DXVECTOR4& world, D3DXVECTOR4* screen,
                                      int32_t* width, int32_t* height);
void CameraTable_SetProjector(CameraTableProjector projector);
bool CameraTable_ProjectPoint(int32_t slot, const D3DXVECTOR4& world, D3DXVECTOR4* screen, int32_t* width,
                              int32_t* height);
