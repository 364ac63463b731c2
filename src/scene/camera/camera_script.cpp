/*
 * Gives scripts their camera functions. Control mode, motions, shakes and tracing go through the
 * CamCtrlMgr functions, while position, target and up vector are read and written directly on the
 * camera in the game slot. Coordinates, shake amplitudes, plane distances and trace tuning are
 * checked first, and a refused value ends the call before any state changes. Direct uses of the
 * camera or the manager are guarded against null, so such setters then do nothing and the position
 * and target getters return 0.
 */
#include "scene/camera/camera_script.h"

#include <cfloat>

#include "scene/camera/cam_ctrl_mgr.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "script/api/checked_number.h"
#include "script/api/checked_point.h"
#include "script/check/check_stage_script_mgr.h"

namespace {

constexpr float kCameraScriptBlend = 10.0f;
constexpr int32_t kCameraScriptGameSlot = 9;
// The kind that turns the camera in pitch and yaw with amplitudes in degrees and, outside motion
// mode, returns to the saved pose at its end.
constexpr int32_t kCameraScriptShakeKind = 6;
constexpr int32_t kCameraScriptShakeParameter = 512;
// UpdateTrace averages only the targets of the highest priority present, so script targets
// override those of priority 0 and share the mean with others of priority 1.
constexpr int32_t kCameraScriptTargetPriority = 1;

// Looked up on each use instead of being kept, so no pointer outlives the table's camera.
KaCamera* CameraScriptGameCamera() {
    return CameraTable_GetCamera(kCameraScriptGameSlot);
}

const KaVector* CameraScriptPosition() {
    KaCamera* camera = CameraScriptGameCamera();
    return camera != nullptr ? camera->GetPositionPtr() : nullptr;
}

const KaVector* CameraScriptTarget() {
    KaCamera* camera = CameraScriptGameCamera();
    return camera != nullptr ? camera->GetTargetPtr() : nullptr;
}

// The camera's numbers from a script need only be finite: one that is not would turn the view,
// and everything drawn through it, to NaN. Such a call is refused with a line naming it.
bool AcceptFinite(const char* function, const char* parameter, float value) {
    // With the largest finite floats as limits, infinities fall outside and any finite value
    // passes.
    return AcceptNumber(value, -FLT_MAX, FLT_MAX, {function, parameter});
}

// The check does not hold the motion back: its callers go on to set the motion whatever it finds.
void CameraScriptCheckBank(int32_t bank) {
    if (CheckStageScriptMgr_IsEnabled()) CheckStageScriptMgr_CheckBankLoaded(bank);
}

// The reset passes through here too, with flag 0 and zeros, so no old offset is left behind for a
// later enable.
void CameraScriptSetEntireOffset(int32_t enabled, float x, float y, float z) {
    if (g_CamCtrlMgr == nullptr) return;
    g_CamCtrlMgr->m_EntireOffsetEnabled = enabled;
    g_CamCtrlMgr->m_EntireOffset[0] = x;
    g_CamCtrlMgr->m_EntireOffset[1] = y;
    g_CamCtrlMgr->m_EntireOffset[2] = z;
}

}  // namespace

void Camera_SetControlMode(int32_t mode) {
    CamCtrlMgr_SetControlMode(mode, 0, kCameraScriptBlend);
}
void Camera_ResetControlMode() {
    // Resetting means going to free mode, with the same blend value as an ordinary change of mode.
    CamCtrlMgr_SetControlMode(kCamCtrlModeFree, 0, kCameraScriptBlend);
}

int32_t Camera_SetMotion(int32_t bank, int32_t index, bool blend, float blendFrames) {
    CameraScriptCheckBank(bank);
    return CamCtrlMgr_SetMotion(bank, index, blend ? 1 : 0, blendFrames, nullptr);
}

void Camera_ResetMotion() {
    CamCtrlMgr_SetMotionInstance(nullptr);
}
void Camera_DebugSetMotion(const char*) {}
void Camera_DebugResetMotion() {
    Camera_ResetMotion();
}
float Camera_GetMotionFrame() {
    return CamCtrlMgr_GetMotionFrame();
}
int32_t Camera_SetMotionFrame(float frame) {
    return CamCtrlMgr_SetMotionFrame(frame, 0, kCameraScriptBlend);
}
float Camera_GetMaxMotionFrame() {
    return CamCtrlMgr_GetMotionLastFrame();
}
bool Camera_IsMotionEnd() {
    // At or past the end, so a frame step that overshoots the last frame still counts as ended.
    return CamCtrlMgr_GetMotionFrame() >= CamCtrlMgr_GetMotionLastFrame();
}
int32_t Camera_SetMotionSpeed(float speed) {
    return CamCtrlMgr_SetMotionSpeed(speed);
}
float Camera_GetMotionSpeed() {
    return CamCtrlMgr_GetMotionSpeed();
}
void Camera_ClearNextOffsetFrame() {
    CamCtrlMgr_ClearNextOffsetFrame();
}

