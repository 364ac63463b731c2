// Shakes, the kick and the vibrate of the camera control manager: disturbances applied on top
// of the posed camera every frame.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "game/script_globals.h"
#include "scene/camera/cam_ctrl_mgr.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_math_scalar.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "scenegfx/math/ka_vector.h"
#include "xw/math/xw_math_types.h"
#include "xw/math/xw_matrix.h"

namespace {

// 65536 / 360: turns degrees into integer angle units, of which a full turn has 65536, so 90
// degrees become 16384.
constexpr float kShakeDegreesToAngle = 182.04445f;
constexpr float kShakeKickFrames = 6.0f;
constexpr float kShakeTwoPi = 6.2831855f;
constexpr float kShakePi = 3.1415927f;

int32_t ShakeTrunc(float f) {
    return xwmath::TruncToInt32(f);
}
// Takes angle units, not radians, and drops their fraction; a factor of n * 65536 on the fade
// therefore gives n whole periods over a shake.
float ShakeSin(float units) {
    return KaMathSinAng(ShakeTrunc(units));
}
// rand(2) - 1: a float in [-1, 1).
float ShakeSigned() {
    return KaMathRandFloat(2.0f) - 1.0f;
}

// The order of the arguments sets the sign: swapping a and b reverses the result.
KaVector ShakeCross(const KaVector& a, const KaVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 1.0f};
}

// v turned about the unit axis k by angle radians (Rodrigues).
KaVector ShakeRotateAbout(const KaVector& v, const KaVector& k, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float dot = k.x * v.x + k.y * v.y + k.z * v.z;
    const KaVector kv = ShakeCross(k, v);
    return {v.x * c + kv.x * s + k.x * dot * (1.0f - c), v.y * c + kv.y * s + k.y * dot * (1.0f - c),
            v.z * c + kv.z * s + k.z * dot * (1.0f - c), 1.0f};
}

}  // namespace

// A duration of 0 stops the running shake, -1 makes the new one endless, and other values are its
// length in frames. The stop is handled before the enabled test, so it works while shakes are
// disabled. The result is 1 on each path, including a refused start.
int32_t CCamCtrlMgr::StartShake(const KaVector& amplitude, float duration, int32_t parameter, int32_t kind,
                                float delay) {
    CamCtrlContext& c = *m_Context;
    CamCtrlShake& s = c.shake;
    if (duration == 0.0f) {
        // EndShakeFrame sets the duration to -1 once it has put the kind 6 pose back, so this test
        // keeps a later stop from restoring an old pose over the present one.
        const bool restore = c.mode != kCamCtrlModeMotion && kind == 6 && s.duration != -1.0f;
        s.active = 0;
        if (restore) RestoreShakePose();
        return 1;
    }
    if (!s.enabled) return 1;
    s.active = 1;
    s.kind = kind;
    s.amplitude = amplitude;
    s.parameter = parameter;
    s.duration = duration;
    s.delay = delay;
    s.elapsed = 0.0f;
    // Forgets the displacement of an earlier kind 5 shake; otherwise the new shake would take back
    // a move that is not its own.
    c.shakeUndoOffset = {0.0f, 0.0f, 0.0f, 1.0f};
    // Kind 6 ends by returning to this pose, so it is saved before the first turn is applied.
    if (c.mode != kCamCtrlModeMotion && kind == 6 && m_Camera != nullptr) {
        m_Camera->GetPosition(&c.shakeSavedPosition);
        m_Camera->GetTarget(&c.shakeSavedTarget);
        m_Camera->GetUpVector(&c.shakeSavedUp);
    }
    return 1;
}

// Meaningful only after StartShake has saved a pose, that is for kind 6 outside motion mode; the
// callers test both.
void CCamCtrlMgr::RestoreShakePose() {
    if (m_Camera == nullptr) return;
    m_Camera->SetPosition(&m_Context->shakeSavedPosition);
    m_Camera->SetTarget(&m_Context->shakeSavedTarget);
    m_Camera->SetUpVector(&m_Context->shakeSavedUp);
}

