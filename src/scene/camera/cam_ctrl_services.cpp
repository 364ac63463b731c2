/*
 * Passes free-function calls on to the single camera control manager behind g_CamCtrlMgr, testing
 * that pointer first so that callers need not know whether one exists. Changes that take several
 * steps go to the manager's methods, while plain reads and writes go straight to the current
 * context or camera. Calls mostly leave state behind that the manager works off over later frames,
 * so order matters: starting a motion resets its speed, matrix and cut frames, and these must be
 * set after it.
 */
#include "scene/camera/cam_ctrl_services.h"

#include <new>

#include "game/data_mgr.h"
#include "scene/camera/cam_ctrl_mgr.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/camera/ka_camera_motion.h"
#include "scenegfx/math/ka_math_scalar.h"
#include "script/api/checked_number.h"

namespace {

// Frames of motion a frame at most: beyond it a motion ends in its first frame anyway.
constexpr double kCamCtrlMotionSpeedMax = 1000.0;

CamCtrlContext* CamCtrlCurrent() {
    return g_CamCtrlMgr != nullptr ? g_CamCtrlMgr->GetContext() : nullptr;
}
KaCamera* CamCtrlCamera() {
    return g_CamCtrlMgr != nullptr ? g_CamCtrlMgr->GetCamera() : nullptr;
}
KaCameraMotion* CamCtrlMotion() {
    CamCtrlContext* c = CamCtrlCurrent();
    return c != nullptr ? c->motion : nullptr;
}
KaCameraMotion* CamCtrlOffsetMotion() {
    CamCtrlContext* c = CamCtrlCurrent();
    return c != nullptr ? c->offsetMotion : nullptr;
}

}  // namespace

void CamCtrlMgr_Create(MlTask* parent) {
    new (std::nothrow) CCamCtrlMgr(parent);
}

int32_t CamCtrlMgr_SetControlMode(int32_t mode, int32_t blend, float frames) {
    return g_CamCtrlMgr != nullptr ? g_CamCtrlMgr->SetControlMode(mode, blend, frames) : 0;
}

// SetControlMode records the mode it leaves, so two restores in a row swap back and forth: after
// free (0) to fixed (1), the first restore gives 0 and the second 1 again. SetMotion records
// nothing, so after it the stored mode still dates from the last change through SetControlMode.
int32_t CamCtrlMgr_RestoreControlMode(int32_t blend, float frames) {
    CamCtrlContext* c = CamCtrlCurrent();
    return c != nullptr ? g_CamCtrlMgr->SetControlMode(c->previousMode, blend, frames) : 0;
}

// The 0 given without a manager is also the value of free mode.
int32_t CamCtrlMgr_GetControlMode() {
    CamCtrlContext* c = CamCtrlCurrent();
    return c != nullptr ? c->mode : 0;
}

// An unloaded bank leaves the running motion alone, but an entry that is no usable camera motion
// clears it while the mode stays as it was.
int32_t CamCtrlMgr_SetMotion(int32_t bank, int32_t data, int32_t blend, float frames,
                             const KaMatrix* matrix) {
    return g_CamCtrlMgr != nullptr ? g_CamCtrlMgr->SetMotion(bank, data, blend, frames, matrix) : 0;
}

int32_t CamCtrlMgr_SetMotionInstance(KaCameraMotion* motion) {
    return g_CamCtrlMgr != nullptr ? g_CamCtrlMgr->SetMotionInstance(motion) : 0;
}

int32_t CamCtrlMgr_SetMotionFrame(float frame, int32_t blend, float frames) {
    return g_CamCtrlMgr != nullptr ? g_CamCtrlMgr->SetMotionFrame(frame, blend, frames) : 0;
}

// SetMotion and a control mode call both put the speed back to 1, so set it afterwards. A negative
// speed steps the motion backwards. The result 1 says only that there is a context, not that the
// value was accepted unchanged.
int32_t CamCtrlMgr_SetMotionSpeed(float speed) {
    CamCtrlContext* c = CamCtrlCurrent();
    if (c == nullptr) return 0;
    c->motionSpeed = CheckedFloat(speed, -kCamCtrlMotionSpeedMax, kCamCtrlMotionSpeedMax, c->motionSpeed,
                                  {"CameraSetMotionSpeed", "speed"});
    return 1;
}

