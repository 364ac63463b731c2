/*
 * Simulates particles and turns them into quads or points for the draw manager. Build sizes one
 * pool whose items move between a free list and a live list. Each Update moves the live particles,
 * sweeps out the dead, emits new ones when the timer allows, and then rewrites the draw entries
 * that Draw hands over. Tiny-data slot 0 switches emission and slot 1 can supply the burst count,
 * so other code steers the node through them. Prewarm runs the same simulation from the
 * constructor without building draw entries.
 */
#include "effect/scene/qdt_particle.h"

#include <cmath>

#include "effect/core/essence/esc_material.h"
#include "effect/core/qm_variant.h"
#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_camera.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_math.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qdt_particle_shared.h"
#include "effect/scene/qmx_quimbel_draw_manager.h"

namespace {

constexpr float kParticleEpsilon = 1e-7f;
constexpr int32_t kParticleTinyCount = 2;

// The point is drawn in a cube and then normalised, so directions towards the cube's corners come
// up somewhat more often than those along the axes.
QmxVector ParticleRandomDirection() {
    QmxVector v;
    v.x = QmxRandFloatRange(-1.0f, 1.0f);
    v.y = QmxRandFloatRange(-1.0f, 1.0f);
    v.z = QmxRandFloatRange(-1.0f, 1.0f);
    v.w = 0.0f;
    return qmx::NormalizedUnlessZeroOrUnit(v);
}

// Each component is drawn on its own, so results fill the box between the two vectors rather than
// the line joining them.
QmxVector ParticleRange(const QmxInfoVector& start, const QmxInfoVector& end) {
    QmxVector v;
    v.x = QmxRandFloatRange(start.x, end.x);
    v.y = QmxRandFloatRange(start.y, end.y);
    v.z = QmxRandFloatRange(start.z, end.z);
    v.w = 0.0f;
    return v;
}

// Axis 0 turns about x, 1 about y and 2 about z. With sine 1 and cosine 0, (1, 0, 0) becomes (0,
// 1, 0) about z and (0, 0, -1) about y.
QmxVector ParticleTurn(const QmxVector& p, int axis, int32_t angle) {
    float s = 0.0f, c = 1.0f;
    QmxSinCosAngle(angle, &s, &c);
    if (axis == 2) return {p.x * c - p.y * s, p.x * s + p.y * c, p.z, 0.0f};
    if (axis == 1) return {p.x * c + p.z * s, p.y, -p.x * s + p.z * c, 0.0f};
    return {p.x, p.y * c - p.z * s, p.y * s + p.z * c, 0.0f};
}

}  // namespace

QdtParticle::QdtParticle(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                         const QmxMakeParams* parameters)
    : QdtDrawable(parent, control, record, parameters) {
    if (IsFailed()) return;
    // Build can stop halfway, so its buffers are released here. FreeBuffers clears the pointers,
    // which lets the destructor call it again.
    if (!Build()) {
        FreeBuffers();
        Fail();
        return;
    }
    if (m_Info->prewarmSteps > 0) Prewarm();
}