// Runs only while no shake is active, and looks only at the front entry. An entry whose frame has
// passed, say 40 when the counter is at 45, is dropped without a shake, one per call.
void CCamCtrlMgr::RunShakeSchedule() {
    CamCtrlShake& s = m_Context->shake;
    if (!g_CPauseMgr.IsRunning(1) || s.schedule.empty()) return;
    const int32_t first = s.schedule.front();
    if (first == s.frameCounter) {
        const KaVector amplitude = {s.scheduleAmplitude[0], s.scheduleAmplitude[1], s.scheduleAmplitude[2],
                                    0.0f};
        // Kind 5 reads x as the span of its sine, y as the vertical amplitude, z as the loss of y
        // per update and w as the amplitude along z, here 0. The parameter 0 means no roll.
        StartShake(amplitude, static_cast<float>(s.scheduleDuration), 0, 5, 0.0f);
        s.schedule.erase(s.schedule.begin());
    } else if (first < s.frameCounter) {
        s.schedule.erase(s.schedule.begin());
    }
}

// Draws start frames so that the remaining shakes still fit. With window 100, count 3 and duration
// 10 the first span is 70; if it draws 20, the next shake starts from 30 with a span of 100 - 20 -
// 30 = 50. For durations of zero or more the starts ascend, as RunShakeSchedule needs.
void CCamCtrlMgr::ScheduleRandomShakes(float x, float y, float z, int32_t duration, int32_t count,
                                       int32_t window) {
    CamCtrlShake& s = m_Context->shake;
    // The spans are computed in 64 bits; a window too small for the shakes leaves no room to
    // draw in (span 0: each shake starts right after the previous one).
    auto draw = [](int64_t span) {
        return KaMathRandInt(span <= 0 ? 1 : static_cast<int32_t>(std::min<int64_t>(span, INT32_MAX)));
    };
    const int64_t length = duration;
    int64_t start = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (i == 0) {
            start = draw(int64_t{window} - int64_t{count} * length);
        } else {
            const int64_t base = start + length;
            start = base + draw(int64_t{window} - int64_t{count - i} * length - base);
        }
        s.schedule.push_back(static_cast<int32_t>(std::clamp<int64_t>(start, INT32_MIN, INT32_MAX)));
    }
    s.scheduleAmplitude[0] = x;
    s.scheduleAmplitude[1] = y;
    s.scheduleAmplitude[2] = z;
    s.scheduleDuration = static_cast<uint32_t>(duration);
    // The drawn frames count from this call. UpdateShake looks at the schedule before it advances
    // the counter, so a start at frame 0 can still be met.
    s.frameCounter = 0;
}

// Does one of three things per call: looks for a scheduled shake, counts down the delay, or
// applies the wave and then advances its time. A shake started from the schedule first moves the
// camera on the following call.
void CCamCtrlMgr::UpdateShake() {
    if (m_Camera == nullptr) return;
    CamCtrlShake& s = m_Context->shake;
    if (!s.active) {
        RunShakeSchedule();
    } else if (s.delay > 0.0f) {
        s.delay -= FrameTimer_GetDeltaGS();
    } else {
        // Falls from 1 to 0 over the shake: duration 20 with 5 elapsed gives 0.75. An endless
        // shake stays at 1. StartShake stores no zero duration, which keeps the division valid.
        const float fade = s.duration == -1.0f ? 1.0f : (s.duration - s.elapsed) / s.duration;
        // Modes above this one leave the camera unmoved, but the shake's time still runs out.
        if (m_Context->mode <= kCamCtrlModeExternal) ApplyShakeWave(fade);
        EndShakeFrame();
    }
    ++s.frameCounter;
}

void CCamCtrlMgr::EndShakeFrame() {
    CamCtrlContext& c = *m_Context;
    CamCtrlShake& s = c.shake;
    if (s.duration == -1.0f) return;
    s.elapsed += m_ShakeIgnoresGameSpeed ? FrameTimer_GetDeltaNOGS() : FrameTimer_GetDeltaGS();
    if (s.elapsed < s.duration) return;
    if (s.kind == 1) {
        // A growing shake goes on at full strength until stopped.
        s.kind = 0;
        // An endless shake has fade 1, which kind 0 uses directly, so the strength continues from
        // where kind 1's 1 - f ended.
        s.duration = -1.0f;
    } else if (c.mode != kCamCtrlModeMotion && s.kind == 6) {
        s.active = 0;
        s.duration = -1.0f;
        RestoreShakePose();
    } else {
        s.active = 0;
        // Takes back the last displacement of kind 5, which would otherwise remain in the camera;
        // the offset is zero for the other kinds that end here.
        m_Camera->TruckVec(&c.shakeUndoOffset);
    }
}

