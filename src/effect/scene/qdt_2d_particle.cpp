/*
 * Emits, moves and draws flat particles from a pool of fixed size. Each particle sits in either
 * the live list or the free list: EmitOne moves one from free to live, StepOne marks it dead, and
 * SweepDead hands it back. Update steps, sweeps, emits and then fills m_Quads through
 * BuildDrawData; Draw turns those quads into vertices without touching the particles. Prewarm runs
 * the same simulation from the constructor, before the first Update.
 */
#include "effect/scene/qdt_2d_particle.h"

#include <cmath>

#include "effect/core/draw/esc_texture.h"
#include "effect/core/draw/qmx_directx_device.h"
#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/draw/qmx_qdt_primitive.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_math.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qdt_particle_shared.h"

namespace {

// Below this time step Update emits nothing, so a node whose time stands still doesn't pile up
// particles.
constexpr float k2DParticleEpsilon = 1e-7f;
constexpr uint32_t k2DParticleFormat = 2;
constexpr uint32_t k2DParticleScreenSpace = 2;

}  // namespace

// Prewarm emits from the pool and reads the record, so it must wait until Build has succeeded.
Qdt2DParticle::Qdt2DParticle(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                             const QmxMakeParams* parameters)
    : QdtDrawable(parent, control, record, parameters) {
    if (IsFailed()) return;
    if (!Build()) {
        Fail();
        return;
    }
    if (m_Info->prewarmSteps > 0) Prewarm();
}

bool Qdt2DParticle::Build() {
    m_Material = FindMaterial(0);
    m_Texture = FindTexture(0);
    m_Info = TypeRecord<_qdt2DParticleInfo>();
    if (m_Material == nullptr || m_Texture == nullptr || m_Info == nullptr) return false;
    const int64_t maximum = m_Info->maximumParticles;
    // Refuses a negative count, and one whose quad array would need more bytes than 32 bits can
    // hold.
    if (maximum < 0 || uint64_t(maximum) * sizeof(QmxParticleQuad) > 0xFFFFFFFFu) return false;
    m_Quads = static_cast<QmxParticleQuad*>(qmx::BufferAlloc(uint64_t(maximum) * sizeof(QmxParticleQuad)));
    if (m_Quads == nullptr) return false;
    m_Pool = qmxparticle::AllocPool(maximum);
    if (m_Pool == nullptr) return false;
    m_Batch = new QmxQdtDynamicPrimitive(this);
    if (m_Batch == nullptr || m_Batch->IsFailed()) return false;
    // A negative interval start means a fixed interval; otherwise the first interval is drawn from
    // the range between the two values.
    m_Interval = m_Info->intervalStart >= 0.0f ? QmxRandFloatRange(m_Info->intervalStart, m_Info->interval)
                                                : m_Info->interval;
    // From here on all particles are free and linked inside the one m_Pool block, so freeing the
    // pool releases live and free ones together.
    m_FreeHead = qmxparticle::ChainFree(m_Pool, static_cast<int32_t>(maximum));
    return true;
}

Qdt2DParticle::~Qdt2DParticle() {
    FreeWorldMatrix();
    qmx::BufferFree(m_Pool);
    m_Pool = nullptr;
    qmx::BufferFree(m_Quads);
    m_Quads = nullptr;
    delete m_Batch;
    m_Batch = nullptr;
}

bool Qdt2DParticle::IsEnded() const {
    // Compares the total ever emitted, not the number alive. The test comes before a burst and not
    // within it: with a limit of 10 and bursts of 4, emission stops at 12.
    if (m_Info->endMode == 1) return m_EmittedCount >= qmxparticle::Truncate(m_Info->endLimit);
    if (m_Info->endMode == 2) return m_Elapsed >= m_Info->endLimit;
    return false;
}

int32_t Qdt2DParticle::RecordBurst() const {
    return qmxparticle::RecordBurst(m_Info->burstCount, m_Info->burstCountStart);
}

float Qdt2DParticle::NextInterval() const {
    return qmxparticle::NextInterval(m_Info->interval, m_Info->intervalStart);
}