bool QdtParticle::Build() {
    QmVariant* tiny = new QmVariant[kParticleTinyCount];
    if (tiny == nullptr) return false;
    // Handed to the node at once, so the destructor frees the array even if a later step fails.
    SetTinyDataStorage(tiny, kParticleTinyCount);
    m_Material = FindMaterial(0);
    m_Info = TypeRecord<_qdtParticleInfo>();
    if (m_Material == nullptr || m_Info == nullptr) return false;
    tiny[0].SetUnsigned(m_Info->initialEmission);

    // Counts come from data: they are sized in 64 bits and refused when negative or too large.
    const int64_t maximum = m_Info->maximumParticles;
    const int64_t k = m_Info->companionCount;
    // A QmxVector takes 16 bytes, so a k below 0x10000000 keeps one companion array under 4 GB.
    if (maximum < 0 || k < 0 || k >= 0x10000000) return false;
    int64_t capacity = maximum;
    int64_t pool = maximum;
    if (k > 0) {
        // Each particle fills 1 + k draw entries, so the maximum is rounded up to whole groups. A
        // maximum of 10 with k = 3 gives 13 / 4 = 3 groups: a capacity of 12 entries and a pool of
        // 3 particles.
        capacity = (maximum + k) / (k + 1) * (k + 1);
        pool = capacity / (k + 1);
    }
    // Rounding up may pass the 32-bit limit even when the maximum did not, so the test comes after
    // it and before the casts.
    if (capacity > 0x7FFFFFFF) return false;
    m_Capacity = static_cast<int32_t>(capacity);
    m_PoolSize = static_cast<int32_t>(pool);
    m_Pool = qmxparticle::AllocPool(pool);
    if (m_Pool == nullptr) return false;
    if (k > 0) {
        for (int32_t i = 0; i < m_PoolSize; ++i) {
            m_Pool[i].companions = static_cast<QmxVector*>(QmxAllocator::operator new[](size_t(k) * sizeof(QmxVector)));
            if (m_Pool[i].companions == nullptr) return false;
        }
    }
    QmxQuimbelDrawManager* manager = QmxGetQuimbelDrawManager();
    if (manager == nullptr) return false;
    // Just one of the two buffers is allocated, and BuildDrawData picks its output format by which
    // pointer is set. Other draw modes get neither and draw nothing.
    if (m_Info->drawMode == 2 || m_Info->drawMode == 3) {
        m_Points = manager->AllocPoints(m_Capacity);
        if (m_Points == nullptr) return false;
    } else if (m_Info->drawMode == 0 || m_Info->drawMode == 1) {
        m_Quads = manager->AllocQuads(m_Capacity);
        if (m_Quads == nullptr) return false;
    }
    // An intervalStart of -1 or less means a fixed interval. With intervalStart 2 and interval 5
    // the first wait is drawn between 2 and 5.
    m_Interval = m_Info->intervalStart > -1.0f ? QmxRandFloatRange(m_Info->intervalStart, m_Info->interval)
                                                : m_Info->interval;
    m_DragEnabled = std::fabs(m_Info->drag) > kParticleEpsilon ? 1 : 0;
    m_FreeHead = qmxparticle::ChainFree(m_Pool, m_PoolSize);
    m_LiveHead = nullptr;
    return true;
}

void QdtParticle::FreeBuffers() {
    if (m_Pool != nullptr) {
        // The companion arrays are reachable only through the pool items, so they go before the
        // pool. After a Build that failed midway this also visits items that got no array, and
        // relies on their pointers being null.
        for (int32_t i = 0; i < m_PoolSize; ++i) QmxAllocator::operator delete[](m_Pool[i].companions);
        qmx::BufferFree(m_Pool);
        m_Pool = nullptr;
    }
    m_LiveHead = nullptr;
    m_FreeHead = nullptr;
    QmxQuimbelDrawManager* manager = QmxGetQuimbelDrawManager();
    if (manager != nullptr) {
        if (m_Quads != nullptr) manager->FreeQuads(m_Quads);
        if (m_Points != nullptr) manager->FreePoints(m_Points);
    }
    m_Quads = nullptr;
    m_Points = nullptr;
}

QdtParticle::~QdtParticle() {
    FreeWorldMatrix();
    FreeBuffers();
    delete[] GetTinyData();
    SetTinyDataStorage(nullptr, 0);
}

// Any nonzero state allows emission, but only state 2 makes Update take the burst from count; the
// others use the record's burst.
void QdtParticle::SetEmission(uint32_t on, int32_t count) {
    QmVariant* tiny = GetTinyData();
    if (tiny == nullptr || GetTinyCount() < kParticleTinyCount) return;
    tiny[0].SetUnsigned(on);
    tiny[1].SetInt(count);
}

