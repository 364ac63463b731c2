/*
 * Supplies the shape-specific half of a keyed particle emitter and turns its live particles into
 * draw data. The base class steps the particles; the overrides here give it start offsets,
 * companion offsets, screen angles and the drift of moving part pairs. Update steps the simulation
 * and then drops the draw buffers. The next Draw finds them null, rebuilds them from the live
 * list, sorted by depth on request, and passes them to the draw manager; further draws before
 * another Update reuse them.
 */
#include "effect/scene/qdt_particle2.h"

#include <cmath>

#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_math.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qdt_particle_shared.h"
#include "effect/scene/qmx_quimbel_draw_manager.h"
#include "effect/scene/qmx_quimbel_internal.h"

QdtParticle2::QdtParticle2(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                           const QmxMakeParams* parameters)
    : QdtKeyedEmitter(parent, control, record, parameters) {
    if (!IsFailed()) CompleteBuild(Build());
}

bool QdtParticle2::Build() {
    m_Info = TypeRecord<_qdtParticle2Info>();
    if (m_Info == nullptr) return false;
    // The view is a copy, so the velocityAligned override below changes what BuildKeyed sees and
    // leaves the record, which is read in place, as it was.
    QdtKeyedRecord view = QdtKeyedRecordOf(*m_Info);
    // The screen direction of motion needs the particles' own space.
    if (m_Info->localSpace == 0) view.velocityAligned = 0;
    if (!BuildKeyed(view, QdtKeyedForm{0.5f, true, 18, true})) return false;
    // The direction (-1, 1, lightZ) is scaled to unit length. With lightZ 2 the squared length is
    // 6, giving about (-0.408, 0.408, 0.816).
    const float lengthSq = 2.0f + m_Info->lightZ * m_Info->lightZ;
    if (lengthSq != 1.0f) {
        const float length = std::sqrt(lengthSq);
        m_Light[0] = -1.0f / length, m_Light[1] = 1.0f / length, m_Light[2] = m_Info->lightZ / length;
    } else {
        m_Light[2] = m_Info->lightZ;
    }
    if (m_Info->emissionShape == 7) {
        // Zero pairs is a valid record: no drift buffer is allocated, StartOffset returns the
        // origin and PairDrift returns zero. A negative count, or a positive one without an array,
        // fails the build.
        const int64_t pairs = m_Info->partPairCount;
        if (pairs < 0 || (pairs > 0 && !m_Info->partPairs)) return false;
        if (pairs > 0) {
            m_PairDrift = static_cast<QmxVector*>(qmx::BufferAllocZero(uint64_t(pairs) * 2 * sizeof(QmxVector)));
            if (m_PairDrift == nullptr) return false;
        }
    }
    return true;
}

QdtParticle2::~QdtParticle2() {
    FreeDrawBuffers();
    qmx::BufferFree(m_PairDrift);
    m_PairDrift = nullptr;
    ReleaseKeyed();
    FreeWorldMatrix();
}

// The buffers come from the draw manager, so they go back through it, or straight to the buffer
// heap once it is gone. Nulling both pointers matters beyond cleanup: Draw rebuilds when it finds
// both null.
void QdtParticle2::FreeDrawBuffers() {
    QmxQuimbelDrawManager* manager = QmxGetQuimbelDrawManager();
    if (manager != nullptr) {
        manager->FreeQuads(m_Quads);
        manager->FreePoints(m_Points);
    } else {
        qmx::BufferFree(m_Quads);
        qmx::BufferFree(m_Points);
    }
    m_Quads = nullptr;
    m_Points = nullptr;
}

