/*
 * Maps essence type ids to the functions that make them, and creates essences or raw objects
 * through that map. Each entry in the hash buckets has a base set, a chain of overrides and a
 * preferred set that is tried first. Creation asks the preferred set, then the overrides from
 * oldest to newest, then the base, and reports the type as missing when none gives a result. The
 * global dispatcher must be created before types are registered, as registration returns 0 without
 * it.
 */
#include "effect/core/qmx_esc_dispatcher.h"

#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_essence.h"
#include "effect/core/qmx_qdt_layout.h"

namespace {
QmxEscDispatcher* g_EscDispatcher = nullptr;
}

QmxEscDispatcher::QmxEscDispatcher() {
    SetTag(QMX_TAG_ESC_DISPATCHER);
}

QmxEscDispatcher::~QmxEscDispatcher() {
    for (Entry*& head : m_Buckets) {
        while (head != nullptr) {
            // Both next pointers are read before the record that holds them is freed.
            Entry* next = head->next;
            for (Override* o = head->overrides; o != nullptr;) {
                Override* following = o->next;
                qmx::BufferFree(o);
                o = following;
            }
            qmx::BufferFree(head);
            head = next;
        }
    }
}

QmxEscDispatcher::Entry* QmxEscDispatcher::FindEntry(uint32_t type) const {
    for (Entry* e = m_Buckets[type % QMX_TYPE_BUCKETS]; e != nullptr; e = e->next) {
        if (e->type == type) return e;
    }
    return nullptr;
}

// Does not look for duplicates, so callers try FindEntry first; a second entry for a type would
// sit behind the older one and never be found.
QmxEscDispatcher::Entry* QmxEscDispatcher::AddEntry(uint32_t type, const Functions& base) {
    Entry* entry = qmx::BufferNewRecord<Entry>();
    if (entry == nullptr) return nullptr;
    entry->type = type;
    entry->base = base;
    Entry** tail = &m_Buckets[type % QMX_TYPE_BUCKETS];
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = entry;
    return entry;
}

// Registering a type again replaces only its base set; overrides stay and are still asked first.
// The factory may not be null because CreateEssence calls it untested, whereas a null creator is
// allowed and skipped by CreateObject.
int32_t QmxEscDispatcher::Register(QmxEscFactory factory, QmxTypeIdFunction typeId, QmxEscCreator creator,
                                   QmxEscRelease release) {
    if (factory == nullptr || typeId == nullptr) return 0;
    const uint32_t type = typeId();
    const Functions functions{factory, creator, release};
    if (Entry* existing = FindEntry(type)) {
        existing->base = functions;
        return 1;
    }
    return AddEntry(type, functions) != nullptr ? 1 : 0;
}

int32_t QmxEscDispatcher::RegisterOverride(QmxEscFactory factory, QmxTypeIdFunction typeId,
                                           QmxEscCreator creator, QmxEscRelease release) {
    if (factory == nullptr || typeId == nullptr) return 0;
    const uint32_t type = typeId();
    const Functions functions{factory, creator, release};
    Entry* entry = FindEntry(type);
    // An override for a type not yet known becomes its base, so a later Register for that type
    // replaces it.
    if (entry == nullptr) return AddEntry(type, functions) != nullptr ? 1 : 0;
    Override* node = qmx::BufferNewRecord<Override>();
    if (node == nullptr) return 0;
    node->functions = functions;
    Override** tail = &entry->overrides;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = node;
    // Makes the newest override the first one tried, although it is last in the chain.
    entry->preferred = functions;
    return 1;
}

// The release function handed back belongs to the last creator tried, so it means something only
// when the object is not null.
void* QmxEscDispatcher::CreateObject(uint32_t type, void* data, uint32_t size, const char* name,
                                     QmxEscRelease* release) {
    QmxEscRelease chosen = nullptr;
    void* object = nullptr;
    if (Entry* entry = FindEntry(type)) {
        if (entry->preferred.creator != nullptr) {
            object = entry->preferred.creator(data, size, name);
            chosen = entry->preferred.release;
        }
        // The preferred set is normally in this chain too, so a creator that has just returned
        // null can be asked a second time.
        for (Override* o = entry->overrides; object == nullptr && o != nullptr; o = o->next) {
            if (o->functions.creator == nullptr) continue;
            object = o->functions.creator(data, size, name);
            chosen = o->functions.release;
            // Remembers the whole set that succeeded, so the choice also steers CreateEssence for
            // this type.
            if (object != nullptr) entry->preferred = o->functions;
        }
        if (object == nullptr && entry->base.creator != nullptr) {
            object = entry->base.creator(data, size, name);
            chosen = entry->base.release;
        }
    }
    if (release != nullptr) *release = chosen;
    if (object == nullptr) QmxEnvReportMissingType(QMX_REPORT_ESSENCE, type);
    return object;
}

QmxEssence* QmxEscDispatcher::CreateEssence(QmxQuimbel* owner, QmxQdtDataControl* control,
                                            const QmxQdtEssenceRecord* record) {
    if (record == nullptr) return nullptr;
    const uint32_t type = record->typeId;
    QmxEssence* essence = nullptr;
    if (Entry* entry = FindEntry(type)) {
        if (entry->preferred.factory != nullptr) essence = entry->preferred.factory(control, record);
        for (Override* o = entry->overrides; essence == nullptr && o != nullptr; o = o->next) {
            essence = o->functions.factory(control, record);
            if (essence != nullptr) entry->preferred = o->functions;
        }
        // A success of the base is not remembered, so the overrides are asked again next time.
        if (essence == nullptr) essence = entry->base.factory(control, record);
    }
    if (essence == nullptr) {
        QmxEnvReportMissingType(QMX_REPORT_ESSENCE, type);
        return nullptr;
    }
    // The owner is set only after the factory returns, so a factory cannot rely on it.
    essence->SetOwner(owner);
    return essence;
}

QmxEscDispatcher* QmxCreateEscDispatcher() {
    if (g_EscDispatcher == nullptr) g_EscDispatcher = new QmxEscDispatcher();
    return g_EscDispatcher;
}

QmxEscDispatcher* QmxGetEscDispatcher() {
    return g_EscDispatcher;
}

void QmxDestroyEscDispatcher() {
    if (g_EscDispatcher != nullptr) g_EscDispatcher->DeleteThis(1);
    // Clearing the pointer lets QmxCreateEscDispatcher make a new, empty dispatcher later; earlier
    // registrations are gone.
    g_EscDispatcher = nullptr;
}

int32_t QmxRegisterEssence(QmxEscFactory factory, QmxTypeIdFunction typeId, QmxEscCreator creator,
                           QmxEscRelease release) {
    return g_EscDispatcher == nullptr ? 0 : g_EscDispatcher->Register(factory, typeId, creator, release);
}

int32_t QmxRegisterEssenceOverride(QmxEscFactory factory, QmxTypeIdFunction typeId, QmxEscCreator creator,
                                   QmxEscRelease release) {
    return g_EscDispatcher == nullptr ? 0 : g_EscDispatcher->RegisterOverride(factory, typeId, creator, release);
}
