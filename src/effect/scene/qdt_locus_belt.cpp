/*
 * Turns the recent path of a node into a tapering, fading ribbon that faces the camera. Build
 * sizes the history, ring and edge arrays; Update shifts the history, then runs BuildEdges,
 * SetColours and SetTextureCoordinates in that order, because distance texturing measures finished
 * edges. Draw and AppendToBatch only read the edge array, so they show the result of the last
 * Update. With fewer than two valid history entries there is no segment, and nothing is built or
 * drawn.
 */
#include "effect/scene/qdt_locus_belt.h"

#include <cmath>

#include "effect/core/draw/esc_texture.h"
#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/draw/qmx_qdt_primitive.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/qm_variant.h"
#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_interpolation.h"
#include "effect/core/qmx_math.h"
#include "effect/scene/qdt_particle_shared.h"
#include "effect/scene/qdt_strand_shared.h"
#include "effect/scene/qmx_quimbel_internal.h"

namespace {

constexpr float kBeltEpsilon = 1e-7f;

// Scales the material's alpha by the belt alpha and keeps its RGB bits. The belt alpha is
// truncated first and the division drops the remainder: material alpha 128 with 127.9 gives 128 *
// 127 / 255 = 63.
uint32_t BeltColour(uint32_t material, float alpha) {
    const int32_t a = qmxparticle::Truncate(alpha);
    const uint32_t scaled = uint32_t(int64_t(material >> 24) * a / 255);
    return scaled << 24 | (material & 0x00FFFFFFu);
}

}  // namespace

QdtLocusBelt::QdtLocusBelt(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                           const QmxMakeParams* parameters)
    : QdtDrawable(parent, control, record, parameters) {
    if (IsFailed()) return;
    MakeOwnTinyData(1)[0].SetInt(QMX_BELT_RESET);
    if (!Build()) Fail();
}

bool QdtLocusBelt::Build() {
    m_Material = FindMaterial(0);
    m_Texture = FindTexture(0);
    m_Info = TypeRecord<_qdtLocusBeltInfo>();
    if (m_Material == nullptr || m_Texture == nullptr || m_Info == nullptr) return false;
    const _qdtLocusBeltInfo& in = *m_Info;
    // Written as a negated comparison so that NaN is refused too; later code divides by this
    // length.
    if (!(in.textureLength >= kBeltEpsilon)) return false;
    m_Length = in.historyLength;
    m_Segments = in.segments;
    // Interpolation values other than 1 resample linearly.
    if (in.interpolation != 1 && m_Length <= m_Segments) m_Segments = m_Length - 1;
    // A history of fewer than two entries or no segment has no ribbon (and no step to divide by).
    if (m_Length < 2 || m_Segments < 1 || m_Segments >= (1 << 28)) return false;
    // The limit above keeps 2 * m_Segments + 2 within int32_t. With linear resampling, a history
    // of 8 and 20 requested segments end up as 7 segments, 8 ring points and 16 vertices.
    m_RingCount = m_Segments + 1;
    m_LargestVertexCount = m_VertexCount = 2 * m_Segments + 2;
    m_History = qmxstrand::NewPoints(m_Length);
    m_Ring = qmxstrand::NewPoints(m_RingCount);
    m_Edges = static_cast<QmxBeltEdge*>(qmx::BufferAllocZero(uint64_t(m_RingCount) * sizeof(QmxBeltEdge)));
    if (m_History == nullptr || m_Ring == nullptr || m_Edges == nullptr) return false;
    for (int32_t i = 0; i < m_Length; ++i) m_History[i] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int32_t i = 0; i < m_RingCount; ++i) m_Ring[i] = {0.0f, 0.0f, 0.0f, 0.0f};

    m_HeadHalfWidth = in.headWidth * 0.5f;
    // A zero head width would lose the side direction, since BuildEdges scales the side vector by
    // this value and later normalizes it again.
    if (!(m_HeadHalfWidth >= kBeltEpsilon)) m_HeadHalfWidth = kBeltEpsilon;
    m_AlphaStep = (float(in.tailAlpha) - float(in.headAlpha)) / float(m_Segments);
    const uint32_t material = m_Material->GetColor();
    for (int32_t i = 0; i < m_RingCount; ++i) {
        m_Edges[i].colour = BeltColour(material, float(in.headAlpha) + float(i) * m_AlphaStep);
        m_Edges[i].u = float(i) * (in.textureLength / float(m_Segments));
    }
    m_LeftV = 0.0f;
    m_RightV = 1.0f;
    m_HalfWidthStep = (in.tailWidth - in.headWidth) * 0.5f / float(m_Segments);
    if (in.interpolation == 1) {
        m_Spline = new QmxInterpolationKBSpline(0);
        if (m_Spline == nullptr || m_Spline->IsFailed()) return false;
    }
    if (in.spaceMode == 1) {
        m_DrawMatrix = static_cast<QmxMatrix*>(qmx::BufferAlloc(sizeof(QmxMatrix)));
        if (m_DrawMatrix == nullptr) return false;
        qmx::scene::SetIdentity(m_DrawMatrix);
    }
    m_Primitive = qmxstrand::MakeDynamicPrimitive(this);
    return m_Primitive != nullptr;
}

