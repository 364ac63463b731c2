// The Tuskfang's eye effects: creation of the normal and red sets, the occlusion test against
// the game camera and the blinking change from the normal to the red eyes.
#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/eye_effect.h"
#include "enemy/named/tuskfang_form.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "physics/contact_filter.h"
#include "physics/physics_queries.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_matrix.h"
#include "vfx/effect/effect_unit_pool.h"

namespace {

constexpr int32_t kTuskfangNormalEyeEffect = 44;
constexpr int32_t kTuskfangRedEyeEffect = 45;
constexpr int32_t kTuskfangEyeExtraSteps = 3;
constexpr int32_t kTuskfangLeftEyePart = 3;
constexpr int32_t kTuskfangRightEyePart = 4;
constexpr int32_t kTuskfangCameraSlot = 9;
constexpr float kTuskfangEyeSweepRadius = 0.02f;
constexpr uint32_t kTuskfangEyeSweepMask = 0x13808000u;

}  // namespace

// Both ids are set to -1 before the data test, so missing effect data leaves a pair that
// SetEyeVisible ignores instead of stale mount ids.
void EnemyForm_TUSKFANG::CreateEyeSet(int32_t effect, int32_t* left, int32_t* right) {
    // Despite its name, this lookup yields the effect data that the eye objects are built from.
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, effect);
    const float tailHideSpeed = GetTuningNumber("TUSKFANG_EYE_EFFECT_TAIL_HIDE_SPEED");
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    const int32_t parts[2] = {kTuskfangLeftEyePart, kTuskfangRightEyePart};
    int32_t* ids[2] = {left, right};
    for (int32_t i = 0; i < 2; ++i) {
        *ids[i] = -1;
        if (data == nullptr) continue;
        auto* eye = new EyeEffect(0, data, kTuskfangEyeExtraSteps, tailHideSpeed);
        eye->m_TimeScaler = SpeederNOGS::GetInstance();
        eye->Start();
        *ids[i] = Mount(eye, parts[i], identity);
        // Gives up the reference held since new. From here on the eye is reached through its mount
        // id, so the pointer must not be used after this.
        eye->Release();
    }
}

void EnemyForm_TUSKFANG::CreateNormalEyes() {
    CreateEyeSet(kTuskfangNormalEyeEffect, &m_LeftEye, &m_RightEye);
}

// The red pair goes into its own two ids because the normal pair stays mounted, and must stay
// addressable, until the change ends.
void EnemyForm_TUSKFANG::CreateRedEyes() {
    CreateEyeSet(kTuskfangRedEyeEffect, &m_NewLeftEye, &m_NewRightEye);
}

// The ids keep their old values after this call. UpdateEyeChange overwrites both at once, and a
// new caller has to do likewise.
void EnemyForm_TUSKFANG::UnmountEyes() {
    Unmount(m_LeftEye);
    Unmount(m_RightEye);
}

void EnemyForm_TUSKFANG::SetEyeVisible(int32_t mountId, int32_t visible) {
    if (mountId < 0) return;
    if (auto* effect = dynamic_cast<PlixEffect*>(GetMountedObject(mountId))) effect->m_Visible = visible;
}

// Sweeps a small sphere from the camera to a point in front of each eye and shows that eye only
// when nothing is hit. It covers the current pair; a red pair still being blended in is left to
// UpdateEyeChange.
void EnemyForm_TUSKFANG::UpdateEyeVisibility() {
    KaCamera* camera = CameraTable_GetCamera(kTuskfangCameraSlot);
    Enemy* enemy = GetEnemy();
    if (camera == nullptr || enemy == nullptr) return;
    KaVector eye{0.0f, 0.0f, 0.0f, 1.0f};
    camera->GetPosition(&eye);
    KaMatrix world;
    enemy->GetWorldMatrix(&world);
    const int32_t parts[2] = {kTuskfangLeftEyePart, kTuskfangRightEyePart};
    const int32_t ids[2] = {m_LeftEye, m_RightEye};
    for (int32_t i = 0; i < 2; ++i) {
        KaMatrix node, placed, ahead;
        GetBodyPartWorldMatrix(parts[i], &node);
        KaMatrixMultiplyAffine(&placed, &node, &world);
        KaMatrixIdentity(&ahead);
        const KaVector forward{1.5f, 0.0f, 0.0f, 1.0f};
        KaMatrixSetTranslation(&ahead, &forward);
        // The offset is combined with the placed eye matrix, so the point lies 1.5 along the eye's
        // own x axis, wherever the head is turned.
        KaMatrixMultiplyAffine(&ahead, &ahead, &placed);
        const D3DXVECTOR3 start(eye.x, eye.y, eye.z);
        // This is the whole way from camera to point, not a unit direction: a camera at x = 10 and
        // a point at x = 4 give -6.
        const D3DXVECTOR3 along(ahead.m[12] - eye.x, ahead.m[13] - eye.y, ahead.m[14] - eye.z);
        ContactFilterNotMe filter(kTuskfangEyeSweepMask, nullptr);
        Contact hit{};
        const bool blocked = PhysicsWorld_SphereSweep(start, along, kTuskfangEyeSweepRadius, &filter, &hit);
        SetEyeVisible(ids[i], blocked ? 0 : 1);
    }
}

void EnemyForm_TUSKFANG::ChangeEye() {
    // A second change while one runs would leave the first red set mounted for good.
    if (m_EyeChangeRunning != 0) return;
    CreateRedEyes();
    m_EyeChangeRunning = 1;
    m_EyeChangeCountdown = m_EyeChangeStep;
}

// Each expired countdown swaps the shown left eye and shortens the next wait. With a step of 10, a
// decrement of 2 and an end limit of 4, the waits are 10, 8 and 6; the third blink brings the step
// to 4 and ends the change.
void EnemyForm_TUSKFANG::UpdateEyeChange() {
    if (m_EyeChangeRunning == 0) return;
    m_EyeChangeCountdown -= FrameTimer_GetDeltaGS();
    if (m_EyeChangeCountdown > 0.0f) return;
    if (m_BlinkPhase == 1) {
        m_BlinkPhase = 0;
        SetEyeVisible(m_LeftEye, 1);
        SetEyeVisible(m_NewLeftEye, 0);
    } else {
        m_BlinkPhase = 1;
        SetEyeVisible(m_LeftEye, 0);
        SetEyeVisible(m_NewLeftEye, 1);
    }
    SetEyeVisible(m_RightEye, 0);
    SetEyeVisible(m_NewRightEye, 0);
    m_EyeChangeStep -= GetTuningNumber("TUSKFANG_CHANGE_EYE_STEP_TIMER");
    // The countdown restarts from the full step, so any time by which the last frame overshot zero
    // is dropped.
    m_EyeChangeCountdown = m_EyeChangeStep;
    if (m_EyeChangeStep <= GetTuningNumber("TUSKFANG_CHANGE_EYE_END_TIMER")) {
        // The old pair must be unmounted before its ids are overwritten, or nothing could reach it
        // again. The red pair then takes over the regular ids, which puts it under the occlusion
        // test from the next Main on.
        UnmountEyes();
        m_LeftEye = m_NewLeftEye;
        m_RightEye = m_NewRightEye;
        m_NewLeftEye = -1;
        m_NewRightEye = -1;
        m_EyeChangeRunning = 0;
    }
}
