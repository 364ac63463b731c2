/*
 * Drives matrices and material colours from keyed curves. MomCurveSet turns each record row into a
 * QmCurve and owns the results; MomCurve and MomMaterialCurve sample the set at m_Elapsed and then
 * advance that time by the node's time scale, so a call shows the time reached before it. The
 * row's channel decides who uses a value: 0 to 8 feed the transform, 9 to 12 the colour, and each
 * behaviour skips the rest. MomBlendSet uses no curves and does its work in the constructor.
 */
#include "effect/behaviour/mom_curve.h"

#include "effect/behaviour/mom_matrix_math.h"
#include "effect/behaviour/qmx_momentum_record.h"
#include "effect/core/draw/esc_texture.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/essence/esc_matrix.h"
#include "effect/core/qm_curve.h"
#include "effect/core/qmx_material.h"
#include "effect/core/qmx_math.h"
#include "effect/scene/qmx_quimbel.h"

namespace {

// One bit per channel group, so that Apply touches output only for groups in which some curve gave
// a value.
enum : uint32_t { CHANGED_TRANSLATION = 1, CHANGED_ROTATION = 2, CHANGED_SCALE = 4 };

// Returns a curve the caller must delete, or null if it does not hold the requested number of
// keys. Interpolation values above 3 become 1 and extrapolation values above 2 become 0.
QmCurve* MakeCurve(const MomCurveRow& row, const MomCurveKey* keys) {
    auto* curve = new QmCurve(row.keyCount);
    if (curve == nullptr) return nullptr;
    if (curve->GetKeyCount() != row.keyCount) {
        delete curve;
        return nullptr;
    }
    curve->SetChannel(row.channel);
    curve->SetInterpolation(static_cast<uint8_t>(row.interpolation <= 3 ? row.interpolation : 1));
    curve->SetLoopMode(static_cast<uint8_t>(row.extrapolation <= 2 ? row.extrapolation : 0));
    QmxController& controller = curve->GetController();
    for (int32_t k = 0; k < row.keyCount; ++k) {
        controller.SetKeyTime(k, keys[k].time, 1);
        controller.SetValue(k, &keys[k].value);
    }
    // Handles are set in a second pass, once every key has its time and value.
    for (int32_t k = 0; k < row.keyCount; ++k) {
        curve->SetInHandle(k, keys[k].inDx, keys[k].inDy);
        curve->SetOutHandle(k, keys[k].outDx, keys[k].outDy);
    }
    float primed = 0.0f;
    controller.Evaluate(0.0f, &primed);
    return curve;
}

}  // namespace

MomCurveSet::~MomCurveSet() {
    // Slots without a curve are null, which delete accepts, so a set that was only partly built is
    // released the same way.
    for (int32_t i = 0; i < m_Count; ++i) delete m_Curves[i];
    delete[] m_Curves;
}

bool MomCurveSet::Build(QmxMomentum* behaviour, const QmxQuimbel* node, const MomCurveListParams** params) {
    qmx::mom::RecordAccess access(behaviour, node);
    *params = access.Block<MomCurveListParams>("parameter block");
    if (*params == nullptr) {
        behaviour->AddFlags(QMX_FLAG_FAILED);
        return false;
    }
    m_Rows = access.Array((*params)->rows, (*params)->curveCount, "curve rows");
    if (access.Refused()) return false;
    const int32_t count = (*params)->curveCount;
    if (count == 0) return true;
    // The trailing parentheses zero the array. Together with setting m_Count before the loop, this
    // lets the destructor clean up after a failure in any row.
    m_Curves = new QmCurve*[count]();
    m_Count = count;
    for (int32_t i = 0; i < count; ++i) {
        const MomCurveRow& row = m_Rows[i];
        // A row without keys would evaluate a key that does not exist: it sets no channel.
        if (row.keyCount <= 0) continue;
        const MomCurveKey* keys = access.Array(row.keys, row.keyCount, "curve keys");
        if (access.Refused()) return false;
        m_Curves[i] = MakeCurve(row, keys);
        if (m_Curves[i] == nullptr) {
            access.Refuse("curve keys", "could not be allocated");
            return false;
        }
    }
    return true;
}