QdtLocusBelt::~QdtLocusBelt() {
    FreeWorldMatrix();
    qmx::BufferFree(m_DrawMatrix);
    FreeOwnTinyData();
    delete m_Spline;
    qmxstrand::DeletePoints(m_Ring);
    qmxstrand::DeletePoints(m_History);
    qmx::BufferFree(m_Edges);
    delete m_Primitive;
}

int32_t QdtLocusBelt::State() const {
    const QmVariant* tiny = GetTinyData();
    return tiny != nullptr && GetTinyCount() > 0 ? tiny[0].GetInt() : QMX_BELT_FOLLOW;
}

void QdtLocusBelt::Update(QmxQuimbel*) {
    if (IsFailed()) return;
    const float dt = GetTimeScale();
    const float before = m_Accumulated;
    const float after = before + dt;
    ComputeWorldMatrix();
    QmxMatrix* world = GetWorldMatrix();
    // In draw-matrix mode the node's transform moves to m_DrawMatrix and the world matrix restarts
    // from identity before the position is read, so the transform is left to the draw and stays
    // out of the history.
    if (m_DrawMatrix != nullptr && world != nullptr) {
        *m_DrawMatrix = *world;
        qmx::scene::SetIdentity(world);
    }
    ApplyMomentums();
    const QmxVector position =
        world != nullptr ? QmxVector{world->m[3][0], world->m[3][1], world->m[3][2], 0.0f} : QmxVector{};
    int32_t state = State();
    // Filling every entry with the current position prevents a streak from the old place. The
    // ribbon stays hidden until two ticks are counted, and writing back the follow state makes the
    // reset run once.
    if (state == QMX_BELT_RESET) {
        m_Valid = 0;
        for (int32_t i = 0; i < m_Length; ++i) m_History[i] = position;
        state = QMX_BELT_FOLLOW;
        SetTinyDataS32(0, state);
    }
    const bool tick = qmxstrand::SampleTick(before, after) && state != QMX_BELT_FROZEN;
    if (tick) {
        // Runs from the tail down so each entry is copied before it is overwritten. After a
        // release entry 0 is no longer refreshed, so copies of it move down and the tail catches
        // up with the head.
        for (int32_t j = m_Length - 1; j >= 1; --j) m_History[j] = m_History[j - 1];
        if (m_Valid < m_Length) ++m_Valid;
    }
    // Frames shorter than one unit also move the head between ticks, which keeps the ribbon
    // attached to the node.
    if ((tick || dt < 1.0f) && state == QMX_BELT_FOLLOW) m_History[0] = position;
    if (m_Valid < 2) {
        m_Accumulated = after;
        return;
    }
    m_Scroll = QmxFrac(m_Scroll + qmxstrand::Length(qmx::Sub(m_History[1], m_History[0])) / m_Info->textureLength);
    BuildEdges(dt);
    SetColours();
    SetTextureCoordinates();
    m_Accumulated = after;
}

