/*
 * Poses the game camera on each unpaused Main call and hands the resulting view to the ocean,
 * energy shield and smoke. The state lives in two contexts, each paired with its own camera;
 * SelectContext switches the pair, and Update works on whichever is current. Update chooses a base
 * pose and then layers offsets over it in a fixed order. Main saves the resulting pose so that it
 * can be put back during a pause.
 */
#include "scene/camera/cam_ctrl_mgr.h"

#include <initializer_list>

#include "app/pause_mgr.h"
#include "enemy/boss/sand_tyrannus_services.h"
#include "framework/timer/vo_timer.h"
#include "game/script_globals.h"
#include "player/player_mgr_services.h"
#include "render/background/sky.h"
#include "render/render_channel_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/camera/ka_camera_motion.h"
#include "scenegfx/env/ka_env.h"
#include "vfx/vfx_mgr_services.h"
#include "xw/math/xw_math_types.h"
#include "xw/math/xw_matrix.h"
#include "xw/math/xw_vector.h"

CCamCtrlMgr* g_CamCtrlMgr = nullptr;

namespace {

constexpr int32_t kCamCtrlGameSlot = 9;
constexpr int32_t kCamCtrlSecondSlot = 8;
constexpr int32_t kCamCtrlGameChannel = 11;
// 65536 units per 360 degrees: 90 degrees becomes 16384.
constexpr float kCamCtrlDegreesToAngle = 182.04445f;

const XwMatrix* CamCtrlXw(const KaMatrix* m) {
    return reinterpret_cast<const XwMatrix*>(m);
}

XwVector3 CamCtrlXyz(const KaVector& v) {
    return {v.x, v.y, v.z};
}
KaVector CamCtrlPoint(const XwVector3& v) {
    return {v.x, v.y, v.z, 1.0f};
}

int32_t CamCtrlDegrees(const char* global) {
    return xwmath::TruncToInt32(GetScriptGlobalNumber(global) * kCamCtrlDegreesToAngle);
}

}  // namespace

CamCtrlContext::CamCtrlContext() {
    xwMatrixIdentity(reinterpret_cast<XwMatrix*>(&motionMatrix));
}

CCamCtrlMgr::CCamCtrlMgr(MlTask* parent) : MlTask(parent) {
    m_Context = &m_GameContext;
    // The cameras are looked up once and may be null, which is why later code tests them.
    m_GameCamera = CameraTable_GetCamera(kCamCtrlGameSlot);
    m_SecondCamera = CameraTable_GetCamera(kCamCtrlSecondSlot);
    m_Camera = m_GameCamera;
    const uint64_t now = VoTimerGetElapsedTicks(1);
    for (CamCtrlContext* context : {&m_GameContext, &m_SecondContext}) {
        context->trace.now = now;
        context->trace.last = now;
    }
    g_CamCtrlMgr = this;
}

CCamCtrlMgr::~CCamCtrlMgr() {
    if (g_CamCtrlMgr == this) g_CamCtrlMgr = nullptr;
}

void CCamCtrlMgr::StorePauseTime() {
    // Called on paused frames, so a difference later taken from trace.last leaves out the pause.
    m_Context->trace.last = VoTimerGetElapsedTicks(1);
}

