/*
 * Turns a hit into a fading swing of model node 0. The constructor reads the rest angles from
 * script globals under the prefix, Start converts a contact into one amplitude per axis and arms
 * the timer, and Update plays the swing frame by frame and shrinks the amplitude. m_Remaining ties
 * them together: while it is above zero a shake runs and Start ignores further hits, and only
 * Update counts it down, so a new shake depends on Update being called.
 */
#include "objects/articles/article_shake.h"

#include <cmath>

#include "framework/base/vo_debug.h"
#include "game/script_globals.h"
#include "objects/articles/article_object.h"
#include "objects/common/object_math.h"
#include "physics/collision_shape.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "scene/entity/entity_obj.h"
#include "scenegfx/math/ka_matrix.h"

namespace {

constexpr float kShakeDegreesToRadians = 0.017453292f;
constexpr float kShakeRadiansToAngle16 = 10430.378f;
constexpr float kShakeFaceThreshold = 0.8f;

float ShakeKey(const std::string& prefix, const char* suffix) {
    return GetScriptGlobalNumber((prefix + suffix).c_str());
}

// Converts to 16-bit turn units, 65536 to a full circle: 90 degrees is 1.5708 radians and gives
// about 16384.
int32_t ShakeAngle16(float radians) {
    return ArticleTruncateToInt(radians * kShakeRadiansToAngle16);
}

}  // namespace

ArticleShake::ArticleShake(const char* prefix) : m_Prefix(prefix) {
    KaMatrixIdentity(&m_Base);
    m_DefaultAngles = D3DXVECTOR3(ShakeKey(m_Prefix, "_DEFAULT_SHAKE_X_ANGLE") * kShakeDegreesToRadians,
                                  ShakeKey(m_Prefix, "_DEFAULT_SHAKE_Y_ANGLE") * kShakeDegreesToRadians,
                                  ShakeKey(m_Prefix, "_DEFAULT_SHAKE_Z_ANGLE") * kShakeDegreesToRadians);
}

// The face is the axis on which the local normal passes 0.8. For a unit normal two axes cannot
// both pass (0.64 + 0.64 exceeds 1), so the order of the tests does not matter. A normal such as
// (0.6, 0.6, 0.53) matches no face and returns `previous` unchanged.
D3DXVECTOR3 ArticleShake::AmplitudeForHit(const D3DXVECTOR3& p, const D3DXVECTOR3& n, float r,
                                          const D3DXVECTOR3& d, const D3DXVECTOR3& previous) {
    D3DXVECTOR3 a = previous;
    // The turn grows with the lever arm: p.x = 1, r = 2 and d.z = 0.2 give -0.1, p.x = -1 gives
    // 0.1 and a hit on the centre line gives 0.
    const auto aboutZ = [&] {
        const float z = std::fabs(p.x) * d.z / r;
        return p.x > 0.0f ? -z : z;
    };
    if (n.y > kShakeFaceThreshold || n.y < -kShakeFaceThreshold) {
        a.y = 0.0f;
        a.z = aboutZ();
        const float x = std::fabs(p.z) * d.x / r;
        a.x = p.z < 0.0f ? -x : x;
    } else if (n.z > kShakeFaceThreshold || n.z < -kShakeFaceThreshold) {
        a.y = 0.0f;
        a.z = aboutZ();
        // On the z faces the tilt is half the default angle wherever the hit lands; only its sign
        // depends on the face.
        a.x = n.z < -kShakeFaceThreshold ? -(d.x / 2.0f) : d.x / 2.0f;
    } else if (n.x > kShakeFaceThreshold || n.x < -kShakeFaceThreshold) {
        a.x = 0.0f;
        a.z = 0.0f;
        float y = std::fabs(p.z) * d.y / r;
        if (p.z > 0.0f) y = -y;
        // The second flip mirrors the opposite face, so on the -x face a hit at positive p.z ends
        // up positive again.
        if (n.x < -kShakeFaceThreshold) y = -y;
        a.y = y;
    }
    return a;
}

void ArticleShake::Start(const Contact& contact) {
    if (m_Remaining > 0.0f) return;
    const float time = ShakeKey(m_Prefix, "_SHAKE_TIME");
    // Written as a negation so that a NaN time is refused too. This exit and the next leave
    // m_Remaining alone, so a later hit can still start a shake.
    if (!(time > 0.0f)) {
        if (!m_LoggedTime)
            VoPrintWarning("[Article] %s_SHAKE_TIME is %g: no shake\n", m_Prefix.c_str(), time);
        m_LoggedTime = true;
        return;
    }
    const RigidBody* body = contact.secondBody;
    const float r =
        body != nullptr && body->GetShape() != nullptr ? body->GetShape()->GetBoundingRadius() : 0.0f;
    // AmplitudeForHit divides by r, so zero must not get past here.
    if (!(r > 0.0f)) {
        if (!m_LoggedRadius)
            VoPrintWarning("[Article] %s: the hit body has no bounding radius: no shake\n", m_Prefix.c_str());
        m_LoggedRadius = true;
        return;
    }
    m_Remaining = m_Total = time;
    m_Damp = ShakeKey(m_Prefix, "_SHAKE_DAMP");
    D3DXMATRIX inverse;
    // In the body's own space the faces stay the same however the body is turned in the world.
    MatrixInverse(&inverse, body->GetWorldMatrix());
    D3DXVECTOR3 p, n;
    D3DXVec3TransformCoord(&p, &contact.point, &inverse);
    // The normal is a direction: the body's position must not bend it.
    D3DXVec3TransformNormal(&n, &contact.normal, &inverse);
    // The 0.8 threshold assumes unit length, which scale in the body's matrix would spoil.
    VectorNormalize(&n);
    m_Amplitude = AmplitudeForHit(p, n, r, m_DefaultAngles, m_Amplitude);
    // A time of 30 and an amplitude of 0.3 give a step of 0.01, which Update takes off once per
    // call, not per dt.
    VectorDivided(m_Amplitude, m_Remaining, &m_Step);
}

void ArticleShake::Update(EntityObj* entity, float dt) {
    if (entity == nullptr) return;
    if (m_Remaining <= 0.0f) {
        m_Angles = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        entity->SetNodeMatrix(0, &m_Base, 0);
        return;
    }
    // The elapsed time is taken before this frame's dt, so the first update has t = 0, a sine of 0
    // and no turn yet.
    const float t = m_Total - m_Remaining;
    const float k = std::exp(m_Damp * t) * std::sin(0.5f * t);
    m_Angles = D3DXVECTOR3(m_Amplitude.x * k, m_Amplitude.y * k, m_Amplitude.z * k);
    m_Remaining -= dt;
    // The last frame lands exactly on the rest pose instead of stopping in mid-swing.
    if (m_Remaining <= 0.0f) m_Angles = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    KaMatrix turned;
    KaMatrixRotateZXYAng(&turned, &m_Base, ShakeAngle16(m_Angles.x), ShakeAngle16(m_Angles.y),
                         ShakeAngle16(m_Angles.z));
    entity->SetNodeMatrix(0, &turned, 0);
    // With a total of 30 the amplitude shrinks by the fixed step while more than 18 remain, then
    // by a fraction of itself.
    if (m_Remaining > 0.6f * m_Total) {
        m_Amplitude -= m_Step;
    } else {
        // A damp of -0.1 at t = 12 gives exp(-1.3), which takes off about 27 percent of the
        // amplitude.
        const float decay = std::exp(m_Damp * t - 0.1f);
        m_Amplitude -= m_Amplitude * decay;
    }
}