// Fills the ring from the valid history, then offsets each ring point to both sides by its half
// width. A frame longer than one unit passes 1 / dt to the resampler, 0.5 for dt = 2, and skips
// the direct copy.
void QdtLocusBelt::BuildEdges(float dt) {
    const _qdtLocusBeltInfo& in = *m_Info;
    const int32_t n = m_RingCount;
    const bool stretched = dt > 1.0f;
    const float stretch = stretched ? 1.0f / dt : 1.0f;
    if (m_Spline != nullptr) {
        qmxstrand::ResampleSpline(m_Spline, m_History, m_Valid, m_Ring, n, stretch, !stretched);
    } else if (!stretched && m_Length == n) {
        for (int32_t i = 0; i < n; ++i) m_Ring[i] = m_History[i];
        // While the history fills, only valid entries are drawn, and taper and fade are spread
        // over them: 3 valid of 8 give 6 vertices, and both steps divide by 2. The flag then makes
        // SetColours apply the changing alpha step.
        m_VertexCount = 2 * m_Valid;
        m_HalfWidthStep = (in.tailWidth - in.headWidth) * 0.5f / float(m_Valid - 1);
        m_AlphaStep = (float(in.tailAlpha) - float(in.headAlpha)) / float(m_Valid - 1);
        m_VertexCountChanged = m_LargestVertexCount != m_VertexCount;
    } else {
        qmxstrand::ResampleLinear(m_History, m_Valid, m_Ring, n, stretch, !stretched);
    }
    const QmxVector camera = qmxstrand::CameraPosition();
    if (std::fabs(in.cameraPull) > kBeltEpsilon) {
        const QmxVector d = qmx::NormalizedUnlessZeroOrUnit(qmx::Sub(camera, m_Ring[0]));
        for (int32_t i = 0; i < n; ++i) m_Ring[i] = qmx::AddScaled(m_Ring[i], d, in.cameraPull);
    }
    QmxVector side = m_LastSide;
    const QmxVector head = qmx::Sub(m_Ring[0], m_Ring[1]);
    // The cross product is perpendicular to both ribbon and view direction, which turns the ribbon
    // face-on. When the first two points coincide it has no direction, so the last good side is
    // reused.
    if (qmxstrand::Length(head) > kBeltEpsilon) {
        side = qmx::Scale(qmxstrand::Normalized(qmx::Cross(head, qmx::Sub(camera, m_Ring[0]))), m_HeadHalfWidth);
        m_LastSide = side;
    }
    m_Edges[0].left = qmx::Add(m_Ring[0], side);
    m_Edges[0].right = qmx::Sub(m_Ring[0], side);
    float w = m_HeadHalfWidth;
    const int32_t edges = m_VertexCount / 2;
    for (int32_t i = 1; i < edges && i < n; ++i) {
        // Widths 4 to 0 over 4 segments start at half width 2 and step by -0.5 to 1.5, 1, 0.5 and
        // 0. With sideMode 0 the head's direction serves the whole ribbon; otherwise each segment
        // finds its own, and a zero-length one inherits the previous.
        w += m_HalfWidthStep;
        if (in.sideMode != 0) {
            const QmxVector s = qmx::Sub(m_Ring[i - 1], m_Ring[i]);
            if (qmxstrand::Length(s) > kBeltEpsilon) side = qmx::Cross(s, qmx::Sub(camera, m_Ring[i]));
        }
        side = qmx::Scale(qmxstrand::Normalized(side), w);
        m_Edges[i].left = qmx::Add(m_Ring[i], side);
        m_Edges[i].right = qmx::Sub(m_Ring[i], side);
    }
}