// Draws new independent values on each call, so the camera jitters rather than swings. The
// parameter is the largest roll, in angle units: 512 is about 2.8 degrees.
void CCamCtrlMgr::ShakeRandom(float strength) {
    const KaVector& a = m_Context->shake.amplitude;
    const float x = ShakeSigned() * a.x * strength;
    const float y = ShakeSigned() * a.y * strength;
    const float z = ShakeSigned() * a.z * strength;
    m_Camera->Truck(x, y, z);
    m_Camera->Roll(ShakeTrunc(ShakeSigned() * static_cast<float>(m_Context->shake.parameter) * strength));
}

// A timed shake has fade 1 only on its first frame, which draws new phases; later frames advance
// them by one radian, about 6.3 updates per period. An endless shake keeps fade 1 and so draws
// anew on each update.
void CCamCtrlMgr::DrawShakePhases(float fade) {
    if (fade >= 1.0f)
        for (float& phase : m_ShakePhases) phase = KaMathRandFloat(kShakeTwoPi);
    for (float& phase : m_ShakePhases) phase += 1.0f;
}

// f is the fade from UpdateShake, running from 1 down to 0. Kinds 5 and 6 also wear down the
// stored amplitude, so their strength depends on the number of updates as well as on time.
void CCamCtrlMgr::ApplyShakeWave(float f) {
    CamCtrlContext& c = *m_Context;
    CamCtrlShake& s = c.shake;
    KaVector& a = s.amplitude;
    const float p = static_cast<float>(s.parameter);
    switch (s.kind) {
        case 0:
            ShakeRandom(f);
            break;
        case 1:
            ShakeRandom(1.0f - f);
            break;
        case 2: {
            // Three periods over the shake, fading out, with twelve periods of roll. At f = 0.75
            // the sine stands at 2.25 turns, its peak, and the wave is 0.75.
            const float wave = f * ShakeSin(f * 196608.0f);
            m_Camera->Truck(a.x * wave, a.y * wave, a.z * wave);
            m_Camera->Roll(ShakeTrunc(ShakeSin(f * 786432.0f) * p * f));
            break;
        }
        case 3: {
            // One full period at undiminished strength.
            const float wave = ShakeSin(f * 65536.0f);
            m_Camera->Truck(a.x * wave, a.y * wave, a.z * wave);
            break;
        }
        case 4: {
            // Kind 4 keeps its own clock, since EndShakeFrame does not advance an endless shake,
            // and repeats an 84-frame cycle: 60 frames of rest, then two bursts of 12. g falls
            // from 1 to 0 in each burst: 0.5 at frame 66, 0.25 at frame 81.
            s.elapsed += FrameTimer_GetDeltaGS();
            float g = 0.0f;
            if (s.elapsed >= 84.0f) {
                s.elapsed = 0.0f;
            } else if (s.elapsed >= 72.0f) {
                g = (84.0f - s.elapsed) / 12.0f;
            } else if (s.elapsed >= 60.0f) {
                g = (72.0f - s.elapsed) / 12.0f;
            }
            const float wave = g * ShakeSin(g * 131072.0f);
            m_Camera->Truck(a.x * wave, a.y * wave, a.z * wave);
            m_Camera->Roll(ShakeTrunc(ShakeSin(g * 786432.0f) * p * g));
            break;
        }
        case 5: {
            // Copied before the decay below, so this frame still uses the full height. The depth
            // comes from a.w because a.z holds the decay.
            const KaVector v = {0.0f, a.y, a.w, 1.0f};
            if (a.y > 0.0f) a.y -= a.z;
            const float swing = std::fabs(ShakeSin(a.x * f)) * f;
            // Takes back the previous frame's displacement first; without this the displacements
            // would add up.
            m_Camera->TruckVec(&c.shakeUndoOffset);
            m_Camera->Truck(v.x * swing, v.y * swing, v.z * swing);
            m_Camera->Roll(ShakeTrunc(ShakeSin(f * 786432.0f) * p * f));
            if (c.mode == kCamCtrlModeMotion) {
                c.shakeUndoOffset = {0.0f, 0.0f, 0.0f, 1.0f};
            } else {
                c.shakeUndoOffset = {-v.x * swing, -v.y * swing, -v.z * swing, 1.0f};
            }
            break;
        }
        case 6: {
            // 12582912 is 192 turns over the shake: at 60 frames each frame moves on 3.2 turns,
            // which shows as a fifth of a turn. The absolute value keeps the swing to one side.
            const float swing = std::fabs(ShakeSin(f * 12582912.0f));
            const float pitch = a.y;
            if (a.y > 0.0f) a.y -= a.z;
            // The amplitude is in degrees: 2 at full swing and f = 0.5 gives -182 units, one
            // degree.
            m_Camera->Pitch(ShakeTrunc(swing * pitch * f * -kShakeDegreesToAngle));
            const float yaw = a.x;
            if (a.x > 0.0f) a.x -= a.z;
            m_Camera->Yaw(ShakeTrunc(swing * yaw * f * -kShakeDegreesToAngle));
            if (c.mode == kCamCtrlModeMotion) c.shakeUndoOffset = {0.0f, 0.0f, 0.0f, 1.0f};
            break;
        }
        case 7:
            ShakeWobble(f);
            break;
        case 8:
            ShakePush(f);
            break;
        default:
            break;
    }
}