void CCamCtrlMgr::Main() {
    if (!g_CPauseMgr.IsRunning(3)) {
        StorePauseTime();
        SkyCamera_Update(nullptr, 1.0f);
        return;
    }
    if (!g_CPauseMgr.IsRunning(1)) {
        // The saved pose is restored before UpdateShake, so whatever that step adds cannot pile up
        // over paused frames.
        if (m_Camera != nullptr) {
            m_Camera->SetPosition(&m_Context->pausePosition);
            m_Camera->SetTarget(&m_Context->pauseTarget);
            m_Camera->SetUpVector(&m_Context->pauseUp);
        }
        UpdateShake();
        StorePauseTime();
        SkyCamera_Update(nullptr, 1.0f);
        return;
    }

    SelectContext(1);
    Update();
    if (m_DriveSecondContext) {
        SelectContext(0);
        Update();
        // The game context must be current again because the pose saved below comes from it.
        SelectContext(1);
    }
    PlayerMgr_UpdateShotRays();
    // Tested again so that a pause begun during the steps above does not overwrite the last saved
    // pose.
    if (g_CPauseMgr.IsRunning(1) && m_Camera != nullptr) {
        m_Camera->GetPosition(&m_Context->pausePosition);
        m_Camera->GetTarget(&m_Context->pauseTarget);
        m_Camera->GetUpVector(&m_Context->pauseUp);
    }

    // Read before the corner rotation and UpdateVibrate, so the view handed out does not include
    // them.
    KaEnv* env = RenderChannel_GetEnv(kCamCtrlGameChannel);
    if (KaCamera* camera = env != nullptr ? env->GetCamera() : nullptr) {
        KaVector position, target, up;
        KaMatrix view;
        camera->GetPosition(&position);
        camera->GetTarget(&target);
        camera->GetUpVector(&up);
        position.w = target.w = up.w = 1.0f;
        camera->GetViewMatrix(&view);
        Ocean_SetCamera(&position, &view);
        EnergyShield_SetCamera(&position, &target, &up, &view);
        SmokeMgr_SetViewMatrix(&view);
    }

    if (GetScriptGlobalBool("CAMERA_CORNER_OFFSET_ROTATE_ENABLE")) ApplyCornerOffsetRotate();
    UpdateVibrate();
}

void CCamCtrlMgr::Update() {
    if (m_Camera == nullptr) return;
    CamCtrlContext& c = *m_Context;
    // A running blend outranks both modes; when no branch matches, the camera keeps its present
    // pose.
    if (c.blendActive) {
        StepBlend();
    } else if (c.mode == kCamCtrlModeFixed) {
        SetCameraFromPose(&c.fixedPosition, &c.fixedRotation);
    } else if (c.mode == kCamCtrlModeMotion && c.motion != nullptr) {
        EvaluateMotion();
    }
    // 0 leaves the camera's own near or far distance alone.
    if (m_FixedNear != 0.0f) m_Camera->SetNear(m_FixedNear);
    if (m_FixedFar != 0.0f) m_Camera->SetFar(m_FixedFar);
    UpdateKick();
    SandTyrannus_UpdateCameraTarget();
    if (m_EntireOffsetEnabled) ApplyEntireOffset();
    UpdateTrace();
    UpdateShake();
    if (c.offsetMotion != nullptr) m_Camera->MultiplyMotion(c.offsetMotion, c.offsetMotionScale);
    SkyCamera_Update(c.offsetMotion, c.offsetMotionScale);
}

// The whole game camera moves, whichever context is current.
void CCamCtrlMgr::ApplyEntireOffset() {
    if (m_GameCamera == nullptr) return;
    KaMatrix shift;
    xwMatrixTranslation(reinterpret_cast<XwMatrix*>(&shift), m_EntireOffset[0], m_EntireOffset[1],
                        m_EntireOffset[2]);
    ApplyMatrixToCamera(m_GameCamera, &shift);
}

// Both m_Camera and context->motion must be set, as Update checks. The matrix comes second because
// it moves the pose the motion has just produced.
void CCamCtrlMgr::ApplyMotionToCamera(CamCtrlContext* context) {
    m_Camera->ApplyMotion(context->motion, context->applyFlag);
    ApplyMatrixToCamera(m_Camera, &context->motionMatrix);
}

