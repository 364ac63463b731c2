/*
 * Draws a ribbon between two moving edges, each of which can be anchored to a reference node. On a
 * tick, Update shifts both histories and Record asks EdgePoint for new heads; BuildEdges then
 * resamples them into paired ring points, applies camera pull and Spread, and fills the edges that
 * texturing and Draw read. Both sides share one valid count, so they must be shifted together.
 * Tiny-data slot 0 uses the belt states, and fewer than two valid entries draw nothing.
 */
#include "effect/scene/qdt_locus_flag.h"

#include <cmath>

#include "effect/core/draw/esc_texture.h"
#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/draw/qmx_qdt_primitive.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/qm_variant.h"
#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_interpolation.h"
#include "effect/core/qmx_material.h"
#include "effect/core/qmx_math.h"
#include "effect/scene/qdt_locus_belt.h"
#include "effect/scene/qdt_particle_shared.h"
#include "effect/scene/qdt_strand_shared.h"
#include "effect/scene/qmx_quimbel_internal.h"

namespace {

constexpr float kFlagEpsilon = 1e-7f;
// A full turn is 65536 angle units, so one degree is 65536 / 360, about 182.044.
constexpr float kFlagDegreesToAngle = 182.04445f;

// Fades the edge's own alpha linearly from head / 255 to tail / 255 of its value. For alpha 255,
// head 255, tail 0 and 4 segments, point 1 gets 255 - 63.75 = 191.25, stored as 191.
uint32_t FlagAlphaColour(uint32_t edge, int32_t head, int32_t tail, int32_t i, int32_t segments) {
    const float a = float(edge >> 24);
    const float alpha = a * float(head) / 255.0f + float(i) * a * (float(tail) - float(head)) / (255.0f * float(segments));
    return uint32_t(qmxparticle::Truncate(alpha)) << 24 | (edge & 0x00FFFFFFu);
}

}  // namespace

QdtLocusFlag::QdtLocusFlag(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                           const QmxMakeParams* parameters)
    : QdtDrawable(parent, control, record, parameters) {
    if (IsFailed()) return;
    MakeOwnTinyData(1)[0].SetInt(QMX_BELT_RESET);
    qmx::scene::SetIdentity(&m_Scratch);
    if (!Build()) {
        // Release clears the pointers it frees, so the destructor can run it again after a failed
        // Build.
        Release();
        Fail();
    }
}

bool QdtLocusFlag::Build() {
    m_Material = FindMaterial(0);
    m_Texture = FindTexture(0);
    m_Info = TypeRecord<_qdtLocusFlagInfo>();
    if (m_Material == nullptr || m_Texture == nullptr || m_Info == nullptr) return false;
    const _qdtLocusFlagInfo& in = *m_Info;
    if (!(in.textureLength >= kFlagEpsilon)) return false;
    m_Length = in.historyLength;
    m_Segments = in.segments;
    // Interpolation values other than 1 resample linearly.
    if (in.interpolation != 1 && m_Segments >= m_Length) m_Segments = m_Length - 1;
    if (m_Length < 2 || m_Segments < 1 || m_Segments >= (1 << 28)) return false;
    m_RingCount = m_Segments + 1;
    m_HistoryA = qmxstrand::NewPoints(m_Length);
    m_HistoryB = qmxstrand::NewPoints(m_Length);
    m_RingA = qmxstrand::NewPoints(m_RingCount);
    m_RingB = qmxstrand::NewPoints(m_RingCount);
    m_Edges = static_cast<QmxFlagEdge*>(qmx::BufferAllocZero(uint64_t(m_RingCount) * sizeof(QmxFlagEdge)));
    if (m_HistoryA == nullptr || m_HistoryB == nullptr || m_RingA == nullptr || m_RingB == nullptr ||
        m_Edges == nullptr)
        return false;
    for (int32_t i = 0; i < m_Length; ++i) m_HistoryA[i] = m_HistoryB[i] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int32_t i = 0; i < m_RingCount; ++i) {
        m_RingA[i] = m_RingB[i] = {0.0f, 0.0f, 0.0f, 0.0f};
        QmxFlagEdge& e = m_Edges[i];
        // The base colours hold the alpha ramp without the material, so Update can blend from them
        // at each material change without compounding earlier blends.
        e.colourA = e.baseA = FlagAlphaColour(in.edgeA.colour, in.headAlpha, in.tailAlpha, i, m_Segments);
        e.colourB = e.baseB = FlagAlphaColour(in.edgeB.colour, in.headAlpha, in.tailAlpha, i, m_Segments);
        e.u = float(i) * (in.textureLength / float(m_Segments));
    }
    m_VA = 0.0f;
    m_VB = 1.0f;
    if (in.interpolation == 1) {
        m_SplineA = new QmxInterpolationKBSpline(0);
        m_SplineB = new QmxInterpolationKBSpline(0);
        if (m_SplineA == nullptr || m_SplineB == nullptr) return false;
    }
    m_Primitive = qmxstrand::MakeDynamicPrimitive(this);
    return m_Primitive != nullptr;
}