// False means that the row gives no value now, either because it has no curve or because
// evaluation failed; callers then skip the row.
bool MomCurveSet::Value(int32_t i, float time, float* out) const {
    QmCurve* curve = m_Curves[i];
    return curve != nullptr && curve->GetController().Evaluate(time, out) != 0;
}

MomCurve::MomCurve(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("MCUV"));
    const MomCurveListParams* params = nullptr;
    if (!m_Curves.Build(this, node, &params)) return;
    const int32_t hint = GetEssenceHint();
    // A hint of 0 or more selects a matrix essence of the node as the target. If none is found,
    // Apply falls back to the node's world matrix.
    if (hint >= 0) {
        if (auto* matrix = static_cast<EscMatrix*>(node->FindEssence(EscMatrix::kTypeId, hint)))
            m_Target = reinterpret_cast<QmxMatrix*>(matrix->GetMatrix());
    }
}

void MomCurve::Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) {
    QmxMatrix* target = m_Target != nullptr ? m_Target : node->GetWorldMatrix();
    if (target == nullptr) return;
    // Axes without a curve keep these neutral values: a lone curve on channel 7 giving 2 yields a
    // scale of (1, 2, 1).
    QmxVector translation{0.0f, 0.0f, 0.0f, 0.0f};
    QmxVector scale{1.0f, 1.0f, 1.0f, 0.0f};
    int32_t angles[3] = {0, 0, 0};
    uint32_t changed = 0;
    for (int32_t i = 0; i < m_Curves.GetCount(); ++i) {
        float v = 0.0f;
        if (!m_Curves.Value(i, m_Elapsed, &v)) continue;
        const int32_t channel = m_Curves.Row(i).channel;
        // Channels 0 to 2 are x, y and z translation, 3 to 5 rotation in degrees and 6 to 8 scale.
        // Channel 4 therefore fills angles[1], which RotateY uses. If two rows share a channel,
        // the later one wins.
        if (channel >= 0 && channel <= 2) {
            (&translation.x)[channel] = v;
            changed |= CHANGED_TRANSLATION;
        } else if (channel >= 3 && channel <= 5) {
            angles[channel - 3] = qmx::mom::DegreesToAngle(v);
            changed |= CHANGED_ROTATION;
        } else if (channel >= 6 && channel <= 8) {
            (&scale.x)[channel - 6] = v;
            changed |= CHANGED_SCALE;
        }
    }
    if ((changed & CHANGED_TRANSLATION) != 0) {
        qmx::mom::TranslateLocal(output, translation);
        output->m[3][3] = 1.0f;
        *flag = 1;
    }
    if ((changed & CHANGED_ROTATION) != 0) {
        // Rotations do not commute, so the Z, Y, X order is part of the result, as is doing them
        // between translation and scale.
        qmx::mom::RotateZ(output, angles[2]);
        qmx::mom::RotateY(output, angles[1]);
        qmx::mom::RotateX(output, angles[0]);
        *flag = 1;
    }
    if ((changed & CHANGED_SCALE) != 0) {
        qmx::mom::PreMultiplyScale(output, scale);
        *flag = 1;
    }
    if (*flag != 0) qmx::mom::PreMultiply(target, *output);
    m_Elapsed += node->GetTimeScale();
}

