// The table of camera and screen slots that every render channel draws through: 67 slots of one
// camera and one screen each, owned by the table. Slot 9 is the game camera, 62 the UI camera and
// 8 the sky camera.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3dx_math.h"

class KaEnv;
class KaCamera;
class KaScreen;
struct KaVector;

inline constexpr int32_t kCameraTableSlotCount = 67;

// Creates the table when none exists; an allocation failure leaves it absent.
void CameraTable_Create();
// Releases every camera and screen and the table; nothing without one.
void CameraTable_Destroy();
bool CameraTable_Exists();
// The slot's camera or screen; null without the table or for a slot outside 0..66.
KaCamera* CameraTable_GetCamera(int32_t slot);
KaScreen* CameraTable_GetScreen(int32_t slot);
// Stores the slot's camera and screen in the environment: 1, or 0 for a null environment or a
// slot outside 0..66.
int32_t CameraTable_FillEnv(KaEnv* env, int32_t slot);
inline int32_t CameraTable_BindChannel(KaEnv* env, int32_t slot) {
    return CameraTable_FillEnv(env, slot);
}
inline int32_t CameraTable_BindEnv(KaEnv* env, int32_t slot) {
    return CameraTable_FillEnv(env, slot);
}
// The slot camera's projection of a world point as fractions of the screen's width (x) and
// height (y), z = 0: 1, or 0 without table, camera or screen or when the point falls outside.
int32_t CameraTable_WorldToScreenRatio(KaVector* out, const KaVector* world, int32_t slot);

// Projects a world point (x, y, z, 1) with the camera and screen of a table slot into the screen's
// coordinates and gives the screen's width and height; true exactly when the point lies inside
// the screen and in front of the camera. False (nothing written) without the table or for a slot
// past 66. The table installs its projector while it exists (null: none); tests may install
// their own.
using CameraTableProjector = bool (*)(int32_t slot, const D3DXVECTOR4& world, D3DXVECTOR4* screen,
                                      int32_t* width, int32_t* height);
void CameraTable_SetProjector(CameraTableProjector projector);
bool CameraTable_ProjectPoint(int32_t slot, const D3DXVECTOR4& world, D3DXVECTOR4* screen, int32_t* width,
                              int32_t* height);
