// Control modes, camera motions, poses and blends of the camera control manager.
#include <cfloat>
#include <cmath>

#include "app/frame_timer.h"
#include "game/data_mgr.h"
#include "scene/camera/cam_ctrl_mgr.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/camera/ka_camera_motion.h"
#include "scenegfx/math/ka_math_scalar.h"
#include "script/api/checked_number.h"
#include "xw/math/xw_math_types.h"
#include "xw/math/xw_matrix.h"
#include "xw/math/xw_quat.h"
#include "xw/math/xw_vector.h"

namespace {

constexpr float kCamCtrlPoseDistance = 50.0f;
constexpr int32_t kCamCtrlKickFrames = 6;

// A bank entry is taken as a camera motion only when the bank loaded it as one and its data
// passed the motion's checks; a damaged one counts as missing.
KaCameraMotion* CamCtrlLookUpMotion(int32_t bank, int32_t data) {
    if (DataMgr_GetEntryKind(bank, data) != BANK_ENTRY_CAMERA_MOTION) return nullptr;
    auto* motion = static_cast<KaCameraMotion*>(DataMgr_GetCameraMotion(bank, data));
    return motion != nullptr && motion->IsReady() ? motion : nullptr;
}

void CamCtrlIdentity(KaMatrix* m) {
    xwMatrixIdentity(reinterpret_cast<XwMatrix*>(m));
}

XwQuaternion* CamCtrlXq(KaQuaternion* q) {
    return reinterpret_cast<XwQuaternion*>(q);
}
const XwQuaternion* CamCtrlXq(const KaQuaternion* q) {
    return reinterpret_cast<const XwQuaternion*>(q);
}

// 0 to 1: the first half of the length follows 1 - cos over a quarter turn, the second half
// sin over the next quarter, so both halves meet at 0.5.
float CamCtrlEase(float time, float length) {
    const float half = length * 0.5f;
    if (time < half) return (1.0f - KaMathCosAng(xwmath::TruncToInt32(time / half * 16384.0f))) * 0.5f;
    return 0.5f + 0.5f * KaMathSinAng(xwmath::TruncToInt32((time - half) / half * 16384.0f));
}

}  // namespace

int32_t CCamCtrlMgr::SetControlMode(int32_t mode, int32_t blend, float frames) {
    CamCtrlContext& c = *m_Context;
    c.motionSpeed = 1.0f;
    if (mode == c.mode) return 0;
    if (mode == kCamCtrlModeFree) c.offsetMotion = nullptr;
    if (c.mode == kCamCtrlModeMotion || mode == kCamCtrlModeFixed)
        CaptureCameraPose(&c.fixedPosition, &c.fixedRotation);
    c.previousMode = c.mode;
    c.mode = mode;
    if (blend) {
        StartBlend(frames);
    } else {
        c.blendActive = 0;
    }
    return 1;
}

int32_t CCamCtrlMgr::SetMotion(int32_t bank, int32_t data, int32_t blend, float frames,
                               const KaMatrix* matrix) {
    CamCtrlContext& c = *m_Context;
    if (!DataMgr_IsBankLoaded(bank)) return 0;
    c.motion = CamCtrlLookUpMotion(bank, data);
    if (c.motion == nullptr) return 0;
    c.motion->SetFrame(c.mode == kCamCtrlModeMotion ? c.motionOvershoot : 0.0f);
    c.motionSpeed = 1.0f;
    c.applyFlag = 1;
    c.mode = kCamCtrlModeMotion;
    c.cutFrameCount = 0;
    c.motionOvershoot = 0.0f;
    if (matrix != nullptr) {
        c.motionMatrix = *matrix;
    } else {
        CamCtrlIdentity(&c.motionMatrix);
    }
    if (blend) {
        StartBlend(frames);
    } else {
        c.blendActive = 0;
    }
    c.bankNo = bank;
    c.dataNo = data;
    return 1;
}

