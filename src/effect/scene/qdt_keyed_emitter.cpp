/*
 * Runs the life of a particle pool that 3D and 2D keyed nodes share: both record types are copied
 * into one view, checked, and used to size a pool of particles. BuildKeyed must succeed before any
 * update, because the steps read the pool, material and tiny data without testing them again. An
 * update then sweeps dead particles to the free list, moves the live ones and emits new ones, with
 * the time scale as its dt. Particles pass between two linked lists threaded through the same
 * pool, so a slot is reused rather than allocated. Subclasses supply start offsets, aligned angles
 * and extra drift through virtual calls.
 */
#include "effect/scene/qdt_keyed_emitter.h"

#include <cmath>

#include "effect/core/draw/qmx_qdt_primitive.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/qm_variant.h"
#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_math.h"
#include "effect/core/qmx_material.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qdt_particle_shared.h"

namespace {

// Time steps, path steps and wave periods below this count as zero, which also keeps them out of
// divisions.
constexpr float kKeyedEpsilon = 1e-7f;
constexpr int32_t kKeyedTinyCount = 2;

QmxVector KeyedVector(const QmxInfoVector& v) {
    return QmxVector{v.x, v.y, v.z, 0.0f};
}

// A template because both record types name these fields alike. The key arrays are borrowed by
// pointer, not copied, so the source record must outlive the view. The bulge and the companion
// start are left to the callers, since the two types store them differently.
template <class Info>
void KeyedCommonFields(const Info& i, QdtKeyedRecord* r) {
    const _qdtParticle2KeyLists& k = i.keys;
    r->colourKeyCount = k.colourKeyCount, r->colourKeys = k.colourKeys.get();
    r->sizeKeyCount = k.sizeKeyCount, r->sizeKeys = k.sizeKeys.get();
    r->channelCount = k.channelCount, r->channels = k.channels.get();
    r->pathKeyCount = k.pathKeyCount, r->pathKeys = k.pathKeys.get();
    r->speedKeyCount = k.speedKeyCount, r->speedKeys = k.speedKeys.get();
    r->emissionShape = i.emissionShape, r->shape1 = i.shape1, r->shape2 = i.shape2, r->pathStep = i.pathStep;
    r->coordinateMode = i.coordinateMode, r->randomMode = i.randomMode;
    r->maximumParticles = i.maximumParticles, r->initialEmission = i.initialEmission;
    r->prewarmUpdates = i.prewarmUpdates, r->interval = i.interval, r->intervalStart = i.intervalStart;
    r->burstCount = i.burstCount, r->burstCountStart = i.burstCountStart;
    r->endMode = i.endMode, r->endLimit = i.endLimit, r->deathMode = i.deathMode, r->deathLimit = i.deathLimit;
    r->width = i.width, r->widthStart = i.widthStart, r->height = i.height, r->heightStart = i.heightStart;
    r->angleEnd = i.angleEnd, r->angleStart = i.angleStart, r->spinEnd = i.spinEnd, r->spinStart = i.spinStart;
    r->velocityAligned = i.velocityAligned, r->colourBlendMode = i.colourBlendMode;
    r->colourKeysLoop = i.colourKeysLoop, r->scaleByNode = i.scaleByNode, r->sizeKeysLoop = i.sizeKeysLoop;
    r->cellColumns = i.cellColumns, r->cellRows = i.cellRows, r->cellMode = i.cellMode, r->lastCell = i.lastCell;
    r->framesPerCell = i.framesPerCell, r->cellsLoop = i.cellsLoop, r->speedKeysLoop = i.speedKeysLoop;
    r->companionCount = i.companionCount;
    r->companionEnd = KeyedVector(i.companionOffsetEnd);
}

// Asks the callback whether each array's byte range is held, stopping at the first failure. An
// empty array is accepted without looking at its offset.
bool KeyedArraysOf(const _qdtParticle2KeyLists& i, QdtHeldCheck held, void* context) {
    struct Array {
        int32_t count;
        uint32_t offset;
        uint64_t size;
    };
    const Array arrays[] = {
        {i.colourKeyCount, i.colourKeys.offset, sizeof(_qdtParticle2ColorKey)},
        {i.sizeKeyCount, i.sizeKeys.offset, sizeof(_qdtParticle2SizeKey)},
        {i.channelCount, i.channels.offset, sizeof(_qdtParticle2Channel)},
        {i.pathKeyCount, i.pathKeys.offset, sizeof(_qdtParticle2PathKey)},
        {i.speedKeyCount, i.speedKeys.offset, sizeof(_qdtParticle2SpeedKey)},
    };
    for (const Array& a : arrays) {
        if (a.count < 0) return false;
        // The count is widened to 64 bits before multiplying, so a huge count cannot wrap round to
        // a small size that passes.
        if (a.count > 0 && !held(context, a.offset, uint64_t(a.count) * a.size)) return false;
    }
    return true;
}

}  // namespace

