/*
 * Manages a root node's world matrix and its tiny-entry list, and registers the node factories
 * with the dispatcher. The constructor takes the matrix from the buffer heap, and the destructor
 * returns it along with the entries. The entries form a singly linked list, newest first, in which
 * an insert drops the older entry of the same key. Integer and float callers share the same 32-bit
 * words, so the float variants convert by copying bits and leave the list work to the integer
 * ones.
 */
#include "effect/scene/qdt_root.h"

#include <cstring>

#include "effect/core/qmx_buffer_heap.h"
#include "effect/scene/qdt_2d_locus_belt.h"
#include "effect/scene/qdt_arbiter.h"
#include "effect/scene/qdt_2d_particle.h"
#include "effect/scene/qdt_2d_particle2.h"
#include "effect/scene/qdt_2d_primitive.h"
#include "effect/scene/qdt_camera.h"
#include "effect/scene/qdt_cell_frame.h"
#include "effect/scene/qdt_counter.h"
#include "effect/scene/qdt_fog.h"
#include "effect/scene/qdt_group.h"
#include "effect/scene/qdt_lens_flare.h"
#include "effect/scene/qdt_light.h"
#include "effect/scene/qdt_line.h"
#include "effect/scene/qdt_locus_belt.h"
#include "effect/scene/qdt_locus_flag.h"
#include "effect/scene/qdt_mask.h"
#include "effect/scene/qdt_multi_primitive.h"
#include "effect/scene/qdt_particle.h"
#include "effect/scene/qdt_particle2.h"
#include "effect/scene/qdt_primitive.h"
#include "effect/scene/qdt_solid.h"
#include "effect/scene/qdt_sound.h"
#include "effect/scene/qdt_text.h"
#include "effect/scene/qdt_thunder.h"
#include "effect/scene/qmx_qdt_dispatcher.h"
#include "effect/scene/qmx_quimbel_internal.h"

QdtRoot::QdtRoot(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                 const QmxMakeParams* parameters)
    : QmxQuimbel(parent, control, record, parameters) {
    auto* world = static_cast<QmxMatrix*>(qmx::BufferAlloc(sizeof(QmxMatrix)));
    // A failed allocation skips the identity step and the null pointer is stored as it is;
    // construction carries on either way.
    if (world != nullptr) qmx::scene::SetIdentity(world);
    SetWorldMatrixStorage(world);
    SetDrawDisabled(1);
}

QdtRoot::~QdtRoot() {
    FreeTinyEntries();
    qmx::BufferFree(GetWorldMatrix());
    // The base destructor runs after this one, so the stored pointer is cleared to keep it from
    // seeing freed memory.
    SetWorldMatrixStorage(nullptr);
}

// The dispatcher's signature passes both records untyped. The casts check nothing, so the caller
// must pass a QmxNodeRecord and a QmxMakeParams, or null.
QmxQuimbel* QdtRoot::Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                            const void* parameters) {
    return new QdtRoot(parent, control, static_cast<const QmxNodeRecord*>(record),
                       static_cast<const QmxMakeParams*>(parameters));
}

// The returned entry still belongs to the list: it is freed when the same key is inserted again or
// when FreeTinyEntries runs. If allocation fails the list is untouched, so an older value for the
// key stays findable.
QdtRoot::TinyEntry* QdtRoot::AddTinyEntry(int32_t key, uint32_t value, uint32_t word2, uint32_t word3) {
    auto* entry = qmx::BufferNewRecord<TinyEntry>();
    if (entry == nullptr) return nullptr;
    *entry = TinyEntry{key, value, word2, word3, nullptr};
    InsertTinyEntry(entry);
    return entry;
}

QdtRoot::TinyEntry* QdtRoot::AddTinyEntryF32(int32_t key, uint32_t value, float word2, uint32_t word3) {
    uint32_t bits;
    // Keeps the float's bit pattern instead of converting its value: 1.0f is stored as 0x3F800000,
    // not as 1.
    std::memcpy(&bits, &word2, sizeof(bits));
    return AddTinyEntry(key, value, bits, word3);
}