void QdtLocusFlag::Release() {
    FreeWorldMatrix();
    delete m_SplineA;
    delete m_SplineB;
    m_SplineA = m_SplineB = nullptr;
    qmx::BufferFree(m_Edges);
    m_Edges = nullptr;
    qmxstrand::DeletePoints(m_RingA);
    qmxstrand::DeletePoints(m_RingB);
    qmxstrand::DeletePoints(m_HistoryA);
    qmxstrand::DeletePoints(m_HistoryB);
    m_RingA = m_RingB = m_HistoryA = m_HistoryB = nullptr;
}

QdtLocusFlag::~QdtLocusFlag() {
    Release();
    FreeOwnTinyData();
    delete m_Primitive;
}

// Finds an edge's point by treating the node's position as local to the reference, shifted by the
// edge offset. With no reference, offset (0, 1, 0) and node position (5, 0, 0) give (5, 1, 0). It
// returns false only for kind 3 without a parent, and Record then leaves entry 0 as it was.
bool QdtLocusFlag::EdgePoint(const _qdtLocusFlagEdge& edge, QmxVector* out) {
    QmxMatrix m{};
    qmx::scene::SetIdentity(&m);
    if (edge.referenceKind != 0) {
        QmxQuimbel* reference = nullptr;
        switch (edge.referenceKind) {
        case 1: reference = GetParent(); break;
        case 2: reference = FindByIdInTree(edge.referenceId); break;
        case 3:
            if (GetParent() == nullptr) return false;
            reference = GetParent()->FindByIdInTree(edge.referenceId);
            break;
        case 4: reference = GetRoot()->FindByIdInTree(edge.referenceId); break;
        default: break;  // the last reference matrix again
        }
        // If the lookup yields no node or no world matrix, m_Scratch still holds the last matrix
        // fetched for either edge, and that one is used.
        if (reference != nullptr && reference->GetWorldMatrix() != nullptr) {
            m_Scratch = *reference->GetWorldMatrix();
            if (edge.partIndex >= 0) reference->GetPartWorldMatrix(&m_Scratch, &m_Scratch, edge.partIndex);
        }
        // Taking only the translation row leaves the rotation and scale at identity, so the offset
        // runs along the world axes.
        if (edge.translationOnly == 1) {
            for (int c = 0; c < 3; ++c) m.m[3][c] = m_Scratch.m[3][c];
        } else {
            m = m_Scratch;
        }
    }
    const QmxVector p = qmxstrand::Transform({edge.offset[0], edge.offset[1], edge.offset[2], 0.0f}, m);
    for (int c = 0; c < 3; ++c) m.m[3][c] = (&p.x)[c];
    const QmxMatrix* world = GetWorldMatrix();
    const QmxVector position =
        world != nullptr ? QmxVector{world->m[3][0], world->m[3][1], world->m[3][2], 0.0f} : QmxVector{};
    *out = qmxstrand::Transform(position, m);
    return true;
}

// Entry 0 of both histories from the current edge points; with all, every entry copies it.
void QdtLocusFlag::Record(bool all) {
    QmxVector p{};
    if (EdgePoint(m_Info->edgeA, &p)) m_HistoryA[0] = p;
    if (EdgePoint(m_Info->edgeB, &p)) m_HistoryB[0] = p;
    if (!all) return;
    for (int32_t i = 1; i < m_Length; ++i) {
        m_HistoryA[i] = m_HistoryA[0];
        m_HistoryB[i] = m_HistoryB[0];
    }
}