QdtKeyedRecord QdtKeyedRecordOf(const _qdtParticle2Info& info) {
    QdtKeyedRecord r;
    KeyedCommonFields(info, &r);
    r.bulge = info.shape3;
    r.companionStart = KeyedVector(info.companionOffsetStart);
    return r;
}

QdtKeyedRecord QdtKeyedRecordOf(const _qdt2DParticle2Info& info) {
    QdtKeyedRecord r;
    KeyedCommonFields(info, &r);
    r.bulge = info.bulge;
    r.companionStart = QmxVector{info.companionStartX, info.companionStartY, info.companionStartZ, 0.0f};
    return r;
}

// Returns true for a null record or another node type, as there are no keyed arrays to check in
// either case.
bool QdtKeyedArraysHeld(uint32_t typeId, const void* record, QdtHeldCheck held, void* context) {
    if (record == nullptr) return true;
    if (typeId == QMX_NODE_TYPE_PARTICLE2) {
        const auto& info = *static_cast<const _qdtParticle2Info*>(record);
        // Part pairs exist only in the 3D record, so they are checked here, ahead of the lists
        // both types have.
        if (info.partPairCount < 0) return false;
        if (info.partPairCount > 0 &&
            !held(context, info.partPairs.offset, uint64_t(info.partPairCount) * sizeof(_qdtParticle2PartPair)))
            return false;
        return KeyedArraysOf(info.keys, held, context);
    }
    if (typeId == QMX_NODE_TYPE_2D_PARTICLE2)
        return KeyedArraysOf(static_cast<const _qdt2DParticle2Info*>(record)->keys, held, context);
    return true;
}

QdtKeyedEmitter::QdtKeyedEmitter(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                                 const QmxMakeParams* parameters)
    : QdtDrawable(parent, control, record, parameters) {}

QdtKeyedEmitter::~QdtKeyedEmitter() {
    ReleaseKeyed();
}

// In the table modes the same index and bounds give the same value, so callers add a different
// offset to the seed for values that should differ.
float QdtKeyedEmitter::RandRange(int32_t index, float start, float end) const {
    const int32_t mode = m_Keyed.randomMode;
    if (mode == 0) return QmxRandFloatRange(start, end);
    if (mode == 1 || mode == 2) return QmxTableRandRange(index, start, end);
    return 0.0f;
}

int32_t QdtKeyedEmitter::RandIntRange(int32_t index, int32_t start, int32_t end) const {
    const int32_t mode = m_Keyed.randomMode;
    if (mode == 0) return QmxRandIntRange(start, end);
    // The table draw is made in floats and then truncated, so integer bounds beyond 24 bits lose
    // precision.
    if (mode == 1 || mode == 2)
        return qmxparticle::Truncate(QmxTableRandRange(index, static_cast<float>(start), static_cast<float>(end)));
    return 0;
}

int32_t QdtKeyedEmitter::SeedBase() const {
    const QmxNodeRecord* record = GetRecord();
    const int32_t anchor = record != nullptr ? record->anchorArgument : 0;
    if (m_Keyed.randomMode == 1) return Seed(GetSiblingNumber(), anchor);
    if (m_Keyed.randomMode == 2) return Seed(qmxparticle::Truncate(GetBirthTime()), anchor);
    return 0;
}

// Looks at the node's own flag and then at its direct parent's; flags further up the tree have no
// effect.
bool QdtKeyedEmitter::IsHalfRate() const {
    const QmxNodeRecord* own = GetRecord();
    if (own != nullptr && (own->flags & QMX_NODE_FLAG_HALF_RATE) != 0) return true;
    const QmxQuimbel* parent = GetParent();
    const QmxNodeRecord* up = parent != nullptr ? parent->GetRecord() : nullptr;
    return up != nullptr && (up->flags & QMX_NODE_FLAG_HALF_RATE) != 0;
}

// Does nothing while the two slots are absent, which is the case before BuildKeyed and after
// ReleaseKeyed.
void QdtKeyedEmitter::SetEmission(uint32_t on, int32_t count) {
    QmVariant* tiny = GetTinyData();
    if (tiny == nullptr || GetTinyCount() < kKeyedTinyCount) return;
    tiny[0].SetUnsigned(on);
    tiny[1].SetInt(count);
}

