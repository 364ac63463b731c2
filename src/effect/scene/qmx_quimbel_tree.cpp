/*
 * Makes a node tree from stored records, but only after the whole record tree has been checked.
 * Both public methods lead to MakeCheckedTree, which validates the index, runs RecordTreeCheck and
 * passes the top record to the factory registered for its type. MakeTreeChecked also supplies the
 * data block, which turns on the bounds tests; MakeTree has no block, so only links, counts and
 * type-record contents are tested. A refusal at any step gives null before the factory is called.
 */
#include <unordered_set>
#include <vector>

#include "effect/core/qmx_log.h"
#include "effect/core/qmx_qdt_check.h"
#include "effect/core/qmx_qdt_data_control.h"
#include "effect/core/qmx_qdt_layout.h"
#include "effect/scene/qdt_drawable.h"
#include "effect/scene/qmx_core_params.h"
#include "effect/scene/qmx_qdt_dispatcher.h"
#include "effect/scene/qmx_quimbel.h"

namespace {

// Walks a record tree before any node is made from it. Every record is visited once (a link back
// to a visited record is refused, which bounds the walk by the number of records), each count
// agrees with the chain it counts, and with a block every pointer followed lies inside it.
class RecordTreeCheck {
public:
    explicit RecordTreeCheck(const qmx::QdtBlock* block) : m_Block(block) {}

    bool Check(const QmxNodeRecord* top) {
        // An explicit stack instead of recursion, so a deep tree cannot exhaust the call stack.
        std::vector<const QmxNodeRecord*> pending{top};
        while (!pending.empty()) {
            const QmxNodeRecord* record = pending.back();
            pending.pop_back();
            const uint32_t offset = arena::OffsetOf(record);
            // Bounds come before any field is read, as the lists and links below are read from the
            // record itself.
            if (!Inside(offset, sizeof(QmxNodeRecord))) return Refuse("node record outside its data", offset);
            if (!m_Records.insert(offset).second) return Refuse("node record linked twice", offset);
            if (!CheckLists(*record)) return false;
            // The top record's own sibling is the next top-level record, not part of this tree.
            if (record != top && record->sibling) pending.push_back(record->sibling.get());
            if (record->child) pending.push_back(record->child.get());
        }
        return true;
    }

private:
    bool Inside(uint32_t offset, uint64_t bytes) const {
        // Without a block every range is accepted.
        return m_Block == nullptr || m_Block->HoldsRecord(offset, bytes);
    }

    // Adapts Inside to the plain function pointer that the type-record array check takes, with the
    // checker passed as context.
    static bool HeldBy(void* check, uint32_t offset, uint64_t bytes) {
        return static_cast<RecordTreeCheck*>(check)->Inside(offset, bytes);
    }

    static bool Refuse(const char* what, uint32_t offset) {
        QmxLogPrintf("QmxQuimbel: %s (0x%08x); the tree is not made\n", what, offset);
        return false;
    }

    // Follows exactly count links; anything chained after them is ignored. A count of 3 over two
    // references is refused as too short, and a loop is caught when an offset repeats within the
    // count. Each reference is bounds-checked before its next link is read.
    bool CheckChain(Ptr32<QmxMomReference> first, int32_t count) {
        if (count < 0) return Refuse("negative behaviour count", first.offset);
        std::unordered_set<uint32_t> seen;
        int32_t walked = 0;
        for (Ptr32<QmxMomReference> r = first; r && walked < count; r = r->next, ++walked) {
            if (!Inside(r.offset, sizeof(QmxMomReference)))
                return Refuse("behaviour reference outside its data", r.offset);
            if (!seen.insert(r.offset).second) return Refuse("behaviour references form a loop", r.offset);
        }
        if (walked < count) return Refuse("behaviour list shorter than its count", first.offset);
        return true;
    }

    bool CheckListRef(Ptr32<QmxMomListRef> list) {
        if (!list) return true;
        if (!Inside(list.offset, sizeof(QmxMomListRef)))
            return Refuse("behaviour list outside its data", list.offset);
        return CheckChain(list->first, list->count);
    }

