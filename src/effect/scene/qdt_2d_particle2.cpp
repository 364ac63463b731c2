/*
 * Runs a keyed particle emitter whose particles are drawn as flat quads sized in pixels.
 * Construction sizes one quad buffer for the full pool and fixes the companion offsets; Update
 * then steps the particles and flattens the live list into that buffer. Draw reads the quads the
 * last Update left, so it can run again without stepping the particles, and applies the view and
 * world matrices at that point.
 */
#include "effect/scene/qdt_2d_particle2.h"

#include "effect/core/draw/qmx_directx_device.h"
#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/draw/qmx_qdt_primitive.h"
#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_math.h"
#include "effect/scene/qdt_particle_shared.h"
#include "effect/scene/qmx_quimbel_internal.h"

namespace {

constexpr uint32_t k2DParticle2Format = 2;
constexpr uint32_t k2DParticle2Options = 2;

}  // namespace

Qdt2DParticle2::Qdt2DParticle2(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                               const QmxMakeParams* parameters)
    : QdtKeyedEmitter(parent, control, record, parameters) {
    if (!IsFailed()) CompleteBuild(Build());
}

bool Qdt2DParticle2::Build() {
    m_Info = TypeRecord<_qdt2DParticle2Info>();
    if (m_Info == nullptr) return false;
    if (!BuildKeyed(QdtKeyedRecordOf(*m_Info), QdtKeyedForm{1.0f, false, 17, false})) return false;
    const int64_t k = m_Info->companionCount;
    // Each particle needs one quad for itself plus one per companion: 100 particles with 3
    // companions take 400. The product is formed in 64 bits so that the limits below see the full
    // size before it is narrowed to int32_t.
    const int64_t capacity = int64_t{m_Info->maximumParticles} * (k + 1);
    const uint64_t bytes = uint64_t(capacity) * sizeof(QmxParticleQuad);
    if (capacity > 0x7FFFFFFF || bytes > 0xFFFFFFFFu) return false;
    m_Quads = static_cast<QmxParticleQuad*>(qmx::BufferAllocZero(bytes));
    // A capacity of zero is valid, so a null buffer counts as a failure only when quads were asked
    // for.
    if (m_Quads == nullptr && capacity > 0) return false;
    m_Capacity = static_cast<int32_t>(capacity);
    DrawPoolCompanions();
    return true;
}

void Qdt2DParticle2::DrawPoolCompanions() {
    const QdtKeyedRecord& r = Keyed();
    const int32_t base = SeedBase();
    for (int32_t e = 0; e < GetPoolSize(); ++e) {
        QmxVector* offsets = Pool()[e].companions;
        if (offsets == nullptr) continue;
        // The seed depends on the pool index, and the companion index then selects the draw. That
        // index is shifted by one per axis, so neighbours share seeds: companion 0's z, companion
        // 1's y and companion 2's x all use Seed(f, 1).
        const int32_t f = Seed(base, 2 + e);
        for (int32_t k = 0; k < r.companionCount; ++k) {
            QmxVector& o = offsets[k];
            o.z = RandRange(Seed(f, k + 1), r.companionStart.z, r.companionEnd.z);
            o.y = RandRange(Seed(f, k), r.companionStart.y, r.companionEnd.y);
            o.x = RandRange(Seed(f, k - 1), r.companionStart.x, r.companionEnd.x);
            o.w = 0.0f;
        }
    }
}

Qdt2DParticle2::~Qdt2DParticle2() {
    ReleaseKeyed();
    qmx::BufferFree(m_Quads);
    m_Quads = nullptr;
    FreeWorldMatrix();
}

