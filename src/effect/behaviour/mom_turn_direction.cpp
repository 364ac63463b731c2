/*
 * Turns a node toward the direction it moved in, and scales a node by factors drawn once at
 * construction. The turn compares the node's position with m_Previous, builds the rotation that
 * carries m_Front onto that direction, and applies it to two matrices: the world matrix, first
 * reset to its position alone, and the output, which starts from the node's old axes. The turn is
 * kept in m_Last so that a node standing still can repeat it. The scale applies its fixed factors
 * to the same two matrices.
 */
#include "effect/behaviour/mom_turn_direction.h"

#include <cmath>

#include "effect/behaviour/mom_matrix_math.h"
#include "effect/behaviour/qmx_momentum_record.h"
#include "effect/core/qmx_math.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qmx_quimbel.h"

namespace {

using namespace qmx::mom;

// Guards two different quantities: the distance moved in a frame and the divisor h in ShortestArc.
constexpr float kTurnMinLength = 1e-7f;
constexpr int32_t kTurnHalf = 0x8000;

// In each row the zeroed component is that of the first axis, which flattens d into the plane that
// axis turns in. Type 1 drops y, turns about Y, then turns about Z toward the whole of d.
struct TurnPair {
    int32_t first;
    int32_t zeroed;  // component of d left out of the first turn
    int32_t second;
};
// Types 1 to 6.
constexpr TurnPair kTurnPairs[6] = {{1, 1, 2}, {2, 2, 1}, {2, 2, 0}, {0, 0, 2}, {0, 0, 1}, {1, 1, 0}};

float& TurnComponent(QmxVector& v, int32_t i) {
    return i == 0 ? v.x : i == 1 ? v.y : v.z;
}

void TurnAbout(QmxMatrix* m, int32_t axis, int32_t angle) {
    if (axis == 0) RotateX(m, angle);
    if (axis == 1) RotateY(m, angle);
    if (axis == 2) RotateZ(m, angle);
}

// The rotation (row-vector form) of the half-way quaternion that turns f onto d.
QmxMatrix ShortestArc(const QmxVector& f, const QmxVector& d) {
    QmxMatrix r;
    SetIdentity(&r);
    // For unit vectors at angle t, h is 2cos(t/2), so h/2 is the quaternion's w and the cross
    // product over h its x, y, z. At a right angle h is about 1.414 and w about 0.707. A zero d
    // gives the same h but a zero cross product, hence the identity.
    const float h = std::sqrt(2.0f * (1.0f + qmx::Dot(f, d)));
    if (h < kTurnMinLength) {
        // Opposite vectors have a zero cross product, which names no axis, and h is too small to
        // divide by; a fixed half turn about Z is used instead.
        RotateZ(&r, kTurnHalf);
        return r;
    }
    const QmxVector c = qmx::Cross(f, d);
    const float x = c.x / h, y = c.y / h, z = c.z / h, w = h * 0.5f;
    r.m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    r.m[0][1] = 2.0f * (x * y + w * z);
    r.m[0][2] = 2.0f * (x * z - w * y);
    r.m[1][0] = 2.0f * (x * y - w * z);
    r.m[1][1] = 1.0f - 2.0f * (x * x + z * z);
    r.m[1][2] = 2.0f * (y * z + w * x);
    r.m[2][0] = 2.0f * (x * z + w * y);
    r.m[2][1] = 2.0f * (y * z - w * x);
    r.m[2][2] = 1.0f - 2.0f * (x * x + y * y);
    return r;
}

}  // namespace

MomTurnDirection::MomTurnDirection(QmxQuimbel* node, const void* record, QmxEssence** essences,
                                   int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("MTDR"));
    SetIdentity(&m_Last);
    RecordAccess access(this, node);
    m_Params = access.Block<MomTurnDirectionParams>("parameter block");
    if (m_Params == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    if (m_Params->front < 0 || m_Params->front > 5) {
        access.Refuse("front axis", "is not one of 0-5");
        return;
    }
    // Front values 3 to 5 are the negative axes: 4 gives 4 % 3 = 1 and sign -1, so m_Front becomes
    // (0, -1, 0).
    const float sign = m_Params->front < 3 ? 1.0f : -1.0f;
    TurnComponent(m_Front, m_Params->front % 3) = sign;
}