// Sets up the first free particle and moves it to the live list. Returns 0 when the pool is used
// up, which ends the caller's burst.
int32_t Qdt2DParticle::EmitOne() {
    if (m_FreeHead == nullptr) return 0;
    const _qdt2DParticleInfo& info = *m_Info;
    _qdt2DParticleItem* p = m_FreeHead;
    qmxparticle::DrawLife(qmxparticle::LifeRangesOf(info), p);
    // The start for shapes other than 0 and 2, which emit from the node's own origin.
    QmxVector position{0.0f, 0.0f, info.depth, 0.0f};
    if (info.emissionShape == 0) {
        // Picks a radius between the two shape values and a random angle, so equal values give a
        // thin circle.
        const float r = QmxRandFloatRange(info.shape2, info.shape1);
        float s = 0.0f, c = 1.0f;
        QmxSinCosAngle(QmxRandInt(65534), &s, &c);
        position.x = r * c;
        position.y = r * s;
    } else if (info.emissionShape == 2) {
        position.x = QmxRandFloat(info.shape1);
        position.y = QmxRandFloat(info.shape2);
    }
    QmxVector velocity;
    // Radial emission takes its speed from the X range alone. At depth 0, a particle at (3, 4)
    // with speed 10 gets the velocity (6, 8).
    if (info.radialVelocity != 0) {
        QmxVector direction = position;
        // A particle at the exact centre has no outward direction, so it gets a random one.
        if (qmx::LengthSq(direction) == 0.0f) {
            direction.x = QmxRandFloat(1.0f);
            direction.y = QmxRandFloat(1.0f);
            direction.z = QmxRandFloat(1.0f);
        }
        direction = qmx::NormalizedUnlessZeroOrUnit(direction);
        velocity = qmx::Scale(direction, QmxRandFloatRange(info.velocityStartX, info.velocityEndX));
    } else {
        velocity.x = QmxRandFloatRange(info.velocityStartX, info.velocityEndX);
        velocity.y = QmxRandFloatRange(info.velocityStartY, info.velocityEndY);
    }
    // Keeps the motion in the screen plane by dropping the z that a radial direction picks up from
    // the depth. The acceleration along the velocity is derived afterwards and so sees the flat
    // vector.
    velocity.z = 0.0f;
    velocity.w = 0.0f;
    QmxVector acceleration;
    if (info.alongVelocity != 0) {
        acceleration = qmx::Scale(qmx::NormalizedUnlessZeroOrUnit(velocity),
                                  QmxRandFloatRange(info.accelerationStartX, info.accelerationEndX));
    } else {
        acceleration.x = QmxRandFloatRange(info.accelerationStartX, info.accelerationEndX);
        acceleration.y = QmxRandFloatRange(info.accelerationStartY, info.accelerationEndY);
    }
    acceleration.z = 0.0f;
    acceleration.w = 0.0f;
    const QmxMatrix* world = GetWorldMatrix();
    // These modes fix the particle in place at birth, so a node that moves on leaves it behind.
    // WriteVertices must then leave out the translation, or it would count twice.
    if ((info.coordinateMode == 2 || info.coordinateMode == 3) && world != nullptr)
        position = qmxparticle::Transform(position, *world, true);

    p->position = position;
    p->velocity = velocity;
    p->acceleration = acceleration;
    p->companions = nullptr;
    qmxparticle::ResetParticle(p);
    // Takes the head of the free list, which is still p, so nothing may change m_FreeHead between
    // reading it above and this call.
    qmxparticle::TakeFree(&m_FreeHead, &m_LiveHead);
    ++m_LiveCount;
    ++m_EmittedCount;
    return 1;
}

void Qdt2DParticle::StepOne(_qdt2DParticleItem* p, float dt) {
    // Tests the state left by the previous step and only sets a flag. The particle stays linked so
    // that the caller's loop can go on to its next pointer; SweepDead unlinks it afterwards.
    if (qmxparticle::TestDeath(*p, m_Info->deathMode, false)) {
        p->flags |= QMX_PARTICLE_DEAD;
        return;
    }
    if ((p->flags & QMX_PARTICLE_STOPPED) == 0) {
        const QmxVector dv = qmx::Scale(p->acceleration, dt);
        const QmxVector next = qmx::Add(p->velocity, dv);
        // A negative dot product means braking has turned the particle round. Velocity (10, 0)
        // with acceleration (-15, 0) and dt 1 would become (-5, 0), so it is halted instead. Later
        // steps skip the movement but still turn and age it.
        if (m_Info->alongVelocity != 0 && m_Info->stopAtReversal != 0 && qmx::Dot(next, p->velocity) < 0.0f) {
            p->velocity = QmxVector{0.0f, 0.0f, 0.0f, 0.0f};
            p->flags |= QMX_PARTICLE_STOPPED;
            return;
        }
        p->velocity = next;
        // Uses the velocity just updated: speed 10 with acceleration 2 and dt 1 moves the particle
        // by 12, not 10.
        p->position = qmx::AddScaled(p->position, p->velocity, dt);
    }
    // Velocity-aligned particles get their angle in BuildDrawData, so spin is left out for them.
    if (m_Info->velocityAligned == 0) p->angle = qmxparticle::TurnAngle(p->angle, qmxparticle::Truncate(static_cast<float>(p->spin) * dt));
    p->age += dt;
    p->secondAge += dt;
}

void Qdt2DParticle::Update(QmxQuimbel*) {
    if (IsFailed() || m_Info == nullptr) return;
    const float dt = GetTimeScale();
    ComputeWorldMatrix();
    ApplyMomentums();
    for (_qdt2DParticleItem* p = m_LiveHead; p != nullptr; p = p->next) StepOne(p, dt);
    // Sweeping before emission lets this update's burst reuse the particles that have just died.
    m_LiveCount -= qmxparticle::SweepDead(&m_LiveHead, &m_FreeHead);
    // Emits once the timer has reached the interval. With interval 2.5 and dt 1 the timer passes
    // through 0, 1, 2 and 3, so a burst comes on every fourth update. The timer also runs while
    // emission is off, so switching it on can bring a burst at once.
    if (m_Emission != 0 && !IsEnded() && !(m_Interval > m_Timer) && dt >= k2DParticleEpsilon) {
        const int32_t burst = RecordBurst();
        const int32_t n = qmxparticle::BurstSize(burst, dt, &m_Accumulator);
        for (int32_t i = 0; i < n; ++i)
            if (EmitOne() == 0) break;
        m_Interval = NextInterval();
        // Restarts from zero; time beyond the interval isn't carried over.
        m_Timer = 0.0f;
    } else {
        m_Timer += dt;
    }
    // BuildDrawData appends from this index, so it must be cleared first. New particles are
    // included and drawn at their birth position, before their first step.
    m_EntriesWritten = 0;
    BuildDrawData();
    m_Elapsed += dt;
}