    // Tests each block the record points to before reading inside it, so the order within each
    // group of tests matters.
    bool CheckLists(const QmxNodeRecord& record) {
        const uint32_t offset = arena::OffsetOf(&record);
        if (record.core && !Inside(record.core.offset, sizeof(QmxCoreReference))) {
            return Refuse("core reference outside its data", record.core.offset);
        }
        if (record.core && record.core->parameters &&
            !Inside(record.core->parameters.offset, sizeof(QmxCoreParams))) {
            return Refuse("core parameter record outside its data", record.core->parameters.offset);
        }
        // A size of zero means there is no type record to check for this type.
        const uint32_t typeBytes = QdtTypeRecordSize(record.typeId);
        if (typeBytes > 0 && record.typeData && !Inside(record.typeData.offset, typeBytes))
            return Refuse("node-type record outside its data", offset);
        if (typeBytes > 0 && record.typeData) {
            // Both calls read the type record, so they must follow its size test.
            if (const char* why = QdtTypeRecordArraysRefusal(record.typeId, record.typeData.get(), &HeldBy, this))
                return Refuse(why, offset);
            if (const char* why = QdtTypeRecordWorkRefusal(record.typeId, record.typeData.get())) return Refuse(why, offset);
        }
        if (record.listCount < 0 || (record.listCount > 0 && !record.listTable)) {
            return Refuse("behaviour-list table without entries", offset);
        }
        if (record.listCount > 0) {
            // Multiplied in 64 bits, since a large count would wrap in 32 and pass the bounds test
            // with a small size.
            const uint64_t bytes = uint64_t{sizeof(QmxMomListEntry)} * uint64_t(record.listCount);
            if (!Inside(record.listTable.offset, bytes))
                return Refuse("behaviour-list table outside its data", offset);
            for (int32_t i = 0; i < record.listCount; ++i) {
                const QmxMomListEntry& entry = record.listTable.get()[i];
                if (!CheckChain(entry.first, entry.count)) return false;
            }
        }
        return CheckListRef(record.preList) && CheckListRef(record.postList);
    }

    const qmx::QdtBlock* m_Block;
    // Offsets of the records visited so far; a repeat means a loop or a record shared by two
    // parents.
    std::unordered_set<uint32_t> m_Records;
};

QmxQuimbel* MakeCheckedTree(QmxQuimbel* parent, QmxQdtDataControl* control, int32_t index, int32_t selector,
                            const qmx::QdtBlock* block) {
    if (control == nullptr || QmxQdtDispatcher_Get() == nullptr) return nullptr;
    // The negative test comes first, because the cast would turn -1 into a huge unsigned index.
    if (index < 0 || static_cast<uint32_t>(index) >= control->GetNodeCount()) {
        QmxLogPrintf("QmxQuimbel: tree %d is not in a node table of %u\n", index, control->GetNodeCount());
        return nullptr;
    }
    const QmxNodeRecord* record = control->GetNode(static_cast<uint32_t>(index));
    if (record == nullptr || !RecordTreeCheck(block).Check(record)) return nullptr;
    QmxQdtFactory factory = QmxQdtDispatcher_Lookup(record->typeId);
    if (factory == nullptr) return nullptr;
    // Marks a top-level node, number 0 of 1 sibling, with -1 for index, birth time and maker end.
    // The selector is passed on as given.
    QmxMakeParams parameters{-1, -1.0f, -1.0f, 1, 0, 1, 0, selector};
    return factory(parent, control, record, &parameters);
}

}  // namespace

QmxQuimbel* QmxQuimbel::MakeTree(QmxQdtDataControl* control, int32_t index, int32_t selector) {
    return MakeCheckedTree(this, control, index, selector, nullptr);
}

QmxQuimbel* QmxQuimbel::MakeTreeChecked(QmxQdtDataControl* control, int32_t index, int32_t selector,
                                        const void* data, uint64_t size) {
    if (data == nullptr) return nullptr;
    // The block only needs to last for this call, as it is used by the check and not handed to the
    // factory.
    const qmx::QdtBlock block = qmx::BlockFrom(data, size);
    return MakeCheckedTree(this, control, index, selector, &block);
}
