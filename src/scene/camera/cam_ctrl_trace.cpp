// Target tracing: the game camera's look direction follows a damped spring on the unit sphere
// towards the points other parts name each frame, with a dead zone narrower for vertical errors.
#include <algorithm>
#include <cmath>

#include "framework/timer/vo_timer.h"
#include "game/mode_ctrl.h"
#include "scene/camera/cam_ctrl_mgr.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_vector.h"

namespace {

constexpr float kTraceMaxStep = 0.05f;  // seconds
constexpr float kTraceSettled = 0.02f;

// A zero vector stays zero: a camera whose target is its own position names no direction.
KaVector TraceNormalized(const KaVector& v) {
    KaVector n = {v.x, v.y, v.z, 1.0f};
    KaVecNormalize(&n, nullptr);
    return n;
}

KaVector TraceSub(const KaVector& a, const KaVector& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, 1.0f};
}
KaVector TraceAdd(const KaVector& a, const KaVector& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, 1.0f};
}
KaVector TraceScaled(const KaVector& a, float s) {
    return {a.x * s, a.y * s, a.z * s, 1.0f};
}
bool TraceFinite(const KaVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

void CCamCtrlMgr::SetTraceParams(int32_t enable, int32_t reset, float stiffness, float damping,
                                 float tolerance, float verticalFactor) {
    CamCtrlTrace& t = m_Context->trace;
    t.enabled = enable;
    if (reset) t.moving = 0;
    t.stiffness = stiffness;
    t.damping = damping;
    t.tolerance = tolerance;
    t.verticalFactor = verticalFactor;
}

void CCamCtrlMgr::AddTarget(const CameraTarget& target) {
    // Only priorities 0 and up take part in the top-priority mean.
    if (target.priority < 0) return;
    m_Context->trace.targets.push_back(target);
}

void CCamCtrlMgr::AddTimedTarget(const CameraTarget& target, float life) {
    if (target.priority < 0) return;
    m_Context->trace.timed.push_back({target, life});
}

void CCamCtrlMgr::UpdateTrace() {
    if (m_Camera == nullptr || ModeCtrl_GetMode() != MODE_GAME) return;
    CamCtrlTrace& t = m_Context->trace;
    const KaVector P = *m_Camera->GetPositionPtr();
    KaVector T = *m_Camera->GetTargetPtr();

    if (!t.enabled && !t.moving) {
        t.targets.clear();
        t.look = TraceNormalized(TraceSub(T, P));
        t.velocity = {0.0f, 0.0f, 0.0f, 1.0f};
        // The clock keeps running while idle, so the first traced step sees one frame's time.
        t.now = VoTimer1GetElapsedTicks();
        t.last = t.now;
        t.timed.clear();
        return;
    }

    if (t.enabled) {
        for (auto it = t.timed.begin(); it != t.timed.end(); ++it) {
            it->life -= 1.0f;
            if (it->life <= 0.0f) {
                t.timed.erase(it);
                break;
            }
            t.targets.push_back(it->target);
        }
    }
    const bool aiming = t.enabled && !t.targets.empty();
    if (aiming) {
        int32_t top = 0;
        for (const CameraTarget& target : t.targets) top = std::max(top, target.priority);
        KaVector sum = {0.0f, 0.0f, 0.0f, 1.0f};
        int32_t count = 0;
        for (const CameraTarget& target : t.targets) {
            if (target.priority != top) continue;
            sum = TraceAdd(sum, {target.x, target.y, target.z, 1.0f});
            ++count;
        }
        if (count > 0) T = TraceScaled(sum, 1.0f / static_cast<float>(count));
    }

    const KaVector D = TraceNormalized(TraceSub(T, P));
    KaVector a = TraceAdd(P, t.look);
    const KaVector held = a;
    const KaVector b = TraceAdd(P, D);
    t.desired = b;

    float tolerance = t.tolerance;
    if (aiming) {
        const KaVector e1 = TraceNormalized(TraceSub(a, b));
        tolerance -= std::fabs(e1.y) * (1.0f - t.verticalFactor) * tolerance;
    }
    KaVector e = TraceSub(a, b);
    const float length = e.Length();
    float residual = length;
    if (length > tolerance) {
        e = TraceScaled(TraceNormalized(e), length - tolerance);
        residual = length - tolerance;
    } else {
        e = {0.0f, 0.0f, 0.0f, 1.0f};
    }
    const KaVector acceleration = TraceSub(TraceScaled(e, -t.stiffness), TraceScaled(t.velocity, t.damping));

    t.now = VoTimer1GetElapsedTicks();
    const float dt = std::min(static_cast<float>(VoTimer1TicksToUs(VoTimerDiff(t.last, t.now))) / 1000000.0f,
                              kTraceMaxStep);
    t.last = t.now;
    t.velocity = TraceAdd(t.velocity, TraceScaled(acceleration, dt));
    a = TraceAdd(a, TraceScaled(t.velocity, dt));
    // Tuning far outside any spring's range (a huge or negative stiffness or damping) drives the
    // step past float range: that step is dropped and the look starts again from rest.
    if (!TraceFinite(t.velocity) || !TraceFinite(a)) {
        t.velocity = {0.0f, 0.0f, 0.0f, 1.0f};
        a = held;
    }

    if (!t.enabled && residual < kTraceSettled) {
        a = T;
        t.moving = 0;
    } else {
        t.moving = 1;
    }
    t.look = TraceNormalized(TraceSub(a, P));
    m_Camera->SetTarget(&a);
    t.targets.clear();
}