void Qdt2DParticle::BuildDrawData() {
    float sx = 1.0f, sy = 1.0f;
    if (m_Info->scaleByNode != 0) qmxparticle::RowScales(GetWorldMatrix(), &sx, &sy);
    const uint32_t material = m_Material->GetColor();
    const int32_t capacity = m_Info->maximumParticles;
    for (_qdt2DParticleItem* p = m_LiveHead; p != nullptr && m_EntriesWritten < capacity; p = p->next) {
        // Colour starts from white on each update, so what ApplyAssists does to it doesn't build
        // up from one update to the next.
        p->colour = 0xFFFFFFFFu;
        float size[2] = {sx, sy};
        float rect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        qmxparticle::ApplyAssists(this, p, size, rect);
        // Set after the assists, so the direction of travel replaces whatever angle the particle
        // had.
        if (m_Info->velocityAligned != 0) p->angle = qmxparticle::FlatVelocityAngle(p->velocity.x, p->velocity.y);
        QmxParticleQuad& q = m_Quads[m_EntriesWritten++];
        q.x = p->position.x;
        q.y = p->position.y;
        // Uses the record's depth rather than the particle's z, which the world transform may have
        // changed.
        q.z = m_Info->depth;
        q.colour = qmxparticle::ModulateColour(material, p->colour);
        q.width = p->width * size[0];
        q.height = p->height * size[1];
        q.uLeft = rect[0], q.vTop = rect[1], q.uRight = rect[2], q.vBottom = rect[3];
        q.angle = static_cast<uint32_t>(p->angle);
    }
}

void Qdt2DParticle::Draw(QmxQuimbel*, QmxQuimbelSortManager* sorter, int32_t passCode) {
    if (IsFailed() || m_Info == nullptr || m_Batch == nullptr) return;
    // A texture still loading hides the particles; they go on moving meanwhile.
    if (m_EntriesWritten == 0 || !m_Texture->IsReady()) return;
    // Six vertices make two triangles per particle, so 100 particles ask for 600. If Begin returns
    // 0, neither the vertices nor End may follow.
    if (m_Batch->Begin(sorter, k2DParticleFormat, 6 * m_EntriesWritten, k2DParticleScreenSpace,
                       QMX_KIND_TRIANGLE_LIST, nullptr, static_cast<uint8_t>(passCode)) == 0)
        return;
    WriteVertices();
    m_Batch->End();
}

void Qdt2DParticle::WriteVertices() {
    QmxDynamicPrimitive* batch = m_Batch->GetPrimitive();
    const QmxMatrix* world = GetWorldMatrix();
    float tx = 0.0f, ty = 0.0f, tz = 0.0f;
    // In the other modes the translation is added at draw time, so live particles move along with
    // the node.
    if (m_Info->coordinateMode != 2 && m_Info->coordinateMode != 3 && world != nullptr)
        tx = world->m[3][0], ty = world->m[3][1], tz = world->m[3][2];
    for (int32_t i = 0; i < m_EntriesWritten; ++i) {
        const QmxParticleQuad& q = m_Quads[i];
        qmxparticle::AddPixelQuad(batch, q, q.x + tx, q.y + ty, q.z + tz);
    }
}

// Advances the emitter by prewarmSteps before it is first shown. It ignores m_Emission and writes
// no quads, so there is nothing to draw until the first Update.
void Qdt2DParticle::Prewarm() {
    const float dt = GetTimeScale();
    // Once is enough, since the node doesn't move during the loop, but EmitOne needs the matrix in
    // modes 2 and 3.
    ComputeWorldMatrix();
    ApplyMomentums();
    for (int32_t step = 0; step < m_Info->prewarmSteps; ++step) {
        for (_qdt2DParticleItem* p = m_LiveHead; p != nullptr; p = p->next) StepOne(p, dt);
        m_LiveCount -= qmxparticle::SweepDead(&m_LiveHead, &m_FreeHead);
        if (!IsEnded() && !(m_Timer < m_Interval)) {
            const int32_t burst = RecordBurst();
            for (int32_t i = 0; i < burst; ++i)
                if (EmitOne() == 0) break;
            m_Interval = NextInterval();
            m_Timer = 0.0f;
        } else {
            // The timers advance by 1 per step while particles move by dt. Sixty steps add 60 to
            // m_Elapsed, so a timed end of 60 is already reached when the first Update runs.
            m_Timer += 1.0f;
        }
        m_Elapsed += 1.0f;
    }
}
