/*
 * Keeps the one shared core alive by counting references and runs its camera controller once per
 * frame. The constructor registers the instance itself, so SnipeGunCore_Create only has to call
 * new; its caller must then add a reference, since the count starts at 0.
 */
#include "player/snipe/snipe_gun_core.h"

#include "game/game_mgr_services.h"
#include "player/snipe/snipe_camera_ctrl.h"
#include "scene/camera/cam_ctrl_services.h"

namespace {

SnipeGunCore* g_SnipeGunCore = nullptr;

// The blend of the control-mode switches.
constexpr int32_t kControlBlend = 0;

}  // namespace

SnipeGunCore::SnipeGunCore() : m_CameraCtrl(std::make_unique<SnipeGunCameraCtrl>()) {
    g_SnipeGunCore = this;
    CamCtrlMgr_SetControlMode(kSnipeControlMode, kControlBlend, kControlBlendFrames);
}

SnipeGunCore::~SnipeGunCore() {
    // Read before the mode switch and set again after it, so the switch cannot change the motion
    // speed.
    const float speed = CamCtrlMgr_GetMotionSpeed();
    CamCtrlMgr_SetControlMode(kNormalControlMode, kControlBlend, kControlBlendFrames);
    CamCtrlMgr_SetMotionSpeed(speed);
    m_CameraCtrl.reset();
    if (g_SnipeGunCore == this) g_SnipeGunCore = nullptr;
}

void SnipeGunCore::ReleaseRef() {
    if (--m_RefCount <= 0) delete this;
}

void SnipeGunCore::UpdateCameraOncePerFrame() {
    // Every gun calls this each frame; the frame number, not a toggle, tells the first call.
    const uint64_t frame = GmMgr_GetFrameCount();
    // Without m_CameraRan, a first call in frame 0 would match the initial m_CameraFrame and be
    // skipped.
    if (m_CameraRan && frame == m_CameraFrame) return;
    m_CameraRan = true;
    m_CameraFrame = frame;
    m_CameraCtrl->Update();
}

void SnipeGunCore::MarkShot(int32_t player) {
    // The flags stay set until the script resets them, each by its own reset.
    m_ShotFlag = 1;
    if (player == 0) m_Shot1P = 1;
    if (player == 1) m_Shot2P = 1;
}

SnipeGunCore* SnipeGunCore_Get() {
    return g_SnipeGunCore;
}

SnipeGunCore* SnipeGunCore_Create() {
    if (g_SnipeGunCore == nullptr) new SnipeGunCore();
    return g_SnipeGunCore;
}

void SnipeGunCore_ResetForTest() {
    delete g_SnipeGunCore;
    g_SnipeGunCore = nullptr;
}