// The shape is read from m_Keyed, so a call before BuildKeyed is ignored: the shape is still 0
// then.
void QdtKeyedEmitter::SetEmitterVertices(const QmxVector* vertices, int32_t count) {
    if (m_Keyed.emissionShape != 10) return;
    m_Vertices = vertices;
    m_VertexCount = count;
}

// Walks the whole list, so the cost grows with the count. Particles marked dead are included until
// the next sweep unlinks them.
int32_t QdtKeyedEmitter::GetLiveCount() const {
    int32_t n = 0;
    for (const _qdtParticle2Item* p = m_LiveHead; p != nullptr; p = p->next) ++n;
    return n;
}

bool QdtKeyedEmitter::BuildKeyed(const QdtKeyedRecord& record, const QdtKeyedForm& form) {
    // The view is stored first because SeedBase, RandRange and AllocPool read it from the member.
    m_Keyed = record;
    m_Form = form;
    QmVariant* tiny = new QmVariant[kKeyedTinyCount];
    if (tiny == nullptr) return false;
    SetTinyDataStorage(tiny, kKeyedTinyCount);
    m_Material = FindMaterial(0);
    m_Texture = FindTexture(0);
    if (m_Material == nullptr || m_Texture == nullptr || GetWorldMatrix() == nullptr) return false;
    const QdtKeyedRecord& r = m_Keyed;
    // Negative counts must be refused here: AllocPool and ReadyPath convert counts to unsigned
    // sizes, where a negative one would become enormous.
    if (r.colourKeyCount < 0 || r.sizeKeyCount < 0 || r.channelCount < 0 || r.pathKeyCount < 0 ||
        r.speedKeyCount < 0 || r.companionCount < 0 || r.maximumParticles < 0)
        return false;
    if ((r.colourKeyCount > 0 && r.colourKeys == nullptr) || (r.sizeKeyCount > 0 && r.sizeKeys == nullptr) ||
        (r.channelCount > 0 && r.channels == nullptr) || (r.pathKeyCount > 0 && r.pathKeys == nullptr) ||
        (r.speedKeyCount > 0 && r.speedKeys == nullptr))
        return false;

    const int32_t seed = SeedBase();
    m_HalfWidth = r.width * form.sizeScale;
    m_HalfWidthStart = r.widthStart * form.sizeScale;
    m_HalfHeight = r.height * form.sizeScale;
    m_HalfHeightStart = r.heightStart * form.sizeScale;
    // Squared once here, so the distance tests in StepParticle need no square root.
    m_DeathLimitSq = r.deathLimit * r.deathLimit;
    // Held in 64 bits so that doubling a large maximum for a half-rate node cannot overflow before
    // AllocPool checks the size.
    int64_t pool = r.maximumParticles;
    if (form.halfRate && IsHalfRate()) pool *= 2;
    tiny[0].SetUnsigned(r.initialEmission);
    tiny[1].SetInt(-1);

    m_Columns = r.cellColumns < 1 ? 1 : r.cellColumns;
    // A missing row count copies the columns: 4 columns and 0 rows give a 4 by 4 grid, 16 cells,
    // and a last cell of 15 when the record's own is out of range.
    m_Rows = r.cellRows < 1 ? m_Columns : r.cellRows;
    const int64_t cells = int64_t{m_Columns} * m_Rows;
    m_LastCell = r.lastCell < 0 || r.lastCell >= cells ? static_cast<int32_t>(cells > INT32_MAX ? INT32_MAX : cells - 1)
                                                      : r.lastCell;
    m_FramesPerCell = r.framesPerCell;
    // A negative value spreads the cells over the death limit: a limit of 60 with last cell 15
    // gives 4 frames per cell. With a last cell of 0 there is nothing to step through, and the
    // division is avoided.
    if (m_FramesPerCell < 0.0f) m_FramesPerCell = m_LastCell < 1 ? 0.0f : r.deathLimit / static_cast<float>(m_LastCell);
    m_InverseColumns = 1.0f / static_cast<float>(m_Columns);
    m_InverseRows = 1.0f / static_cast<float>(m_Rows);

    m_Interval = r.intervalStart > -1.0f ? RandRange(seed, r.intervalStart, r.interval) : r.interval;
    // Starting the timer at the full interval lets a fixed-interval emitter fire on its first
    // update: with interval 5 and dt 1 the timer reaches 6, which passes the test in CanEmit.
    m_Timer = r.interval;
    if (!AllocPool(pool)) return false;
    m_Batch = new QmxQdtDynamicPrimitive(this);
    if (m_Batch == nullptr || m_Batch->IsFailed()) return false;
    return ReadyPath(seed);
}

