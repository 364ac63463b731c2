#include "effect/core/qmx_qdt_data_control.h"

#include <cstdio>
#include <vector>

#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_chunk.h"
#include "effect/core/qmx_fils.h"
#include "effect/core/qmx_log.h"
#include "effect/core/qmx_qdt_check.h"
#include "effect/core/qmx_qdt_layout.h"

namespace {

constexpr uint64_t kUnbounded = ~uint64_t{0};
constexpr uint32_t kPfnc = QmxChunkTag("PFNC");
constexpr uint32_t kPfrc = QmxChunkTag("PFRC");
constexpr uint32_t kIdNameSize = 12;  // "-2147483648" and its zero
// A walk of one tree stops past these: a tree the program built itself is not checked for
// loops, and no effect scene comes near them.
constexpr uint32_t kMaxTreeDepth = 1024;
constexpr uint64_t kMaxTreeRecords = uint64_t{1} << 20;  // node and essence records together

}  // namespace

void* QmxQdtDataControl::MakeObject(uint32_t type, void* data, uint32_t size, const char* name,
                                     QmxEscRelease* release) {
    *release = nullptr;
    QmxEscDispatcher* dispatcher = QmxGetEscDispatcher();
    return dispatcher == nullptr ? nullptr : dispatcher->CreateObject(type, data, size, name, release);
}

QmxQdtDataControl::QmxQdtDataControl(QmxChunkHeader* root, QmxChunkHeader* second) {
    Bind(root, kUnbounded, second, kUnbounded, false);
}

QmxQdtDataControl::QmxQdtDataControl(QmxChunkHeader* root, uint64_t rootAvailable, QmxChunkHeader* second,
                                     uint64_t secondAvailable) {
    Bind(root, rootAvailable, second, secondAvailable, true);
}