// Places a record point by the current matrix of a part of the matrix parent. Without a parent
// that has parts, or when the part's matrix can't be had, the point is returned untransformed.
QmxVector QdtParticle2::PairPoint(int32_t part, const QmxInfoVector& point) const {
    const QmxVector p{point.x, point.y, point.z, 0.0f};
    QmxQuimbel* parent = GetMatrixParent();
    if (parent == nullptr || parent->GetPartCount() <= 0) return p;
    QmxMatrix m{};
    if (parent->GetPartWorldMatrix(&m, parent->GetWorldMatrix(), part) == 0) return p;
    return qmxparticle::Transform(p, m, true);
}

// Picks where a particle starts relative to the emitter. Each scalar drawn within one shape uses
// its own second argument to Seed, so that the box's x, y and z, for instance, don't share a seed.
QmxVector QdtParticle2::StartOffset(int32_t s, int32_t i, _qdtParticle2Item* p) {
    const _qdtParticle2Info& info = *m_Info;
    const auto radius = [&] { return RandRange(Seed(s, 10), info.shape2, info.shape1); };
    switch (info.emissionShape) {
    case 0:
    case 1:
    case 6: {
        const QmxVector d = RandomDirection(s);
        QmxVector o = qmx::Scale(d, radius());
        if (info.emissionShape == 1) o.y = std::fabs(o.y);
        return o;
    }
    case 2:
        // Centres the box on the origin: shape1 of 10 draws 0 to 10 and subtracts 5, giving x from
        // -5 to 5.
        return QmxVector{RandRange(Seed(s, 7), 0.0f, info.shape1) - info.shape1 / 2.0f,
                         RandRange(Seed(s, 8), 0.0f, info.shape2) - info.shape2 / 2.0f,
                         RandRange(Seed(s, 9), 0.0f, info.shape3) - info.shape3 / 2.0f, 0.0f};
    case 3: {
        const float r = radius();
        const int32_t t = RandIntRange(Seed(s, 11), 0, 65535);
        return QmxVector{QmxCosAngle(t) * r, 0.0f, QmxSinAngle(t) * r, 0.0f};
    }
    case 7: {
        if (info.partPairCount <= 0) return QmxVector{};
        // Deals particles out to the pairs in turn: with 3 pairs, i = 0, 1, 2, 3 gives pairs 0, 1,
        // 2, 0. The index is stored in the item below because PairDrift looks it up later.
        const int32_t pair = i % info.partPairCount;
        const _qdtParticle2PartPair& pp = info.partPairs.get()[pair];
        const QmxVector a = PairPoint(pp.partA, pp.pointA);
        const QmxVector b = PairPoint(pp.partB < 0 ? pp.partA : pp.partB, pp.pointB);
        const QmxVector d = RandomDirection(s);
        const float u = RandRange(Seed(s, 11), 0.0f, 1.0f);
        p->pair = pair;
        // A point on the segment from a to b; u = 0.25 gives three quarters of a plus one quarter
        // of b. The random direction then moves it off the segment by up to the pair's radius.
        const QmxVector on = qmx::Add(qmx::Scale(a, 1.0f - u), qmx::Scale(b, u));
        return qmx::AddScaled(on, d, RandRange(Seed(s, 10), 0.0f, pp.radius));
    }
    case 10: return VertexOffset(s, info.shape2, info.shape1);
    default: return QmxVector{};  // shapes without a rule start at the origin, not a stale offset
    }
}

// Measures how far each pair's midpoint moved since the last call, scaled by shape1. A midpoint
// going from x = 4 to x = 6 with shape1 0.5 stores a drift of 1.
void QdtParticle2::BeforeParticles() {
    if (m_Info->emissionShape != 7 || m_Info->shape1 <= 0.0f || m_PairDrift == nullptr) return;
    for (int32_t k = 0; k < m_Info->partPairCount; ++k) {
        const _qdtParticle2PartPair& pp = m_Info->partPairs.get()[k];
        const QmxVector a = PairPoint(pp.partA, pp.pointA);
        const QmxVector b = PairPoint(pp.partB < 0 ? pp.partA : pp.partB, pp.pointB);
        const QmxVector mid = qmx::Scale(qmx::Add(a, b), 0.5f);
        // The drift must be computed before the next line overwrites the previous midpoint it is
        // measured from.
        m_PairDrift[2 * k] = qmx::Scale(qmx::Sub(mid, m_PairDrift[2 * k + 1]), m_Info->shape1);
        m_PairDrift[2 * k + 1] = mid;
    }
}

