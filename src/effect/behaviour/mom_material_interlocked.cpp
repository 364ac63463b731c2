/*
 * Colours the node's material by a measured quantity instead of by time. Apply calls Measure for
 * the input's value, passes it to Lookup for the gradient colour, blends that with the material's
 * colour and writes the result back with the matching translucent word. Input 5 reads its value
 * from the variant that the constructor allocates and the destructor frees. The gradient points
 * need ascending positions, as Lookup searches them in order.
 */
#include "effect/behaviour/mom_material.h"
#include "effect/behaviour/mom_matrix_math.h"
#include "effect/behaviour/qmx_momentum_record.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/qm_variant.h"
#include "effect/core/qmx_camera.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_geometry.h"
#include "effect/core/qmx_material.h"
#include "effect/core/qmx_math.h"
#include "effect/scene/qmx_quimbel.h"

namespace {

constexpr float kInterlockedMinSpan = 1e-7f;
// 8192 angle units are 45 degrees, so 16384 units come out as 90.
constexpr float kInterlockedUnitsToDegrees = 45.0f / 8192.0f;

// Degrees between two directions (each normalised first).
float InterlockedAngle(const QmxVector& a, const QmxVector& b) {
    const float dot = qmx::Dot(qmx::NormalizedUnlessZeroOrUnit(a), qmx::NormalizedUnlessZeroOrUnit(b));
    return float(QmxAcosAngle(dot)) * kInterlockedUnitsToDegrees;
}

}  // namespace

MomMaterialInterlocked::MomMaterialInterlocked(QmxQuimbel* node, const void* record, QmxEssence** essences,
                                               int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("MMIL"));
    qmx::mom::RecordAccess access(this, node);
    m_Params = access.Block<MomMaterialInterlockedParams>("parameter block");
    if (m_Params == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    // The lookup reads the first and last points.
    if (m_Params->pointCount <= 0) {
        access.Refuse("point count", "is not positive");
        return;
    }
    m_Points = access.Array(m_Params->points, m_Params->pointCount, "gradient points");
    m_Material = static_cast<EscMaterial*>(FindEssence(EscMaterial::kTypeId));
    if (access.Refused() || m_Material == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_Variants = new QmVariant[1];
    if (m_Variants == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_VariantCount = 1;
}

MomMaterialInterlocked::~MomMaterialInterlocked() {
    delete[] m_Variants;
}

uint32_t MomMaterialInterlocked::Lookup(float x) const {
    const int32_t count = m_Params->pointCount;
    if (x <= m_Points[0].position) return m_Points[0].color;
    if (x >= m_Points[count - 1].position) return m_Points[count - 1].color;
    // Finds the first point beyond x, or the last point at the latest. With points at 0, 10 and
    // 20, x = 15 stops at i = 2 and mixes the points at 10 and 20 by (15 - 10) / 10 = 0.5.
    int32_t i = 1;
    while (i < count - 1 && !(m_Points[i].position > x)) ++i;
    const MomGradientPoint& lo = m_Points[i - 1];
    const MomGradientPoint& hi = m_Points[i];
    const float span = hi.position - lo.position;
    // Points almost at the same position form a hard colour step, which avoids dividing by a span
    // near zero.
    if (QmxFabs(span) < kInterlockedMinSpan) return lo.color;
    return QmxLerpColor(lo.color, hi.color, (x - lo.position) / span);
}

bool MomMaterialInterlocked::Measure(QmxQuimbel* node, float* x) const {
    const int32_t input = m_Params->input;
    // Answered before the matrix is fetched, so this input works for a node without one.
    if (input == 5) {
        *x = m_Variants[0].GetFloat();
        return true;
    }
    const QmxMatrix* world = node->GetWorldMatrix();
    if (world == nullptr) return false;
    const QmxVector where = qmx::mom::Translation(*world);
    QmxCameraRecord* camera = g_QmxEnv != nullptr ? g_QmxEnv->GetCamera() : nullptr;
    QmxVector eye{}, target{};
    if (camera != nullptr) camera->GetPosition(&eye), camera->GetTarget(&target);
    switch (input) {
        case 0:
        case 1:
        case 6: {
            if (camera == nullptr) return false;
            if (input == 0) {
                *x = QmxDistance(&eye, &where);
            } else {
                // Input 1 measures from the camera's line of sight, input 6 from the third row of
                // the node's matrix, both against the line from the eye to the node.
                const QmxVector axis = input == 1 ? qmx::Sub(target, eye)
                                                  : QmxVector{world->m[2][0], world->m[2][1], world->m[2][2], 0.0f};
                *x = InterlockedAngle(axis, qmx::Sub(where, eye));
            }
            return true;
        }
        case 2: *x = where.x; return true;
        case 3: *x = where.y; return true;
        case 4: *x = where.z; return true;
        case 7: {
            QmxLight* light = g_QmxEnv != nullptr ? g_QmxEnv->GetLight(m_Params->light) : nullptr;
            if (light == nullptr) return false;
            *x = QmxDistance(&light->position, &where);
            return true;
        }
        // An unknown input still colours the node, with the gradient read at 0.
        default: *x = 0.0f; return true;
    }
}

void MomMaterialInterlocked::Apply(QmxQuimbel* node, QmxMatrix*, int32_t*) {
    float x = 0.0f;
    // Without a measurement this call leaves the colour and the translucent word as they are.
    if (!Measure(node, &x)) return;
    const uint32_t result = QmxBlendColor(m_Material->GetColor(), Lookup(x), m_Params->blendMode);
    m_Material->SetColor(result);
    node->SetTranslucentWord((result >> 24) < 255u ? 1 : 0);
}
