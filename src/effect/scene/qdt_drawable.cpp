/*
 * Gives a drawable node its own identity world matrix and its essence lookups, and judges raw
 * node-type records by type id. The free functions need no node: one tells how many bytes a record
 * takes, the next tests the arrays it points to, the last bounds the prewarm work it asks for. The
 * last two read record fields without a bounds test of their own, so the size has to be checked
 * against the data first. Each of them returns null to accept and a reason text to refuse.
 */
#include "effect/scene/qdt_drawable.h"

#include "effect/core/draw/esc_texture.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/qmx_buffer_heap.h"
#include "effect/scene/qdt_2d_locus_belt.h"
#include "effect/scene/qdt_2d_particle.h"
#include "effect/scene/qdt_2d_primitive.h"
#include "effect/scene/qdt_cell_frame.h"
#include "effect/scene/qdt_counter.h"
#include "effect/scene/qdt_keyed_emitter.h"
#include "effect/scene/qdt_lens_flare.h"
#include "effect/scene/qdt_line.h"
#include "effect/scene/qdt_locus_belt.h"
#include "effect/scene/qdt_locus_flag.h"
#include "effect/scene/qdt_multi_primitive.h"
#include "effect/scene/qdt_particle.h"
#include "effect/scene/qdt_particle2_records.h"
#include "effect/scene/qdt_primitive.h"
#include "effect/scene/qdt_solid.h"
#include "effect/scene/qdt_strand_shared.h"
#include "effect/scene/qdt_text.h"
#include "effect/scene/qdt_thunder.h"
#include "effect/scene/qmx_quimbel_internal.h"

QdtDrawable::QdtDrawable(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                         const QmxMakeParams* parameters)
    : QmxQuimbel(parent, control, record, parameters) {
    auto* world = static_cast<QmxMatrix*>(qmx::BufferAlloc(sizeof(QmxMatrix)));
    // A constructor cannot return null, so a derived constructor still runs after this return and
    // has to look at the failed bit before it relies on the matrix.
    if (world == nullptr) {
        Fail();
        return;
    }
    qmx::scene::SetIdentity(world);
    SetWorldMatrixStorage(world);
}

QdtDrawable::~QdtDrawable() {
    FreeWorldMatrix();
}

// Clearing the stored pointer lets a derived destructor call this early: the call from the base
// destructor then passes null instead of freeing the same buffer twice.
void QdtDrawable::FreeWorldMatrix() {
    qmx::BufferFree(GetWorldMatrix());
    SetWorldMatrixStorage(nullptr);
}

// The type id given to FindEssence is what makes the downcast valid, so id and cast must change
// together.
EscMaterial* QdtDrawable::FindMaterial(int32_t n) {
    return static_cast<EscMaterial*>(FindEssence(EscMaterial::kTypeId, n));
}

EscTexture* QdtDrawable::FindTexture(int32_t n) {
    return static_cast<EscTexture*>(FindEssence(QMX_ESSENCE_TEXTURE, n));
}

// A type left out of the switch gets 0, the same answer as a node that is not drawable, so a new
// drawable type needs its own case. A counter, for example, gives 164.
uint32_t QdtTypeRecordSize(uint32_t typeId) {
    switch (typeId) {
    case QMX_NODE_TYPE_PRIMITIVE: return sizeof(_qdtPrimitiveInfo);
    case QMX_NODE_TYPE_PARTICLE: return sizeof(_qdtParticleInfo);
    case QMX_NODE_TYPE_2D_PARTICLE: return sizeof(_qdt2DParticleInfo);
    case QMX_NODE_TYPE_LOCUS_FLAG: return sizeof(_qdtLocusFlagInfo);
    case QMX_NODE_TYPE_LOCUS_BELT: return sizeof(_qdtLocusBeltInfo);
    case QMX_NODE_TYPE_THUNDER: return sizeof(_qdtThunderInfo);
    case QMX_NODE_TYPE_LINE: return sizeof(_qdtLineInfo);
    case QMX_NODE_TYPE_PARTICLE2: return sizeof(_qdtParticle2Info);
    case QMX_NODE_TYPE_2D_PARTICLE2: return sizeof(_qdt2DParticle2Info);
    case QMX_NODE_TYPE_SOLID: return sizeof(_qdtSolidInfo);
    case QMX_NODE_TYPE_2D_PRIMITIVE: return sizeof(_qdt2DPrimitiveInfo);
    case QMX_NODE_TYPE_2D_LOCUS_BELT: return sizeof(_qdt2DLocusBeltInfo);
    case QMX_NODE_TYPE_LENS_FLARE: return sizeof(_qdtLensFlareInfo);
    case QMX_NODE_TYPE_MULTI_PRIMITIVE: return sizeof(_qdtMultiPrimitiveInfo);
    case QMX_NODE_TYPE_COUNTER: return sizeof(_qdtCounterInfo);
    case QMX_NODE_TYPE_TEXT: return sizeof(_qdtTextInfo);
    case QMX_NODE_TYPE_CELL_FRAME: return sizeof(_qdtCellFrameInfo);
    default: return 0;
    }
}