QmxVector QdtParticle2::PairDrift(const _qdtParticle2Item& p) const {
    if (m_Info->emissionShape != 7 || m_Info->shape1 <= 0.0f || m_PairDrift == nullptr) return QmxVector{};
    // Keeps an index outside the record's pairs from reading beyond the two vectors held per pair.
    if (p.pair < 0 || p.pair >= m_Info->partPairCount) return QmxVector{};
    return m_PairDrift[2 * p.pair];
}

// Draws here means random numbers: it picks one offset per companion, which BuildDrawData later
// adds to the particle's position.
void QdtParticle2::DrawCompanions(_qdtParticle2Item* p) {
    const QdtKeyedRecord& r = Keyed();
    for (int32_t j = 0; j < r.companionCount && p->companions != nullptr; ++j) {
        QmxVector o{QmxRandFloatRange(r.companionStart.x, r.companionEnd.x),
                    QmxRandFloatRange(r.companionStart.y, r.companionEnd.y),
                    QmxRandFloatRange(r.companionStart.z, r.companionEnd.z), 0.0f};
        if (r.coordinateMode == 2) o = qmxparticle::Transform(o, *GetWorldMatrix(), false);
        p->companions[j] = o;
    }
}

int32_t QdtParticle2::VelocityAngle(const QmxVector& position, const QmxVector& motion) const {
    return qmxparticle::ScreenVelocityAngle(position, motion, m_Info->coordinateMode >= 2 ? nullptr : GetWorldMatrix());
}

// The world matrix is computed first because overrides such as VelocityAngle read it. Buffers are
// dropped after the step since they describe the old positions, and GetBatchVertexCount returns 0
// until Draw rebuilds them.
void QdtParticle2::Update(QmxQuimbel*) {
    if (IsFailed() || m_Info == nullptr) return;
    ComputeWorldMatrix();
    ApplyMomentums();
    StepKeyed();
    FreeDrawBuffers();
    m_EntriesWritten = 0;
}

// Relinks the live list itself instead of sorting a copy, so the order stays after drawing. The
// search runs back from the tail, so a particle already in order costs one comparison.
void QdtParticle2::SortByDepth(const QmxMatrix& sortMatrix) {
    for (_qdtParticle2Item* p = LiveHead(); p != nullptr; p = p->next)
        p->sortPosition = qmxparticle::Transform(p->position, sortMatrix, true);
    // Insertion into a new list in ascending z; equal z keeps the order.
    _qdtParticle2Item* sorted = nullptr;
    _qdtParticle2Item* tail = nullptr;
    _qdtParticle2Item* p = LiveHead();
    while (p != nullptr) {
        // Saved first, because relinking p overwrites its next pointer.
        _qdtParticle2Item* next = p->next;
        _qdtParticle2Item* after = tail;
        while (after != nullptr && after->sortPosition.z > p->sortPosition.z) after = after->previous;
        // A null after means p becomes the new head; a null next means it becomes the new tail.
        // For z = 5, 2, 5 the 2 goes in front and the second 5 stays behind the first.
        p->previous = after;
        p->next = after != nullptr ? after->next : sorted;
        if (p->next != nullptr) p->next->previous = p;
        else tail = p;
        if (after != nullptr) after->next = p;
        else sorted = p;
        p = next;
    }
    SetLiveHead(sorted);
}