int32_t CCamCtrlMgr::SetMotionInstance(KaCameraMotion* motion) {
    CamCtrlContext& c = *m_Context;
    c.motion = motion;
    if (motion == nullptr) return 0;
    motion->SetFrame(c.mode == kCamCtrlModeMotion ? c.motionOvershoot : 0.0f);
    c.motionSpeed = 1.0f;
    c.applyFlag = 1;
    c.mode = kCamCtrlModeMotion;
    c.cutFrameCount = 0;
    c.motionOvershoot = 0.0f;
    CamCtrlIdentity(&c.motionMatrix);
    c.blendActive = 0;
    c.bankNo = 0;
    c.dataNo = 0;
    return 1;
}

int32_t CCamCtrlMgr::SetMotionFrame(float frame, int32_t blend, float frames) {
    CamCtrlContext& c = *m_Context;
    if (m_Camera == nullptr || c.motion == nullptr) return 0;
    frame = CheckedFrames(frame, c.motion->GetFrame(), {"CameraSetMotionFrame", "frame"});
    if (blend) {
        c.motion->SetFrame(frame);
        StartBlend(frames);
        return 1;
    }
    c.blendActive = 0;
    c.motion->SetFrame(frame);
    ApplyMotionToCamera(&c);
    return 1;
}

int32_t CCamCtrlMgr::SetOffsetMotion(int32_t bank, int32_t data, float scale, float speed, int32_t loop) {
    CamCtrlContext& c = *m_Context;
    if (!DataMgr_IsBankLoaded(bank)) return 0;
    c.offsetMotion = CamCtrlLookUpMotion(bank, data);
    if (c.offsetMotion == nullptr) return 0;
    c.offsetMotion->SetFrame(0.0f);
    c.offsetMotionSpeed = speed;
    c.offsetMotionLoop = loop;
    // A speed that is no number ends the motion in its first frame (AdvanceMotion); a scale
    // that is none would turn the camera's pose to NaN.
    c.offsetMotionScale = CheckedFloat(scale, -FLT_MAX, FLT_MAX, c.offsetMotionScale, {"CameraSetOffsetMotion", "scale"});
    return 1;
}

int32_t CCamCtrlMgr::SetFixedCamera(const KaVector* position, const KaVector* target, const KaVector* up) {
    if (m_Camera == nullptr) return 0;
    if (position != nullptr) m_Camera->SetPosition(position);
    if (target != nullptr) m_Camera->SetTarget(target);
    if (up != nullptr) m_Camera->SetUpVector(up);
    CaptureCameraPose(&m_Context->fixedPosition, &m_Context->fixedRotation);
    SetControlMode(kCamCtrlModeFixed, 0, 0.0f);
    return 1;
}

void CCamCtrlMgr::AdvanceMotion() {
    CamCtrlContext& c = *m_Context;
    if (!c.blendActive && c.mode == kCamCtrlModeMotion && c.motion != nullptr) {
        const float end = c.motion->GetEndFrame();
        if (c.motion->GetFrame() < end) c.motion->AddFrame(FrameTimer_GetDeltaGS() * c.motionSpeed);
        // A frame that is no longer a number has ended too, as the offset motion's does: a
        // script waiting for the end must not wait for ever. Only a finite overshoot carries over.
        const float frame = c.motion->GetFrame();
        if (!(frame < end)) {
            const float overshoot = frame - end;
            c.motionOvershoot = std::isfinite(overshoot) ? overshoot : 0.0f;
            c.motion->SetFrame(end);
        }
    }
    if (KaCameraMotion* offset = c.offsetMotion) {
        const float delta =
            c.offsetMotionIgnoresGameSpeed ? FrameTimer_GetDeltaNOGS() : FrameTimer_GetDeltaGS();
        offset->AddFrame(delta * c.offsetMotionSpeed);
        const float start = offset->GetStartFrame(), end = offset->GetEndFrame();
        const float frame = offset->GetFrame();
        // A loop needs a positive finite span; without one (or with a frame that is no longer a
        // number) the motion ends as a non-looping one does, rather than never.
        const bool canLoop = std::isfinite(frame) && std::isfinite(end - start) && end - start > 0.0f;
        if (frame >= end || !std::isfinite(frame)) {
            if (c.offsetMotionLoop && canLoop) {
                offset->SetFrame(start + std::fmod(frame - start + end, end - start));
            } else {
                c.offsetMotion = nullptr;
            }
        }
    }
}