void QdtLocusFlag::Update(QmxQuimbel*) {
    if (IsFailed()) return;
    const float dt = GetTimeScale();
    const float before = m_Accumulated;
    const float after = before + dt;
    ComputeWorldMatrix();
    ApplyMomentums();
    int32_t state = GetTinyData()[0].GetInt();
    // Reset puts every entry of both histories on the current edge points, so the new trail has no
    // streak from the old place.
    if (state == QMX_BELT_RESET) {
        m_Valid = 0;
        Record(true);
        state = QMX_BELT_FOLLOW;
        SetTinyDataS32(0, state);
    }
    if (qmxstrand::SampleTick(before, after) && state != QMX_BELT_FROZEN) {
        // Both sides shift together to keep entries paired by age. Entry 0 is recorded again only
        // while following, so a released flag shrinks onto its last head edge.
        for (int32_t j = m_Length - 1; j >= 1; --j) {
            m_HistoryA[j] = m_HistoryA[j - 1];
            m_HistoryB[j] = m_HistoryB[j - 1];
        }
        if (state == QMX_BELT_FOLLOW) Record(false);
        if (m_Valid < m_Length) ++m_Valid;
        if (m_Valid > 1) {
            // The scroll advances by the distance the centre line moved on this tick. If the head
            // was not recorded, entries 0 and 1 are equal and it stays put.
            const QmxVector c0 = qmxstrand::Lerp(m_HistoryA[0], m_HistoryB[0], 0.5f);
            const QmxVector c1 = qmxstrand::Lerp(m_HistoryA[1], m_HistoryB[1], 0.5f);
            m_Scroll += qmxstrand::Length(qmx::Sub(c0, c1)) / m_Info->textureLength;
        }
    }
    if (m_Valid < 2) {
        // Stored on this early exit too, because the next tick test starts from it.
        m_Accumulated = after;
        return;
    }
    BuildEdges();
    if (m_Material->IsColorDirty() != 0) {
        const uint32_t material = m_Material->GetColor();
        for (int32_t i = 0; i < m_RingCount; ++i) {
            m_Edges[i].colourA = QmxBlendColor(m_Edges[i].baseA, material, 4);
            m_Edges[i].colourB = QmxBlendColor(m_Edges[i].baseB, material, 4);
        }
    }
    SetTextureCoordinates();
    m_Accumulated = after;
}

void QdtLocusFlag::BuildEdges() {
    const int32_t n = m_RingCount;
    if (m_SplineA != nullptr) {
        qmxstrand::ResampleSpline(m_SplineA, m_HistoryA, m_Valid, m_RingA, n, 1.0f, true);
        qmxstrand::ResampleSpline(m_SplineB, m_HistoryB, m_Valid, m_RingB, n, 1.0f, true);
    } else if (m_Length == n && m_Valid == m_Length) {
        // A direct copy needs one valid history entry per ring point; a partly filled history is
        // resampled instead, since Draw uses the whole ring.
        for (int32_t i = 0; i < n; ++i) {
            m_RingA[i] = m_HistoryA[i];
            m_RingB[i] = m_HistoryB[i];
        }
    } else {
        qmxstrand::ResampleLinear(m_HistoryA, m_Valid, m_RingA, n, 1.0f, true);
        qmxstrand::ResampleLinear(m_HistoryB, m_Valid, m_RingB, n, 1.0f, true);
    }
    const float pull = m_Info->cameraPull;
    if (std::fabs(pull) > kFlagEpsilon) {
        // Edge A's head sets one direction for both rings, so the pull moves the ribbon without
        // changing its width. Only the ring copies change, so it does not build up in the
        // histories.
        const QmxVector d = qmx::NormalizedUnlessZeroOrUnit(qmx::Sub(qmxstrand::CameraPosition(), m_RingA[0]));
        for (int32_t i = 0; i < n; ++i) {
            m_RingA[i] = qmx::AddScaled(m_RingA[i], d, pull);
            m_RingB[i] = qmx::AddScaled(m_RingB[i], d, pull);
        }
    }
    Spread();
    for (int32_t i = 0; i < n; ++i) {
        m_Edges[i].a = m_RingA[i];
        m_Edges[i].b = m_RingB[i];
    }
}