// The list takes ownership. The entry must come from the buffer heap, because BufferFree releases
// it later, and must not be linked already, because its next pointer is overwritten.
void QdtRoot::InsertTinyEntry(TinyEntry* entry) {
    if (entry == nullptr) return;
    entry->next = m_TinyEntries;
    m_TinyEntries = entry;
    // Looks one node ahead from the new head, so the head cannot match itself and the match has a
    // predecessor to unlink from. Inserting 7 into 5, 7, 9 gives 7, 5, 7, 9 and then 7, 5, 9.
    // Stopping at the first match is enough, since earlier inserts left one entry per key.
    for (TinyEntry* e = entry; e->next != nullptr; e = e->next) {
        if (e->next->key == entry->key) {
            TinyEntry* older = e->next;
            e->next = older->next;
            qmx::BufferFree(older);
            return;
        }
    }
}

// Null outputs are skipped, and on a miss the outputs keep what the caller had in them.
int32_t QdtRoot::FindTinyEntryS32(int32_t key, int32_t* value, uint32_t* word2, uint32_t* word3) const {
    for (const TinyEntry* e = m_TinyEntries; e != nullptr; e = e->next) {
        if (e->key != key) continue;
        if (value != nullptr) *value = static_cast<int32_t>(e->value);
        if (word2 != nullptr) *word2 = e->word2;
        if (word3 != nullptr) *word3 = e->word3;
        return 1;
    }
    return 0;
}

int32_t QdtRoot::FindTinyEntryF32(int32_t key, float* value, uint32_t* word2, uint32_t* word3) const {
    int32_t bits = 0;
    if (FindTinyEntryS32(key, &bits, word2, word3) == 0) return 0;
    // Reads the stored word back as a float: 0x3F800000 comes out as 1.0f.
    if (value != nullptr) std::memcpy(value, &bits, sizeof(*value));
    return 1;
}

void QdtRoot::FreeTinyEntries() {
    while (m_TinyEntries != nullptr) {
        // The link is read before its node is freed. The loop ends with a null head, so the list
        // can be filled again or freed twice.
        TinyEntry* next = m_TinyEntries->next;
        qmx::BufferFree(m_TinyEntries);
        m_TinyEntries = next;
    }
}

int32_t QmxRegisterNodeTypes() {
    struct NodeType {
        QmxQdtFactory factory;
        QmxTypeIdFunction typeId;
    };
    // The feel window is registered after the feel root under the same id and replaces it.
    const NodeType types[] = {
        {&QdtRoot::Create, &QdtRoot::TypeId},
        {&QdtNull::Create, &QdtNull::TypeId},
        {&QdtArbiterRoot::Create, &QdtArbiterRoot::TypeId},
        {&QdtArbiterCut::Create, &QdtArbiterCut::TypeId},
        {&QdtMask::Create, &QdtMask::TypeId},
        {&QdtFeelRoot::Create, &QdtFeelRoot::TypeId},
        {&QdtFeelWindow::Create, &QdtFeelWindow::TypeId},
        {&QdtPrimitive::Create, &QdtPrimitive::TypeId},
        {&QdtParticle::Create, &QdtParticle::TypeId},
        {&Qdt2DParticle::Create, &Qdt2DParticle::TypeId},
        {&QdtLocusFlag::Create, &QdtLocusFlag::TypeId},
        {&QdtLocusBelt::Create, &QdtLocusBelt::TypeId},
        {&QdtThunder::Create, &QdtThunder::TypeId},
        {&QdtLine::Create, &QdtLine::TypeId},
        {&QdtParticle2::Create, &QdtParticle2::TypeId},
        {&Qdt2DParticle2::Create, &Qdt2DParticle2::TypeId},
        {&QdtSound::Create, &QdtSound::TypeId},
        {&QdtCamera::Create, &QdtCamera::TypeId},
        {&QdtLight::Create, &QdtLight::TypeId},
        {&QdtFog::Create, &QdtFog::TypeId},
        {&QdtSolid::Create, &QdtSolid::TypeId},
        {&Qdt2DPrimitive::Create, &Qdt2DPrimitive::TypeId},
        {&Qdt2DLocusBelt::Create, &Qdt2DLocusBelt::TypeId},
        {&QdtLensFlare::Create, &QdtLensFlare::TypeId},
        {&QdtMultiPrimitive::Create, &QdtMultiPrimitive::TypeId},
        {&QdtCounter::Create, &QdtCounter::TypeId},
        {&QdtText::Create, &QdtText::TypeId},
        {&QdtCellFrame::Create, &QdtCellFrame::TypeId},
    };
    int32_t ok = 1;
    // A refusal does not stop the loop, so the remaining types are still registered. The AND works
    // on bits: ok stays 1 as long as the results have bit 0 set.
    for (const NodeType& type : types) ok &= QmxQdtDispatcher::Register(type.factory, type.typeId);
    return ok;
}
