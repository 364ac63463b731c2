/*
 * Moves the game camera and the scope mask through a sniping scene. The Start methods store a
 * move's settings and the camera's present view and set the mode; Update then runs the one handler
 * for that mode with the frame's delta. Fade-in, rotation and the zooms end in kIdle, where the
 * camera is left alone, while the sway start runs on into a loop that lasts until another Start
 * call. A zoom-out returns to the eye point saved by StartZoomIn, so it needs a zoom-in before it.
 * The list of target ids supplies the point that rotation and zoom-in aim at.
 */
#include "player/snipe/snipe_camera_ctrl.h"

#include <algorithm>
#include <cmath>

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_mgr_services.h"
#include "player/player.h"
#include "player/snipe/scope_mask.h"
#include "player/snipe/snipe_tuning.h"
#include "player/weapon/weapon_matrix.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_math_scalar.h"
#include "scenegfx/math/ka_random.h"
#include "ui2d/math/cubic_bezier.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kDegreesToRadians = 0.017453292f;
// This is 192 times 65536, so as the shake's k falls from 1 to 0 the 16-bit angle wraps 192 times.
constexpr float kShakeAngleScale = 12582912.0f;
// 65536 / 360 with the sign turned: one degree becomes about -182 units of a 16-bit angle.
constexpr float kShakeDegreesToUnits = -182.04445f;
constexpr float kZoomCurveTolerance = 1e-5f;

struct SnipeArc {
    float from;
    float to;
};
// Each arc begins at the angle where the one before it ends, and -360 meets 0 again, so the loop
// has no jump.
constexpr SnipeArc kSwayArcs[4] = {{0.0f, -90.0f}, {-90.0f, -180.0f}, {-180.0f, -270.0f}, {-270.0f, -360.0f}};

// A length too short to divide by counts as one frame.
float SafeLength(float length) {
    return std::fabs(length) < 0.001f ? 1.0f : length;
}

// min(elapsed, length) / length; a step of no length is complete at once.
float StepFraction(float elapsed, float length) {
    if (!(length > 0.0f)) return 1.0f;
    return std::min(elapsed, length) / length;
}

KaCamera* GameCamera() {
    return CameraTable_GetCamera(kPlayerAimCamera);
}

D3DXVECTOR3 ToD3DX(const KaVector& v) {
    return D3DXVECTOR3(v.x, v.y, v.z);
}

D3DXVECTOR3 CameraEye() {
    KaCamera* camera = GameCamera();
    if (camera == nullptr) return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    KaVector eye{};
    camera->GetPosition(&eye);
    return ToD3DX(eye);
}

D3DXVECTOR3 CameraTarget() {
    KaCamera* camera = GameCamera();
    // With no camera the eye is the origin, so this default still gives callers a unit direction
    // along -z.
    if (camera == nullptr) return D3DXVECTOR3(0.0f, 0.0f, -1.0f);
    KaVector target{};
    camera->GetTarget(&target);
    return ToD3DX(target);
}

void SetView(const D3DXVECTOR3& eye, const D3DXVECTOR3& target) {
    KaCamera* camera = GameCamera();
    if (camera == nullptr) return;
    camera->SetPositionXYZ(eye.x, eye.y, eye.z);
    camera->SetTargetXYZ(target.x, target.y, target.z);
    camera->SetUpVectorXYZ(0.0f, 1.0f, 0.0f);
}

// The target point one unit from the sway's eye point towards the point; the camera's eye stays.
void LookAt(const D3DXVECTOR3& eye, const D3DXVECTOR3& point) {
    KaCamera* camera = GameCamera();
    if (camera == nullptr) return;
    const D3DXVECTOR3 target = eye + WeaponNormalize3(point - eye);
    camera->SetTargetXYZ(target.x, target.y, target.z);
}

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    D3DXVECTOR3 out;
    D3DXVec3Cross(&out, &a, &b);
    return out;
}

// Mask frames come from script-set lengths: a frame that is no number is not shown.
void ShowMask(float frame) {
    if (std::isfinite(frame)) CameraMask_SetFrame(frame);
}