const char* QdtTypeRecordArraysRefusal(uint32_t typeId, const void* record, QdtHeldCheck held, void* context) {
    uint32_t keysAt = 0;
    uint64_t keyBytes = 0;
    // Zero key bytes need no array, whatever the offset says. With bytes to read, offset 0 means
    // there is no array and is refused without asking held.
    if (qmxstrand::KeyArrayOf(typeId, record, &keysAt, &keyBytes) && keyBytes > 0 &&
        (keysAt == 0 || !held(context, keysAt, keyBytes)))
        return "node-type key array outside its data";
    if (!QdtKeyedArraysHeld(typeId, record, held, context)) return "key list of a node-type record outside its data";
    if (typeId == QMX_NODE_TYPE_LENS_FLARE) {
        const auto* flare = static_cast<const _qdtLensFlareInfo*>(record);
        uint64_t bytes = 0;
        // The byte count comes from the record's element count; a count of zero leaves bytes at 0
        // and skips the held test.
        if (!QdtLensFlareElementBytes(*flare, &bytes)) return "negative lens flare element count";
        if (bytes > 0 && !held(context, flare->elements.offset, bytes)) return "lens flare elements outside their data";
    }
    return nullptr;
}

namespace {

// The two numbers the work bound needs, taken out of four record layouts that store them in
// different places.
struct QdtPrewarm {
    int32_t steps;
    int32_t pool;
};

// Returns false and leaves out untouched for types that have no prewarm; the caller then accepts
// the record.
bool QdtPrewarmOf(uint32_t typeId, const void* record, QdtPrewarm* out) {
    switch (typeId) {
    case QMX_NODE_TYPE_PARTICLE: {
        const auto* info = static_cast<const _qdtParticleInfo*>(record);
        *out = {info->prewarmSteps, info->maximumParticles};
        return true;
    }
    case QMX_NODE_TYPE_2D_PARTICLE: {
        const auto* info = static_cast<const _qdt2DParticleInfo*>(record);
        *out = {info->prewarmSteps, info->maximumParticles};
        return true;
    }
    case QMX_NODE_TYPE_PARTICLE2: {
        const auto* info = static_cast<const _qdtParticle2Info*>(record);
        *out = {info->prewarmUpdates, info->maximumParticles};
        return true;
    }
    case QMX_NODE_TYPE_2D_PARTICLE2: {
        const auto* info = static_cast<const _qdt2DParticle2Info*>(record);
        *out = {info->prewarmUpdates, info->maximumParticles};
        return true;
    }
    default: return false;
    }
}

}  // namespace

const char* QdtTypeRecordWorkRefusal(uint32_t typeId, const void* record) {
    QdtPrewarm prewarm{};
    // Zero or negative steps mean no prewarm runs, so the pool size does not matter.
    if (!QdtPrewarmOf(typeId, record, &prewarm) || prewarm.steps <= 0) return nullptr;
    if (prewarm.steps > QDT_MAX_PREWARM_STEPS) return "prewarm steps beyond the limit";
    // A pool of zero or less counts as one particle. This also keeps a negative count from turning
    // into a huge unsigned number.
    const uint64_t pool = prewarm.pool > 1 ? static_cast<uint64_t>(prewarm.pool) : 1;
    // The product is taken in 64 bits so it cannot wrap. With the full 3600 steps, a pool of 582
    // gives 2095200 updates and passes the limit of 2097152, while 583 gives 2098800 and is
    // refused.
    if (static_cast<uint64_t>(prewarm.steps) * pool > QDT_MAX_PREWARM_UPDATES)
        return "prewarm of a particle pool beyond the limit";
    return nullptr;
}
