// The meteor's motion by kind, its planned camera-space path, growth, spin and hit wobble.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_mgr_services.h"
#include "framework/base/vo_debug.h"
#include "game/script_globals.h"
#include "objects/articles/article_fragment_ids.h"
#include "objects/articles/article_meteorolite.h"
#include "objects/common/object_math.h"
#include "platform/win32/msvc_rand.h"
#include "scene/node/scene_node.h"

namespace {

constexpr float kMeteorMotionDegrees = 0.017453292f;
constexpr float kMeteorMotionThrownHitDamage = 1000.0f;
constexpr int32_t kMeteorMotionStopAtEndTargets[2] = {303, 304};
// Keeps the scale of a vanishing meteor above zero.
constexpr float kMeteorMotionThrownMinScale = 0.000001f;
constexpr float kMeteorMotionShrinkStart = 0.8f;
constexpr float kMeteorMotionShrinkSpan = 0.2f;
constexpr int32_t kMeteorMotionWobbleFrames = 8;
// The colour value Fade reaches at the end of the darkening; halfway through it is -2.
constexpr float kMeteorMotionFragmentDarkening = -4.0f;
constexpr int32_t kMeteorMotionFadeSortGroup = 126;

bool MeteorMotionFinite(const D3DXVECTOR3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A life of 0 or less counts as already over and gives 1. The result is not capped: 12 frames of a
// life of 10 give 1.2.
float MeteorMotionLerp01(float elapsed, float life) {
    return life > 0.0f ? elapsed / life : 1.0f;
}

}  // namespace

// Plans a cruise at speed vs for T - td, then an even slowdown to vmin over td, so that the whole
// covers L. With L = 100, T = 10, a minimum rate of 0.25 and a decrease rate of 0.5, vmin is 2.5,
// td is 5, a is 2 and vs is 12.5: the cruise covers 62.5 and the slowdown 37.5.
void ArticleMeteorolite::PlanPath(const D3DXVECTOR3& from, bool halfMoveEnd) {
    const float T = (m_Life - m_Elapsed) / GetTuningNumber("METEO_TIME_GAME_SPEED");
    D3DXVECTOR3 dir = m_End - from;
    const float L = VectorLength(dir);
    VectorNormalize(&dir);
    const float vmin = GetTuningNumber("ARTICLE_METEO_MIN_VEC_RATE") * L / T;
    const float td = GetTuningNumber("ARTICLE_METEO_DECREASE_TIME_RATE") * T;
    const float a = (L - vmin * T) * 2.0f / ((T - td) * 2.0f * td + td * td);
    const float vs = a * td + vmin;
    m_Position = from;
    // The tests are written as "not greater than" so that a NaN from a tuning number fails them
    // too. The position is set beforehand, so a held meteor rests at the start of the path.
    if (!(T > 0.0f) || !(td > 0.0f) || !(T - td > 0.0f) || !std::isfinite(a) || !std::isfinite(vs)) {
        VoPrintf(
            "ArticleMeteorolite %d: no path over the life left (%g frames); METEO_TIME_GAME_SPEED and "
            "ARTICLE_METEO_DECREASE_TIME_RATE must leave a time above 0 on both sides; it stays in place\n",
            GetScriptId(), static_cast<double>(m_Life - m_Elapsed));
        m_Velocity = m_Acceleration = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        m_Held = true;
        return;
    }
    m_Held = false;
    m_Velocity = dir * vs;
    m_Acceleration = dir * -a;
    if (!halfMoveEnd) {
        // The spin axis this draws drives nothing; the draws keep the random stream in step.
        msvc::rand();
        msvc::rand();
    }
}

// Needs the plan to the end point first, because v is that plan's speed across x and y. The start
// speed is set so that slowing by k over T - tq ends at v: with T = 10, tq = 4, k = 2 and v = 5 it
// starts at 17 and loses 12.
void ArticleMeteorolite::StartHalfMove() {
    PlanPath(m_Start, false);
    D3DXVECTOR3 dir = m_HalfTarget - m_Start;
    const float L = VectorLength(dir);
    VectorNormalize(&dir);
    const float T = m_HalfTime / GetTuningNumber("METEO_TIME_GAME_SPEED");
    const float tq = GetTuningNumber("METEO_DEVIDE_FAST_TIME_RATE") * T;
    const float v = VectorLength(D3DXVECTOR3(m_Velocity.x, m_Velocity.y, 0.0f));
    const float k = (L - v * T) * 4.0f / (tq * 2.0f * (T - tq) + tq * tq);
    const D3DXVECTOR3 velocity = dir * (k * (T - tq) + v);
    // m_Held is still set here when PlanPath found no path, and then its velocity is no basis for
    // a half move.
    if (m_Held || !(T > 0.0f) || !(tq > 0.0f) || !(T - tq > 0.0f) || !std::isfinite(k) ||
        !MeteorMotionFinite(velocity)) {
        VoPrintf(
            "ArticleMeteorolite %d: no half move over %g frames; METEO_DEVIDE_FAST_TIME_RATE must leave a "
            "time above 0 on both sides; it stays in place\n",
            GetScriptId(), static_cast<double>(m_HalfTime));
        m_Velocity = m_Acceleration = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        m_Held = true;
        return;
    }
    m_Velocity = velocity;
    m_Acceleration = dir * -k;
    m_HalfMove = true;
}

// Advances the meteor by its kind and then turns it. Most kinds scale their step by the frame
// delta, while kStepping takes one fixed step per update.
void ArticleMeteorolite::UpdateMotion() {
    if (GetNode() == nullptr || IsDestroyed()) return;
    const float d = FrameTimer_GetDeltaGS();
    switch (m_Kind) {
        case kRing:
            StepRing(d);
            break;
        case kIncoming:
        case kGiantIncoming:
            StepIncoming(d);
            break;
        // A resting meteor does not move. It makes its attack mark once its life has passed and
        // arrives only after the extra lasting time, so a life of 100 and a lasting time of 50
        // mean arrival at 150.
        case kResting:
            m_Elapsed += d;
            if (m_Elapsed > m_Life && !m_MarkCreated) {
                m_MarkCreated = true;
                CreateAttackMark();
            }
            if (m_Elapsed >= m_Life + GetTuningNumber("METEORITE_STEADY_LASTING_TIME")) m_Arrived = true;
            break;
        case kThrown:
            StepThrown(d);
            break;
        case kStepping:
            StepStepping();
            break;
        case kMeteorFragment:
        case kCrateFragment:
        case kDebrisFragment:
            StepFragment(d);
            break;
        case kShrinking:
            StepShrinking(d);
            break;
        default:
            break;
    }
    // Checked again because the step may have ended or exploded the meteor, and ApplySpin uses the
    // node without a check.
    if (GetNode() != nullptr && !IsDestroyed()) ApplySpin(d);
}

// The ring lies level in x and z with the angle in whole degrees, and the jitter moves only the
// height. A jitter of 10 gives offsets from -10 to 9.
void ArticleMeteorolite::PlaceOnRing(int32_t angle) {
    const float w = static_cast<float>(angle) * kMeteorMotionDegrees;
    // A jitter of 0 or less gives no offset (a draw modulo 2 x jitter would divide by zero).
    const int64_t span = 2 * static_cast<int64_t>(m_RingJitter);
    const float jitter = span > 0 ? static_cast<float>(msvc::rand() % span - m_RingJitter) : 0.0f;
    if (GetNode() != nullptr) {
        GetNode()->SetPosition(KaVector{m_RingCentre.x + std::cos(w) * m_RingRadius, m_RingCentre.y + jitter,
                                        m_RingCentre.z + std::sin(w) * m_RingRadius, 1.0f});
    }
}

// Heads along the ring's tangent, a quarter turn from the radius and toward growing angles: at
// angle 0 the radius points along +x and the velocity along +z.
void ArticleMeteorolite::AimOnRing(int32_t angle) {
    const float w = static_cast<float>(angle) * kMeteorMotionDegrees;
    D3DXVECTOR3 u;
    VectorNormalized(D3DXVECTOR3(std::cos(w) * m_RingRadius, 0.0f, std::sin(w) * m_RingRadius), &u);
    m_Velocity = D3DXVECTOR3(-u.z * m_RingSpeed, 0.0f, u.x * m_RingSpeed);
}

void ArticleMeteorolite::StepRing(float d) {
    SceneNode* node = GetNode();
    const KaVector& p = node->GetPosition();
    node->SetPosition(KaVector{p.x + m_Velocity.x * d, p.y + m_Velocity.y * d, p.z + m_Velocity.z * d, 1.0f});
    ++m_RingSteps;
    // The heading is kept until about one degree of arc is covered. For a radius of 180 that is
    // 3.14 units, so at speed 1 and a delta of 1 the fourth step aims anew.
    if (d * static_cast<float>(m_RingSteps) * m_RingSpeed < m_RingRadius * 2.0f * 3.1415927f / 360.0f) return;
    ++m_RingAngle;
    // Past the last angle the meteor jumps back to the first with a fresh height; at other angles
    // only its heading changes.
    if (m_RingAngle > m_MaxAngle) {
        m_RingAngle = m_MinAngle;
        PlaceOnRing(m_RingAngle);
    }
    m_RingSteps = 0;
    AimOnRing(m_RingAngle);
}

// Moves the planned point in camera space and converts it to world space on every update, so the
// meteor stays in place relative to a moving camera. Elapsed time runs on even when the path is
// held, so a held meteor still arrives.
void ArticleMeteorolite::StepIncoming(float d) {
    m_Elapsed += d;
    const float s = d / GetTuningNumber("METEO_TIME_GAME_SPEED");
    if (!m_Held && std::isfinite(s)) {
        if (m_HalfMove) {
            m_Position += m_Velocity * s;
            if (m_Elapsed > GetTuningNumber("METEO_DEVIDE_FAST_TIME_RATE") * m_HalfTime)
                m_Velocity += m_Acceleration * s;
            if (m_Elapsed > m_HalfTime) {
                m_HalfMove = false;
                // The rest of the path is planned from where the half move really ended, over the
                // life left. Passing true skips the two random draws.
                PlanPath(m_Position, true);
            }
        } else {
            m_Position += m_Velocity * s;
            const float slowFrom = (1.0f - GetTuningNumber("ARTICLE_METEO_DECREASE_TIME_RATE")) * m_Life;
            // Slows only in the last part of the life: with a rate of 0.3 and a life of 100,
            // between 70 and 100.
            if (slowFrom < m_Elapsed && m_Elapsed < m_Life) m_Velocity += m_Acceleration * s;
        }
    }
    D3DXVECTOR3 world;
    CameraToWorldPoint(m_Position, &world);
    GetNode()->SetPosition(KaVector{world.x, world.y, world.z, 1.0f});
    ApplyGrowth();
    // Giant meteors make no mark here. With a fraction of 0.5, a life of 100 and a delay of 10,
    // the mark appears once 60 has passed.
    if (m_Kind == kIncoming && !m_MarkCreated && m_Elapsed > m_MarkFraction * m_Life + m_MarkDelay) {
        m_MarkCreated = true;
        CreateAttackMark();
    }
    if (m_Elapsed >= m_Life) m_Arrived = true;
}

// Grows evenly over the first part of the life. With a size factor of 1, a grow factor of 2 and an
// offset of 0.4, the scale runs from 0.2 toward 1. A span of 0 returns early, which also avoids
// dividing by it.
void ArticleMeteorolite::ApplyGrowth() {
    const float span = m_GrowFraction * m_Life;
    if (!m_Grow || !(m_Elapsed < span)) return;
    const float scale =
        m_SizeFactor * m_GrowFactor *
        (m_Elapsed * m_GrowOffset / span + std::max(0.0f, 1.0f / m_GrowFactor - m_GrowOffset));
    if (std::isfinite(scale)) SetUniformScale(scale);
}

void ArticleMeteorolite::StepThrown(float d) {
    m_Elapsed += d;
    // Once crashed, the meteor keeps its last world position while it shrinks.
    if (!m_Crashed) {
        D3DXVECTOR3 at;
        VectorLerp(m_Start, m_End, MeteorMotionLerp01(m_Elapsed, m_Life), &at);
        m_Position = at;
        D3DXVECTOR3 world;
        CameraToWorldPoint(m_Position, &world);
        GetNode()->SetPosition(KaVector{world.x, world.y, world.z, 1.0f});
    }
    if (!(m_Elapsed > m_Life)) return;
    // If the enemy is gone there is neither damage nor explosion, and the meteor only shrinks away
    // below.
    if (Enemy* target = EnemyMgr_FindEnemy(m_TargetEnemyId)) {
        target->ApplyDamage(kMeteorMotionThrownHitDamage);
        Explode();
    }
    if (std::find(std::begin(kMeteorMotionStopAtEndTargets), std::end(kMeteorMotionStopAtEndTargets),
                  m_TargetEnemyId) != std::end(kMeteorMotionStopAtEndTargets))
        m_Crashed = true;
    if (IsDestroyed()) return;
    const float fade = GetTuningNumber("ARTICLE_METEO_CRASH_E08_FADE_FRAME");
    // With a fade of 20 frames, 5 frames past the end leave 0.75 of the size. A fade of 0 goes
    // straight to the smallest scale, and the meteor ends in this same update.
    const float left = fade > 0.0f ? 1.0f - (m_Elapsed - m_Life) / fade : 0.0f;
    const float s = std::max(left * m_SizeFactor, kMeteorMotionThrownMinScale);
    SetScale(s, s, s);
    if (m_Elapsed > m_Life + fade) End();
}

void ArticleMeteorolite::StepStepping() {
    if (m_Held) return;
    SceneNode* node = GetNode();
    m_Elapsed += 1.0f;
    const D3DXVECTOR3* move = &m_Velocity;
    // With a life of 10, ten updates use the first velocity and the eleventh uses the second one
    // once, then the count starts over.
    if (m_Elapsed > m_Life) {
        move = &m_SecondVelocity;
        m_Elapsed = 0.0f;
        m_Regrowing = true;
    }
    const KaVector& p = node->GetPosition();
    node->SetPosition(KaVector{p.x + move->x, p.y + move->y, p.z + move->z, 1.0f});
    if (!m_Regrowing) return;
    // The scale restarts at 0 on the second move and then climbs with the count: with a life of
    // 10, two updates later it is 0.4 of the size.
    const float s = m_Elapsed / m_Life * 2.0f * m_SizeFactor;
    SetScale(s, s, s);
    if (m_Elapsed > m_Life / 2.0f) m_Regrowing = false;
}

// The two windows are independent and leave out their start, so a length of 0 matches nothing and
// is never divided by. Between and after them the last colour and alpha stay as set.
void ArticleMeteorolite::Fade(float blackStart, float blackLength, float fadeStart, float fadeLength) {
    if (m_Elapsed > blackStart && m_Elapsed <= blackStart + blackLength) {
        const float c = (m_Elapsed - blackStart) / blackLength * kMeteorMotionFragmentDarkening;
        SetColor(c, c, c);
    }
    if (m_Elapsed > fadeStart && m_Elapsed <= fadeStart + fadeLength) {
        SetAlpha(1.0f - (m_Elapsed - fadeStart) / fadeLength);
        SetLayerOverride(1, kMeteorMotionFadeSortGroup);
    }
}

void ArticleMeteorolite::StepFragment(float d) {
    m_Elapsed += d;
    SceneNode* node = GetNode();
    const KaVector& p = node->GetPosition();
    KaVector next{p.x + m_Velocity.x * d, p.y + m_Velocity.y * d, p.z + m_Velocity.z * d, 1.0f};
    // The fall speed grows with age: at gravity 0.1, age 20 and a delta of 1, this update drops
    // the piece by 2.
    if (m_Kind == kCrateFragment) next.y += d * (-GetTuningNumber("CRATE_FRAG_GRAVITY") * m_Elapsed);
    node->SetPosition(next);
    if (m_Elapsed > m_Life) {
        End();
        return;
    }
    if (m_Kind == kMeteorFragment) {
        // Multiplying by the delta makes these tuning values count updates: 30 at a steady delta
        // of 0.5 is an elapsed time of 15, reached after 30 updates.
        const float B = GetTuningNumber("ARTICLE_METEO_FRAG_BLACK_START_TIME") * d;
        const float BL = GetTuningNumber("ARTICLE_METEO_FRAG_BLACK_LAST_TIME") * d;
        const float F = GetTuningNumber("ARTICLE_METEO_FRAG_FADE_START_TIME") * d;
        const float FL = GetTuningNumber("ARTICLE_METEO_FRAG_FADE_LAST_TIME") * d;
        if (m_Elapsed > F + FL) {
            End();
            return;
        }
        Fade(B, BL, F, FL);
        return;
    }
    // Crate and debris pieces share these timers, and their fade follows the darkening directly: a
    // start of 10, a darkening of 20 and a fade of 30 end the piece once 60 has passed.
    const CrateFragmentTimers& t = ArticleFragments_CrateTimers();
    if (m_Elapsed > t.blackStart + t.blackLength + t.fadeLength) {
        End();
        return;
    }
    Fade(t.blackStart, t.blackLength, t.blackStart + t.blackLength, t.fadeLength);
}

void ArticleMeteorolite::StepShrinking(float d) {
    m_Elapsed += d;
    D3DXVECTOR3 at;
    VectorLerp(m_Start, m_End, MeteorMotionLerp01(m_Elapsed, m_Life), &at);
    m_Position = at;
    D3DXVECTOR3 world;
    CameraToWorldPoint(m_Position, &world);
    GetNode()->SetPosition(KaVector{world.x, world.y, world.z, 1.0f});
    // Shrinks over the last fifth of the life: at 90 of 100 the scale is half the size factor. The
    // test for a life above 0 guards the division.
    if (m_Elapsed > kMeteorMotionShrinkStart * m_Life && m_Life > 0.0f) {
        const float s =
            (1.0f - (m_Elapsed - kMeteorMotionShrinkStart * m_Life) / (kMeteorMotionShrinkSpan * m_Life)) *
            m_SizeFactor;
        SetScale(s, s, s);
    }
    if (m_Elapsed > m_Life) End();
}

// Ends the meteor without the damage or explosion of a hit. The destroyed flag also makes
// UpdateMotion skip the spin for the rest of the update.
void ArticleMeteorolite::End() {
    SetDestroyed();
    RemoveFromScene();
    ReleaseCollision();
}

void ArticleMeteorolite::ApplySpin(float d) {
    SceneNode* node = GetNode();
    KaMatrix local = node->GetLocalMatrix();
    const KaVector position{local.m[12], local.m[13], local.m[14], 1.0f};
    D3DXMATRIX m;
    std::memcpy(m.m, local.m, sizeof local.m);
    // The translation is taken out before turning and put back afterwards; otherwise the turns
    // would swing the meteor around the parent's origin.
    m._41 = m._42 = m._43 = 0.0f;
    // A zero axis would scale the model down instead of turning it.
    if (VectorLength(m_SpinAxis) > 0.0f && m_SpinSpeed != 0.0f) {
        D3DXMATRIX turn;
        D3DXMatrixRotationAxis(&turn, &m_SpinAxis, d * m_SpinSpeed * kMeteorMotionDegrees);
        MatrixMultiply(&m, turn);
    }
    if (m_WobbleActive) {
        D3DXMATRIX wobble;
        D3DXMatrixRotationAxis(&wobble, &m_WobbleAxis, m_WobbleAngle * kMeteorMotionDegrees);
        MatrixMultiply(&m, wobble);
        // Starting from 0, the angles applied over the eight updates are 0, 1, 2, 1, 0, -1, -2 and
        // -1 steps. Each is added to the stored matrix, and as they sum to zero the wobble by
        // itself leaves no lasting tilt.
        m_WobbleAngle += (m_WobbleFrame < 2 || m_WobbleFrame > 5) ? m_WobbleStep : -m_WobbleStep;
        if (++m_WobbleFrame >= kMeteorMotionWobbleFrames) {
            m_WobbleFrame = 0;
            m_WobbleActive = false;
        }
    }
    m._41 = position.x;
    m._42 = position.y;
    m._43 = position.z;
    std::memcpy(local.m, m.m, sizeof local.m);
    node->SetLocalMatrix(local);
}