int32_t CCamCtrlMgr::CaptureCameraPose(KaVector* position, KaQuaternion* rotation) {
    if (m_Camera == nullptr) return 0;
    const CamCtrlKick& kick = m_Context->kick;
    if (kick.active) {
        const float share = static_cast<float>(kCamCtrlKickFrames - kick.time) / kCamCtrlKickFrames;
        m_Camera->Yaw(-xwmath::TruncToInt32(static_cast<float>(kick.yaw) * share));
        m_Camera->Pitch(-xwmath::TruncToInt32(static_cast<float>(kick.pitch) * share));
    }
    XwMatrix inverse;
    xwMatrixInverse(&inverse, reinterpret_cast<const XwMatrix*>(m_Camera->GetViewMatrixPtr()));
    *position = {inverse.m[12], inverse.m[13], inverse.m[14], 1.0f};
    xwQuatFromMatrix(CamCtrlXq(rotation), &inverse);
    return 1;
}

// The camera looks along the pose's local -Z axis with the target 50 units ahead.
void CCamCtrlMgr::SetCameraFromPose(const KaVector* position, const KaQuaternion* rotation) {
    if (m_Camera == nullptr) return;
    XwMatrix turn;
    xwMatrixRotationQuaternion(&turn, CamCtrlXq(rotation));
    const XwVector3 ahead = {0.0f, 0.0f, -kCamCtrlPoseDistance}, upward = {0.0f, 1.0f, 0.0f};
    XwVector3 offset, up;
    xwVec3Rotate(&offset, &turn, &ahead);
    xwVec3Rotate(&up, &turn, &upward);
    const KaVector target = {position->x + offset.x, position->y + offset.y, position->z + offset.z, 1.0f};
    const KaVector upVector = {up.x, up.y, up.z, 1.0f};
    m_Camera->SetPosition(position);
    m_Camera->SetTarget(&target);
    m_Camera->SetUpVector(&upVector);
}

void CCamCtrlMgr::StartBlend(float frames) {
    CamCtrlContext& c = *m_Context;
    // A NaN length would never be reached and hold the motion behind the blend for ever.
    frames = CheckedFrames(frames, 0.0f, {"camera blend", "frames"});
    c.blendActive = 1;
    c.blendTime = 0.0f;
    c.blendLength = frames;
    CaptureCameraPose(&c.blendStartPosition, &c.blendStartRotation);
    RefreshBlendTarget();
    if (frames <= 0.0f) {
        // The easing divides by half the length: an empty blend ends at once on its target.
        c.blendActive = 0;
        SetCameraFromPose(&c.blendTargetPosition, &c.blendTargetRotation);
        return;
    }
    SetCameraFromPose(&c.blendStartPosition, &c.blendStartRotation);
}

void CCamCtrlMgr::RefreshBlendTarget() {
    CamCtrlContext& c = *m_Context;
    if (c.mode == kCamCtrlModeMotion) {
        if (m_Camera == nullptr) return;
        ApplyMotionToCamera(&c);
        CaptureCameraPose(&c.blendTargetPosition, &c.blendTargetRotation);
        return;
    }
    c.blendTargetPosition = c.fixedPosition;
    c.blendTargetRotation = c.fixedRotation;
}

void CCamCtrlMgr::StepBlend() {
    CamCtrlContext& c = *m_Context;
    const float s = CamCtrlEase(c.blendTime, c.blendLength);
    RefreshBlendTarget();
    const KaVector& a = c.blendStartPosition;
    const KaVector& b = c.blendTargetPosition;
    const KaVector position = {a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s, a.z + (b.z - a.z) * s, 1.0f};
    KaQuaternion rotation;
    xwQuatSlerp(CamCtrlXq(&rotation), CamCtrlXq(&c.blendStartRotation), CamCtrlXq(&c.blendTargetRotation), s);
    SetCameraFromPose(&position, &rotation);
    c.blendTime += FrameTimer_GetDeltaGS();
    if (c.blendTime >= c.blendLength) c.blendActive = 0;
}