QmxVector Qdt2DParticle2::StartOffset(int32_t s, int32_t, _qdtParticle2Item*) {
    const _qdt2DParticle2Info& info = *m_Info;
    QmxVector o{};
    switch (info.emissionShape) {
    case 2:
        // Drawing from 0 and subtracting half centres the range: a shape1 of 200 gives x from -100
        // to 100.
        o.x = RandRange(Seed(s, 7), 0.0f, info.shape1) - info.shape1 / 2.0f;
        o.y = RandRange(Seed(s, 8), 0.0f, info.shape2) - info.shape2 / 2.0f;
        break;
    case 3: {
        // shape2 is the first bound of the radius and shape1 the second; cases 6 and 10 pass them
        // in the same order.
        const float r = RandRange(Seed(s, 10), info.shape2, info.shape1);
        const int32_t t = RandIntRange(Seed(s, 11), 0, 65535);
        o.x = QmxCosAngle(t) * r;
        o.y = QmxSinAngle(t) * r;
        break;
    }
    case 6: {
        QmxVector d{RandRange(Seed(s, 7), -1.0f, 1.0f), RandRange(Seed(s, 8), -1.0f, 1.0f), 0.0f, 0.0f};
        d = qmx::NormalizedUnlessZeroOrUnit(d);
        o = qmx::Scale(d, RandRange(Seed(s, 10), info.shape2, info.shape1));
        break;
    }
    case 10: o = VertexOffset(s, info.shape2, info.shape1); break;
    default: break;  // shapes without a rule start at the origin, not a stale offset
    }
    // Set last so that it overrides any depth the shape produced, VertexOffset's included.
    o.z = -1.0f;
    return o;
}

int32_t Qdt2DParticle2::VelocityAngle(const QmxVector&, const QmxVector& motion) const {
    return qmxparticle::FlatVelocityAngle(motion.x, motion.y);
}

void Qdt2DParticle2::Update(QmxQuimbel*) {
    if (IsFailed() || m_Info == nullptr) return;
    ComputeWorldMatrix();
    ApplyMomentums();
    StepKeyed();
    // Has to follow StepKeyed, or the quads would hold the positions from before this step.
    BuildDrawData();
}

void Qdt2DParticle2::BuildDrawData() {
    m_EntriesWritten = 0;
    const int32_t k = m_Info->companionCount;
    // Both loops test the capacity, so a list longer than the buffer is cut short instead of being
    // written past the end.
    for (const _qdtParticle2Item* p = LiveHead(); p != nullptr && m_EntriesWritten < m_Capacity; p = p->next) {
        QmxParticleQuad q{p->position.x, p->position.y, p->position.z, p->colour, p->halfWidth, p->halfHeight,
                          p->uLeft, p->vTop, p->uRight, p->vBottom, static_cast<uint32_t>(p->angle)};
        m_Quads[m_EntriesWritten++] = q;
        for (int32_t j = 0; j < k && m_EntriesWritten < m_Capacity; ++j) {
            // A companion is a copy of its particle moved in x and y only; it keeps the particle's
            // depth, colour, size and angle.
            QmxParticleQuad c = q;
            c.x += p->companions[j].x;
            c.y += p->companions[j].y;
            m_Quads[m_EntriesWritten++] = c;
        }
    }
}

void Qdt2DParticle2::Draw(QmxQuimbel*, QmxQuimbelSortManager* sorter, int32_t passCode) {
    if (IsFailed() || m_Info == nullptr || GetBatch() == nullptr || m_EntriesWritten == 0) return;
    // Six vertices per quad, as two triangles: 400 quads ask for 2400. When Begin returns 0,
    // nothing is written and End is not called.
    if (GetBatch()->Begin(sorter, k2DParticle2Format, 6 * m_EntriesWritten, k2DParticle2Options,
                          QMX_KIND_TRIANGLE_LIST, nullptr, static_cast<uint8_t>(passCode)) == 0)
        return;
    WriteVertices();
    GetBatch()->End();
}

void Qdt2DParticle2::WriteVertices() {
    QmxMatrix m;
    // m is a copy, so the multiplication below leaves the environment's own matrix unchanged.
    if (g_QmxEnv != nullptr) m = *g_QmxEnv->GetViewMatrix();
    else qmx::scene::SetIdentity(&m);
    if (m_Info->coordinateMode != 2 && m_Info->emissionShape != 6) qmx::scene::PreMultiply(&m, GetWorldMatrix());
    QmxDynamicPrimitive* batch = GetBatch()->GetPrimitive();
    for (int32_t i = 0; i < m_EntriesWritten; ++i) {
        const QmxParticleQuad& q = m_Quads[i];
        // Only the centre goes through the matrix; the half sizes and the angle travel in q as
        // stored.
        const QmxVector c = qmxparticle::Transform(QmxVector{q.x, q.y, q.z, 0.0f}, m, true);
        qmxparticle::AddPixelQuad(batch, q, c.x, c.y, c.z);
    }
}