// Only the pointer is kept, so the array must stay valid while emission shape 10 can read it.
void QdtParticle::SetEmitterVertices(const QmxVector* vertices, int32_t count) {
    m_Vertices = vertices;
    m_VertexCount = count;
}

void QdtParticle::StepParticles(float dt) {
    for (_qdtParticleItem* p = m_LiveHead; p != nullptr; p = p->next) {
        // Death is tested before the particle moves or ages. Dead items are only flagged, since
        // unlinking them here would disturb the walk; SweepDead moves them afterwards.
        if (qmxparticle::TestDeath(*p, m_Info->deathMode, true)) {
            p->flags |= QMX_PARTICLE_DEAD;
            continue;
        }
        // Drag takes a share of the current velocity. With velocity 10, no acceleration, drag 0.5
        // and dt 1, dv is -5; the velocity becomes 5 and the particle moves by 5, because the
        // position uses the new velocity.
        QmxVector dv = qmx::Scale(p->acceleration, dt);
        if (m_DragEnabled != 0) dv = qmx::Sub(dv, qmx::Scale(p->velocity, dt * m_Info->drag));
        p->velocity = qmx::Add(p->velocity, dv);
        p->position = qmx::AddScaled(p->position, p->velocity, dt);
        // Velocity-aligned particles skip the spin because BuildDrawData overwrites their angle.
        if (m_Info->velocityAligned == 0) p->angle = qmxparticle::TurnAngle(p->angle, qmxparticle::Truncate(static_cast<float>(p->spin) * dt));
        p->age += dt;
        p->secondAge += dt;
    }
}

void QdtParticle::SweepDead() {
    m_LiveCount -= qmxparticle::SweepDead(&m_LiveHead, &m_FreeHead);
}

// Mode 1 limits the number of particles emitted and mode 2 the elapsed time; other modes never
// end. The test is made once per burst, so with a limit of 100 and 99 already emitted, a burst of
// 10 may still come out whole.
bool QdtParticle::EndAllows() const {
    if (m_Info->endMode == 1) return m_EmittedCount < qmxparticle::Truncate(m_Info->endLimit);
    if (m_Info->endMode == 2) return m_Elapsed < m_Info->endLimit;
    return true;
}

// Emission needs a nonzero slot 0, a timer that has reached the interval and a time step that is
// not practically zero, so a paused node emits nothing.
bool QdtParticle::CanEmit(float dt) const {
    const QmVariant* tiny = GetTinyData();
    return tiny[0].GetInt() != 0 && !(m_Interval > m_Timer) && dt >= kParticleEpsilon && EndAllows();
}

int32_t QdtParticle::RecordBurst() const {
    return qmxparticle::RecordBurst(m_Info->burstCount, m_Info->burstCountStart);
}

float QdtParticle::NextInterval() const {
    return qmxparticle::NextInterval(m_Info->interval, m_Info->intervalStart);
}