bool IsLive(const Enemy* enemy) {
    return enemy != nullptr && enemy->GetHitPoints() > 0.0f && !enemy->IsFinished();
}

}  // namespace

// Follows a quarter sine, fast at first and slowing into b: from 0 to 10 over 20 frames, t = 10
// gives about 7.07. t isn't clamped, and past length the value turns back towards a.
float SnipeSineEase(float a, float b, float length, float t) {
    return a + (b - a) * std::sin(kHalfPi * t / SafeLength(length));
}

D3DXVECTOR3 SnipeSineEase(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float length, float t) {
    return D3DXVECTOR3(SnipeSineEase(a.x, b.x, length, t), SnipeSineEase(a.y, b.y, length, t),
                       SnipeSineEase(a.z, b.z, length, t));
}

SnipeGunCameraCtrl::SnipeGunCameraCtrl() {
    CameraMask_Create();
    m_Mode = kFadeIn;
    m_FadeInLength = SnipeTuning("SNIPE_FADE_IN_TIME");
    m_FadeInTime = 0.0f;
}

SnipeGunCameraCtrl::~SnipeGunCameraCtrl() {
    CameraMask_Destroy();
}

bool SnipeGunCameraCtrl::IsTargetListed(int32_t id) const {
    return std::find(m_Targets.begin(), m_Targets.end(), id) != m_Targets.end();
}

bool SnipeGunCameraCtrl::HasLiveTarget() const {
    return std::any_of(m_Targets.begin(), m_Targets.end(),
                       [](int32_t id) { return IsLive(EnemyMgr_FindEnemy(id)); });
}

// Averages the body part 0 positions of the live targets only: with three listed and two alive at
// x = 2 and x = 6, x is 4. With none alive the divisor is held at 1 and the result is the origin,
// which is why StartRotate asks HasLiveTarget first.
D3DXVECTOR3 SnipeGunCameraCtrl::TargetCentre() const {
    D3DXVECTOR3 sum(0.0f, 0.0f, 0.0f);
    int32_t count = 0;
    for (int32_t id : m_Targets) {
        const Enemy* enemy = EnemyMgr_FindEnemy(id);
        if (!IsLive(enemy)) continue;
        KaMatrix world;
        KaMatrix part;
        enemy->GetWorldMatrix(&world);
        enemy->GetBodyPartWorldMatrix(0, &part);
        // The part's matrix is in the enemy's space: the part first, then the enemy.
        const D3DXMATRIX placed = WeaponToD3DX(part) * WeaponToD3DX(world);
        sum += WeaponTranslationOf(placed);
        ++count;
    }
    return sum / static_cast<float>(std::max(count, 1));
}

D3DXVECTOR3 SnipeGunCameraCtrl::AimPoint() const {
    const D3DXVECTOR3 centre = TargetCentre();
    const D3DXVECTOR3 d = WeaponNormalize3(CameraEye() - centre);
    // Horizontal and at right angles to the line from the centre to the eye. For an eye straight
    // along +z, d is (0, 0, 1) and side is (1, 0, 0), so a side offset of 2 moves the aim 2 along
    // +x.
    const D3DXVECTOR3 side = WeaponNormalize3(D3DXVECTOR3(d.z, 0.0f, -d.x));
    return centre + side * m_SideOffset + D3DXVECTOR3(0.0f, m_UpOffset, 0.0f);
}

// The extra eye height during a zoom-in: up to the tuned offset at half time, then back to 0. With
// a length of 40, elapsed 10 gives about 0.71 of the offset, 20 all of it and 30 about 0.29.
float SnipeGunCameraCtrl::ZoomRise() const {
    const float offset = SnipeTuning("SNIPE_GUN_ZOOM_OFFSET");
    const float half = m_ZoomInLength / 2.0f;
    if (m_ZoomInElapsed < half) return SnipeSineEase(0.0f, offset, half, m_ZoomInElapsed);
    return SnipeSineEase(offset, 0.0f, half, m_ZoomInElapsed - half);
}

