/*
 * Gives access to an arbiter's cuts and to the resources loaded for them. Cut numbers index the
 * table in the essence's own data, and the functions taking them check that table before reading.
 * Item numbers select loaded resources, the structures EscArbiterChunkCreate allocates and
 * EscArbiterChunkRelease frees, each holding an optional data control. A route adds a list of the
 * cuts it can lead to.
 */
#include "effect/core/essence/esc_arbiter.h"

#include "effect/core/qmx_heap.h"
#include "effect/core/qmx_qdt_arbiter_data_ctrl.h"

EscArbiterChunk::EscArbiterChunk(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record)
    : QmxEssence(control, record) {
    SetTag(ESC_TAG_ARBITER_CHUNK);
    m_Cuts = Block<const EscCutTable>();
    if (m_Cuts == nullptr) AddFlags(QMX_FLAG_FAILED);
}

// All or nothing: if the records do not fit in the held data the count is 0, which also makes
// GetCut answer null for every index.
int32_t EscArbiterChunk::GetCutCount() const {
    if (m_Cuts == nullptr || m_Cuts->count <= 0) return 0;
    return HoldsData(m_Cuts->first.offset, uint64_t(m_Cuts->count) * sizeof(EscCutRecord)) ? m_Cuts->count : 0;
}

const EscCutRecord* EscArbiterChunk::GetCut(int32_t cut) const {
    if (cut < 0 || cut >= GetCutCount()) return nullptr;
    return &m_Cuts->first.get()[cut];
}

// A cut that does not exist counts as not enabled.
int32_t EscArbiterChunk::IsCutEnabled(int32_t cut) const {
    const EscCutRecord* record = GetCut(cut);
    return record != nullptr && (record->flags & ESC_CUT_DISABLED) == 0 ? 1 : 0;
}

int32_t EscArbiterChunk::HasEnabledCut() const {
    for (int32_t cut = 0; cut < GetCutCount(); ++cut)
        if (IsCutEnabled(cut) != 0) return 1;
    return 0;
}

EscArbiterCutResource* EscArbiterChunk::CutResource(int32_t item) {
    if (item < 0) return nullptr;
    return static_cast<EscArbiterCutResource*>(GetItemData(item));
}

// Tells whether the resource was created with bytes; detaching its control does not change the
// answer.
int32_t EscArbiterChunk::IsCutLoaded(int32_t item) {
    const EscArbiterCutResource* resource = CutResource(item);
    return resource == nullptr ? 0 : resource->hasData;
}

QmxQdtArbiterDataCtrl* EscArbiterChunk::GetCutDataControl(int32_t item) {
    const EscArbiterCutResource* resource = CutResource(item);
    return resource == nullptr ? nullptr : resource->control;
}

int32_t EscArbiterChunk::SetCutDataControl(QmxQdtArbiterDataCtrl* control, int32_t item) {
    EscArbiterCutResource* resource = CutResource(item);
    if (resource == nullptr) return 0;
    // The former control is overwritten, not deleted, so a caller that still needs it must fetch
    // it first.
    resource->control = control;
    return 1;
}

// Leaves the resource without a control, so the release function will not delete the one taken
// out.
int32_t EscArbiterChunk::DetachCutDataControl(int32_t item) {
    return SetCutDataControl(nullptr, item);
}

const char* EscArbiterChunk::GetCutFileName(int32_t item) {
    return item < 0 ? nullptr : GetItemFileName(item);
}

EscArbiterRoute::EscArbiterRoute(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record)
    : EscArbiterChunk(control, record) {
    m_Route = Block<const EscRouteRecord>();
    if (m_Route != nullptr) {
        // Replaces the chunk tag set by the base constructor; without a route record the chunk tag
        // stays and the object is marked failed.
        SetTag(ESC_TAG_ARBITER_ROUTE);
    } else {
        AddFlags(QMX_FLAG_FAILED);
    }
}

int32_t EscArbiterRoute::LeadsTo(int32_t cut) const {
    if (m_Route == nullptr || m_Route->targetCount <= 0) return 0;
    const uint64_t bytes = uint64_t(m_Route->targetCount) * sizeof(int32_t);
    // The whole target list must lie within the data before any entry is read.
    if (!HoldsData(m_Route->targets.offset, bytes)) return 0;
    const int32_t* targets = m_Route->targets.get();
    for (int32_t i = 0; i < m_Route->targetCount; ++i)
        if (targets[i] == cut) return 1;
    return 0;
}

// Empty input still yields a resource, with hasData 0 and no control, so null means that the
// allocation failed.
void* EscArbiterChunkCreate(void* data, uint32_t size, const char*) {
    auto* resource = static_cast<EscArbiterCutResource*>(
        QmxWorkAlloc(sizeof(EscArbiterCutResource), 0, __FILE__, __LINE__));
    if (resource == nullptr) return nullptr;
    *resource = EscArbiterCutResource{0, nullptr, 0};
    if (data != nullptr && size != 0) {
        resource->hasData = 1;
        // The resource's bytes come from the effect file: the checked binding.
        resource->control = new QmxQdtArbiterDataCtrl(static_cast<QmxChunkHeader*>(data), size, nullptr, 0, 32);
    }
    return resource;
}

int32_t EscArbiterChunkRelease(void* object, void*, uint32_t, const char*) {
    auto* resource = static_cast<EscArbiterCutResource*>(object);
    if (resource == nullptr) return 0;
    // A detached control is null here and is skipped; the resource itself is freed either way.
    if (resource->hasData != 0 && resource->control != nullptr) {
        resource->control->DeleteThis(1);
        resource->control = nullptr;
    }
    QmxWorkFree(resource, __FILE__, __LINE__);
    return 1;
}