// Allocates the particles and their per-particle arrays, then chains everything into the free list
// in index order.
bool QdtKeyedEmitter::AllocPool(int64_t size) {
    const uint64_t bytes = static_cast<uint64_t>(size) * sizeof(_qdtParticle2Item);
    const uint64_t channelBytes = uint64_t(m_Keyed.channelCount) * sizeof(QdtParticle2ChannelValue);
    const uint64_t companionBytes = uint64_t(m_Keyed.companionCount) * sizeof(QmxVector);
    // Each block must fit a 32-bit byte size. This also keeps the particle count well inside
    // int32_t for the cast below.
    if (bytes > 0xFFFFFFFFu || channelBytes > 0xFFFFFFFFu || companionBytes > 0xFFFFFFFFu) return false;
    m_Pool = static_cast<_qdtParticle2Item*>(qmx::BufferAllocZero(bytes));
    if (m_Pool == nullptr && size > 0) return false;
    // Set before the loop, so that if an allocation fails part way, ReleaseKeyed still reaches the
    // arrays already attached to particles.
    m_PoolSize = static_cast<int32_t>(size);
    for (int32_t e = 0; e < m_PoolSize; ++e) {
        _qdtParticle2Item& p = m_Pool[e];
        p.poolIndex = e;
        p.previous = nullptr;
        p.next = e + 1 < m_PoolSize ? &m_Pool[e + 1] : nullptr;
        if (m_Keyed.channelCount > 0) {
            p.channels = static_cast<QdtParticle2ChannelValue*>(qmx::BufferAllocZero(channelBytes));
            if (p.channels == nullptr) return false;
            // The period is copied once for the life of the pool; DrawChannels leaves it alone
            // when a slot is reused.
            for (int32_t k = 0; k < m_Keyed.channelCount; ++k) p.channels[k].wavePeriod = m_Keyed.channels[k].wavePeriod;
        }
        if (m_Keyed.companionCount > 0) {
            p.companions = static_cast<QmxVector*>(qmx::BufferAllocZero(companionBytes));
            if (p.companions == nullptr) return false;
        }
    }
    // An empty pool leaves the free head null, and CanEmit then refuses every emission.
    m_FreeHead = m_PoolSize > 0 ? m_Pool : nullptr;
    m_LiveHead = nullptr;
    return true;
}

// Having no path keys is a success without allocation. Otherwise the first value is drawn now and
// also becomes the last drift, so later steps have a starting point.
bool QdtKeyedEmitter::ReadyPath(int32_t seed) {
    if (m_Keyed.pathKeyCount <= 0) return true;
    const uint64_t bytes = uint64_t(m_Keyed.pathKeyCount) * sizeof(QmxVector);
    if (bytes > 0xFFFFFFFFu) return false;
    m_PathValues = static_cast<QmxVector*>(qmx::BufferAllocZero(bytes));
    if (m_PathValues == nullptr) return false;
    m_PathKey = 0;
    m_PathTime = m_Keyed.pathKeys[0].duration;
    NewPathValue(seed);
    m_LastDrift = m_PathValues[0];
    return true;
}

// Also runs from the destructor, possibly after an earlier call or a build that stopped half way,
// so pointers and counts are reset as they are released.
void QdtKeyedEmitter::ReleaseKeyed() {
    delete m_Batch;
    m_Batch = nullptr;
    qmx::BufferFree(m_PathValues);
    m_PathValues = nullptr;
    if (m_Pool != nullptr) {
        // The per-particle arrays go first, since their pointers live inside the pool block.
        for (int32_t e = 0; e < m_PoolSize; ++e) {
            qmx::BufferFree(m_Pool[e].channels);
            qmx::BufferFree(m_Pool[e].companions);
        }
        qmx::BufferFree(m_Pool);
        m_Pool = nullptr;
    }
    m_PoolSize = 0;
    m_LiveHead = m_FreeHead = nullptr;
    delete[] GetTinyData();
    SetTinyDataStorage(nullptr, 0);
}

void QdtKeyedEmitter::CompleteBuild(bool built) {
    if (!built) {
        Fail();
        return;
    }
    if (m_Keyed.prewarmUpdates > 0) Prewarm();
}

// Runs real updates at a time scale of 1 to give the emitter a past. The time scale is not put
// back afterwards.
void QdtKeyedEmitter::Prewarm() {
    SetTimeScale(1.0f);
    for (int32_t step = 0; step < m_Keyed.prewarmUpdates; ++step) Update(nullptr);
}