// Returns the start offset before any world transform. For the radial shapes, shape2 and shape1
// are the two ends of the distance range. Unknown shapes give zero, which puts the particle at the
// node's origin.
QmxVector QdtParticle::EmissionOffset() {
    const _qdtParticleInfo& info = *m_Info;
    QmxVector o{0.0f, 0.0f, 0.0f, 0.0f};
    switch (info.emissionShape) {
    case 0:
    case 1: {
        const QmxVector d = ParticleRandomDirection();
        o = qmx::Scale(d, QmxRandFloatRange(info.shape2, info.shape1));
        // Shape 1 folds the lower half upwards, leaving a dome around the y axis.
        if (info.emissionShape == 1) o.y = std::fabs(o.y);
        break;
    }
    case 2:
    case 3:
    case 4: {
        // One radius and one random angle give a flat ring: shape 2 lies in the xy plane, 3 in yz
        // and 4 in xz.
        const float r = QmxRandFloatRange(info.shape2, info.shape1);
        float s = 0.0f, c = 1.0f;
        QmxSinCosAngle(QmxRandInt(65534), &s, &c);
        if (info.emissionShape == 2) o = {r * c, r * s, 0.0f, 0.0f};
        else if (info.emissionShape == 3) o = {0.0f, r * c, r * s, 0.0f};
        else o = {r * c, 0.0f, -r * s, 0.0f};
        break;
    }
    case 5: {
        QmxVector d;
        d.x = QmxRandFloatRange(-info.shape1, info.shape1);
        d.y = QmxRandFloatRange(-info.shape1, info.shape1);
        d.z = QmxRandFloatRange(-info.shape1, info.shape1);
        d.w = 0.0f;
        d = qmx::NormalizedUnlessZeroOrUnit(d);
        o = qmx::Scale(d, QmxRandFloatRange(info.shape2, info.shape1));
        // Offsets along the camera axis would stack up in view: turn them away.
        const QmxMatrix* world = GetWorldMatrix();
        if (world != nullptr && g_QmxEnv != nullptr && g_QmxEnv->GetCamera() != nullptr) {
            QmxVector eye{};
            g_QmxEnv->GetCamera()->GetPosition(&eye);
            const QmxVector node{world->m[3][0], world->m[3][1], world->m[3][2], 0.0f};
            const QmxVector toCamera = qmx::NormalizedUnlessZeroOrUnit(qmx::Sub(eye, node));
            // 0.8 is the cosine of about 37 degrees, and the absolute value covers offsets both
            // towards and away from the camera. The turned offset is not tested again.
            if (std::fabs(qmx::Dot(d, toCamera)) > 0.8f) {
                o = ParticleTurn(o, 2, QmxRandInt(0xFFFF));
                o = ParticleTurn(o, 1, QmxRandInt(0xFFFF));
                o = ParticleTurn(o, 0, QmxRandInt(0xFFFF));
            }
        }
        break;
    }
    case 6:
        // Subtracting half the size centres the box on the node, so a shape1 of 4 spreads x from
        // -2 to 2.
        o.x = QmxRandFloat(info.shape1) - info.shape1 * 0.5f;
        o.y = QmxRandFloat(info.shape2) - info.shape2 * 0.5f;
        o.z = QmxRandFloat(info.shape3) - info.shape3 * 0.5f;
        break;
    case 10:
        if (m_Vertices != nullptr && m_VertexCount > 0) {
            // The running emission count walks through the vertices in turn: with 3 of them the
            // indices go 0, 1, 2, 0. The test for a positive count also keeps the remainder from
            // dividing by zero.
            const QmxVector& v = m_Vertices[m_EmittedCount % m_VertexCount];
            const QmxVector d = ParticleRandomDirection();
            o = qmx::AddScaled(v, d, QmxRandFloatRange(info.shape2, info.shape1));
            o.w = 0.0f;
        }
        break;
    default:
        break;
    }
    return o;
}