void QdtLocusBelt::SetColours() {
    if (m_Material->IsColorDirty() == 0 && !m_VertexCountChanged) return;
    const uint32_t material = m_Material->GetColor();
    for (int32_t i = 0; i < m_RingCount; ++i)
        m_Edges[i].colour = BeltColour(material, float(m_Info->headAlpha) + float(i) * m_AlphaStep);
    m_Edges[m_RingCount - 1].colour = BeltColour(material, float(m_Info->tailAlpha));
    m_Material->ClearColorDirty();
}

void QdtLocusBelt::SetTextureCoordinates() {
    const bool distance = m_Info->distanceTexturing != 0;
    if (!distance && m_Texture->IsChanged() == 0) return;
    const float* uv = m_Texture->m_Values;
    const int32_t n = m_RingCount;
    float u = 0.0f;
    if (!distance) {
        const int32_t steps = m_VertexCount / 2 - 1;
        const float du = steps > 0 ? (uv[2] - uv[0]) / float(steps) * m_Info->textureLength : 0.0f;
        u = uv[0];
        for (int32_t i = 0; i < n; ++i, u += du) m_Edges[i].u = u;
        m_Texture->ClearChanged();
    } else {
        // u starts at m_Scroll and drops by the centre-line distance between neighbouring edges
        // over textureLength: a gap of 3 with length 6 lowers it by 0.5.
        u = m_Scroll;
        float du = 0.0f;
        for (int32_t i = 0; i < n; ++i) {
            if (i < n - 1) {
                const QmxVector a = qmxstrand::Lerp(m_Edges[i].left, m_Edges[i].right, 0.5f);
                const QmxVector b = qmxstrand::Lerp(m_Edges[i + 1].left, m_Edges[i + 1].right, 0.5f);
                du = -qmxstrand::Length(qmx::Sub(a, b)) / m_Info->textureLength;
            }
            m_Edges[i].u = u;
            u += du;
        }
    }
    m_Edges[n - 1].u = u;
    m_LeftV = uv[1];
    m_RightV = uv[3];
}

void QdtLocusBelt::Draw(QmxQuimbel*, QmxQuimbelSortManager* sorter, int32_t passCode) {
    if (IsFailed() || m_Valid < 2) return;
    QmxDynamicPrimitive* strip = qmxstrand::BeginStrip(m_Primitive, sorter, m_VertexCount, m_DrawMatrix, passCode);
    if (strip == nullptr) return;
    for (int32_t i = 0; i < m_VertexCount / 2; ++i) {
        const QmxBeltEdge& e = m_Edges[i];
        strip->AddPCT(e.left.x, e.left.y, e.left.z, e.colour, e.u, m_LeftV);
        strip->AddPCT(e.right.x, e.right.y, e.right.z, e.colour, e.u, m_RightV);
    }
    m_Primitive->End();
}

// The two extra vertices are the repeated first and last ones that AppendToBatch writes, so the
// two methods must agree.
int32_t QdtLocusBelt::GetBatchVertexCount() {
    return !IsFailed() && m_Valid > 1 ? m_VertexCount + 2 : 0;
}

void QdtLocusBelt::AppendToBatch(void* batch) {
    if (IsFailed() || m_Valid < 2 || batch == nullptr) return;
    auto* strip = static_cast<QmxDynamicPrimitive*>(batch);
    const QmxBeltEdge& first = m_Edges[0];
    // Repeating the first left vertex here and the last right one at the end makes zero-area
    // triangles, which let separate ribbons share one strip without a visible join.
    strip->AddPCT(first.left.x, first.left.y, first.left.z, first.colour, first.u, m_LeftV);
    const int32_t edges = m_VertexCount / 2;
    for (int32_t i = 0; i < edges; ++i) {
        const QmxBeltEdge& e = m_Edges[i];
        strip->AddPCT(e.left.x, e.left.y, e.left.z, e.colour, e.u, m_LeftV);
        strip->AddPCT(e.right.x, e.right.y, e.right.z, e.colour, e.u, m_RightV);
    }
    const QmxBeltEdge& last = m_Edges[edges - 1];
    strip->AddPCT(last.right.x, last.right.y, last.right.z, last.colour, last.u, m_RightV);
}