float CamCtrlMgr_GetMotionSpeed() {
    CamCtrlContext* c = CamCtrlCurrent();
    return c != nullptr ? c->motionSpeed : 0.0f;
}

// Both tests are needed: the motion pointer survives a change to another mode, and a failed lookup
// can leave motion mode without a motion. A motion held at its last frame still counts as playing.
bool CamCtrlMgr_IsPlayingMotion() {
    const CamCtrlContext* c = CamCtrlCurrent();
    return c != nullptr && c->mode == kCamCtrlModeMotion && c->motion != nullptr;
}

float CamCtrlMgr_GetMotionFrame() {
    CamCtrlContext* c = CamCtrlCurrent();
    // The bank owns the motion, so its presence is checked before the pointer is used. A motion
    // set as an object has bank number 0 stored, so its frame reads 0 unless bank 0 is loaded.
    if (c == nullptr || c->motion == nullptr || !DataMgr_IsBankLoaded(c->bankNo)) return 0.0f;
    return c->motion->GetFrame();
}

float CamCtrlMgr_GetMotionLastFrame() {
    KaCameraMotion* motion = CamCtrlMotion();
    return motion != nullptr ? motion->GetEndFrame() : 0.0f;
}

// SetMotion stores the numbers only on success, so after a failed start they still name the
// earlier motion.
int32_t CamCtrlMgr_GetMotionId(int32_t* bank, int32_t* data) {
    CamCtrlContext* c = CamCtrlCurrent();
    if (c == nullptr) return 0;
    if (bank != nullptr) *bank = c->bankNo;
    if (data != nullptr) *data = c->dataNo;
    return 1;
}

void CamCtrlMgr_AdvanceMotion() {
    if (g_CamCtrlMgr != nullptr) g_CamCtrlMgr->AdvanceMotion();
}

// Example of what is dropped: a motion ending at 60 that steps from 59.5 to 60.5 leaves 0.5, and a
// motion set next in motion mode would begin at 0.5.
void CamCtrlMgr_ClearNextOffsetFrame() {
    if (g_CamCtrlMgr == nullptr) return;
    g_CamCtrlMgr->GetGameContext()->motionOvershoot = 0.0f;
    g_CamCtrlMgr->GetSecondContext()->motionOvershoot = 0.0f;
}

// Starting a motion empties the list, so add cuts after it. With 32 entries stored, the next is
// refused.
int32_t CamCtrlMgr_AddCutFrame(float frame) {
    CamCtrlContext* c = CamCtrlCurrent();
    if (c == nullptr || c->motion == nullptr || c->cutFrameCount >= kCamCtrlCutFrameCapacity) return 0;
    c->cutFrames[c->cutFrameCount++] = frame;
    return 1;
}

// Null keeps the present matrix here, whereas a null matrix given to SetMotion means identity.
void CamCtrlMgr_SetMotionMatrix(const KaMatrix* matrix) {
    CamCtrlContext* c = CamCtrlCurrent();
    if (c != nullptr && matrix != nullptr) c->motionMatrix = *matrix;
}

int32_t CamCtrlMgr_IsBlending() {
    CamCtrlContext* c = CamCtrlCurrent();
    return c != nullptr ? c->blendActive : 0;
}

int32_t CamCtrlMgr_SetOffsetMotion(int32_t bank, int32_t data, float scale, float speed, int32_t loop) {
    return g_CamCtrlMgr != nullptr ? g_CamCtrlMgr->SetOffsetMotion(bank, data, scale, speed, loop) : 0;
}

// Drops only the pointer; speed, scale, loop and the game speed flag keep their values.
int32_t CamCtrlMgr_ResetOffsetMotion() {
    CamCtrlContext* c = CamCtrlCurrent();
    if (c == nullptr) return 0;
    c->offsetMotion = nullptr;
    return 1;
}

// Starting an offset motion does not touch this flag, so it holds for later ones in this context
// until reset.
int32_t CamCtrlMgr_SetOffsetMotionIgnoreGameSpeed() {
    CamCtrlContext* c = CamCtrlCurrent();
    if (c == nullptr) return 0;
    c->offsetMotionIgnoresGameSpeed = 1;
    return 1;
}