QmxQdtDataControl::QmxQdtDataControl(uint32_t count) {
    Reset();
    m_Mode = 2;
    auto* table = static_cast<QmxQdtResourceTable*>(qmx::BufferAllocZero(sizeof(QmxQdtResourceTable)));
    auto* entries = count == 0 ? nullptr
                               : static_cast<QmxQdtResourceEntry*>(
                                     qmx::BufferAllocZero(uint64_t{count} * sizeof(QmxQdtResourceEntry)));
    if (table == nullptr || entries == nullptr || !table->entries.trySet(entries)) {
        qmx::BufferFree(table);
        qmx::BufferFree(entries);
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    table->count = count;
    m_ResourceTable = table;
    AllocateStates();
    AddFlags(QMX_FLAG_READY | QMX_FLAG_ACTIVE);
}

QmxQdtDataControl::~QmxQdtDataControl() {
    for (uint32_t i = 0; i < GetNodeCount(); ++i) UnbindNode(GetNode(i));
    qmx::BufferFree(m_States);
    qmx::BufferFree(m_IdNames);
    if (m_Mode == 2 && m_ResourceTable != nullptr) {
        qmx::BufferFree(m_ResourceTable->entries.get());
        qmx::BufferFree(m_ResourceTable);
    }
}

void QmxQdtDataControl::Reset() {
    SetTag(QMX_TAG_DATA_CONTROL);
    SetFlags(0);
    m_NodeTable = nullptr;
    m_ResourceTable = nullptr;
    m_ActiveGroup = -1;
    m_NodeBlock = qmx::QdtBlock{0, 0};
}

bool QmxQdtDataControl::TakeTable(QmxChunkHeader* chunk, uint64_t available, bool checked) {
    const uint32_t tag = chunk->GetTag();
    QmxPofUndo undo;
    const int32_t relocated = checked ? QmxPofApplyChecked(chunk, available, 1, "QmxQdtDataControl", &undo)
                                      : QmxPofToPointers(chunk, nullptr);
    if (relocated == 0) return false;
    if (undo.chunk != nullptr) m_Undo.push_back(undo);
    void* body = reinterpret_cast<uint8_t*>(chunk) + chunk->headerSize;
    if (checked) {
        const qmx::QdtBlock block = qmx::BlockFrom(chunk, available);
        const bool valid = tag == kPfnc ? qmx::CheckNodeTable(static_cast<QmxQdtNodeTable*>(body), chunk->size, block)
                                        : qmx::CheckResourceTable(static_cast<QmxQdtResourceTable*>(body),
                                                                  chunk->size, block);
        if (!valid) return false;
    }
    if (tag == kPfnc) {
        m_NodeTable = static_cast<QmxQdtNodeTable*>(body);
        const uint64_t chunkBytes = uint64_t{chunk->headerSize} + chunk->size;
        m_NodeBlock = qmx::BlockFrom(chunk, chunkBytes < available ? chunkBytes : available);
    } else {
        m_ResourceTable = static_cast<QmxQdtResourceTable*>(body);
    }
    return true;
}

bool QmxQdtDataControl::TakeFils(QmxChunkHeader* root, uint64_t available, bool checked) {
    QmxFilsWalk walk = checked ? QmxFilsWalk(root, available, "QmxQdtDataControl") : QmxFilsWalk(root);
    auto* start = reinterpret_cast<uint8_t*>(root);
    while (QmxChunkHeader* file = walk.NextFile()) {
        auto* first = static_cast<QmxChunkHeader*>(file->GetData());
        if (file->IsFixup() || first == nullptr || (checked && file->size < QMX_CHUNK_HEADER_SIZE)) continue;
        const uint32_t tag = first->GetTag();
        const uint64_t firstAt = static_cast<uint64_t>(reinterpret_cast<uint8_t*>(first) - start);
        if ((tag == kPfnc || tag == kPfrc) && !TakeTable(first, available - firstAt, checked)) return false;
    }
    return !walk.Damaged();
}

void QmxQdtDataControl::Unrelocate() {
    // Latest first: each step then meets the bytes exactly as its relocation left them.
    for (auto it = m_Undo.rbegin(); it != m_Undo.rend(); ++it) it->Restore();
    m_Undo.clear();
    m_NodeTable = nullptr;
    m_ResourceTable = nullptr;
    m_NodeBlock = qmx::QdtBlock{0, 0};
}

void QmxQdtDataControl::Bind(QmxChunkHeader* root, uint64_t rootAvailable, QmxChunkHeader* second,
                             uint64_t secondAvailable, bool checked) {
    Reset();
    m_Mode = 1;
    bool intact = root != nullptr;
    if (intact && checked) intact = QmxChunkCheckOne(root, rootAvailable, "QmxQdtDataControl") != 0;
    if (intact && root->GetTag() == QMX_CHUNK_FILS) {
        intact = TakeFils(root, rootAvailable, checked);
    } else if (intact && second != nullptr && root->GetTag() == kPfnc) {
        intact = (!checked || QmxChunkCheckOne(second, secondAvailable, "QmxQdtDataControl")) &&
                 second->GetTag() == kPfrc && TakeTable(root, rootAvailable, checked) &&
                 TakeTable(second, secondAvailable, checked);
    }
    if (!intact) {
        m_NodeTable = nullptr;
        m_ResourceTable = nullptr;
    }
    if (m_NodeTable != nullptr && m_NodeTable->magic != QMX_QDT_MAGIC) m_NodeTable = nullptr;
    if (m_ResourceTable != nullptr && m_ResourceTable->magic != QMX_QDT_MAGIC) m_ResourceTable = nullptr;
    if (m_NodeTable == nullptr || m_ResourceTable == nullptr) {
        QmxLogPrintf("QmxQdtDataControl: no valid node and resource tables\n");
        // Data from outside that is refused goes back as it came.
        if (checked) Unrelocate();
        m_NodeTable = nullptr;
        m_ResourceTable = nullptr;
        m_NodeBlock = qmx::QdtBlock{0, 0};
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_Undo.clear();
    AllocateStates();
    BuildTreeNames();
    for (uint32_t i = 0; i < GetNodeCount(); ++i) BindNode(GetNode(i));
    AddFlags(QMX_FLAG_READY | QMX_FLAG_ACTIVE);
}

void QmxQdtDataControl::AllocateStates() {
    const uint32_t count = GetResourceCount();
    if (count == 0) return;
    m_States = static_cast<ResourceState*>(qmx::BufferAlloc(uint64_t{count} * sizeof(ResourceState)));
    if (m_States == nullptr) return;
    for (uint32_t i = 0; i < count; ++i) ClearState(m_States[i]);
}

void QmxQdtDataControl::BuildTreeNames() {
    const uint32_t count = GetNodeCount();
    if (count == 0) return;
    m_IdNames = static_cast<char*>(qmx::BufferAllocZero(uint64_t{count} * kIdNameSize));
    if (m_IdNames == nullptr) return;
    for (uint32_t i = 0; i < count; ++i) {
        std::snprintf(m_IdNames + uint64_t{i} * kIdNameSize, kIdNameSize, "%d", GetNode(i)->dataId);
    }
}

const char* QmxQdtDataControl::GetTreeName(uint32_t index) const {
    if (index >= GetNodeCount()) return nullptr;
    if (m_NodeTable->names) {
        const Ptr32<char>& name = m_NodeTable->names.get()[index];
        if (name) return name.get();
    }
    return m_IdNames != nullptr ? m_IdNames + uint64_t{index} * kIdNameSize : nullptr;
}

int32_t QmxQdtDataControl::FindTopLevel(const QmxNodeRecord* record) const {
    const uint32_t count = GetNodeCount();
    if (record == nullptr || count == 0) return -1;
    const QmxNodeRecord* first = m_NodeTable->nodes.get();
    if (record < first || record >= first + count) return -1;
    return static_cast<int32_t>(record - first);
}

void QmxQdtDataControl::ClearState(ResourceState& state) {
    state = ResourceState{};
    state.resourceId = -1;
}

const QmxQdtDataControl::ResourceState* QmxQdtDataControl::GetState(uint32_t index) const {
    return m_States == nullptr || index >= GetResourceCount() ? nullptr : &m_States[index];
}

uint32_t QmxQdtDataControl::GetNodeCount() const {
    return m_NodeTable == nullptr ? 0 : m_NodeTable->nodeCount;
}

const QmxNodeRecord* QmxQdtDataControl::GetNode(uint32_t index) const {
    if (index >= GetNodeCount()) return nullptr;
    return m_NodeTable->nodes.get() + index;
}

uint32_t QmxQdtDataControl::GetResourceCount() const {
    return m_ResourceTable == nullptr ? 0 : m_ResourceTable->count;
}

const QmxQdtResourceEntry* QmxQdtDataControl::Entry(uint32_t index) const {
    if (index >= GetResourceCount() || !m_ResourceTable->entries) return nullptr;
    return m_ResourceTable->entries.get() + index;
}

int32_t QmxQdtDataControl::GetResourceId(uint32_t index) const {
    const ResourceState* state = GetState(index);
    return state == nullptr ? -1 : state->resourceId;
}

int32_t QmxQdtDataControl::HasResourceId(uint32_t index) const {
    return GetResourceId(index) >= 0 ? 1 : 0;
}

const char* QmxQdtDataControl::GetResourceName(uint32_t index) const {
    const QmxQdtResourceEntry* entry = Entry(index);
    return entry == nullptr ? nullptr : entry->name.get();
}

const char* QmxQdtDataControl::GetFileName(uint32_t index) const {
    const QmxQdtResourceEntry* entry = Entry(index);
    return entry == nullptr ? nullptr : entry->fileName.get();
}

const QmxQdtItem* QmxQdtDataControl::ItemAt(const QmxQdtEssenceRecord* record, uint32_t item,
                                            uint32_t* index) const {
    if (record == nullptr || item >= record->itemCount || m_States == nullptr) return nullptr;
    const QmxQdtItem* found = record->items.get() + item;
    if (found->resourceIndex >= GetResourceCount()) return nullptr;
    *index = found->resourceIndex;
    return found;
}

// kind 0: object, 1: data, 2: size.
const QmxQdtDataControl::GroupVariant* QmxQdtDataControl::ActiveVariant(const ResourceState& state, int kind) const {
    if (m_ActiveGroup < 0) return nullptr;
    for (const GroupVariant* v = state.variants; v != nullptr; v = v->next) {
        if (v->groupId != m_ActiveGroup) continue;
        if ((kind == 0 && v->object != nullptr) || (kind == 1 && v->data != nullptr) || (kind == 2 && v->size != 0))
            return v;
    }
    return nullptr;
}

void* QmxQdtDataControl::GetItemObject(const QmxQdtEssenceRecord* record, uint32_t item) const {
    uint32_t index;
    if (ItemAt(record, item, &index) == nullptr) return nullptr;
    const ResourceState& state = m_States[index];
    if (const GroupVariant* v = ActiveVariant(state, 0)) return v->object;
    return state.replacement != nullptr ? state.replacement : state.object;
}

void* QmxQdtDataControl::GetItemData(const QmxQdtEssenceRecord* record, uint32_t item) const {
    uint32_t index;
    if (ItemAt(record, item, &index) == nullptr) return nullptr;
    const ResourceState& state = m_States[index];
    if (const GroupVariant* v = ActiveVariant(state, 1)) return v->data;
    if (state.replacement != nullptr) return state.replacementData;
    const QmxQdtResourceEntry* entry = Entry(index);
    return entry == nullptr ? nullptr : entry->data.get();
}

uint32_t QmxQdtDataControl::GetItemSize(const QmxQdtEssenceRecord* record, uint32_t item) const {
    uint32_t index;
    if (ItemAt(record, item, &index) == nullptr) return 0;
    const ResourceState& state = m_States[index];
    if (const GroupVariant* v = ActiveVariant(state, 2)) return v->size;
    if (state.replacement != nullptr) return state.replacementSize;
    const QmxQdtResourceEntry* entry = Entry(index);
    return entry == nullptr ? 0 : entry->size;
}

const char* QmxQdtDataControl::GetItemFileName(const QmxQdtEssenceRecord* record, uint32_t item) const {
    uint32_t index;
    if (ItemAt(record, item, &index) == nullptr) return nullptr;
    return GetFileName(index);
}

template <class Visit>
bool QmxQdtDataControl::WalkTree(const QmxNodeRecord* top, Visit visit) const {
    struct Pending {
        const QmxNodeRecord* node;
        uint32_t depth;
    };
    std::vector<Pending> pending;
    if (top != nullptr) pending.push_back({top, 0});
    uint64_t records = 0;
    while (!pending.empty()) {
        const Pending at = pending.back();
        pending.pop_back();
        if (at.depth >= kMaxTreeDepth) {
            QmxLogPrintf("QmxQdtDataControl: tree walk stopped: nodes nest deeper than %u levels\n", kMaxTreeDepth);
            return false;
        }
        for (const QmxQdtEssenceRecord* e = at.node->essences.get(); e != nullptr; e = e->next.get()) {
            if (++records > kMaxTreeRecords) break;
            for (uint32_t i = 0; i < e->itemCount; ++i) {
                if (!visit(*e, e->items.get()[i])) return false;
            }
        }
        if (++records > kMaxTreeRecords) {
            QmxLogPrintf("QmxQdtDataControl: tree walk stopped after %llu records: the records form a loop\n",
                         static_cast<unsigned long long>(kMaxTreeRecords));
            return false;
        }
        if (at.node->sibling) pending.push_back({at.node->sibling.get(), at.depth});
        if (at.node->child) pending.push_back({at.node->child.get(), at.depth + 1});
    }
    return true;
}

void QmxQdtDataControl::BindNode(const QmxNodeRecord* node) {
    if (m_States == nullptr) return;
    WalkTree(node, [&](const QmxQdtEssenceRecord& record, const QmxQdtItem& item) {
        if (item.resourceIndex >= GetResourceCount()) return true;
        ResourceState& state = m_States[item.resourceIndex];
        const QmxQdtResourceEntry* entry = Entry(item.resourceIndex);
        state.resourceId = item.resourceId;
        state.type = record.typeId;
        if (entry == nullptr) return true;
        if (state.useCount == 0) {
            state.object = MakeObject(state.type, entry->data.get(), entry->size, entry->name.get(), &state.release);
        }
        state.data = entry->data.get();
        state.size = entry->size;
        state.name = entry->name.get();
        state.fileName = entry->fileName.get();
        state.useCount++;
        return true;
    });
}

void QmxQdtDataControl::UnbindNode(const QmxNodeRecord* node) {
    if (m_States == nullptr) return;
    WalkTree(node, [&](const QmxQdtEssenceRecord&, const QmxQdtItem& item) {
        if (item.resourceIndex >= GetResourceCount()) return true;
        ResourceState& state = m_States[item.resourceIndex];
        FreeVariants(state);
        if (state.useCount == 0 || --state.useCount != 0) return true;
        if (state.object != nullptr && state.release != nullptr)
            state.release(state.object, state.data, state.size, state.name);
        if (state.replacement != nullptr && state.replacementRelease != nullptr)
            state.replacementRelease(state.replacement, state.replacementData, state.replacementSize, state.name);
        ClearState(state);
        return true;
    });
}

void QmxQdtDataControl::FreeVariants(ResourceState& state) {
    for (GroupVariant* v = state.variants; v != nullptr;) {
        GroupVariant* next = v->next;
        if (v->release != nullptr && v->object != nullptr) v->release(v->object, v->data, v->size, nullptr);
        qmx::BufferFree(v);
        v = next;
    }
    state.variants = nullptr;
}

int32_t QmxQdtDataControl::InstallObjects(void** objects, void** data, const uint32_t* sizes,
                                          QmxEscRelease* releases, uint32_t count) {
    if (count != GetResourceCount() || objects == nullptr || data == nullptr || sizes == nullptr ||
        releases == nullptr) {
        return 0;
    }
    if (m_States == nullptr) return 1;
    for (uint32_t n = 0; n < GetNodeCount(); ++n) {
        const bool whole = WalkTree(GetNode(n), [&](const QmxQdtEssenceRecord& record, const QmxQdtItem& item) {
            const uint32_t idx = item.resourceIndex;
            if (idx >= count) return false;
            ResourceState& state = m_States[idx];
            state.resourceId = item.resourceId;
            state.type = record.typeId;
            if (!m_ResourceTable->entries) return true;
            state.replacement = objects[idx];
            state.replacementData = data[idx];
            state.replacementSize = sizes[idx];
            state.replacementRelease = releases[idx];
            state.useCount = 1;
            return true;
        });
        if (!whole) return 0;
    }
    return 1;
}

int32_t QmxQdtIsDataChunk(QmxChunkHeader* chunk) {
    if (chunk == nullptr) return 0;
    const uint32_t tag = chunk->GetTag();
    if (tag != kPfnc && tag != kPfrc) return 0;
    if (QmxPofToPointers(chunk, nullptr) == 0) return 0;
    const auto* body = static_cast<const uint32_t*>(chunk->GetData());
    return body != nullptr && *body == QMX_QDT_MAGIC ? 1 : 0;
}
