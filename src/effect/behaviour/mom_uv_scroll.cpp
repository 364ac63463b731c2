/*
 * Moves the texture coordinates of a node's layers by an offset that is either set outright or
 * added to the current one. The constructor resolves the layers and copies u and v into two
 * variants; Apply reads them back each frame, works out an amount by mode and passes it to Offset,
 * which chooses the textures. m_Timer gates the interval and single-add modes, while m_Time feeds
 * the swing.
 */
#include "effect/behaviour/mom_uv_scroll.h"

#include <algorithm>
#include <cmath>

#include "effect/behaviour/mom_matrix_math.h"
#include "effect/core/draw/esc_texture.h"
#include "effect/core/qm_variant.h"
#include "effect/core/qmx_math.h"
#include "effect/scene/qmx_quimbel.h"

namespace {

constexpr float kUvScrollMinPeriod = 1e-7f;

}  // namespace

MomUvScroll::MomUvScroll(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("MTRA"));
    m_Params = qmx::mom::OpenUvBehaviour<MomUvScrollParams>(this, node, &m_Layers);
    if (m_Params == nullptr) return;
    m_Variants = new QmVariant[2];
    if (m_Variants == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_VariantCount = 2;
    m_Variants[0].SetFloat(m_Params->u);
    m_Variants[1].SetFloat(m_Params->v);
    m_Timer = m_Params->mode == 4 ? -1.0f : m_Params->interval;
}

MomUvScroll::~MomUvScroll() {
    delete[] m_Variants;
}

// When essence 0 has no per-layer offsets, each collected texture is written on its own, with -1
// as the layer.
void MomUvScroll::Offset(float u, float v, bool add) {
    // A texture with per-layer offsets takes the layer's offset on texture essence 0.
    if (m_Layers.first->GetOffsetCount() != 0) {
        if (add) m_Layers.first->AddUvOffset(u, v, m_Params->layer);
        else m_Layers.first->SetUvOffset(u, v, m_Params->layer);
        return;
    }
    for (int32_t n = 0; n < m_Layers.count; ++n) {
        if (add) m_Layers.layers[n]->AddUvOffset(u, v, -1);
        else m_Layers.layers[n]->SetUvOffset(u, v, -1);
    }
}

void MomUvScroll::Apply(QmxQuimbel* node, QmxMatrix*, int32_t*) {
    const MomUvScrollParams& p = *m_Params;
    const float step = node->GetTimeScale();
    const float u = m_Variants[0].GetFloat();
    const float v = m_Variants[1].GetFloat();
    switch (p.mode) {
        case 0: Offset(u, v, false); break;
        case 1:
            if (p.interval > 0.0f) {
                m_Timer -= step;
                // With interval 3 and step 1 the timer runs 2, 1, 0, -1; the fourth frame adds one
                // full u, v and puts it back to 3. A long step goes round again for the cycles it
                // skipped.
                while (m_Timer < 0.0f) {
                    const float f = std::min(std::fabs(m_Timer), 1.0f);
                    Offset(u * f, v * f, true);
                    if (m_Timer > -1.0f) break;
                    m_Timer += 1.0f + p.interval;
                }
            } else {
                Offset(u * step, v * step, true);
            }
            break;
        case 2: {
            // A period too short to divide by holds the swing at its start angle.
            const float rate = p.interval > kUvScrollMinPeriod ? 360.0f / p.interval : 0.0f;
            const float s = QmxSinAngle(qmx::mom::DegreesToAngle(m_Time * rate + p.startAngle));
            // Stretches the sine from -1..1 to the record's bounds: 0 and 1 give 0.5 at sine 0 and
            // 1 at its peak. The variants play no part in this mode.
            Offset((p.uHigh - p.u) * 0.5f * s + (p.u + p.uHigh) * 0.5f, (p.vHigh - p.v) * 0.5f * s + (p.v + p.vHigh) * 0.5f,
                   false);
            break;
        }
        case 3:
            // Nothing in this mode counts the timer down, so the add happens once, on the first
            // Apply, and only for a negative interval; the 1 then blocks it.
            if (m_Timer < 0.0f) {
                Offset(u, v, true);
                m_Timer = 1.0f;
            }
            break;
        case 4: Offset(u, v, true); break;
        default: break;
    }
    m_Time += step;
}
