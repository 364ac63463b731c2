/*
 * Writes a UV rectangle into the node's texture layers every frame. Apply asks Rectangle for the
 * values layer by layer, copies them into the layer and marks it changed. The four variants are
 * the working rectangle: set mode reads them, scroll mode also writes them back so that movement
 * builds up, and swing mode adds an oscillating offset without changing them.
 */
#include "effect/behaviour/mom_uv_set.h"

#include "effect/behaviour/mom_matrix_math.h"
#include "effect/core/draw/esc_texture.h"
#include "effect/core/qm_variant.h"
#include "effect/core/qmx_math.h"
#include "effect/scene/qmx_quimbel.h"

namespace {

constexpr float kUvSetMinPeriod = 1e-7f;

}  // namespace

MomUvSet::MomUvSet(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("MUST"));
    m_Params = qmx::mom::OpenUvBehaviour<MomUvSetParams>(this, node, &m_Layers);
    if (m_Params == nullptr) return;
    m_Variants = new QmVariant[4];
    if (m_Variants == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_VariantCount = 4;
    const float swing[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // In swing mode the record's rect holds the limits of the offset, so the variants start as a
    // full 0 to 1 rectangle instead.
    for (int32_t i = 0; i < 4; ++i) m_Variants[i].SetFloat(m_Params->mode == 2 ? swing[i] : m_Params->rect[i]);
    m_Timer = m_Params->interval;
}

MomUvSet::~MomUvSet() {
    delete[] m_Variants;
}

void MomUvSet::Rectangle(const EscTexture& layer, float step, float out[4]) {
    const MomUvSetParams& p = *m_Params;
    float v[4];
    for (int32_t i = 0; i < 4; ++i) v[i] = m_Variants[i].GetFloat();
    switch (p.mode) {
        case 0:
            out[0] = v[0], out[1] = v[1], out[2] = v[2], out[3] = v[3];
            // A left of 0.25 with a width of 0.5 gives a right of 0.75.
            if ((p.flags & MOM_UV_RIGHT_IS_WIDTH) != 0) out[2] = v[0] + v[2];
            if ((p.flags & MOM_UV_BOTTOM_IS_HEIGHT) != 0) out[3] = v[1] + v[3];
            return;
        case 1: {
            float du = 0.0f, dv = 0.0f;
            if (p.interval > kUvSetMinPeriod) {
                m_Timer -= step;
                // Adding the interval keeps the overshoot: with interval 4 and step 1.5 the timer
                // reaches -0.5 on the third call and restarts at 3.5. At most one step is taken
                // per call.
                if (m_Timer <= 0.0f) du = p.stepU, dv = p.stepV, m_Timer += p.interval;
            } else {
                du = step * p.stepU, dv = step * p.stepV;
            }
            v[0] += du, v[2] += du, v[1] += dv, v[3] += dv;
            for (int32_t i = 0; i < 4; ++i) m_Variants[i].SetFloat(v[i]);
            for (int32_t i = 0; i < 4; ++i) out[i] = v[i];
            break;
        }
        case 2: {
            const float rate = p.stepU > kUvSetMinPeriod ? 360.0f / p.stepU : 0.0f;
            const float s = QmxSinAngle(qmx::mom::DegreesToAngle(rate * m_Time + p.interval));
            // The u offset swings between rect[0] and rect[2], the v offset between rect[1] and
            // rect[3]; limits 0 and 1 give 0.5 at sine 0.
            const float du = (p.rect[2] - p.rect[0]) * 0.5f * s + (p.rect[0] + p.rect[2]) * 0.5f;
            const float dv = (p.rect[3] - p.rect[1]) * 0.5f * s + (p.rect[1] + p.rect[3]) * 0.5f;
            out[0] = v[0] + du, out[1] = v[1] + dv, out[2] = v[2] + du, out[3] = v[3] + dv;
            m_Time += step;
            break;
        }
        default:
            for (int32_t i = 0; i < 4; ++i) out[i] = 0.0f;
            return;
    }
    // Only scroll and swing get here, since set mode and unknown modes return earlier.
    if ((p.flags & MOM_UV_ADD_CURRENT) != 0) {
        for (int32_t i = 0; i < 4; ++i) out[i] += layer.m_Values[i];
    }
}

void MomUvSet::Apply(QmxQuimbel* node, QmxMatrix*, int32_t*) {
    const float step = node->GetTimeScale();
    for (int32_t n = 0; n < m_Layers.count; ++n) {
        EscTexture* layer = m_Layers.layers[n];
        float rect[4];
        Rectangle(*layer, step, rect);
        for (int32_t i = 0; i < 4; ++i) layer->m_Values[i] = rect[i];
        layer->MarkChanged();
    }
}