// Fills the head of the free list in place and moves it to the live list only at the end. Returns
// 0 when the pool is used up, which callers take as the signal to stop the burst.
int32_t QdtParticle::EmitOne() {
    if (m_FreeHead == nullptr) return 0;
    const _qdtParticleInfo& info = *m_Info;
    _qdtParticleItem* p = m_FreeHead;
    qmxparticle::DrawLife(qmxparticle::LifeRangesOf(info), p);
    const QmxVector o = EmissionOffset();
    // Bit 0 turns the velocity by the node's world matrix and bit 1 puts the start position into
    // world space. Values above 3 count as 0.
    const int32_t mode = info.coordinateMode > 3 ? 0 : info.coordinateMode;
    const QmxMatrix* world = GetWorldMatrix();
    QmxVector velocity;
    if (info.radialVelocity != 0) {
        QmxVector direction = o;
        // A zero offset has no direction to follow, so a random one with components from 0 to 1 is
        // used.
        if (qmx::LengthSq(o) == 0.0f) {
            direction.x = QmxRandFloat(1.0f);
            direction.y = QmxRandFloat(1.0f);
            direction.z = QmxRandFloat(1.0f);
        }
        direction.w = 0.0f;
        direction = qmx::NormalizedUnlessZeroOrUnit(direction);
        // Radial velocity uses only the x fields of the velocity range, as a speed along the
        // direction.
        velocity = qmx::Scale(direction, QmxRandFloatRange(info.velocityStart.x, info.velocityEnd.x));
    } else {
        velocity = ParticleRange(info.velocityStart, info.velocityEnd);
    }
    if ((mode & 1) != 0 && world != nullptr) velocity = qmxparticle::Transform(velocity, *world, false);
    const QmxVector acceleration = ParticleRange(info.accelerationStart, info.accelerationEnd);
    const QmxVector position =
        (mode & 2) != 0 && world != nullptr ? qmxparticle::Transform(o, *world, true) : QmxVector{o.x, o.y, o.z, 0.0f};

    p->position = position;
    p->velocity = velocity;
    p->acceleration = acceleration;
    qmxparticle::ResetParticle(p);
    // Companion offsets are drawn once per emission and then added to the particle's position
    // every frame, so the group moves together.
    for (int32_t i = 0; i < info.companionCount && p->companions != nullptr; ++i)
        p->companions[i] = ParticleRange(info.companionOffsetStart, info.companionOffsetEnd);
    qmxparticle::TakeFree(&m_FreeHead, &m_LiveHead);
    ++m_LiveCount;
    ++m_EmittedCount;
    return 1;
}

// Stepping and sweeping come before emission, so items freed this frame can be reused at once, and
// new particles are first shown where they were emitted.
void QdtParticle::Update(QmxQuimbel*) {
    if (IsFailed() || m_Info == nullptr) return;
    const float dt = GetTimeScale();
    ComputeWorldMatrix();
    ApplyMomentums();
    StepParticles(dt);
    SweepDead();
    if (CanEmit(dt)) {
        const QmVariant* tiny = GetTinyData();
        const int32_t burst = tiny[0].GetInt() == 2 ? tiny[1].GetInt() : RecordBurst();
        const int32_t n = qmxparticle::BurstSize(burst, dt, &m_Accumulator);
        for (int32_t i = 0; i < n; ++i)
            if (EmitOne() == 0) break;
        m_Interval = NextInterval();
        // The emitting frame does not add its dt. With a fixed interval of 2 and dt 1, the timer
        // reads 0, 1, 2 on three successive updates and the third emits, so bursts come every
        // third update.
        m_Timer = 0.0f;
    } else {
        m_Timer += dt;
    }
    m_EntriesWritten = 0;
    BuildDrawData();
    m_Elapsed += dt;
}

int32_t QdtParticle::ScreenVelocityAngle(const _qdtParticleItem& p) const {
    // Positions in modes 0 and 1 are relative to the node and need its matrix; in modes 2 and 3
    // they are already in world space.
    return qmxparticle::ScreenVelocityAngle(p.position, p.velocity, m_Info->coordinateMode <= 1 ? GetWorldMatrix() : nullptr);
}

