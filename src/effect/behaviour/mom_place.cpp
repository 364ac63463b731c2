/*
 * Turns a copy's sibling number into a displacement, along a segment or around an arc, and moves
 * the node's world matrix and the output matrix by it. Constructors only fetch the parameter
 * block; the first Apply that finds a world matrix computes the result and sets m_Done, and later
 * frames reuse it, so a change in the sibling count afterwards moves nothing. PlaceByOffset is the
 * shared last step, except for oriented fan copies, which build a rotation in the output first.
 */
#include "effect/behaviour/mom_place.h"

#include "effect/behaviour/mom_matrix_math.h"
#include "effect/behaviour/qmx_momentum_record.h"
#include "effect/core/qmx_math.h"
#include "effect/scene/qmx_quimbel.h"

namespace {

constexpr float kPlaceMinSpan = 1e-7f;

QmxVector PlaceVec3(const float v[3]) {
    return {v[0], v[1], v[2], 0.0f};
}

}  // namespace

namespace qmx::mom {

void PlaceByOffset(QmxMatrix* world, QmxMatrix* output, int32_t* flag, const QmxVector& offset) {
    TranslateLocal(world, offset);
    TranslateLocal(output, offset);
    *flag = 1;
}

}  // namespace qmx::mom

MomPlaceLinear::MomPlaceLinear(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("MPLN"));
    qmx::mom::RecordAccess access(this, node);
    m_Params = access.Block<MomPlaceLinearParams>("parameter block");
    // Apply reads m_Params without testing it, so it must not run on a behaviour that carries this
    // flag.
    if (m_Params == nullptr) AddFlags(QMX_FLAG_FAILED);
}

void MomPlaceLinear::Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) {
    QmxMatrix* world = node->GetWorldMatrix();
    if (world == nullptr) return;
    if (!m_Done) {
        const QmxVector start = PlaceVec3(m_Params->start), end = PlaceVec3(m_Params->end);
        const int32_t n = node->GetSiblingCount();
        if (n > 1) {
            // Dividing by n - 1 puts the first copy on start and the last on end: number 1 of 5
            // gives t = 0.25, three quarters start and one quarter end. The n > 1 test keeps the
            // divisor above zero.
            const float t = static_cast<float>(node->GetSiblingNumber()) / static_cast<float>(n - 1);
            m_Offset = qmx::Add(qmx::Scale(start, 1.0f - t), qmx::Scale(end, t));
        } else {
            m_Offset = qmx::Scale(qmx::Add(start, end), 0.5f);
        }
        m_Done = true;
    }
    qmx::mom::PlaceByOffset(world, output, flag, m_Offset);
}

MomPlaceFanShaped::MomPlaceFanShaped(QmxQuimbel* node, const void* record, QmxEssence** essences,
                                     int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("MPLC"));
    qmx::mom::RecordAccess access(this, node);
    m_Params = access.Block<MomPlaceFanShapedParams>("parameter block");
    if (m_Params == nullptr) AddFlags(QMX_FLAG_FAILED);
}

void MomPlaceFanShaped::Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) {
    QmxMatrix* world = node->GetWorldMatrix();
    if (world == nullptr) return;
    const MomPlaceFanShapedParams& p = *m_Params;
    if (!m_Done) {
        const int32_t n = node->GetSiblingCount();
        const float i = static_cast<float>(node->GetSiblingNumber());
        float degrees = 0.0f;
        if (n > 1) {
            // With angles 0 to 90, four copies stand at 0, 30, 60 and 90. Without a span the
            // divisor is n, giving 0, 90, 180 and 270, so that the last copy does not land on the
            // first.
            const float span = p.endAngle - p.startAngle;
            // No span: the copies share a full turn.
            degrees = QmxFabs(span) < kPlaceMinSpan ? i * 360.0f / static_cast<float>(n) + p.startAngle
                                                     : i * span / static_cast<float>(n - 1) + p.startAngle;
        }
        m_Angle = qmx::mom::DegreesToAngle(degrees);
        float s = 0.0f, c = 0.0f;
        QmxSinCosAngle(m_Angle, &s, &c);
        s *= p.radius;
        c *= p.radius;
        // Planes outside 0-2 have no spoke: no offset.
        m_HasOffset = p.plane >= 0 && p.plane <= 2;
        if (p.plane == 0) m_Offset = {0.0f, s, c, 0.0f};
        if (p.plane == 1) m_Offset = {s, 0.0f, c, 0.0f};
        if (p.plane == 2) m_Offset = {c, s, 0.0f, 0.0f};
        m_Done = true;
    }
    if (p.orient == 0) {
        if (m_HasOffset) qmx::mom::PlaceByOffset(world, output, flag, m_Offset);
        return;
    }
    if (p.plane == 0) qmx::mom::RotateX(output, m_Angle);
    if (p.plane == 1) qmx::mom::RotateY(output, m_Angle);
    if (p.plane == 2) qmx::mom::RotateZ(output, m_Angle);
    // Row 2 for planes 0 and 1, row 0 for plane 2: the axis on which m_Offset lies at angle 0.
    const int spoke = p.plane == 2 ? 0 : 2;
    if (p.plane >= 0 && p.plane <= 2) {
        // Read after the rotation, so the radius is laid off along the axis already turned.
        const QmxVector row{output->m[spoke][0], output->m[spoke][1], output->m[spoke][2], 0.0f};
        qmx::mom::SetTranslation(output, qmx::AddScaled(qmx::mom::Translation(*output), row, p.radius));
    }
    qmx::mom::PreMultiply(world, *output);
    *flag = 1;
}