// Moves ring points along the line between the edges. Take amount 0.5 on both edges and 4
// segments: mode 1 grows linearly, adding a quarter of the gap per side at point 2 and half at
// point 4, which doubles the width there. Mode 2 follows half a sine wave in steps of 45 degrees,
// or 8192 units, so it peaks at point 2 and returns to about zero at the tail.
void QdtLocusFlag::Spread() {
    const _qdtLocusFlagEdge& ea = m_Info->edgeA;
    const _qdtLocusFlagEdge& eb = m_Info->edgeB;
    if (ea.spreadMode <= 0 && eb.spreadMode <= 0) return;
    const float s = float(m_Segments);
    const int32_t stepA = qmxparticle::Truncate(180.0f / s * kFlagDegreesToAngle);
    const int32_t stepB = stepA;
    for (int32_t i = 1; i < m_RingCount; ++i) {
        // Taken before either point moves, so both edges use the original gap. Point 0 is left out
        // because both modes add nothing there.
        const QmxVector d = qmx::Sub(m_RingA[i], m_RingB[i]);
        if (ea.spreadMode == 1) m_RingA[i] = qmx::AddScaled(m_RingA[i], d, float(i) * (ea.spreadAmount / s));
        if (ea.spreadMode == 2)
            m_RingA[i] = qmx::AddScaled(m_RingA[i], d, QmxSinAngle(int32_t(uint32_t(i) * uint32_t(stepA))) * ea.spreadAmount);
        if (eb.spreadMode == 1) m_RingB[i] = qmx::AddScaled(m_RingB[i], d, -float(i) * (eb.spreadAmount / s));
        if (eb.spreadMode == 2)
            m_RingB[i] = qmx::AddScaled(m_RingB[i], d, -QmxSinAngle(int32_t(uint32_t(i) * uint32_t(stepB))) * eb.spreadAmount);
    }
}

void QdtLocusFlag::SetTextureCoordinates() {
    const bool distance = m_Info->distanceTexturing != 0;
    if (!distance && m_Texture->IsChanged() == 0) return;
    const float* uv = m_Texture->m_Values;
    const int32_t n = m_RingCount;
    if (!distance) {
        const float du = (uv[2] - uv[0]) / float(m_Segments) * m_Info->textureLength;
        for (int32_t i = 0; i < n; ++i) m_Edges[i].u = uv[0] + float(i) * du;
        m_Texture->ClearChanged();
    } else {
        // Distance mode lays u out again on each call, falling from m_Scroll by centre-line
        // distance over textureLength, so stretched segments show more texture.
        float u = m_Scroll;
        float du = 0.0f;
        for (int32_t i = 0; i < n; ++i) {
            if (i < n - 1) {
                const QmxVector a = qmxstrand::Lerp(m_Edges[i].a, m_Edges[i].b, 0.5f);
                const QmxVector b = qmxstrand::Lerp(m_Edges[i + 1].a, m_Edges[i + 1].b, 0.5f);
                du = -qmxstrand::Length(qmx::Sub(a, b)) / m_Info->textureLength;
            }
            m_Edges[i].u = u;
            u += du;
        }
    }
    m_VA = uv[1];
    m_VB = uv[3];
}

// Equals 2 * m_RingCount, the count Draw submits, and does not depend on m_Valid.
int32_t QdtLocusFlag::GetBatchVertexCount() {
    return IsFailed() ? 0 : 2 * m_Segments + 2;
}

void QdtLocusFlag::Draw(QmxQuimbel*, QmxQuimbelSortManager* sorter, int32_t passCode) {
    if (IsFailed() || m_Valid < 2) return;
    // No matrix is passed, because EdgePoint has already applied the reference transforms to the
    // points.
    QmxDynamicPrimitive* strip = qmxstrand::BeginStrip(m_Primitive, sorter, 2 * m_RingCount, nullptr, passCode);
    if (strip == nullptr) return;
    for (int32_t i = 0; i < m_RingCount; ++i) {
        const QmxFlagEdge& e = m_Edges[i];
        strip->AddPCT(e.a.x, e.a.y, e.a.z, e.colourA, e.u, m_VA);
        strip->AddPCT(e.b.x, e.b.y, e.b.z, e.colourB, e.u, m_VB);
    }
    m_Primitive->End();
}
