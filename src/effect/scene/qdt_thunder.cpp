/*
 * Builds a flickering lightning strip from a few randomly placed keys. The constructor makes the
 * base points, colours and width factors, and Jitter then derives displaced points and half widths
 * from them. Update rebuilds the base path once a key follows another node, jitters when the
 * flicker timer is due, and lets StepPhase move the window of visible vertices from m_VisibleStart
 * up to m_VisibleCount. Draw and AppendStrip send that window through WriteStrip. Point i owns
 * vertices 2i and 2i + 1, so both window ends stay even.
 */
#include "effect/scene/qdt_thunder.h"

#include <cmath>

#include "effect/core/draw/esc_texture.h"
#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/draw/qmx_qdt_primitive.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_interpolation.h"
#include "effect/core/qmx_material.h"
#include "effect/core/qmx_math.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qdt_strand_shared.h"
#include "effect/scene/qmx_matrix_inverse_affine.h"
#include "effect/scene/qmx_quimbel_internal.h"

namespace {

constexpr float kThunderEpsilon = 1e-7f;

}  // namespace

QdtThunder::QdtThunder(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                       const QmxMakeParams* parameters)
    : QdtDrawable(parent, control, record, parameters) {
    if (IsFailed()) return;
    m_Material = FindMaterial(0);
    m_Texture = FindTexture(0);
    m_Info = TypeRecord<_qdtThunderInfo>();
    // Fewer than two keys or no segment leaves no path (and no key step to divide by).
    if (m_Material == nullptr || m_Texture == nullptr || m_Info == nullptr || m_Info->keyCount < 2 ||
        !m_Info->keys || m_Info->segments < 1 || m_Info->segments >= (1 << 26)) {
        Fail();
        return;
    }
    const _qdtThunderInfo& in = *m_Info;
    m_Keys = in.keys.get();
    m_KeyCount = in.keyCount;
    m_Segments = in.segments;
    // Points are segment ends, so 4 segments need 5. The cap on segments keeps this and the vertex
    // count within int32_t.
    m_PointCount = m_Segments + 1;
    m_Points = static_cast<QmxThunderPoint*>(qmx::BufferAllocZero(uint64_t(m_PointCount) * sizeof(QmxThunderPoint)));
    if (m_Points == nullptr) {
        Fail();
        return;
    }
    m_LargestCount = m_VisibleCount = 2 * m_Segments + 2;
    m_VisibleStart = 0;
    m_Phase = QMX_THUNDER_HOLD;
    if (in.growTime > kThunderEpsilon) {
        m_Phase = QMX_THUNDER_GROW;
        m_Progress = 0.0f;
        m_Rate = float(m_Segments) / in.growTime;
    }
    if (in.interpolation == 1) {
        m_Spline = new QmxInterpolationKBSpline(0);
        if (m_Spline == nullptr || m_Spline->IsFailed()) {
            Fail();
            return;
        }
    }
    // The buffer starts zeroed, and a false pass would skip stretches between unattached keys.
    // Base points and width factors must exist before Jitter, which reads both.
    BuildPoints(true);
    UpdateColors();
    BuildWidths();
    // m_FlickerTimer starts at -1, so this first call displaces the points at once instead of
    // waiting for the interval.
    Jitter(0.0f);
    // A bolt without its dynamic primitive has nothing to draw with: the node fails.
    m_Primitive = qmxstrand::MakeDynamicPrimitive(this);
    if (m_Primitive == nullptr) Fail();
}

QdtThunder::~QdtThunder() {
    delete m_Spline;
    qmx::BufferFree(m_Points);
    FreeWorldMatrix();
    delete m_Primitive;
}