int32_t Camera_SetOffsetMotion(int32_t bank, int32_t index, float strength, float speed, bool loop) {
    CameraScriptCheckBank(bank);
    return CamCtrlMgr_SetOffsetMotion(bank, index, strength, speed, loop ? 1 : 0);
}

void Camera_ResetOffsetMotion() {
    CamCtrlMgr_ResetOffsetMotion();
}
int32_t Camera_SetOffsetMotionIgnoreGameSpeed() {
    return CamCtrlMgr_SetOffsetMotionIgnoreGameSpeed();
}
void Camera_ResetOffsetMotionIgnoreGameSpeed() {
    CamCtrlMgr_ResetOffsetMotionIgnoreGameSpeed();
}
bool Camera_IsOffsetMotionEnd() {
    return CamCtrlMgr_GetOffsetMotionFrame() >= CamCtrlMgr_GetOffsetMotionLastFrame();
}

// The last two arguments are ignored. The decay is taken off both amplitudes on each update while
// they are above zero: a yaw of 1 with decay 0.25 goes 1, 0.75, 0.5, 0.25, 0. As StartShake reads
// durations, 0 frames stops a shake and -1 makes it endless.
void Camera_SetShake(float yawAmplitude, float pitchAmplitude, float decay, int32_t frames, int32_t,
                     int32_t) {
    constexpr const char* kName = "CameraSetShake";
    if (!AcceptFinite(kName, "yawAmplitude", yawAmplitude) || !AcceptFinite(kName, "pitchAmplitude", pitchAmplitude) ||
        !AcceptFinite(kName, "decay", decay))
        return;
    // Kind 6 reads x as yaw, y as pitch and z as the decay, so the order matters.
    const KaVector amplitude = {yawAmplitude, pitchAmplitude, decay, 1.0f};
    CamCtrlMgr_SetShake(&amplitude, static_cast<float>(frames), kCameraScriptShakeParameter,
                        kCameraScriptShakeKind, 0.0f);
}

void Camera_SetShakeIgnoreGameSpeed() {
    CamCtrlMgr_SetShakeIgnoreGameSpeed();
}
void Camera_ResetShakeIgnoreGameSpeed() {
    CamCtrlMgr_ResetShakeIgnoreGameSpeed();
}

void Camera_ShakeEnable() {
    if (g_CamCtrlMgr != nullptr) g_CamCtrlMgr->GetContext()->shake.enabled = 1;
}
// StartShake tests this flag only for new shakes: a running one plays on and can still be stopped.
void Camera_ShakeDisable() {
    if (g_CamCtrlMgr != nullptr) g_CamCtrlMgr->GetContext()->shake.enabled = 0;
}
void Camera_VibrateEnable() {
    if (g_CamCtrlMgr != nullptr) g_CamCtrlMgr->m_Vibrate.enabled = 1;
}
// Blocks later starts only; a vibration already running finishes on its timer.
void Camera_VibrateDisable() {
    if (g_CamCtrlMgr != nullptr) g_CamCtrlMgr->m_Vibrate.enabled = 0;
}

namespace {

// The trace spring's parameters within the ranges it stays stable in at a frame's step (the
// defaults are 36, 12, 0 and 0.5625): a stiffness or damping of 2^53 left the camera target NaN
// once a shake moved it.
bool AcceptTrace(const char* function, float stiffness, float damping, float tolerance, float verticalFactor) {
    // Evaluation stops at the first refused value, so a call with several bad ones reports just
    // that one.
    return AcceptNumber(stiffness, 0.0, 1000.0, {function, "stiffness"}) &&
           AcceptNumber(damping, 0.0, 100.0, {function, "damping"}) &&
           AcceptNumber(tolerance, 0.0, kCheckedCoordinateMax, {function, "deadZone"}) &&
           AcceptNumber(verticalFactor, -100.0, 100.0, {function, "verticalFactor"});
}

}  // namespace

