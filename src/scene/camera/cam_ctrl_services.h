// The camera control manager's entry points. Each acts on the current context and camera and,
// without a manager, does nothing and answers 0, 0.0 or null unless stated.
#pragma once

#include <cstdint>

class MlTask;
class KaCameraMotion;
struct KaVector;
struct KaMatrix;

void CamCtrlMgr_Create(MlTask* parent);

int32_t CamCtrlMgr_SetControlMode(int32_t mode, int32_t blend, float frames);
int32_t CamCtrlMgr_RestoreControlMode(int32_t blend, float frames);
int32_t CamCtrlMgr_GetControlMode();

int32_t CamCtrlMgr_SetMotion(int32_t bank, int32_t data, int32_t blend, float frames, const KaMatrix* matrix);
// 1, or 0 for null (which only drops the motion).
int32_t CamCtrlMgr_SetMotionInstance(KaCameraMotion* motion);
inline int32_t CamCtrlMgr_PlayMotion(KaCameraMotion* motion) {
    return CamCtrlMgr_SetMotionInstance(motion);
}
int32_t CamCtrlMgr_SetMotionFrame(float frame, int32_t blend, float frames);
int32_t CamCtrlMgr_SetMotionSpeed(float speed);
float CamCtrlMgr_GetMotionSpeed();
// 0 without motion or while the bank of the stored bank number is not loaded.
float CamCtrlMgr_GetMotionFrame();
// Whether the current context plays a camera motion; false without a manager.
bool CamCtrlMgr_IsPlayingMotion();
float CamCtrlMgr_GetMotionLastFrame();
// Bank and data number of the current motion (0, 0 for one set as an object): 1 with a manager,
// 0 (nothing written) without.
int32_t CamCtrlMgr_GetMotionId(int32_t* bank, int32_t* data);
void CamCtrlMgr_AdvanceMotion();
// Both contexts' next motion starts at frame 0.
void CamCtrlMgr_ClearNextOffsetFrame();
// 1, or 0 without motion or with the list full.
int32_t CamCtrlMgr_AddCutFrame(float frame);
void CamCtrlMgr_SetMotionMatrix(const KaMatrix* matrix);
int32_t CamCtrlMgr_IsBlending();

int32_t CamCtrlMgr_SetOffsetMotion(int32_t bank, int32_t data, float scale, float speed, int32_t loop);
int32_t CamCtrlMgr_ResetOffsetMotion();
int32_t CamCtrlMgr_SetOffsetMotionIgnoreGameSpeed();
int32_t CamCtrlMgr_ResetOffsetMotionIgnoreGameSpeed();
KaCameraMotion* CamCtrlMgr_GetOffsetMotion();
// 1.0 without manager or offset motion, so a missing offset motion reads as ended.
float CamCtrlMgr_GetOffsetMotionFrame();
float CamCtrlMgr_GetOffsetMotionLastFrame();

int32_t CamCtrlMgr_SetFixedCamera(const KaVector* position, const KaVector* target, const KaVector* up);
void CamCtrlMgr_SetFixedNearPlane(float value);
inline void CamCtrlMgr_SetParam(float value) {
    CamCtrlMgr_SetFixedNearPlane(value);
}
void CamCtrlMgr_SetFixedFarPlane(float value);
void CamCtrlMgr_ResetFixedNearPlane();
void CamCtrlMgr_ResetFixedFarPlane();

// Copies of the current camera's state: 1, or 0 without a camera.
int32_t CamCtrlMgr_GetCameraPos(KaVector* out);
int32_t CamCtrlMgr_GetTargetPos(KaVector* out);
int32_t CamCtrlMgr_GetUpVector(KaVector* out);
int32_t CamCtrlMgr_GetViewMatrix(KaMatrix* out);
int32_t CamCtrlMgr_GetRoll(int32_t* out);
// The signed 16-bit turn from the horizontal view direction to the direction of the point.
int32_t CamCtrlMgr_GetYawToPoint(const KaVector* point);

int32_t CamCtrlMgr_SelectContext(int32_t game);
int32_t CamCtrlMgr_StartSecondContext();
int32_t CamCtrlMgr_StopSecondContext();

// Shakes, kick and vibrate.
int32_t CamCtrlMgr_SetShake(const KaVector* amplitude, float duration, int32_t parameter, int32_t kind,
                            float delay);
// The current shake's settings (each output may be null); the result is the active flag.
int32_t CamCtrlMgr_GetShake(KaVector* amplitude, float* duration, int32_t* parameter, int32_t* kind);
// 0 for an endless shake, else the active flag.
int32_t CamCtrlMgr_IsTimedShakeActive();
// The current context's busy word (0 without a manager).
int32_t CamCtrlMgr_IsBusy();
inline int32_t CamCtrlMgr_IsShaking() {
    return CamCtrlMgr_IsTimedShakeActive();
}
int32_t CamCtrlMgr_StartKick(float strength);
void CamCtrlMgr_SetShakeIgnoreGameSpeed();
void CamCtrlMgr_ResetShakeIgnoreGameSpeed();
// Nothing while the vibrate is disabled; a new start restarts a running vibrate.
void CamCtrlMgr_StartVibrate();
inline void CamCtrlMgr_StartDamageVibration() {
    CamCtrlMgr_StartVibrate();
}
inline void CamCtrlMgr_RestartSnipeVibration() {
    CamCtrlMgr_StartVibrate();
}

// Target tracing. Targets last one trace step: callers name them again every frame.
void CamCtrlMgr_AddTarget(float x, float y, float z, float w, int32_t priority);
int32_t CamCtrlMgr_AddTimedTarget(float x, float y, float z, float w, float life, int32_t priority);
void CamCtrlMgr_SetTraceParams(bool enable, bool reset, float stiffness, float damping, float tolerance,
                               float verticalFactor);
int32_t CamCtrlMgr_IsTraceEnabled();