int32_t CamCtrlMgr_ResetOffsetMotionIgnoreGameSpeed() {
    CamCtrlContext* c = CamCtrlCurrent();
    if (c == nullptr) return 0;
    c->offsetMotionIgnoresGameSpeed = 0;
    return 1;
}

KaCameraMotion* CamCtrlMgr_GetOffsetMotion() {
    return CamCtrlOffsetMotion();
}

// AdvanceMotion drops a non-looping offset motion on reaching its end, so a caller waiting for
// frame >= last frame then compares 1.0 with 1.0 and goes on.
float CamCtrlMgr_GetOffsetMotionFrame() {
    KaCameraMotion* offset = CamCtrlOffsetMotion();
    return offset != nullptr ? offset->GetFrame() : 1.0f;
}

float CamCtrlMgr_GetOffsetMotionLastFrame() {
    KaCameraMotion* offset = CamCtrlOffsetMotion();
    return offset != nullptr ? offset->GetEndFrame() : 1.0f;
}

// A null vector keeps that part of the camera; the resulting pose is captured as the fixed pose.
int32_t CamCtrlMgr_SetFixedCamera(const KaVector* position, const KaVector* target, const KaVector* up) {
    return g_CamCtrlMgr != nullptr ? g_CamCtrlMgr->SetFixedCamera(position, target, up) : 0;
}

void CamCtrlMgr_SetFixedNearPlane(float value) {
    if (g_CamCtrlMgr != nullptr) g_CamCtrlMgr->m_FixedNear = value;
}
void CamCtrlMgr_SetFixedFarPlane(float value) {
    if (g_CamCtrlMgr != nullptr) g_CamCtrlMgr->m_FixedFar = value;
}
void CamCtrlMgr_ResetFixedNearPlane() {
    CamCtrlMgr_SetFixedNearPlane(0.0f);
}
void CamCtrlMgr_ResetFixedFarPlane() {
    CamCtrlMgr_SetFixedFarPlane(0.0f);
}

int32_t CamCtrlMgr_GetCameraPos(KaVector* out) {
    KaCamera* camera = CamCtrlCamera();
    if (camera == nullptr) return 0;
    camera->GetPosition(out);
    return 1;
}

int32_t CamCtrlMgr_GetTargetPos(KaVector* out) {
    KaCamera* camera = CamCtrlCamera();
    if (camera == nullptr) return 0;
    camera->GetTarget(out);
    return 1;
}

int32_t CamCtrlMgr_GetUpVector(KaVector* out) {
    KaCamera* camera = CamCtrlCamera();
    if (camera == nullptr) return 0;
    camera->GetUpVector(out);
    return 1;
}

int32_t CamCtrlMgr_GetViewMatrix(KaMatrix* out) {
    KaCamera* camera = CamCtrlCamera();
    if (camera == nullptr) return 0;
    camera->GetViewMatrix(out);
    return 1;
}

int32_t CamCtrlMgr_GetRoll(int32_t* out) {
    KaCamera* camera = CamCtrlCamera();
    if (camera == nullptr) return 0;
    camera->GetRoll(out);
    return 1;
}

// Only x and z count, so height has no influence. The point must not be null once a camera exists.
int32_t CamCtrlMgr_GetYawToPoint(const KaVector* point) {
    KaCamera* camera = CamCtrlCamera();
    if (camera == nullptr) return 0;
    const KaVector& eye = *camera->GetPositionPtr();
    const KaVector& target = *camera->GetTargetPtr();
    const int32_t toPoint = KaMathAtan2Ang(point->x - eye.x, point->z - eye.z);
    const int32_t view = KaMathAtan2Ang(target.x - eye.x, target.z - eye.z);
    // Unsigned subtraction wraps without overflow, and the 16-bit cast picks the short way round:
    // 28672 minus -28672 is 57344, which becomes -8192, an eighth of a turn.
    return static_cast<int16_t>(static_cast<uint32_t>(toPoint) - static_cast<uint32_t>(view));
}