// Turns the view direction by the x and y amplitudes and tilts the up vector by z, all in degrees.
// The eye stays in place, and the target is rebuilt from it at the same distance.
void CCamCtrlMgr::ShakeWobble(float f) {
    const KaVector& a = m_Context->shake.amplitude;
    DrawShakePhases(f);
    auto axis = [f](float phase, float amplitude) {
        return ShakeSin(phase * XW_RAD_TO_ANGLE) *
               static_cast<float>(ShakeTrunc(amplitude * kShakeDegreesToAngle)) * f;
    };
    const float ax = axis(m_ShakePhases[0], a.x), ay = axis(m_ShakePhases[1], a.y),
                az = axis(m_ShakePhases[2], a.z);
    KaMatrix identity, turn, roll;
    KaMatrixIdentity(&identity);
    KaMatrixRotateYAng(&turn, &identity, ShakeTrunc(ay));
    KaMatrixRotateXAngSelf(&turn, ShakeTrunc(ax));
    KaMatrixRotateZAng(&roll, &identity, ShakeTrunc(az));
    const KaVector& eye = *m_Camera->GetPositionPtr();
    const KaVector view = {m_Camera->GetTargetPtr()->x - eye.x, m_Camera->GetTargetPtr()->y - eye.y,
                           m_Camera->GetTargetPtr()->z - eye.z, 0.0f};
    const KaVector up = *m_Camera->GetUpVectorPtr();
    KaVector turnedView, turnedUp;
    KaVecTransformNormal(&turnedView, &turn, &view);
    KaVecTransformNormal(&turnedUp, &roll, &up);
    const KaVector target = {eye.x + turnedView.x, eye.y + turnedView.y, eye.z + turnedView.z, 1.0f};
    m_Camera->SetTarget(&target);
    m_Camera->SetUpVector(&turnedUp);
}

// Moves the eye along the camera's view axis, taken from elements 8 to 10 of the inverted view
// matrix, and leaves the target alone. Each world component has its own amplitude.
void CCamCtrlMgr::ShakePush(float f) {
    const KaVector& a = m_Context->shake.amplitude;
    DrawShakePhases(f);
    XwMatrix inverse;
    xwMatrixInverse(&inverse, reinterpret_cast<const XwMatrix*>(m_Camera->GetViewMatrixPtr()));
    // The fade scales the angle instead of the amplitude; the sine still goes to 0 as f does.
    const int32_t angle = ShakeTrunc(static_cast<float>(ShakeTrunc(m_ShakePhases[0] * XW_RAD_TO_ANGLE)) * f);
    const float s = KaMathSinAng(angle);
    const KaVector& eye = *m_Camera->GetPositionPtr();
    m_Camera->SetPositionXYZ(eye.x + s * a.x * inverse.m[8], eye.y + s * a.y * inverse.m[9],
                             eye.z + s * a.z * inverse.m[10]);
}

// Strength 1 gives a pitch of -128 units, about 0.7 degrees, and a random yaw within 48 units
// either way. A new kick replaces a running one.
void CCamCtrlMgr::StartKick(float strength) {
    CamCtrlKick& kick = m_Context->kick;
    kick.active = 1;
    kick.time = 0.0f;
    kick.pitch = ShakeTrunc(strength * -128.0f);
    kick.yaw = ShakeTrunc(ShakeSigned() * strength * 48.0f);
}

