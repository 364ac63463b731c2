/*
 * Gathers nodes into two stores and draws them from there: a fixed array of items, and a doubly
 * linked list of environment nodes per layer. Add picks the store, and AddDeferred fills a second
 * array that Sort merges in. Sort works out keys and depths, orders both stores and records which
 * stretch of the array each layer occupies. DrawPass walks that stretch and opens a batch around a
 * draw when the record asks for one, so that one node's draw can take over later items. Pass flags
 * on the items prevent repeats within a pass.
 */
#include "effect/scene/qmx_quimbel_sort_manager.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "effect/core/qmx_buffer_heap.h"
#include "effect/scene/qmx_quimbel.h"

// One environment node in a layer's list. The list owns the entry, not the node, parent or camera
// it points to.
struct QmxQuimbelSortManager::EnvEntry {
    QmxQuimbel* node;
    QmxQuimbel* parent;
    const QmxCameraRecord* camera;
    float depth;
    int32_t key;
    EnvEntry* previous;
    EnvEntry* next;
    uint32_t flags;
};

namespace {

// The group fills the upper 32 bits, so it outweighs any layer: group 1 with key 0 ranks above
// group 0 with key 31128. Multiplying instead of shifting keeps negative groups well defined.
int64_t SortOrderValue(const QmxQuimbelSortManager::Item& item) {
    return int64_t{item.group} * (int64_t{1} << 32) + item.sortKey;
}

}  // namespace

QmxQuimbelSortManager::QmxQuimbelSortManager(int32_t capacity) : m_Capacity(capacity) {
    SetTag(QMX_TAG_BASE);
    ResetLayerSpans();
    // Computed in 64 bits so that a large capacity cannot wrap. A capacity of zero or less leaves
    // both arrays null and the manager failed.
    const uint64_t bytes = uint64_t{sizeof(Item)} * uint64_t(capacity > 0 ? capacity : 0);
    if (capacity > 0) {
        m_Deferred = static_cast<Item*>(qmx::BufferAllocZero(bytes));
        m_Items = static_cast<Item*>(qmx::BufferAllocZero(bytes));
    }
    if (m_Deferred == nullptr || m_Items == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
    } else {
        SetFlags(0);
    }
}

QmxQuimbelSortManager::~QmxQuimbelSortManager() {
    FreeLayerLists();
    qmx::BufferFree(m_Deferred);
    qmx::BufferFree(m_Items);
}

// The index is hand-in order before Sort and sorted order after it; Sort moves the contents, so a
// pointer kept across it may show another node.
const QmxQuimbelSortManager::Item* QmxQuimbelSortManager::GetItem(int32_t index) const {
    return index >= 0 && index < m_ItemCount ? &m_Items[index] : nullptr;
}

// Counts the environment nodes of the layer, not its sorted items.
int32_t QmxQuimbelSortManager::GetLayerCount(int32_t layer) const {
    return layer >= 0 && layer < QMX_SORT_LAYERS ? m_LayerCounts[layer] : 0;
}

void QmxQuimbelSortManager::FillItem(Item* item, QmxQuimbel* node, QmxQuimbel* parent,
                                     const QmxCameraRecord* camera) {
    *item = Item{};
    item->node = node;
    item->parent = parent;
    item->camera = camera;
    item->depth = -1.0f;
    item->group = m_GroupOverride != 0 ? m_GroupValue : QMX_SORT_DEFAULT_GROUP;
    // The draw state is captured now, while it still belongs to this node, because drawing happens
    // later, in sorted order.
    KaGetLayerDrawState(&item->state);
}

int32_t QmxQuimbelSortManager::Add(QmxQuimbel* node, QmxQuimbel* parent, const QmxCameraRecord* camera) {
    if (IsFailed() || node == nullptr || m_ItemCount >= m_Capacity) return 0;
    if (node->IsEnvironmentNode() != 0) {
        // Priorities above the last layer are clamped into it, so priority 40 goes to layer 31.
        const int32_t layer =
            node->GetPriority() < QMX_SORT_LAYERS ? node->GetPriority() : QMX_SORT_LAYERS - 1;
        auto* entry = qmx::BufferNewRecord<EnvEntry>();
        if (entry == nullptr) return 0;
        *entry = EnvEntry{node, parent, camera, -1.0f, 0, nullptr, nullptr, 0};
        // Walks to the end so that the list keeps arrival order, which Sort preserves among equal
        // sub-priorities.
        EnvEntry** tail = &m_LayerLists[layer];
        EnvEntry* last = nullptr;
        while (*tail != nullptr) {
            last = *tail;
            tail = &(*tail)->next;
        }
        entry->previous = last;
        *tail = entry;
        m_LayerCounts[layer]++;
        return 1;
    }
    FillItem(&m_Items[m_ItemCount], node, parent, camera);
    // The sort key is still zero here, so the item counts towards layer 0 until Sort gives it its
    // real key.
    NoteItemLayer(m_ItemCount++);
    return 1;
}