void SnipeGunCameraCtrl::StartRotate(float length, float side, float up) {
    m_Mode = kRotate;
    m_RotateElapsed = 0.0f;
    m_RotateLength = length;
    m_RotateEye = CameraEye();
    m_RotateFrom = WeaponNormalize3(CameraTarget() - m_RotateEye);
    m_SideOffset = side;
    m_UpOffset = up;
    // Without a live target the camera keeps its heading for the whole rotation.
    m_RotateTo = HasLiveTarget() ? WeaponNormalize3(AimPoint() - m_RotateEye) : m_RotateFrom;
}

void SnipeGunCameraCtrl::StartZoomIn(float stopDistance, float length) {
    m_Mode = kZoomIn;
    m_ZoomInElapsed = 0.0f;
    m_ZoomInLength = length;
    m_ZoomInStop = stopDistance;
    m_ZoomInEye = CameraEye();
    // The aim is fixed here, so targets that move during the zoom don't bend its path. It uses the
    // side and up offsets left by the last StartRotate.
    m_ZoomInAim = AimPoint();
}

void SnipeGunCameraCtrl::StartZoomOut(float length) {
    m_Mode = kZoomOut;
    m_ZoomOutElapsed = 0.0f;
    m_ZoomOutLength = length;
    m_ZoomOutFrom = CameraEye();
    m_ZoomOutTo = m_ZoomInEye;
}

void SnipeGunCameraCtrl::StartSway(float distance, float startLength, float arcLength, float maxWidth,
                                   float minWidth, float maxHeight, float minHeight) {
    m_Mode = kSwayStart;
    m_SwayEye = CameraEye();
    m_SwayForward = WeaponNormalize3(CameraTarget() - m_SwayEye);
    m_SwayDistance = distance;
    m_SwayStartLength = startLength;
    m_ArcLength = arcLength;
    m_MaxWidth = maxWidth;
    m_MinWidth = minWidth;
    m_MaxHeight = maxHeight;
    m_MinHeight = minHeight;
    m_SwayStartElapsed = 0.0f;
    m_ArcElapsed = 0.0f;
    m_StartFrom = 270.0f;
    m_StartTo = 90.0f;
    m_ArcFrom = 90.0f;
    m_ArcTo = 0.0f;
    m_RadiusX = minWidth + KaMathRandFloat(maxWidth - minWidth);
    // Must be the full maximum height: the start phase ends that far above the forward line, and
    // the loop's first arc takes over at 90 degrees with this radius and no lift.
    m_RadiusY = maxHeight;
    m_ArcIndex = 0;
    m_MaskCounter = kMaskLoopStart;
}

void SnipeGunCameraCtrl::StartHitShake() {
    // Only the sway loop applies the shake, so hits in other modes are ignored. A hit during a
    // shake starts it again at full length.
    if (m_Mode != kSwayLoop) return;
    m_ShakeLength = SnipeTuning("SNIPE_GUN_VIBRATE_TIMER");
    m_ShakeElapsed = 0.0f;
    m_ShakeYaw = static_cast<float>(static_cast<int32_t>(SnipeTuning("ENEMY_COMMON_SHAKE_FREQUENCY")));
    m_ShakePitch = SnipeTuning("ENEMY_COMMON_SHAKE_AMPLITUDE");
    m_ShakeAttenuation = SnipeTuning("ENEMY_COMMON_SHAKE_ATTENUATION");
}

void SnipeGunCameraCtrl::Update() {
    const float delta = FrameTimer_GetDeltaNOGS();
    switch (m_Mode) {
        case kFadeIn: UpdateFadeIn(delta); break;
        case kRotate: UpdateRotate(delta); break;
        case kZoomIn: UpdateZoomIn(delta); break;
        case kZoomOut: UpdateZoomOut(delta); break;
        case kSwayStart: UpdateSwayStart(delta); break;
        case kSwayLoop: UpdateSwayLoop(delta); break;
        default: break;
    }
}

void SnipeGunCameraCtrl::UpdateFadeIn(float delta) {
    // A length of zero or less counts as complete, so the last fade-in frame is shown at once and
    // the mode turns idle in the same update.
    ShowMask(kMaskFadeInFrames * StepFraction(m_FadeInTime, m_FadeInLength));
    m_FadeInTime += delta;
    if (m_FadeInTime >= m_FadeInLength || !(m_FadeInLength > 0.0f)) m_Mode = kIdle;
}

