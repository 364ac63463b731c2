// The view and projection matrices of a scene camera in the game's matrix type.
#pragma once

#include "platform/d3d9/d3dx_math.h"

class KaCamera;

// The camera's view matrix; returns out.
D3DXMATRIX* GetCameraViewMatrix(D3DXMATRIX* out, KaCamera* camera);
// The right-handed perspective of the camera's vertical field of view, aspect, near and far;
// returns out.
D3DXMATRIX* MakeCameraProjectionMatrix(D3DXMATRIX* out, KaCamera* camera);

// Three floats of the camera's eye, target and up vector; each returns out.
float* CameraGetVectorA(float out[3], KaCamera* camera);
float* CameraGetVectorB(float out[3], KaCamera* camera);
float* CameraGetVectorC(float out[3], KaCamera* camera);