int32_t QmxQuimbelSortManager::ItemLayer(const Item& item) {
    const int32_t layer = item.sortKey / 1000;
    return layer >= 0 && layer < QMX_SORT_LAYERS ? layer : -1;
}

void QmxQuimbelSortManager::NoteItemLayer(int32_t index) {
    const int32_t layer = ItemLayer(m_Items[index]);
    if (layer < 0) return;
    LayerSpan& span = m_LayerSpans[layer];
    span.low = std::min(span.low, index);
    span.high = std::max(span.high, index);
}

// An empty span is low = INT32_MAX and high = -1, so the first index noted becomes both bounds.
void QmxQuimbelSortManager::ResetLayerSpans() {
    for (LayerSpan& span : m_LayerSpans) span = LayerSpan{INT32_MAX, -1};
}

// Deferred items sit outside the item count until Sort copies them over. Neither Sort nor Clear
// empties them, so they join each later Sort until ClearDeferred is called.
int32_t QmxQuimbelSortManager::AddDeferred(QmxQuimbel* node, QmxQuimbel* parent,
                                           const QmxCameraRecord* camera) {
    if (IsFailed() || node == nullptr || m_DeferredCount >= m_Capacity) return 0;
    FillItem(&m_Deferred[m_DeferredCount++], node, parent, camera);
    return 1;
}

void QmxQuimbelSortManager::PrepareItem(Item* item) {
    if (item->node == nullptr) return;
    QmxQuimbel* node = item->node;
    item->depth =
        m_DepthMode == 0 ? node->GetCameraDistanceSq(item->camera) : node->GetCameraDepthSq(item->camera);
    // Priority 2 with sub-priority 5 gives 2133, and dividing by 1000 gives back layer 2. This
    // holds while sub-priority plus 128 stays within 0 to 999.
    item->sortKey = int32_t{node->GetPriority()} * 1000 + node->GetSubPriority() + 128;
    item->keyLow = item->sortKey;
    // The two halves of the 64-bit order value; a negative sort key borrows one from the upper
    // half.
    item->keyHigh = item->group + (item->sortKey < 0 ? -1 : 0);
    item->passFlags = 0;
}

void QmxQuimbelSortManager::SortLayerList(int32_t layer) {
    if (m_LayerCounts[layer] <= 1) return;
    // The entries are collected first so that relinking them cannot disturb the walk.
    std::vector<EnvEntry*> entries;
    for (EnvEntry* e = m_LayerLists[layer]; e != nullptr; e = e->next) entries.push_back(e);
    std::stable_sort(entries.begin(), entries.end(), [](const EnvEntry* a, const EnvEntry* b) {
        return a->node->GetSubPriority() > b->node->GetSubPriority();
    });
    EnvEntry* previous = nullptr;
    for (EnvEntry* e : entries) {
        // Both links are rebuilt, since DrawEnvironmentPost follows the previous links backward.
        e->previous = previous;
        e->next = nullptr;
        if (previous != nullptr)
            previous->next = e;
        else
            m_LayerLists[layer] = e;
        previous = e;
    }
}

void QmxQuimbelSortManager::Sort() {
    if (IsFailed()) return;
    for (int32_t layer = 0; layer < QMX_SORT_LAYERS; ++layer) SortLayerList(layer);
    for (int32_t i = 0; i < m_ItemCount; ++i) PrepareItem(&m_Items[i]);
    // Copies deferred items while there is room; the rest are left out of this sort. A second Sort
    // without Clear would append them again.
    for (int32_t i = 0; i < m_DeferredCount && m_ItemCount < m_Capacity; ++i) {
        m_Items[m_ItemCount] = m_Deferred[i];
        PrepareItem(&m_Items[m_ItemCount++]);
    }
    // Largest order value first; equal values nearest first.
    std::stable_sort(m_Items, m_Items + m_ItemCount, [](const Item& a, const Item& b) {
        const int64_t va = SortOrderValue(a);
        const int64_t vb = SortOrderValue(b);
        if (va != vb) return va > vb;
        return a.depth < b.depth;
    });
    // Sorting moved the items, so spans noted by Add no longer apply.
    ResetLayerSpans();
    for (int32_t i = 0; i < m_ItemCount; ++i) NoteItemLayer(i);
}