void QdtParticle2::BuildDrawData() {
    const _qdtParticle2Info& info = *m_Info;
    m_EntriesWritten = 0;
    const bool local = info.localSpace != 0;
    if (info.depthSort != 0 && local && g_QmxEnv != nullptr) {
        QmxMatrix sortMatrix = *g_QmxEnv->GetViewMatrix();
        // Takes depth in view space. The condition must match the one by which Draw picks its
        // matrix, or particles would be sorted by other positions than those drawn.
        if (info.coordinateMode < 2 && info.emissionShape != 6) qmx::scene::PreMultiply(&sortMatrix, GetWorldMatrix());
        SortByDepth(sortMatrix);
    }
    const int64_t k = info.companionCount > 0 ? info.companionCount : 0;
    // Worked out in 64 bits so the range test below sees the true product: 1000 particles with 3
    // companions need 4000 entries.
    const int64_t count = int64_t{GetLiveCount()} * (k + 1);
    if (count == 0 || count > 0x7FFFFFFF) return;
    QmxQuimbelDrawManager* manager = QmxGetQuimbelDrawManager();
    if (manager == nullptr) return;
    const bool points = info.drawMode == 7;
    if (points) m_Points = manager->AllocPoints(static_cast<int32_t>(count));
    else if (info.drawMode == 5 || info.drawMode == 6) m_Quads = manager->AllocQuads(static_cast<int32_t>(count));
    if (m_Points == nullptr && m_Quads == nullptr) return;
    int32_t n = 0;
    for (const _qdtParticle2Item* p = LiveHead(); p != nullptr; p = p->next) {
        // Pass -1 writes the particle itself and the rest its companions, which share its colour,
        // size, cell and angle. The buffer was sized from GetLiveCount, so the list must hold
        // exactly that many items.
        for (int64_t j = -1; j < k; ++j) {
            QmxVector at = p->position;
            if (j >= 0) at = qmx::Add(at, p->companions[j]);
            if (points) {
                m_Points[n] = QmxParticlePoint{at.x, at.y, at.z, p->colour, 1.0f};
            } else {
                m_Quads[n] = QmxParticleQuad{at.x, at.y, at.z, p->colour, 2.0f * p->halfWidth, 2.0f * p->halfHeight,
                                             p->uLeft, p->vTop, p->uRight, p->vBottom, static_cast<uint32_t>(p->angle)};
            }
            ++n;
        }
    }
    m_EntriesWritten = n;
}

void QdtParticle2::Draw(QmxQuimbel*, QmxQuimbelSortManager*, int32_t) {
    if (IsFailed() || m_Info == nullptr) return;
    QmxQuimbelDrawManager* manager = QmxGetQuimbelDrawManager();
    if (manager == nullptr) return;
    const _qdtParticle2Info& info = *m_Info;
    // With no live particles both pointers stay null, and the branches below then submit nothing.
    if (m_Quads == nullptr && m_Points == nullptr) BuildDrawData();
    const QmxMatrix* m =
        info.localSpace != 0 && info.coordinateMode < 2 && info.emissionShape != 6 ? GetWorldMatrix() : nullptr;
    const bool queue = IsBatchRecord() != 0;
    if ((info.drawMode == 5 || info.drawMode == 6) && m_Quads != nullptr) {
        if (info.drawMode == 5) {
            if (queue) manager->QueueQuads(this, m_Quads, m_EntriesWritten, m);
            else manager->DrawQuads(this, m_Quads, m_EntriesWritten, m);
        } else {
            if (queue) manager->QueueShadedQuads(this, m_Quads, m_EntriesWritten, m, m_Light);
            else manager->DrawShadedQuads(this, m_Quads, m_EntriesWritten, m, m_Light);
        }
    } else if (info.drawMode == 7 && m_Points != nullptr) {
        // Point entries carry no size from the particle, so the record's width applies to the
        // whole list.
        if (queue) manager->QueuePoints(this, m_Points, m_EntriesWritten, m, info.width);
        else manager->DrawPoints(this, m_Points, m_EntriesWritten, m, info.width);
    }
}