MomMaterialCurve::MomMaterialCurve(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("MMCV"));
    m_Material = static_cast<EscMaterial*>(FindEssence(EscMaterial::kTypeId));
    if (!m_Curves.Build(this, node, &m_Params)) return;
    if (m_Params->combine != 0) {
        // A negative id means the parent; any other id is searched for from the root.
        QmxQuimbel* other = m_Params->otherId < 0 ? node->GetParent() : node->GetRoot()->FindByIdInTree(m_Params->otherId);
        if (other != nullptr) m_Other = static_cast<EscMaterial*>(other->FindEssence(EscMaterial::kTypeId, 0));
    }
    // The colour is taken once, so later steps blend against the starting colour and not against
    // what Apply wrote last time.
    if (m_Material != nullptr) m_Base = m_Material->GetColor();
}

// Supplies the bytes that no curve replaces. With operation 1003 and a single curve on channel 10
// giving 0, the colour becomes 0xFF00FFFF.
uint32_t MomMaterialCurve::StartColor() const {
    const int32_t op = m_Params->colorOperation;
    if ((op >= 0 && op <= 5) || op == 1004 || op == 1005) return 0x00000000u;
    if (op == 1002) return 0xFF000000u;
    if (op == 1003) return 0xFFFFFFFFu;
    return m_Base;
}

// Operation 5 starts from zero like 0 to 4 but is returned without a blend.
uint32_t MomMaterialCurve::FinalStep(uint32_t c) const {
    const int32_t op = m_Params->colorOperation;
    if (op >= 0 && op <= 4) return QmxBlendColor(c, m_Base, op);
    if (op == 1004 || op == 1005) {
        const uint32_t alpha = c >> 24;
        uint32_t result = 0xFF000000u;
        // Scales each base colour byte by the curve's alpha and leaves the result opaque. A byte
        // of 200 with alpha 128 gives 200 * 128 / 256 = 100; because of the division by 256, alpha
        // 255 gives 199.
        for (int shift = 0; shift <= 16; shift += 8) result |= (((m_Base >> shift) & 0xFFu) * alpha / 256u) << shift;
        return result;
    }
    return c;
}

void MomMaterialCurve::Apply(QmxQuimbel* node, QmxMatrix*, int32_t*) {
    if (m_Material == nullptr) return;
    uint32_t c = StartColor();
    for (int32_t i = 0; i < m_Curves.GetCount(); ++i) {
        float v = 0.0f;
        if (!m_Curves.Value(i, m_Elapsed, &v)) continue;
        const MomCurveRow& row = m_Curves.Row(i);
        if (row.channel < 9 || row.channel > 12) continue;
        if (row.noClamp == 0) {
            if (v > row.upper) {
                v = row.upper;
            } else if (v < row.lower) {
                v = row.lower;
            }
        }
        // Only the low byte is kept, so an unclamped value wraps: 300 becomes 44.
        const auto byte = static_cast<uint32_t>(qmx::TruncateToInt32(v)) & 0xFFu;
        // Channel 9 is the top byte; 10, 11 and 12 map to shifts 16, 8 and 0.
        const int shift = row.channel == 9 ? 24 : (12 - row.channel) * 8;
        c = (c & ~(0xFFu << shift)) | (byte << shift);
    }
    c = FinalStep(c);
    if (m_Other != nullptr) c = QmxBlendColor(m_Other->GetColor(), c, static_cast<int32_t>(m_Params->blendMode));
    m_Material->SetColor(c);
    // Judged on the final colour, after the blend with the other material: only alpha 0xFF counts
    // as not translucent.
    node->SetTranslucentWord((c >> 24) == 0xFFu ? 0 : 1);
    m_Elapsed += node->GetTimeScale();
}

MomBlendSet::MomBlendSet(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("MBST"));
    qmx::mom::RecordAccess access(this, node);
    const auto* params = access.Block<MomBlendSetParams>("parameter block");
    auto* texture = static_cast<EscTexture*>(FindEssence(QMX_ESSENCE_TEXTURE));
    if (params == nullptr || texture == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    // The blend mode is written once, at construction; a nonzero mode leaves the texture state as
    // it was.
    if (params->mode == 0) texture->GetState()->m_Values[QMX_TS_BLEND_MODE] = static_cast<int32_t>(params->value);
}