// The order matters. Sweeping first frees slots for this update's emission, and emitting last
// means new particles are not moved in the update that creates them. Elapsed time grows at the
// end, so the end limit is compared with the time before this update.
void QdtKeyedEmitter::StepKeyed() {
    const int32_t seed = SeedBase();
    SweepDead();
    UpdateParticles(seed);
    EmitStep(seed);
    m_Elapsed += GetTimeScale();
}

void QdtKeyedEmitter::SweepDead() {
    _qdtParticle2Item* p = m_LiveHead;
    while (p != nullptr) {
        // The successor is saved because putting p on the free list overwrites its next pointer.
        _qdtParticle2Item* next = p->next;
        if ((p->flags & QMX_PARTICLE2_DEAD) != 0) {
            if (p->previous != nullptr) p->previous->next = next;
            else m_LiveHead = next;
            if (next != nullptr) next->previous = p->previous;
            p->previous = nullptr;
            p->next = m_FreeHead;
            m_FreeHead = p;
        }
        p = next;
    }
}

QmxVector QdtKeyedEmitter::RandomDirection(int32_t s) const {
    QmxVector d{RandRange(Seed(s, 7), -1.0f, 1.0f), RandRange(Seed(s, 8), -1.0f, 1.0f),
                RandRange(Seed(s, 9), -1.0f, 1.0f), 0.0f};
    return qmx::NormalizedUnlessZeroOrUnit(d);
}

QmxVector QdtKeyedEmitter::VertexOffset(int32_t s, float radiusStart, float radiusEnd) {
    if (m_Vertices == nullptr || m_VertexCount <= 0) return QmxVector{};
    // The running emission count picks the vertex, so particles cycle through the list: with 3
    // vertices, emissions 0 to 3 use 0, 1, 2 and 0 again.
    const QmxVector& v = m_Vertices[m_EmittedCount % m_VertexCount];
    const QmxVector d = RandomDirection(s);
    const float r = RandRange(Seed(s, 10), radiusStart, radiusEnd);
    return qmx::AddScaled(QmxVector{v.x, v.y, v.z, 0.0f}, d, r);
}

// The interval test is strict, so the timer must pass the interval, not just reach it. A paused
// node, with dt near zero, emits nothing.
bool QdtKeyedEmitter::CanEmit(float dt) {
    if (m_FreeHead == nullptr || !(m_Interval < m_Timer) || dt < kKeyedEpsilon) return false;
    const QmVariant* tiny = GetTinyData();
    if (tiny[0].GetUnsigned() == 0) return false;
    // End mode 2 stops by elapsed time. Clearing the switch makes later updates stop at the slot
    // test above until SetEmission turns it on again.
    if (m_Keyed.endMode == 2 && !(m_Elapsed < m_Keyed.endLimit)) {
        if (m_Elapsed >= 0.0f) SetEmission(0, -1);
        return false;
    }
    return true;
}