// For a whole node, the point goes through the reference's world matrix and then the inverse of
// this node's own, ending in this node's frame. With no id, an unknown searchStart, no such node
// or no world matrix, the position stays as drawn.
bool QdtThunder::KeyReference(const _qdtThunderKey& key, QmxVector* position) {
    if (key.referenceId < 0) return false;
    QmxQuimbel* from = nullptr;
    switch (key.searchStart) {
    case 0: from = this; break;
    case 1: from = GetParent(); break;
    case 2: from = GetRoot(); break;
    default: return false;
    }
    QmxQuimbel* reference = from != nullptr ? from->FindByIdInTree(key.referenceId) : nullptr;
    if (reference == nullptr || reference->GetWorldMatrix() == nullptr) return false;
    QmxMatrix p = *reference->GetWorldMatrix();
    if (key.partIndex >= 0) {
        reference->GetPartWorldMatrix(&p, &p, key.partIndex);
    } else if (GetWorldMatrix() != nullptr) {
        QmxMatrix inverse = *GetWorldMatrix();
        MatrixInverseAffine(&inverse);
        p = qmxstrand::MultiplyAffine(p, inverse);
    }
    *position = qmxstrand::Transform(*position, p);
    // Nothing in the class clears this, so after one resolved reference Update rebuilds the path
    // each time and follows the node.
    m_Regenerate = true;
    return true;
}

QmxVector QdtThunder::KeyPosition(int32_t k) {
    const _qdtThunderKey& key = m_Keys[k];
    QmxVector p{0.0f, 0.0f, 0.0f, 0.0f};
    p.x = QmxRandFloatRange(key.boundB[0], key.boundA[0]);
    p.y = QmxRandFloatRange(key.boundB[1], key.boundA[1]);
    p.z = QmxRandFloatRange(key.boundB[2], key.boundA[2]);
    KeyReference(key, &p);
    return p;
}