// Codes 0, 1 and 2 are the first, second and third pass. The third looks at its own mask bit
// alone, while the other two also weigh translucency and blend mode.
int32_t QmxQuimbelSortManager::PassFilter(QmxQuimbel* node, int32_t code, int32_t* split) {
    const uint8_t mask = node->GetPassMask();
    const int32_t blend = node->GetBlendMode();
    *split = 0;
    if (code == 2) return (mask & QMX_PASS_THIRD) != 0 ? 1 : 0;
    const bool translucent = node->IsTranslucent() != 0;
    const uint8_t refuseBit = code == 0 ? QMX_PASS_NOT_OPAQUE : QMX_PASS_NOT_TRANSLUCENT;
    if ((mask & (QMX_PASS_NONE | refuseBit)) != 0) return 0;
    if ((mask & QMX_PASS_DEFAULT) != 0 && (code == 0 ? translucent : !translucent)) return 0;
    // A split node with blend mode 2 is drawn only in the first pass and one with mode 1 only in
    // the second, both with the split mark. Other modes pass here unmarked in either pass.
    if ((mask & QMX_PASS_SPLIT) != 0) {
        const int32_t splitBlend = code == 0 ? 2 : 1;
        const int32_t refusedBlend = code == 0 ? 1 : 2;
        if (blend == refusedBlend) return 0;
        if (blend == splitBlend) *split = 1;
    }
    return 1;
}

void QmxQuimbelSortManager::DrawPass(float depthLimit, int32_t direction, int32_t layer, int32_t filterCode) {
    if (IsFailed() || layer < 0 || layer >= QMX_SORT_LAYERS) return;
    const int32_t passNumber = filterCode + 1;
    const uint32_t passFlag = 1u << filterCode;
    int32_t split = 0;
    // Environment nodes carry no drawn flag, so they are drawn again in each pass that accepts
    // them, ahead of the layer's items.
    for (EnvEntry* e = m_LayerLists[layer]; e != nullptr; e = e->next) {
        if (PassFilter(e->node, filterCode, &split) != 0) {
            QmxQuimbel::DrawNode(e->node, e->parent, this, filterCode == 2 ? 3 : passNumber);
        }
    }
    // Only the layer's stretch of the items: the others are skipped below anyway. The bounds are
    // taken again each step, as a node's draw may add items.
    const LayerSpan& span = m_LayerSpans[layer];
    for (int32_t p = 0;; ++p) {
        // Backward positions mirror the span: with 10 items and a span of 2 to 4, positions 5 to 7
        // visit indices 4, 3 and 2.
        const int32_t first = direction == 1 ? span.low : m_ItemCount - 1 - span.high;
        const int32_t last = direction == 1 ? span.high : m_ItemCount - 1 - span.low;
        p = std::max(p, first);
        if (p > last || p >= m_ItemCount) break;
        const int32_t index = direction == 1 ? p : m_ItemCount - p - 1;
        Item& item = m_Items[index];
        // The group outranks the layer in the order, so a span can hold other layers' items and
        // the layer is tested again. The flag test skips items that a batch has already drawn, and
        // an item met twice when additions shift the backward positions.
        if (item.node == nullptr || (item.passFlags & passFlag) != 0 || item.sortKey / 1000 != layer)
            continue;
        if (PassFilter(item.node, filterCode, &split) == 0) continue;
        if (m_DepthLimitEnabled != 0 &&
            (direction == 1 ? depthLimit >= item.depth : depthLimit <= item.depth))
            return;
        const QmxNodeRecord* record = item.node->GetRecord();
        // The batch stays open only during the DrawNode call below. Its start is a walk position,
        // not an array index.
        if (record != nullptr && (record->flags & QMX_NODE_FLAG_BATCH) != 0) {
            m_BatchActive = 1;
            m_BatchRecord = record;
            m_BatchStart = p;
            m_BatchCursor = -1;
            m_BatchDirection = direction;
            m_PassCode = static_cast<uint8_t>(passNumber);
        }
        if (filterCode != 2) KaSetLayerDrawState(&item.state);
        // A split node gets draw code 0 in place of the pass number.
        const int32_t drawCode = filterCode == 2 ? 3 : (split != 0 ? 0 : passNumber);
        QmxQuimbel::DrawNode(item.node, item.parent, this, drawCode);
        m_BatchActive = 0;
        item.passFlags |= passFlag;
    }
}

void QmxQuimbelSortManager::DrawPassA(float depthLimit, int32_t direction, int32_t layer) {
    DrawPass(depthLimit, direction, layer, 0);
}

void QmxQuimbelSortManager::DrawPassB(float depthLimit, int32_t direction, int32_t layer) {
    DrawPass(depthLimit, direction, layer, 1);
}

void QmxQuimbelSortManager::DrawPassC(float depthLimit, int32_t direction, int32_t layer) {
    DrawPass(depthLimit, direction, layer, 2);
}