void QdtKeyedEmitter::EmitStep(int32_t seed) {
    const float dt = GetTimeScale();
    // The timer keeps growing while emission is refused, so a burst can follow as soon as the
    // block lifts. With interval 2 and dt 1 it reads 1, 2, 3 and fires at 3.
    m_Timer += dt;
    if (!CanEmit(dt)) return;
    const QdtKeyedRecord& r = m_Keyed;
    const QmVariant* tiny = GetTinyData();
    float b = 0.0f;
    // Switch value 2 takes the burst size from slot 1 instead of the record.
    if (tiny[0].GetUnsigned() == 2) b = static_cast<float>(tiny[1].GetInt());
    else b = static_cast<float>(r.burstCountStart < 0 ? r.burstCount : RandIntRange(Seed(seed, 4), r.burstCountStart, r.burstCount));
    // Shape 6 lays particles along the node's path, so the burst depends on how far the node has
    // moved since the last recorded point.
    if (r.emissionShape == 6) {
        const QmxMatrix* world = GetWorldMatrix();
        const QmxVector at{world->m[3][0], world->m[3][1], world->m[3][2], 0.0f};
        const float d = std::sqrt(qmx::LengthSq(qmx::Sub(at, m_History[0])));
        // The empty-history test is needed because the distance is then measured from a zeroed
        // point and may fall short of the step.
        if (r.pathStep < kKeyedEpsilon || d >= r.pathStep || m_HistoryCount == 0) {
            m_History[2] = m_History[1];
            m_History[1] = m_History[0];
            m_History[0] = at;
            if (m_HistoryCount < 3) ++m_HistoryCount;
            if (m_HistoryCount == 1) {
                // One recorded point gives no segment to spread a burst along, so a single
                // particle marks the start.
                b = 1.0f;
            } else {
                // Keeps the spacing even at any speed: a burst of 2 with step 10 and a move of 25
                // becomes 5.
                if (r.pathStep > kKeyedEpsilon) b *= d / r.pathStep;
                // The curve leans along the previous segment's direction, in proportion to the new
                // segment's length, which rounds off corners in the trail.
                const QmxVector along = qmx::NormalizedUnlessZeroOrUnit(qmx::Sub(m_History[1], m_History[2]));
                m_Bulge = qmx::Scale(along, r.bulge * std::sqrt(qmx::LengthSq(qmx::Sub(m_History[0], m_History[1]))));
            }
        } else {
            // Too short a move emits nothing and records no point, so the distance keeps adding
            // up. The timer below restarts all the same.
            b = 0.0f;
        }
    }
    int32_t n = 0;
    // Whole steps scale the burst by dt: 3 at dt 2 gives 6, or 3 on a half-rate node whose form
    // halves it. Shorter steps go through BurstSize, which keeps its state in m_Accumulator
    // between updates.
    if (dt >= 1.0f) n = qmxparticle::Truncate(b * (m_Form.halfRate && IsHalfRate() ? dt * 0.5f : dt));
    else n = qmxparticle::BurstSize(qmxparticle::Truncate(b), dt, &m_Accumulator);
    for (int32_t i = 0; i < n; ++i)
        if (EmitOne(Seed(seed, i), i, n) == 0) break;
    if (r.intervalStart >= 0.0f) m_Interval = RandRange(seed, r.intervalStart, r.interval);
    else m_Interval = r.interval;
    // Reset to zero rather than reduced by the interval, so any overshoot is dropped.
    m_Timer = 0.0f;
}

// Draws a new particle's channel values and adds up its first motion, which EmitOne needs for the
// aligned angle. The seed offsets overlap between channels, channel 0's y and channel 1's x both
// using s + 13, so changing them alters every seeded pattern.
void QdtKeyedEmitter::DrawChannels(int32_t s, _qdtParticle2Item* p, QmxVector* motion) const {
    const float dt = GetTimeScale();
    const int32_t phaseAt = m_Form.channelZ ? 15 : 14;
    for (int32_t k = 0; k < m_Keyed.channelCount; ++k) {
        const _qdtParticle2Channel& c = m_Keyed.channels[k];
        QdtParticle2ChannelValue& v = p->channels[k];
        v.value.x = RandRange(Seed(s, 12 + k), c.valueStart.x, c.valueEnd.x);
        v.value.y = RandRange(Seed(s, 13 + k), c.valueStart.y, c.valueEnd.y);
        v.value.z = m_Form.channelZ ? RandRange(Seed(s, 14 + k), c.valueStart.z, c.valueEnd.z) : 0.0f;
        v.value.w = 0.0f;
        // Mode 2 moves outward from the centre, with the drawn x as speed. It relies on EmitOne
        // having set startOffset, still untransformed here.
        if (c.mode == 2) v.value = qmx::Scale(qmx::NormalizedUnlessZeroOrUnit(p->startOffset), v.value.x);
        // The transformed value is stored, so a particle keeps the node's orientation from its
        // birth even if the node turns later.
        if (c.mode == 0 && c.subMode == 1) v.value = qmxparticle::Transform(v.value, *GetWorldMatrix(), false);
        if (c.mode == 3) {
            // Cleared first because slots are reused. Sub-mode 1 then shares one phase across the
            // axes, while sub-mode 2 draws one for each.
            v.phase[0] = v.phase[1] = v.phase[2] = 0.0f;
            if (c.subMode == 1) {
                v.phase[0] = v.phase[1] = v.phase[2] = RandRange(Seed(s, phaseAt + k), 0.0f, 360.0f);
            } else if (c.subMode == 2) {
                for (int32_t a = 0; a < 3; ++a) v.phase[a] = RandRange(Seed(s, phaseAt + k + a), 0.0f, 360.0f);
            }
        }
        if (c.mode == 0 || c.mode == 2) *motion = qmx::AddScaled(*motion, v.value, dt);
    }
}