// The arc cosine gives only the size of the angle; the cross product's component along the axis
// gives its direction. With front +Z and axis Y, a u along -X has a cross product along -Y, so the
// quarter turn is negative.
int32_t MomTurnDirection::TurnToward(int32_t axis, const QmxVector& u, QmxMatrix* output) {
    const float length = std::sqrt(qmx::LengthSq(u));
    const QmxVector unit = length > 0.0f ? qmx::Scale(u, 1.0f / length) : u;
    const QmxVector& f = m_Front;
    const float dot = qmx::Dot(f, unit);
    int32_t angle = QmxAcosAngle(dot);
    if (m_Behind) angle = -angle;
    QmxVector c = qmx::Cross(f, unit);
    if (TurnComponent(c, axis) < 0.0f) angle = -angle;
    TurnAbout(output, axis, angle);
    // Set after this call's own angle is settled, so a first turn that finds u behind the front
    // flips the sign of the second.
    if (dot < 0.0f) m_Behind = true;
    return angle;
}

void MomTurnDirection::Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) {
    QmxMatrix* world = node->GetWorldMatrix();
    if (world == nullptr) return;
    // The old axes must reach the output before the world matrix is reset below.
    CopyAxes(output, *world);
    *flag = 1;
    const QmxVector position = Translation(*world);
    const QmxVector v = qmx::Sub(position, m_Previous);
    const float s = std::sqrt(qmx::LengthSq(v));
    const QmxVector d = qmx::NormalizedUnlessZeroOrUnit(v);
    SetIdentity(world);
    SetTranslation(world, position);

    if (m_FirstFrame) {
        if (s > kTurnMinLength) m_FirstFrame = false;
        return;
    }
    // Cleared before the turns, so that a reversal from an earlier frame does not flip this one's
    // angles.
    m_Behind = false;
    if ((m_Params->flags & 1u) != 0 && s < kTurnMinLength) {
        QmxMatrix last = m_Last;
        // The repeat must be a rotation alone, since world already holds the position.
        SetTranslation(&last, {});
        PreMultiply(world, last);
        PreMultiply(output, last);
        return;
    }
    if (m_Params->type == 0) {
        const QmxMatrix r = ShortestArc(m_Front, d);
        PreMultiply(world, r);
        PreMultiply(output, r);
    } else if (m_Params->type >= 1 && m_Params->type <= 6) {
        const TurnPair& pair = kTurnPairs[m_Params->type - 1];
        QmxVector u = d;
        TurnComponent(u, pair.zeroed) = 0.0f;
        const int32_t first = TurnToward(pair.first, u, output);
        const int32_t second = TurnToward(pair.second, d, output);
        // TurnToward has turned only the output, so the same angles are applied here, in the same
        // order, to the world matrix.
        TurnAbout(world, pair.first, first);
        TurnAbout(world, pair.second, second);
    }
    m_Previous = Translation(*world);
    CopyAxes(&m_Last, *world);
}

MomScaleProportional::MomScaleProportional(QmxQuimbel* node, const void* record, QmxEssence** essences,
                                           int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("MSPP"));
    RecordAccess access(this, node);
    const auto* p = access.Block<MomScaleProportionalParams>("parameter block");
    if (p == nullptr) {
        // Without its block the behaviour keeps m_Scale at 1 on x, y and z.
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    auto draw = [p](int i) { return QmxRandFloatRange(p->minimum[i], p->maximum[i]); };
    m_Scale.x = draw(0);
    // A ratio is read from minimum alone. In mode 3 a drawn y of 2 and a minimum[2] of 0.5 give z
    // = 1, so y has to be settled before z.
    switch (p->mode) {
        case 0:
            m_Scale.y = p->minimum[1] * m_Scale.x;
            m_Scale.z = p->minimum[2] * m_Scale.x;
            break;
        case 1:
            m_Scale.y = p->minimum[1] * m_Scale.x;
            m_Scale.z = draw(2);
            break;
        case 2:
            m_Scale.y = draw(1);
            m_Scale.z = p->minimum[2] * m_Scale.x;
            break;
        case 3:
            m_Scale.y = draw(1);
            m_Scale.z = p->minimum[2] * m_Scale.y;
            break;
        default:
            m_Scale.y = draw(1);
            m_Scale.z = draw(2);
            break;
    }
}

void MomScaleProportional::Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) {
    QmxMatrix* world = node->GetWorldMatrix();
    if (world == nullptr) return;
    PreMultiplyScale(world, m_Scale);
    PreMultiplyScale(output, m_Scale);
    *flag = 1;
}
