// The camera and screen table's lifetime as the system start-up and shutdown reach it. Not built
// yet: creation makes no table and the destruction has nothing to free.
#pragma once

bool CamScreenTable_Create();  // false: no table
void CamScreenTable_Destroy();

#include <cstdint>

struct RenderEnv;
class KaCamera;

// Binds a render channel's environment to a camera slot; nothing without the table.
void CameraTable_BindChannel(RenderEnv* env, int32_t slot);
// The camera of a slot; null without the table.
KaCamera* CameraTable_GetCamera(int32_t slot);
// Registers the game's camera motions; nothing without the table.
void RegisterCameraMotions();