void QdtKeyedEmitter::PlaceAlongPath(int32_t i, int32_t n, QmxVector* offset) const {
    if (m_HistoryCount <= 1) {
        *offset = qmx::Add(*offset, m_History[0]);
        return;
    }
    // With n = 4, u runs 0.25, 0.5, 0.75, 1: the last particle lands on the current point and none
    // on the previous one, where the burst before it ended.
    const float u = static_cast<float>(i + 1) / static_cast<float>(n);
    *offset = qmx::Add(*offset, qmx::Add(qmx::Scale(m_History[1], 1.0f - u), qmx::Scale(m_History[0], u)));
    // A parabola that is 0 at both ends and 0.25 in the middle, so the bulge bends the segment
    // without moving its end points.
    const float q = 0.25f - (u - 0.5f) * (u - 0.5f);
    if (q > 0.0f) *offset = qmx::AddScaled(*offset, m_Bulge, q);
}

// Fills the first free slot and moves it to the live list. Returning 0 ends the burst in EmitStep,
// either because the pool is exhausted or because the end count is reached.
int32_t QdtKeyedEmitter::EmitOne(int32_t s, int32_t i, int32_t n) {
    if (m_FreeHead == nullptr) return 0;
    const QdtKeyedRecord& r = m_Keyed;
    const float dt = GetTimeScale();
    _qdtParticle2Item* p = m_FreeHead;
    // A negative start width means a fixed width, and a negative height makes the particle as high
    // as it is wide.
    float hw = r.widthStart >= 0.0f ? RandRange(Seed(s, 5), m_HalfWidthStart, m_HalfWidth) : m_HalfWidth;
    float hh = hw;
    if (r.height >= 0.0f)
        hh = r.heightStart >= 0.0f ? RandRange(Seed(s, 6), m_HalfHeightStart, m_HalfHeight) : m_HalfHeight;
    p->baseHalfWidth = hw;
    p->baseHalfHeight = hh;
    p->pair = 0;
    p->startOffset = StartOffset(s, i, p);

    QmxVector motion{};
    DrawChannels(s, p, &motion);
    // Shape 6 offsets come from recorded world positions, so they must not go through the world
    // matrix again.
    if (r.emissionShape == 6) PlaceAlongPath(i, n, &p->startOffset);
    else if (r.emissionShape != 7 && r.coordinateMode >= 2)
        p->startOffset = qmxparticle::Transform(p->startOffset, *GetWorldMatrix(), true);
    p->position = p->startOffset;

    if (r.velocityAligned != 0) {
        p->angle = VelocityAngle(p->position, motion);
        p->spin = 0;
    } else {
        p->angle = RandIntRange(Seed(s, m_Form.angleSeedOffset), r.angleStart, r.angleEnd);
        p->spin = RandIntRange(Seed(s, m_Form.angleSeedOffset + 1), r.spinStart, r.spinEnd);
    }
    p->displacement = QmxVector{};
    // The clocks start at dt, not 0, because this update's particle step has already passed.
    p->age = dt;
    p->colourTime = dt;
    p->colourKey = 0;
    p->sizeTime = 0.0f;
    p->sizeKey = 0;
    p->cellTime = dt;
    p->speedTime = 0.0f;
    p->speedKey = 1;
    // Plain assignment also clears the dead mark left by the slot's previous life.
    p->flags = QMX_PARTICLE2_KEY_ENTERED;
    StartColour(p);
    p->halfWidth = hw;
    p->halfHeight = hh;
    StartSize(p);
    p->sizeTime = dt;
    // This draw takes no seed, so the starting cell varies even when the other values repeat.
    p->cell = m_LastCell > 1 && (r.cellMode == 1 || r.cellMode == 10) ? QmxRandInt(static_cast<uint32_t>(m_LastCell)) : 0;
    SetCellRectangle(p);

    // Unlinked only now, once the fields are filled. New particles go to the head, so the live
    // list runs from newest to oldest.
    m_FreeHead = p->next;
    p->previous = nullptr;
    p->next = m_LiveHead;
    if (m_LiveHead != nullptr) m_LiveHead->previous = p;
    m_LiveHead = p;
    ++m_EmittedCount;
    DrawCompanions(p);
    // Counts emissions over the emitter's life, not live particles: a limit of 100 lets the
    // hundredth through and then switches off.
    if (r.endMode == 1 && m_EmittedCount >= qmxparticle::Truncate(r.endLimit)) {
        SetEmission(0, -1);
        return 0;
    }
    return 1;
}