void QdtParticle::BuildDrawData() {
    const uint32_t base = m_Material->GetColor();
    float sx = 1.0f, sy = 1.0f;
    if (m_Info->scaleByNode != 0) qmxparticle::RowScales(GetWorldMatrix(), &sx, &sy);
    const bool quads = m_Quads != nullptr;
    const bool points = m_Points != nullptr;
    if (!quads && !points) return;
    const int32_t k = m_Info->companionCount > 0 ? m_Info->companionCount : 0;
    for (_qdtParticleItem* p = m_LiveHead; p != nullptr; p = p->next) {
        // Stops before a group that would not fit, so a particle is never written without its
        // companions and the buffer is not overrun.
        if (m_EntriesWritten + 1 + k > m_Capacity) break;
        // Colour, size and texture rectangle start afresh each frame, so what ApplyAssists does to
        // them does not build up from frame to frame.
        p->colour = base;
        float size[2] = {sx, sy};
        float rect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        qmxparticle::ApplyAssists(this, p, size, rect);
        if (m_Info->velocityAligned != 0) p->angle = ScreenVelocityAngle(*p);
        // Index -1 is the particle itself and 0 to k - 1 are its companions, which share its
        // colour, size and angle when drawn as quads.
        for (int32_t i = -1; i < k; ++i) {
            QmxVector at = p->position;
            if (i >= 0 && p->companions != nullptr) at = qmx::Add(at, p->companions[i]);
            if (quads) {
                QmxParticleQuad& q = m_Quads[m_EntriesWritten];
                q.x = at.x, q.y = at.y, q.z = at.z;
                q.colour = p->colour;
                q.width = p->width * size[0];
                q.height = p->height * size[1];
                q.uLeft = rect[0], q.vTop = rect[1], q.uRight = rect[2], q.vBottom = rect[3];
                q.angle = static_cast<uint32_t>(p->angle);
            } else {
                QmxParticlePoint& pt = m_Points[m_EntriesWritten];
                pt.x = at.x, pt.y = at.y, pt.z = at.z;
                pt.colour = p->colour;
                // Companions carry position and colour only; the batch has one point size.
                if (i < 0) pt.size = p->width * size[0];
            }
            ++m_EntriesWritten;
        }
    }
}

void QdtParticle::Draw(QmxQuimbel*, QmxQuimbelSortManager*, int32_t) {
    if (IsFailed() || m_Info == nullptr) return;
    QmxQuimbelDrawManager* manager = QmxGetQuimbelDrawManager();
    if (manager == nullptr) return;
    const int32_t mode = m_Info->coordinateMode;
    // Modes 2 and 3 stored world positions at emission, so passing the matrix as well would apply
    // the node's transform twice. Such particles stay behind when the node moves.
    const QmxMatrix* m = mode == 2 || mode == 3 ? nullptr : GetWorldMatrix();
    const bool queue = IsBatchRecord() != 0;
    switch (m_Info->drawMode) {
    case 0:
        if (queue) manager->QueueQuads(this, m_Quads, m_EntriesWritten, m);
        else manager->DrawQuads(this, m_Quads, m_EntriesWritten, m);
        break;
    case 1:
        if (queue) manager->QueueShadedQuads(this, m_Quads, m_EntriesWritten, m, nullptr);
        else manager->DrawShadedQuads(this, m_Quads, m_EntriesWritten, m, nullptr);
        break;
    case 2:
    case 3:
        // The whole batch is given the record's width as its point size.
        if (queue) manager->QueuePoints(this, m_Points, m_EntriesWritten, m, m_Info->width);
        else manager->DrawPoints(this, m_Points, m_EntriesWritten, m, m_Info->width);
        break;
    default:
        break;
    }
}

// Runs from the constructor, so the first visible frame already holds particles. The world matrix
// is computed once, and every step emits from that one placement.
void QdtParticle::Prewarm() {
    const float dt = GetTimeScale();
    ComputeWorldMatrix();
    ApplyMomentums();
    const QmVariant* tiny = GetTinyData();
    for (int32_t step = 0; step < m_Info->prewarmSteps; ++step) {
        StepParticles(dt);
        SweepDead();
        // Bursts come straight from the record here; slot 1 is not read. The timer counts whole
        // steps while the particles move by dt: with a fixed interval of 3 and 8 steps, steps 3
        // and 7 emit, counting from 0.
        if (tiny[0].GetInt() != 0 && m_Timer >= m_Interval && dt >= kParticleEpsilon && EndAllows()) {
            const int32_t burst = RecordBurst();
            for (int32_t i = 0; i < burst; ++i)
                if (EmitOne() == 0) break;
            m_Interval = NextInterval();
            m_Timer = 0.0f;
        } else {
            m_Timer += 1.0f;
        }
        m_Elapsed += 1.0f;
    }
}