// Passes no reset, so switching off lets a moving trace ease on until it has settled near the
// target.
void Camera_SetTraceParams(bool on, float stiffness, float damping, float tolerance, float verticalFactor) {
    if (!AcceptTrace("CameraSetTraceParams", stiffness, damping, tolerance, verticalFactor)) return;
    CamCtrlMgr_SetTraceParams(on, false, stiffness, damping, tolerance, verticalFactor);
}

// Passes the reset, which clears the moving flag: switching off here ends the trace at the next
// update without the easing. When switching on, the spring's velocity is kept.
void Camera_SetTraceParamsRaw(bool on, float stiffness, float damping, float tolerance,
                              float verticalFactor) {
    if (!AcceptTrace("CameraSetTraceParamsRaw", stiffness, damping, tolerance, verticalFactor)) return;
    CamCtrlMgr_SetTraceParams(on, true, stiffness, damping, tolerance, verticalFactor);
}

// UpdateTrace empties the target list after each step, so a script must add its point again every
// frame to keep the camera on it.
void Camera_AddTarget(float x, float y, float z) {
    if (!AcceptPoint(x, y, z, "CameraAddTarget")) return;
    CamCtrlMgr_AddTarget(x, y, z, 1.0f, kCameraScriptTargetPriority);
}

// Writes to the camera itself and tells the manager nothing, so the position lasts only until
// something else poses the camera.
void Camera_SetCameraPos(float x, float y, float z) {
    if (!AcceptPoint(x, y, z, "CameraSetCameraPos")) return;
    if (KaCamera* camera = CameraScriptGameCamera()) camera->SetPositionXYZ(x, y, z);
}
void Camera_SetTargetPos(float x, float y, float z) {
    if (!AcceptPoint(x, y, z, "CameraSetTargetPos")) return;
    if (KaCamera* camera = CameraScriptGameCamera()) camera->SetTargetXYZ(x, y, z);
}
// Held to the same limits as a point and passed on without being normalized here.
void Camera_SetUpVector(float x, float y, float z) {
    if (!AcceptPoint(x, y, z, "CameraSetUpVector")) return;
    if (KaCamera* camera = CameraScriptGameCamera()) camera->SetUpVectorXYZ(x, y, z);
}

// A result of 0 can mean either a missing camera or a real coordinate of 0; the same goes for the
// getters below.
float Camera_GetCameraPosX() {
    return CameraScriptPosition() != nullptr ? CameraScriptPosition()->x : 0.0f;
}
float Camera_GetCameraPosY() {
    return CameraScriptPosition() != nullptr ? CameraScriptPosition()->y : 0.0f;
}
float Camera_GetCameraPosZ() {
    return CameraScriptPosition() != nullptr ? CameraScriptPosition()->z : 0.0f;
}
float Camera_GetCameraTgtX() {
    return CameraScriptTarget() != nullptr ? CameraScriptTarget()->x : 0.0f;
}
float Camera_GetCameraTgtY() {
    // While the stage script checker is enabled, this getter alone among the six gives 0 without
    // looking at the camera.
    if (CheckStageScriptMgr_IsEnabled()) return 0.0f;
    return CameraScriptTarget() != nullptr ? CameraScriptTarget()->y : 0.0f;
}
float Camera_GetCameraTgtZ() {
    return CameraScriptTarget() != nullptr ? CameraScriptTarget()->z : 0.0f;
}

// Requires a finite distance but not a positive one; the value is handed to the manager, not set
// on the camera here.
void Camera_SetFixedNearPlane(float distance) {
    if (!AcceptFinite("CameraSetFixedNearPlane", "distance", distance)) return;
    CamCtrlMgr_SetFixedNearPlane(distance);
}
void Camera_ResetFixedNearPlane() {
    CamCtrlMgr_ResetFixedNearPlane();
}
void Camera_SetFixedFarPlane(float distance) {
    if (!AcceptFinite("CameraSetFixedFarPlane", "distance", distance)) return;
    CamCtrlMgr_SetFixedFarPlane(distance);
}
void Camera_ResetFixedFarPlane() {
    CamCtrlMgr_ResetFixedFarPlane();
}
// Enables the offset and replaces all three components together; a refused point leaves the
// previous offset and its flag as they were.
void Camera_SetEntireOffset(float x, float y, float z) {
    if (!AcceptPoint(x, y, z, "CameraSetEntireOffset")) return;
    CameraScriptSetEntireOffset(1, x, y, z);
}
void Camera_ResetEntireOffset() {
    CameraScriptSetEntireOffset(0, 0.0f, 0.0f, 0.0f);
}