// Works out the drift, material colour and node scale once, as they are the same for every
// particle in this update. BeforeParticles must precede the walk, because PairDrift reads what it
// prepares.
void QdtKeyedEmitter::UpdateParticles(int32_t seed) {
    const float dt = GetTimeScale();
    const QmxVector drift = m_Keyed.pathKeyCount > 0 ? StepPath(seed, dt) : QmxVector{};
    m_MaterialColour = m_Material->GetColor();
    m_ScaleX = m_ScaleY = 1.0f;
    if (m_Keyed.scaleByNode != 0) qmxparticle::RowScales(GetWorldMatrix(), &m_ScaleX, &m_ScaleY);
    BeforeParticles();
    for (_qdtParticle2Item* p = m_LiveHead; p != nullptr; p = p->next) StepParticle(p, dt, drift);
}

// Position is the start offset plus accumulated displacement plus the current wave. The wave is
// recomputed from age and never accumulated, so it swings about the path instead of pushing the
// particle away.
void QdtKeyedEmitter::StepParticle(_qdtParticle2Item* p, float dt, const QmxVector& drift) {
    const QdtKeyedRecord& r = m_Keyed;
    QmxVector wave{};
    QmxVector motion{};
    for (int32_t k = 0; k < r.channelCount; ++k) {
        const _qdtParticle2Channel& c = r.channels[k];
        if (c.startTime > p->age) continue;
        const QdtParticle2ChannelValue& v = p->channels[k];
        if (c.mode == 0 || c.mode == 2) {
            motion = qmx::AddScaled(motion, v.value, dt);
        } else if (c.mode == 1) {
            motion = qmx::AddScaled(motion, v.value, p->age - c.startTime);
        } else if (c.mode == 3) {
            float w = p->age - c.startTime;
            const bool periodic = v.wavePeriod > kKeyedEpsilon;
            // Folding time into one period keeps the angle small: period 60 at time 75 leaves 15,
            // or 90 degrees, the peak of the sine. Without a period the phase alone gives a
            // constant offset.
            if (periodic) w = QmxFmod(w, v.wavePeriod);
            const float values[3] = {v.value.x, v.value.y, v.value.z};
            float out[3];
            for (int a = 0; a < 3; ++a) {
                float degrees = v.phase[a] + (periodic ? 360.0f * w / v.wavePeriod : 0.0f);
                if (degrees > 360.0f) degrees = QmxFmod(degrees, 360.0f);
                out[a] = values[a] * QmxSinAngle(qmxparticle::Truncate(degrees * 182.04445f));
            }
            wave = qmx::Add(wave, QmxVector{out[0], out[1], out[2], 0.0f});
        }
    }
    const QmxVector base = qmx::Add(wave, p->startOffset);
    // Added before the speed factor, so the speed curve scales pair drift too; the path drift
    // below is added unscaled.
    motion = qmx::Add(motion, PairDrift(*p));
    const float f = SpeedFactor(p);
    p->displacement = qmx::AddScaled(p->displacement, motion, f);
    if (r.pathKeyCount > 0) p->displacement = qmx::Add(p->displacement, drift);
    p->position = qmx::Add(base, p->displacement);

    StepColour(p);
    StepSize(p);
    // These multiply in place, so StepSize has to write fresh sizes first, or the node scale would
    // compound from update to update.
    p->halfWidth *= m_ScaleX;
    p->halfHeight *= m_ScaleY;
    if (m_LastCell > 1) StepCell(p);

    const float L = r.deathLimit;
    const QmxVector& at = p->position;
    const float distanceSq = qmx::LengthSq(at);
    bool dead = false;
    // Mode 10 with limit 5 kills a particle at (3, 4, 0), since 25 reaches 25. A mode not listed
    // here never ends a particle.
    switch (r.deathMode) {
    case 1: dead = p->age >= L; break;
    case 4: dead = at.x >= L; break;
    case 5: dead = at.x <= L; break;
    case 6: dead = at.y >= L; break;
    case 7: dead = at.y <= L; break;
    case 8: dead = at.z >= L; break;
    case 9: dead = at.z <= L; break;
    case 10: dead = distanceSq >= m_DeathLimitSq; break;
    case 11: dead = distanceSq <= m_DeathLimitSq; break;
    default: break;
    }
    // Only marked here, because UpdateParticles is still walking the list; SweepDead unlinks it in
    // the next update.
    if (dead) p->flags |= QMX_PARTICLE2_DEAD;
    if (r.velocityAligned != 0) p->angle = VelocityAngle(p->position, qmx::Scale(motion, f));
    else p->angle = qmxparticle::TurnAngle(p->angle, qmxparticle::Truncate(static_cast<float>(p->spin) * dt));
    // The clocks advance last, so the channels and the death test above used the age at the start
    // of the step.
    p->age += dt;
    p->colourTime += dt;
    p->sizeTime += dt;
    p->cellTime += dt;
    p->speedTime += dt;
}
