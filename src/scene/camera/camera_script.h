// The stage scripts' camera functions: one per script function, forwarding to the camera control
// manager with the scripts' defaults, or acting on the game camera of slot 9 directly. Without a
// manager the forwarding ones do nothing and their getters answer 0 (1.0 where the manager's do).
#pragma once

#include <cstdint>

void Camera_SetControlMode(int32_t mode);
void Camera_ResetControlMode();
int32_t Camera_SetMotion(int32_t bank, int32_t index, bool blend = false, float blendFrames = 10.0f);
void Camera_ResetMotion();
void Camera_DebugSetMotion(const char* name);
void Camera_DebugResetMotion();
float Camera_GetMotionFrame();
int32_t Camera_SetMotionFrame(float frame);
float Camera_GetMaxMotionFrame();
// True without a motion (0 against 0).
bool Camera_IsMotionEnd();
int32_t Camera_SetMotionSpeed(float speed);
float Camera_GetMotionSpeed();
void Camera_ClearNextOffsetFrame();

int32_t Camera_SetOffsetMotion(int32_t bank, int32_t index, float strength = 1.0f, float speed = 1.0f,
                               bool loop = true);
void Camera_ResetOffsetMotion();
int32_t Camera_SetOffsetMotionIgnoreGameSpeed();
void Camera_ResetOffsetMotionIgnoreGameSpeed();
bool Camera_IsOffsetMotionEnd();

// An angular shake (kind 6, parameter 512, no delay) of (yawAmplitude, pitchAmplitude, decay);
// frames 0 stops the running shake. The last two values are not used.
void Camera_SetShake(float yawAmplitude, float pitchAmplitude, float decay, int32_t frames, int32_t fifth,
                     int32_t sixth);
void Camera_SetShakeIgnoreGameSpeed();
void Camera_ResetShakeIgnoreGameSpeed();
void Camera_ShakeEnable();
void Camera_ShakeDisable();
void Camera_VibrateEnable();
void Camera_VibrateDisable();

void Camera_SetTraceParams(bool on, float stiffness = 36.0f, float damping = 12.0f, float tolerance = 0.0f,
                           float verticalFactor = 0.5625f);
// As Camera_SetTraceParams, and the settling state is cleared at once.
void Camera_SetTraceParamsRaw(bool on, float stiffness = 36.0f, float damping = 12.0f, float tolerance = 0.0f,
                              float verticalFactor = 0.5625f);
// A priority-1 target for this frame's trace step.
void Camera_AddTarget(float x, float y, float z);

// The game camera (slot 9) directly, with or without the manager.
void Camera_SetCameraPos(float x, float y, float z);
void Camera_SetTargetPos(float x, float y, float z);
void Camera_SetUpVector(float x, float y, float z);
float Camera_GetCameraPosX();
float Camera_GetCameraPosY();
float Camera_GetCameraPosZ();
float Camera_GetCameraTgtX();
// 0 while the stage-script checker is enabled.
float Camera_GetCameraTgtY();
float Camera_GetCameraTgtZ();

void Camera_SetFixedNearPlane(float distance);
void Camera_ResetFixedNearPlane();
void Camera_SetFixedFarPlane(float distance);
void Camera_ResetFixedFarPlane();
void Camera_SetEntireOffset(float x, float y, float z);
void Camera_ResetEntireOffset();
