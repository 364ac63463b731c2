#include <unordered_set>
#include <vector>

#include "effect/core/qmx_log.h"
#include "effect/core/qmx_qdt_data_control.h"
#include "effect/core/qmx_qdt_layout.h"
#include "effect/scene/qmx_qdt_dispatcher.h"
#include "effect/scene/qmx_quimbel.h"

namespace {

bool RefuseTree(const char* what, uint32_t offset) {
    QmxLogPrintf("QmxQuimbel: %s at 0x%08x is malformed; the tree is not made\n", what, offset);
    return false;
}

// A chain of `count` behaviour references, each visited once.
bool CheckReferenceChain(Ptr32<QmxMomReference> first, int32_t count, std::unordered_set<uint32_t>* seen) {
    if (count < 0) return RefuseTree("behaviour count", first.offset);
    int32_t walked = 0;
    for (Ptr32<QmxMomReference> r = first; r && walked < count; r = r->next, ++walked) {
        if (!seen->insert(r.offset).second) return RefuseTree("behaviour reference loop", r.offset);
    }
    if (walked < count) return RefuseTree("behaviour list shorter than its count", first.offset);
    return true;
}

bool CheckListRef(Ptr32<QmxMomListRef> list) {
    if (!list) return true;
    std::unordered_set<uint32_t> seen;
    return CheckReferenceChain(list->first, list->count, &seen);
}

bool CheckRecordLists(const QmxNodeRecord* record) {
    const uint32_t offset = arena::OffsetOf(record);
    if (record->listCount < 0 || (record->listCount > 0 && !record->listTable)) {
        return RefuseTree("behaviour-list table", offset);
    }
    for (int32_t i = 0; i < record->listCount; ++i) {
        std::unordered_set<uint32_t> seen;
        const QmxMomListEntry& entry = record->listTable.get()[i];
        if (!CheckReferenceChain(entry.first, entry.count, &seen)) return false;
    }
    return CheckListRef(record->preList) && CheckListRef(record->postList);
}

// The top record and everything below it (not its own sibling, the next top-level record) are
// visited once each: a link back to a visited record is refused, which bounds the walk by the
// number of records.
bool CheckRecordTree(const QmxNodeRecord* top) {
    std::unordered_set<uint32_t> visited;
    std::vector<const QmxNodeRecord*> pending{top};
    while (!pending.empty()) {
        const QmxNodeRecord* record = pending.back();
        pending.pop_back();
        const uint32_t offset = arena::OffsetOf(record);
        if (!visited.insert(offset).second) return RefuseTree("node record linked twice", offset);
        if (!CheckRecordLists(record)) return false;
        if (record != top && record->sibling) pending.push_back(record->sibling.get());
        if (record->child) pending.push_back(record->child.get());
    }
    return true;
}

}  // namespace

QmxQuimbel* QmxQuimbel::MakeTree(QmxQdtDataControl* control, int32_t index, int32_t selector) {
    if (control == nullptr || QmxQdtDispatcher_Get() == nullptr) return nullptr;
    if (index < 0 || static_cast<uint32_t>(index) >= control->GetNodeCount()) {
        QmxLogPrintf("QmxQuimbel: tree %d is not in a node table of %u\n", index, control->GetNodeCount());
        return nullptr;
    }
    const auto* record = reinterpret_cast<const QmxNodeRecord*>(control->GetNode(static_cast<uint32_t>(index)));
    if (record == nullptr || !CheckRecordTree(record)) return nullptr;
    QmxQdtFactory factory = QmxQdtDispatcher_Lookup(record->typeId);
    if (factory == nullptr) return nullptr;
    QmxMakeParams parameters{-1, -1.0f, -1.0f, 1, 0, 1, 0, selector};
    return factory(this, control, record, &parameters);
}