// Applies a share that falls linearly over six frames: a pitch of -128 gives -128, -106, -85, -64,
// -42 and -21 at one frame per step.
void CCamCtrlMgr::UpdateKick() {
    CamCtrlKick& kick = m_Context->kick;
    if (!kick.active || m_Camera == nullptr) return;
    const float share = (kShakeKickFrames - kick.time) / kShakeKickFrames;
    m_Camera->Pitch(ShakeTrunc(static_cast<float>(kick.pitch) * share));
    m_Camera->Yaw(ShakeTrunc(static_cast<float>(kick.yaw) * share));
    kick.time += FrameTimer_GetDeltaGS();
    if (kick.time >= kShakeKickFrames) kick.active = 0;
}

// The pose saved here is the base of the whole vibration. A timer that reads 0 makes the next
// UpdateVibrate end at once.
void CCamCtrlMgr::StartVibrate() {
    CamCtrlVibrate& v = m_Vibrate;
    if (!v.enabled) return;
    // Frames, a frequency and two magnitudes in their ranges; outside one a key reads 0 after one
    // warning naming it.
    v.timer = GetScriptGlobalNumberChecked("SNIPE_GUN_VIBRATE_TIMER", 0.0f, 16777216.0f, 0.0f);
    v.elapsed = 0.0f;
    v.frequency = static_cast<float>(GetScriptGlobalIntChecked("ENEMY_COMMON_SHAKE_FREQUENCY", 0, 1000, 0));
    v.amplitude = GetScriptGlobalNumberChecked("ENEMY_COMMON_SHAKE_AMPLITUDE", 0.0f, 10000.0f, 0.0f);
    v.attenuation = GetScriptGlobalNumberChecked("ENEMY_COMMON_SHAKE_ATTENUATION", 0.0f, 10000.0f, 0.0f);
    if (m_Camera == nullptr) return;
    m_Camera->GetPosition(&v.startPosition);
    m_Camera->GetTarget(&v.startTarget);
    m_Camera->GetUpVector(&v.startUp);
}

// Computes each pose from the one saved at the start, not from the current camera, so the swings
// cannot accumulate.
void CCamCtrlMgr::UpdateVibrate() {
    CamCtrlVibrate& v = m_Vibrate;
    if (!(v.timer > v.elapsed)) {
        // With both times at 0 this branch is taken again on later calls, until StartVibrate sets
        // a timer.
        v.timer = v.elapsed = v.frequency = v.amplitude = v.attenuation = 0.0f;
        return;
    }
    v.elapsed += FrameTimer_GetDeltaNOGS();
    const float f = (v.timer - v.elapsed) / v.timer;
    const float a = v.amplitude;
    // Lost per update, not per unit of time; the copy above lets this frame use the value before
    // the loss.
    if (v.amplitude > 0.0f) v.amplitude -= v.attenuation;
    const KaVector d = {v.startPosition.x - v.startTarget.x, v.startPosition.y - v.startTarget.y,
                        v.startPosition.z - v.startTarget.z, 1.0f};
    // Up crossed with the line from target to eye gives the camera's sideways axis, so the turn
    // about it nods the view up and down.
    KaVector axis = ShakeCross(v.startUp, d);
    KaVecNormalize(&axis, nullptr);
    // Two periods over the vibration, with the amplitude in degrees: 2 at f = 0.875 gives -1.75
    // degrees, in radians.
    const float angle = std::sin(4.0f * kShakePi * f) * a * f * kShakePi / 180.0f;
    const KaVector turned = ShakeRotateAbout(d, axis, angle);
    const KaVector up = ShakeCross(turned, axis);
    // Tested only here, so the time and the amplitude run on without a camera.
    if (m_Camera == nullptr) return;
    const KaVector target = {v.startPosition.x - turned.x, v.startPosition.y - turned.y,
                             v.startPosition.z - turned.z, 1.0f};
    m_Camera->SetPosition(&v.startPosition);
    m_Camera->SetTarget(&target);
    m_Camera->SetUpVector(&up);
    // The last step may overshoot the timer, so the exact starting pose replaces the computed one.
    if (v.elapsed >= v.timer) {
        m_Camera->SetPosition(&v.startPosition);
        m_Camera->SetTarget(&v.startTarget);
        m_Camera->SetUpVector(&v.startUp);
    }
}