// Runs in exactly the reverse of the list order used by DrawPass; after Sort that means lowest
// sub-priority first.
void QmxQuimbelSortManager::DrawEnvironmentPost(int32_t layer) {
    if (IsFailed() || layer < 0 || layer >= QMX_SORT_LAYERS) return;
    EnvEntry* last = m_LayerLists[layer];
    while (last != nullptr && last->next != nullptr) last = last->next;
    for (EnvEntry* e = last; e != nullptr; e = e->previous) {
        const uint32_t status = e->node->GetStatus();
        if ((status & (QMX_ST_NO_DRAW | QMX_ST_NO_DRAW_POST | QMX_ST_CULLED_DRAW)) == 0 &&
            !e->node->IsFailed()) {
            e->node->DrawPost(e->parent, this, 0);
        }
    }
}

void QmxQuimbelSortManager::FreeLayerLists() {
    for (int32_t layer = 0; layer < QMX_SORT_LAYERS; ++layer) {
        while (m_LayerLists[layer] != nullptr) {
            EnvEntry* next = m_LayerLists[layer]->next;
            qmx::BufferFree(m_LayerLists[layer]);
            m_LayerLists[layer] = next;
        }
        m_LayerCounts[layer] = 0;
    }
}

// Empties the items by count alone and keeps the arrays for reuse; deferred items stay.
void QmxQuimbelSortManager::Clear() {
    m_ItemCount = 0;
    ResetLayerSpans();
    FreeLayerLists();
}

// Depth of the first item that is not translucent and not yet drawn in pass 1, or -1 when there is
// none. Direction 1 searches from the end here, the opposite of DrawPass.
float QmxQuimbelSortManager::FirstOpaqueDepth(int32_t direction) {
    if (IsFailed()) return -1.0f;
    for (int32_t p = 0; p < m_ItemCount; ++p) {
        const Item& item = m_Items[direction == 1 ? m_ItemCount - p - 1 : p];
        if (item.node != nullptr && (item.passFlags & 0x1) == 0 && item.node->IsTranslucent() == 0)
            return item.depth;
    }
    return -1.0f;
}

float QmxQuimbelSortManager::FirstTranslucentDepth(int32_t direction) {
    if (IsFailed()) return -1.0f;
    for (int32_t p = 0; p < m_ItemCount; ++p) {
        const Item& item = m_Items[direction == 1 ? m_ItemCount - p - 1 : p];
        if (item.node != nullptr && (item.passFlags & 0x2) == 0 && item.node->IsTranslucent() != 0)
            return item.depth;
    }
    return -1.0f;
}

// The next NextBatchItem call starts again just after the batch's first item.
void QmxQuimbelSortManager::ResetBatchCursor() {
    m_BatchCursor = -1;
}

// Passes over batch items of other records and stops at the first item without the batch flag. For
// records A, A, B, A from position 0, it gives positions 1 and 3, then null.
QmxQuimbel* QmxQuimbelSortManager::NextBatchItem(int32_t* outIndex) {
    if (m_BatchActive == 0) return nullptr;
    int32_t p = m_BatchCursor < 0 ? m_BatchStart + 1 : m_BatchCursor + 1;
    for (; p < m_ItemCount; ++p) {
        const int32_t index = m_BatchDirection == 1 ? p : m_ItemCount - p - 1;
        const Item& item = m_Items[index];
        const QmxNodeRecord* record = item.node != nullptr ? item.node->GetRecord() : nullptr;
        if (record == nullptr || (record->flags & QMX_NODE_FLAG_BATCH) == 0) break;
        if (record == m_BatchRecord) {
            m_BatchCursor = p;
            if (outIndex != nullptr) *outIndex = index;
            return item.node;
        }
    }
    m_BatchCursor = p;
    return nullptr;
}

// Includes the item that opened the batch, so the run A, A, B, A counts 3 for A.
int32_t QmxQuimbelSortManager::CountBatchItems() {
    if (m_BatchActive == 0) return 0;
    int32_t count = 0;
    for (int32_t p = m_BatchStart; p < m_ItemCount; ++p) {
        const Item& item = m_Items[m_BatchDirection == 1 ? p : m_ItemCount - p - 1];
        const QmxNodeRecord* record = item.node != nullptr ? item.node->GetRecord() : nullptr;
        if (record == nullptr || (record->flags & QMX_NODE_FLAG_BATCH) == 0) break;
        if (record == m_BatchRecord) ++count;
    }
    return count;
}

// Takes an array index, as NextBatchItem reports it, and sets the flag of the pass that opened the
// batch, so DrawPass skips the item later.
void QmxQuimbelSortManager::MarkDrawn(int32_t itemIndex) {
    if (m_BatchActive == 0 || itemIndex < 0 || itemIndex >= m_ItemCount) return;
    m_Items[itemIndex].passFlags |= m_PassCode == 1 ? 0x1u : (m_PassCode == 2 ? 0x2u : 0x4u);
}