int32_t CamCtrlMgr_SelectContext(int32_t game) {
    return g_CamCtrlMgr != nullptr ? g_CamCtrlMgr->SelectContext(game) : 0;
}

int32_t CamCtrlMgr_StartSecondContext() {
    if (g_CamCtrlMgr == nullptr) return 0;
    g_CamCtrlMgr->StartSecondContext();
    return 1;
}

// Clears only the drive flag; the second context keeps its mode, motion and shake.
int32_t CamCtrlMgr_StopSecondContext() {
    if (g_CamCtrlMgr == nullptr) return 0;
    g_CamCtrlMgr->StopSecondContext();
    return 1;
}

int32_t CamCtrlMgr_SetShake(const KaVector* amplitude, float duration, int32_t parameter, int32_t kind,
                            float delay) {
    // A null amplitude is refused even with duration 0, so stopping a shake needs a vector too.
    if (g_CamCtrlMgr == nullptr || amplitude == nullptr) return 0;
    return g_CamCtrlMgr->StartShake(*amplitude, duration, parameter, kind, delay);
}

int32_t CamCtrlMgr_GetShake(KaVector* amplitude, float* duration, int32_t* parameter, int32_t* kind) {
    CamCtrlContext* c = CamCtrlCurrent();
    if (c == nullptr) return 0;
    if (amplitude != nullptr) *amplitude = c->shake.amplitude;
    if (duration != nullptr) *duration = c->shake.duration;
    if (parameter != nullptr) *parameter = c->shake.parameter;
    if (kind != nullptr) *kind = c->shake.kind;
    return c->shake.active;
}

int32_t CamCtrlMgr_IsBusy() {
    CamCtrlContext* c = CamCtrlCurrent();
    return c != nullptr ? c->busy : 0;
}

int32_t CamCtrlMgr_IsTimedShakeActive() {
    CamCtrlContext* c = CamCtrlCurrent();
    // -1 marks an endless shake and is exact in a float, so == is reliable. Answering 0 keeps a
    // caller that waits for the shake to end from waiting for ever.
    if (c == nullptr || c->shake.duration == -1.0f) return 0;
    return c->shake.active;
}

int32_t CamCtrlMgr_StartKick(float strength) {
    if (g_CamCtrlMgr == nullptr) return 0;
    g_CamCtrlMgr->StartKick(strength);
    return 1;
}

// Kept in the manager, not the context, so unlike the offset motion's flag it does not change with
// the context.
void CamCtrlMgr_SetShakeIgnoreGameSpeed() {
    if (g_CamCtrlMgr != nullptr) g_CamCtrlMgr->m_ShakeIgnoresGameSpeed = 1;
}

void CamCtrlMgr_ResetShakeIgnoreGameSpeed() {
    if (g_CamCtrlMgr != nullptr) g_CamCtrlMgr->m_ShakeIgnoresGameSpeed = 0;
}

void CamCtrlMgr_StartVibrate() {
    if (g_CamCtrlMgr != nullptr) g_CamCtrlMgr->StartVibrate();
}

void CamCtrlMgr_AddTarget(float x, float y, float z, float w, int32_t priority) {
    if (g_CamCtrlMgr != nullptr) g_CamCtrlMgr->AddTarget({x, y, z, w, priority});
}

// The result is 0 whether or not a target was passed on, so it tells the caller nothing.
int32_t CamCtrlMgr_AddTimedTarget(float x, float y, float z, float w, float life, int32_t priority) {
    if (g_CamCtrlMgr != nullptr) g_CamCtrlMgr->AddTimedTarget({x, y, z, w, priority}, life);
    return 0;
}

void CamCtrlMgr_SetTraceParams(bool enable, bool reset, float stiffness, float damping, float tolerance,
                               float verticalFactor) {
    if (g_CamCtrlMgr != nullptr)
        g_CamCtrlMgr->SetTraceParams(enable ? 1 : 0, reset ? 1 : 0, stiffness, damping, tolerance,
                                     verticalFactor);
}

// Reports the switch alone; whether the traced look point is still moving is kept apart in
// trace.moving.
int32_t CamCtrlMgr_IsTraceEnabled() {
    CamCtrlContext* c = CamCtrlCurrent();
    return c != nullptr ? c->trace.enabled : 0;
}