void SnipeGunCameraCtrl::UpdateRotate(float delta) {
    // Drawn with the time before this frame's delta is added, so the first update shows the
    // starting view. The ease works per component, so the target may lie less than one unit from
    // the eye midway.
    const D3DXVECTOR3 direction = SnipeSineEase(m_RotateFrom, m_RotateTo, m_RotateLength, m_RotateElapsed);
    SetView(m_RotateEye, m_RotateEye + direction);
    ShowMask(m_RotateElapsed * kMaskMoveFrames / SafeLength(m_RotateLength) + kMaskRotateStart);
    m_RotateElapsed += delta;
    if (m_RotateElapsed >= m_RotateLength) m_Mode = kIdle;
}

void SnipeGunCameraCtrl::UpdateZoomIn(float delta) {
    const D3DXVECTOR3 v = m_ZoomInAim - m_ZoomInEye;
    const D3DXVECTOR3 along = WeaponNormalize3(v);
    // Stops short of the aim by the stop distance: 50 away with a stop of 10 gives a travel of 40,
    // and an eased value of 0.5 puts the eye 20 along it.
    const D3DXVECTOR3 travel = along * (WeaponLength3(v) - m_ZoomInStop);
    const CubicBezier curve(SnipeTuning("SNIPE_ZOOM_IN_CURVE_CTRL0_X"), SnipeTuning("SNIPE_ZOOM_IN_CURVE_CTRL0_Y"),
                            SnipeTuning("SNIPE_ZOOM_IN_CURVE_CTRL1_X"), SnipeTuning("SNIPE_ZOOM_IN_CURVE_CTRL1_Y"));
    const float length = SafeLength(m_ZoomInLength);
    const float eased = curve.Solve(m_ZoomInElapsed / length, kZoomCurveTolerance);
    D3DXVECTOR3 eye = m_ZoomInEye + travel * eased;
    eye.y += ZoomRise();
    // The target is taken from the raised eye, so the rise shifts the view without tilting it.
    SetView(eye, eye + along);
    ShowMask(m_ZoomInElapsed * kMaskMoveFrames / length + kMaskZoomInStart);
    m_ZoomInElapsed += delta;
    if (m_ZoomInElapsed >= m_ZoomInLength) m_Mode = kIdle;
}

void SnipeGunCameraCtrl::UpdateZoomOut(float delta) {
    D3DXVECTOR3 eye = SnipeSineEase(m_ZoomOutFrom, m_ZoomOutTo, m_ZoomOutLength, m_ZoomOutElapsed);
    eye.y += ZoomRise();
    // Looks from the old eye point towards the zoomed one, so the camera keeps facing forward
    // while it backs away.
    SetView(eye, eye + WeaponNormalize3(m_ZoomOutFrom - m_ZoomOutTo));
    ShowMask(m_ZoomOutElapsed * kMaskMoveFrames / SafeLength(m_ZoomOutLength) + kMaskZoomOutStart);
    m_ZoomOutElapsed += delta;
    if (m_ZoomOutElapsed >= m_ZoomOutLength) m_Mode = kIdle;
}

// Builds a frame around the forward direction: for f = (0, 0, 1), r is (1, 0, 0) and u is (0, 1,
// 0). With distance 10, x = 3, y = 2 and lift 1 the point is the eye plus (-3, 3, 10). The forward
// direction must not be vertical, or r has no length.
D3DXVECTOR3 SnipeGunCameraCtrl::SwayPoint(float x, float y, float lift) const {
    const D3DXVECTOR3& f = m_SwayForward;
    const D3DXVECTOR3 r = WeaponNormalize3(D3DXVECTOR3(f.z, 0.0f, -f.x));
    const D3DXVECTOR3 u = WeaponNormalize3(Cross(f, r));
    return m_SwayEye + f * m_SwayDistance + u * lift - r * x + u * y;
}