// Spreads the points evenly over the keys; step is the key distance per point, 0.5 for 3 keys and
// 4 segments. Only the linear walk at the end heeds the flag; the spline and one-point-per-key
// cases rewrite every base.
void QdtThunder::BuildPoints(bool all) {
    const float step = float(m_KeyCount - 1) / float(m_Segments);
    if (m_Spline != nullptr) {
        if (m_Spline->GetPointCount() != m_KeyCount && m_Spline->SetPoints(nullptr, m_KeyCount) == 0)
            m_Spline->Resize(m_KeyCount);
        if (m_Spline->GetPointCount() == m_KeyCount) {
            for (int32_t k = 0; k < m_KeyCount; ++k) {
                const QmxVector p = KeyPosition(k);
                // Key k sits at parameter k, so 3 keys and 4 segments are sampled at 0, 0.5, 1,
                // 1.5 and 2.
                m_Spline->SetPoint(k, float(k), p.x, p.y, p.z, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
            }
            m_Spline->Prepare();
            for (int32_t i = 0; i < m_PointCount; ++i) {
                QmxVector p{0.0f, 0.0f, 0.0f, 0.0f};
                m_Spline->Evaluate(float(i) * step, &p.x, &p.y, &p.z);
                m_Points[i].base = p;
            }
            return;
        }
    }
    if (m_KeyCount - 1 == m_Segments) {
        for (int32_t i = 0; i < m_PointCount; ++i) m_Points[i].base = KeyPosition(i);
        return;
    }
    // t is the place between keys first and second. With 3 keys and step 0.5 it runs 0, 0.5, 1;
    // then 1.5 passes 1, the pair moves on and t becomes 0.5.
    int32_t first = 0, second = 1;
    QmxVector a = KeyPosition(first), b = KeyPosition(second);
    float t = 0.0f;
    for (int32_t i = 0; i < m_PointCount; ++i) {
        const bool attached = m_Keys[first].referenceId >= 0 || m_Keys[second].referenceId >= 0;
        // The last point takes t = 1 exactly, because summed steps can round to just beside it.
        // Without the flag, a stretch between unattached keys keeps its old base and doesn't jump.
        if (attached || all) m_Points[i].base = qmxstrand::Lerp(a, b, i + 1 == m_PointCount ? 1.0f : t);
        t += step;
        if (t > 1.0f && second + 1 < m_KeyCount) {
            t -= std::floor(t);
            first = second++;
            a = b;
            b = KeyPosition(second);
        }
    }
}

// Follows the same key walk as the linear path. Each key's factor is drawn once, so the stretches
// on both sides of it meet at one width.
void QdtThunder::BuildWidths() {
    auto factorOf = [this](int32_t k) {
        const _qdtThunderKey& key = m_Keys[k];
        return key.widthFactorMin >= 0.0f ? QmxRandFloatRange(key.widthFactorMin, key.widthFactor) : key.widthFactor;
    };
    if (m_KeyCount - 1 == m_Segments) {
        for (int32_t i = 0; i < m_PointCount; ++i) m_Points[i].widthFactor = factorOf(i);
        return;
    }
    const float step = float(m_KeyCount - 1) / float(m_Segments);
    int32_t second = 1;
    float a = factorOf(0), b = factorOf(1);
    float t = 0.0f;
    for (int32_t i = 0; i < m_PointCount; ++i) {
        m_Points[i].widthFactor = QmxLerp(a, b, i + 1 == m_PointCount ? 1.0f : t);
        t += step;
        if (t > 1.0f && second + 1 < m_KeyCount) {
            t -= std::floor(t);
            ++second;
            a = b;
            b = factorOf(second);
        }
    }
}

void QdtThunder::UpdateColors() {
    // Key colours are random, so they are drawn again only when the material colour is dirty;
    // otherwise they would change on every update.
    if (m_Material->IsColorDirty() == 0) return;
    const uint32_t material = m_Material->GetColor();
    const float step = float(m_KeyCount - 1) / float(m_Segments);
    // Key colours are drawn once per refresh, in key order; each point blends the two keys around it.
    uint32_t previous = QmxRandomColor(m_Keys[0].colourB, m_Keys[0].colourA);
    uint32_t next = QmxRandomColor(m_Keys[1].colourB, m_Keys[1].colourA);
    int32_t drawn = 1;
    for (int32_t i = 0; i < m_PointCount; ++i) {
        const float f = i + 1 == m_PointCount ? float(m_KeyCount - 1) : float(i) * step;
        int32_t k = int32_t(std::floor(f));
        // The last point has f = K - 1, with no key after it. For 3 keys, f = 2 becomes k = 1 and
        // r = 1, which picks the last key's colour.
        if (k > m_KeyCount - 2) k = m_KeyCount - 2;
        while (drawn < k + 1) {
            previous = next;
            ++drawn;
            next = QmxRandomColor(m_Keys[drawn].colourB, m_Keys[drawn].colourA);
        }
        const float r = f - float(k);
        const uint32_t colour = r <= 0.0f ? previous : r >= 1.0f ? next : QmxLerpColor(previous, next, r);
        m_Points[i].colour = QmxBlendColor(colour, material, 4);
    }
    m_Material->ClearColorDirty();
}

float QdtThunder::RandomHalfWidth() const {
    return QmxRandFloatRange(m_Info->widthMin, m_Info->width) * 0.5f;
}

void QdtThunder::Jitter(float dt) {
    // The timer is tested before dt is added: with interval 3 and dt 1, three calls only count and
    // the fourth jitters. An interval of 0 jitters on every call.
    if (!(m_FlickerTimer >= m_Info->flickerInterval || m_FlickerTimer < -kThunderEpsilon)) {
        m_FlickerTimer += dt;
        return;
    }
    for (int32_t i = 0; i < m_PointCount; ++i) {
        QmxThunderPoint& p = m_Points[i];
        const bool first = i == 0, last = i + 1 == m_PointCount;
        if ((first && m_Info->pinStart != 0) || (last && m_Info->pinEnd != 0)) {
            p.displaced = p.base;
        } else {
            const QmxVector d = qmxstrand::RandomDirection();
            p.displaced = qmx::AddScaled(p.base, d, QmxRandFloat(m_Info->jitter));
        }
        if ((first && m_Info->pointedStart != 0) || (last && m_Info->pointedEnd != 0)) p.halfWidth = 0.0f;
        else p.halfWidth = RandomHalfWidth() * p.widthFactor;
    }
    m_FlickerTimer = 0.0f;
}

void QdtThunder::Update(QmxQuimbel*) {
    if (IsFailed()) return;
    // Attached keys are resolved against this matrix, so it comes before BuildPoints; the camera
    // offset is applied after, which keeps it out of the key positions.
    ComputeWorldMatrix();
    ApplyMomentums();
    const float dt = GetTimeScale();
    if (m_Regenerate) BuildPoints(false);
    Jitter(dt);
    UpdateColors();
    if (GetWorldMatrix() != nullptr) qmxstrand::ApplyCameraOffset(GetWorldMatrix(), m_Info->cameraOffset);
    StepPhase(dt);
    m_PhaseTimer += dt;
}

// Time limits are tested against the timer as it stood before this step; Update adds dt
// afterwards, even to a timer just reset here. Tip indices of -1 match no vertex, so a holding
// bolt uses its own corners.
void QdtThunder::StepPhase(float dt) {
    const _qdtThunderInfo& in = *m_Info;
    const float before = m_PhaseTimer;
    m_TipIndex[0] = m_TipIndex[1] = -1;
    switch (m_Phase) {
    case QMX_THUNDER_GROW: {
        m_Progress += m_Rate * dt;
        if (!(m_Progress >= 0.0f)) m_Progress = 0.0f;
        const float k = std::floor(m_Progress);
        // Point k + 1 is read below, so k may reach only m_Segments - 1. With 10 segments the
        // limit is 22 vertices: k = 9 needs 22 and passes, k = 10 needs 24 and ends the growth.
        if (before > in.growTime || !(2.0 * double(k) + 4.0 <= double(m_LargestCount))) {
            m_Phase = QMX_THUNDER_HOLD;
            m_VisibleCount = m_LargestCount;
            m_Progress = 0.0f;
            m_PhaseTimer = 0.0f;
            break;
        }
        const int32_t ki = int32_t(k);
        m_VisibleCount = 2 * ki + 4;
        // At progress 2.5 the count is 8, covering points 0 to 3, and point 3's pair (6 and 7) is
        // drawn halfway between points 2 and 3.
        const QmxVector tip = qmxstrand::Lerp(m_Points[ki].base, m_Points[ki + 1].base, m_Progress - k);
        const float h = in.pointedStart != 0 ? 0.0f : RandomHalfWidth();
        m_TipIndex[0] = m_VisibleCount - 2;
        m_TipIndex[1] = m_VisibleCount - 1;
        m_Tip[0] = {tip.x - h, tip.y, tip.z, 0.0f};
        m_Tip[1] = {tip.x + h, tip.y, tip.z, 0.0f};
        break;
    }
    case QMX_THUNDER_HOLD:
        // A hold time of about zero means no end: the bolt stays in this phase.
        if (in.holdTime > kThunderEpsilon && before >= in.holdTime) {
            if (in.shrinkTime > kThunderEpsilon) {
                m_Phase = QMX_THUNDER_SHRINK;
                m_Progress = 0.0f;
                // The added 1 keeps the tail short of the end until time runs out: 10 segments,
                // shrink time 4 and dt 1 give rate 2, so progress stops at 8.
                m_Rate = float(m_Segments) / (in.shrinkTime + 1.0f);
                m_PhaseTimer = 0.0f;
            } else {
                m_Phase = QMX_THUNDER_DONE;
            }
        }
        break;
    case QMX_THUNDER_SHRINK: {
        if (before > in.shrinkTime) {
            m_Phase = QMX_THUNDER_DONE;
            break;
        }
        m_Progress += m_Rate * dt;
        if (!(m_Progress >= 0.0f)) m_Progress = 0.0f;
        const float k = std::floor(m_Progress);
        if (!(2 * double(k) < double(m_LargestCount) - 2.0)) {
            m_Phase = QMX_THUNDER_DONE;
            break;
        }
        const int32_t ki = int32_t(k);
        // Only the start moves; m_VisibleCount stays as the end index. At progress 3.25 with 10
        // segments the start is 6, which leaves 16 of the 22 vertices.
        m_VisibleStart = 2 * ki;
        const QmxVector tail = qmxstrand::Lerp(m_Points[ki].base, m_Points[ki + 1].base, m_Progress - k);
        const float h = in.pointedEnd != 0 ? 0.0f : RandomHalfWidth();
        m_TipIndex[0] = 2 * ki;
        m_TipIndex[1] = 2 * ki + 1;
        m_Tip[0] = {tail.x - h, tail.y, tail.z, 0.0f};
        m_Tip[1] = {tail.x + h, tail.y, tail.z, 0.0f};
        break;
    }
    default:
        break;
    }
}

template <class Visit>
void QdtThunder::WriteStrip(Visit&& visit) const {
    const float* uv = m_Texture->m_Values;
    QmxMatrix inverse{};
    qmx::scene::SetIdentity(&inverse);
    if (GetWorldMatrix() != nullptr) {
        inverse = *GetWorldMatrix();
        MatrixInverseAffine(&inverse);
    }
    // The points are in node space, so the camera is brought there too before the cross product
    // turns each side towards it.
    const QmxVector camera = qmxstrand::Transform(qmxstrand::CameraPosition(), inverse);
    const float du = (uv[2] - uv[0]) / float(m_Segments) * m_Info->textureRepeat;
    float u = uv[0];
    int32_t index = m_VisibleStart;
    for (int32_t i = m_VisibleStart / 2; index < m_VisibleCount && i < m_PointCount; ++i, u += du) {
        const QmxThunderPoint& p = m_Points[i];
        const QmxVector tangent = i + 1 < m_PointCount ? qmx::Sub(m_Points[i + 1].displaced, p.displaced)
                                                       : qmx::Sub(p.displaced, m_Points[i - 1].displaced);
        const QmxVector c = qmx::Sub(camera, p.displaced);
        const QmxVector side = qmx::Scale(qmxstrand::Normalized(qmx::Cross(tangent, c)), p.halfWidth);
        // A point without width has both corners in one place, so both take the middle v.
        const bool flat = !(p.halfWidth > 0.0f);
        const float v0 = flat ? (uv[1] + uv[3]) * 0.5f : uv[1];
        const float v1 = flat ? (uv[1] + uv[3]) * 0.5f : uv[3];
        const QmxVector corner[2] = {qmx::Sub(p.displaced, side), qmx::Add(p.displaced, side)};
        const float v[2] = {v0, v1};
        for (int s = 0; s < 2; ++s, ++index) {
            const QmxVector& at = index == m_TipIndex[0] ? m_Tip[0] : index == m_TipIndex[1] ? m_Tip[1] : corner[s];
            visit(at, p.colour, u, v[s]);
        }
    }
}

int32_t QdtThunder::GetBatchVertexCount() {
    // The 2 covers the repeated end vertices of AppendStrip: 24 for a full bolt of 10 segments.
    // While shrinking this is an upper bound, as m_VisibleStart isn't subtracted.
    return IsFailed() ? 0 : m_VisibleCount + 2;
}

void QdtThunder::Draw(QmxQuimbel*, QmxQuimbelSortManager* sorter, int32_t passCode) {
    if (IsFailed() || m_Phase == QMX_THUNDER_DONE || m_VisibleCount - m_VisibleStart < 4) return;
    QmxDynamicPrimitive* strip = qmxstrand::BeginStrip(m_Primitive, sorter, m_VisibleCount - m_VisibleStart,
                                                       GetWorldMatrix(), passCode);
    if (strip == nullptr) return;
    WriteStrip([strip](const QmxVector& p, uint32_t colour, float u, float v) {
        strip->AddPCT(p.x, p.y, p.z, colour, u, v);
    });
    m_Primitive->End();
}

void QdtThunder::AppendStrip(QmxDynamicPrimitive* batch) {
    if (IsFailed() || batch == nullptr || m_Phase == QMX_THUNDER_DONE || m_VisibleCount - m_VisibleStart < 4)
        return;
    const auto* world = reinterpret_cast<const D3DXMATRIX*>(GetWorldMatrix());
    const int32_t last = m_VisibleCount - m_VisibleStart - 1;
    int32_t written = 0;
    WriteStrip([&](const QmxVector& p, uint32_t colour, float u, float v) {
        // Repeating the end vertices gives zero-area triangles that separate this strip from its
        // neighbours in the batch. The total stays even, so a following strip keeps its winding.
        const int copies = written == 0 || written == last ? 2 : 1;
        for (int c = 0; c < copies; ++c) batch->AddPCTTransformed(p.x, p.y, p.z, colour, u, v, world);
        ++written;
    });
}