void CCamCtrlMgr::EvaluateMotion() {
    CamCtrlContext& c = *m_Context;
    const float frame = c.motion->GetFrame();
    float hold = -1.0f;
    // Evaluating between the last frame before a cut and the cut would blend two shots. With a cut
    // at 120, frame 119.4 is evaluated at 119, while 119 and 120 themselves are used as they are.
    // The real frame is put back afterwards so playback is undisturbed.
    for (int32_t i = 0; i < c.cutFrameCount; ++i) {
        const float cut = c.cutFrames[i];
        if (cut > frame && frame > cut - 1.0f) hold = cut - 1.0f;
    }
    if (hold != -1.0f) {
        c.motion->SetFrame(hold);
        ApplyMotionToCamera(&c);
        c.motion->SetFrame(frame);
        return;
    }

    KaVector target, up, evaluated;
    m_Camera->GetTarget(&target);
    m_Camera->GetUpVector(&up);
    ApplyMotionToCamera(&c);
    m_Camera->GetUpVector(&evaluated);
    // At the start of a motion there is no earlier up vector from it to compare with.
    if (frame <= 1.0f) {
        m_PreviousUp = evaluated;
        return;
    }
    const XwVector3 now = CamCtrlXyz(evaluated), before = CamCtrlXyz(m_PreviousUp);
    // For unit vectors, a dot product below -0.8 means up has turned by more than about 143
    // degrees since the stored one, which is treated as a flip.
    if (xwVec3Dot(&now, &before) < -0.8f) {
        m_Camera->SetTarget(&target);
        m_Camera->SetUpVector(&up);
        ApplyMatrixToCamera(m_Camera, &c.motionMatrix);
    }
    // Stores the up vector left on the camera, so the next comparison does not use a rejected one.
    m_Camera->GetUpVector(&m_PreviousUp);
}

void CCamCtrlMgr::ApplyCornerOffsetRotate() {
    if (m_Camera == nullptr) return;
    m_Camera->RotateView(CamCtrlDegrees("CAMERA_CORNER_OFFSET_ROTATE_X"),
                         CamCtrlDegrees("CAMERA_CORNER_OFFSET_ROTATE_Y"),
                         CamCtrlDegrees("CAMERA_CORNER_OFFSET_ROTATE_Z"));
}

int32_t CCamCtrlMgr::SelectContext(int32_t game) {
    m_Context = game != 0 ? &m_GameContext : &m_SecondContext;
    m_Camera = game != 0 ? m_GameCamera : m_SecondCamera;
    return 1;
}

void CCamCtrlMgr::StartSecondContext() {
    // The second context starts as a full copy of the game context, replacing whatever it held;
    // Main drives it from then on.
    m_SecondContext = m_GameContext;
    m_DriveSecondContext = 1;
}

void ApplyMatrixToCamera(KaCamera* camera, const KaMatrix* matrix) {
    // The three vectors are copied out before the camera is written. Position and target take the
    // translation but up only the rotation: a shift by (0, 10, 0) moves both points and leaves up
    // alone.
    const XwVector3 position = CamCtrlXyz(*camera->GetPositionPtr());
    const XwVector3 target = CamCtrlXyz(*camera->GetTargetPtr());
    const XwVector3 up = CamCtrlXyz(*camera->GetUpVectorPtr());
    XwVector3 p, t, u;
    xwVec3Transform(&p, CamCtrlXw(matrix), &position);
    xwVec3Transform(&t, CamCtrlXw(matrix), &target);
    xwVec3Rotate(&u, CamCtrlXw(matrix), &up);
    const KaVector newPosition = CamCtrlPoint(p), newTarget = CamCtrlPoint(t), newUp = CamCtrlPoint(u);
    camera->SetPositionTarget(&newPosition, &newTarget);
    camera->SetUpVector(&newUp);
}

// Builds the unit up vector that is perpendicular to the view and lies in its vertical plane. For
// an eye at the origin and a target at (3, 4, 0), length is 3 and up is (-4, 3, 0), normalised to
// (-0.8, 0.6, 0). Eye and target must differ in x or z, as a vertical view has no horizontal
// direction to normalise. The w already in out is kept.
void MakeUpVector(KaVector* out, const KaVector* eye, const KaVector* target) {
    const float dx = target->x - eye->x, dy = target->y - eye->y, dz = target->z - eye->z;
    XwVector3 horizontal = {dx, 0.0f, dz}, n;
    const float length = xwVec3Length(&horizontal);
    xwVec3Normalize(&n, &horizontal);
    XwVector3 up = {-n.x * dy, length, -n.z * dy}, unit;
    xwVec3Normalize(&unit, &up);
    *out = {unit.x, unit.y, unit.z, out->w};
}