void SnipeGunCameraCtrl::UpdateSwayStart(float delta) {
    m_SwayStartElapsed += delta;
    m_Angle = m_StartFrom + (m_StartTo - m_StartFrom) * StepFraction(m_SwayStartElapsed, m_SwayStartLength);
    const float radians = m_Angle * kDegreesToRadians;
    const float x = std::cos(radians) * m_MaxWidth / 2.0f;
    const float y = std::sin(radians) * m_MaxHeight / 2.0f;
    // The lift of half the height makes the sway begin on the forward line. With a maximum height
    // of 4, 270 degrees gives y = -2 plus 2, which is 0, and 90 degrees gives 4, where the loop
    // picks up.
    LookAt(m_SwayEye, SwayPoint(x, y, m_MaxHeight / 2.0f));
    AdvanceMaskCounter(delta);
    if (m_SwayStartElapsed > m_SwayStartLength) m_Mode = kSwayLoop;
}

void SnipeGunCameraCtrl::UpdateSwayLoop(float delta) {
    m_ArcElapsed += delta;
    m_Angle = m_ArcFrom + (m_ArcTo - m_ArcFrom) * StepFraction(m_ArcElapsed, m_ArcLength);
    const float radians = m_Angle * kDegreesToRadians;
    LookAt(m_SwayEye, SwayPoint(std::cos(radians) * m_RadiusX, std::sin(radians) * m_RadiusY, 0.0f));
    // The shake turns the camera after LookAt has set this frame's target; in the other order
    // LookAt would overwrite the target.
    if (IsHitShaking()) ApplyHitShake(delta);
    AdvanceMaskCounter(delta);
    if (!(m_ArcElapsed > m_ArcLength)) return;
    // A radius changes only where it has no effect on the point. Indices 0 and 2 come up at 0 and
    // -180 degrees, where the sine is 0, so the height may change; 1 and 3 come up at -90 and
    // -270, where the cosine is 0, so the width may.
    if (m_ArcIndex == 0 || m_ArcIndex == 2) {
        m_RadiusY = m_MinHeight + KaMathRandFloat(m_MaxHeight - m_MinHeight);
    } else {
        m_RadiusX = m_MinWidth + KaMathRandFloat(m_MaxWidth - m_MinWidth);
    }
    m_ArcFrom = kSwayArcs[m_ArcIndex].from;
    m_ArcTo = kSwayArcs[m_ArcIndex].to;
    m_ArcElapsed = 0.0f;
    m_ArcIndex = (m_ArcIndex + 1) % 4;
}

void SnipeGunCameraCtrl::ApplyHitShake(float delta) {
    // k falls from 1 to 0 over the shake and drives both its strength and its phase, so the length
    // must not be zero.
    const float k = (m_ShakeLength - m_ShakeElapsed) / m_ShakeLength;
    // The cast to 16 bits keeps only the part of a turn. With a length of 30, one frame in, k is
    // 29/30, which makes 185.6 turns and leaves 0.6, or about 39321.
    const auto angle = static_cast<uint16_t>(static_cast<int32_t>(k * kShakeAngleScale));
    const float s = KaMathAbs(KaMathSinAng(angle));
    if (KaCamera* camera = GameCamera()) {
        camera->Pitch(static_cast<int32_t>(s * (m_ShakePitch * k) * kShakeDegreesToUnits));
        camera->Yaw(static_cast<int32_t>(s * (m_ShakeYaw * k) * kShakeDegreesToUnits));
    }
    // Taken off once per update, without regard to delta, until the value is no longer above zero.
    if (m_ShakePitch > 0.0f) m_ShakePitch -= m_ShakeAttenuation;
    if (m_ShakeYaw > 0.0f) m_ShakeYaw -= m_ShakeAttenuation;
    m_ShakeElapsed += delta;
}

// Both sway phases share this counter, so the mask runs on unbroken when the start phase gives way
// to the loop. Wrapping goes back to the exact start frame and drops any excess.
void SnipeGunCameraCtrl::AdvanceMaskCounter(float delta) {
    ShowMask(m_MaskCounter);
    m_MaskCounter += delta;
    if (m_MaskCounter >= kMaskLoopEnd) m_MaskCounter = kMaskLoopStart;
}
