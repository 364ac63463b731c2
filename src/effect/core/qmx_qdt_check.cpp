#include "effect/core/qmx_qdt_check.h"

#include <cstring>
#include <vector>

#include "effect/core/qmx_log.h"
#include "effect/core/qmx_qdt_layout.h"
#include "framework/memory/arena.h"

namespace qmx {

bool QdtBlock::Holds(uint32_t offset, uint64_t bytes) const {
    return offset != 0 && offset >= start && offset - start <= length && bytes <= length - (offset - start);
}

bool QdtBlock::HoldsText(uint32_t offset) const {
    if (!Holds(offset, 1)) return false;
    const void* text = arena::AtOffset(offset);
    return std::memchr(text, 0, static_cast<size_t>(length - (offset - start))) != nullptr;
}

QdtBlock BlockFrom(const void* start, uint64_t length) {
    return QdtBlock{arena::OffsetOf(start), length};
}

namespace {

bool Refuse(const char* what, uint32_t offset) {
    QmxLogPrintf("QmxQdtDataControl: %s at 0x%08x lies outside its block\n", what, offset);
    return false;
}

bool CheckEssences(const QmxNodeRecord* node, const QdtBlock& block, uint64_t* essenceBudget) {
    for (Ptr32<QmxQdtEssenceRecord> e = node->essences; e; e = e->next) {
        if (!block.HoldsRecord(e.offset, sizeof(QmxQdtEssenceRecord))) return Refuse("essence record", e.offset);
        if ((*essenceBudget)-- == 0) {
            QmxLogPrintf("QmxQdtDataControl: essence records form a loop\n");
            return false;
        }
        const uint64_t items = uint64_t{e->itemCount} * sizeof(QmxQdtItem);
        if (e->itemCount != 0 && !block.HoldsRecord(e->items.offset, items)) {
            QmxLogPrintf("QmxQdtDataControl: %u items at 0x%08x run past the block\n", e->itemCount, e->items.offset);
            return false;
        }
    }
    return true;
}

}  // namespace

bool CheckNodeTable(const QmxQdtNodeTable* table, uint64_t bodySize, const QdtBlock& block) {
    if (bodySize < sizeof(QmxQdtNodeTable)) {
        QmxLogPrintf("QmxQdtDataControl: node table of %llu bytes is too short\n",
                     static_cast<unsigned long long>(bodySize));
        return false;
    }
    if (table->magic != QMX_QDT_MAGIC) return true;  // dropped by the caller, not damage
    const uint64_t topBytes = uint64_t{table->nodeCount} * sizeof(QmxNodeRecord);
    if (table->nodeCount != 0 && !block.HoldsRecord(table->nodes.offset, topBytes)) {
        QmxLogPrintf("QmxQdtDataControl: %u node records run past the block\n", table->nodeCount);
        return false;
    }
    if (table->names) {
        if (!block.HoldsRecord(table->names.offset, uint64_t{table->nodeCount} * sizeof(Ptr32<char>))) {
            QmxLogPrintf("QmxQdtDataControl: names of %u trees run past the block\n", table->nodeCount);
            return false;
        }
        for (uint32_t i = 0; i < table->nodeCount; ++i) {
            const Ptr32<char>& name = table->names.get()[i];
            if (name && !block.HoldsText(name.offset)) {
                QmxLogPrintf("QmxQdtDataControl: name of tree %u runs past the block\n", i);
                return false;
            }
        }
    }
    // A tree visits each record once: more visits than records fit means a loop or sharing.
    uint64_t nodeBudget = block.length / sizeof(QmxNodeRecord);
    uint64_t essenceBudget = block.length / sizeof(QmxQdtEssenceRecord);
    std::vector<uint32_t> pending;
    for (uint32_t i = table->nodeCount; i-- > 0;) {
        pending.push_back(table->nodes.offset + i * static_cast<uint32_t>(sizeof(QmxNodeRecord)));
    }
    while (!pending.empty()) {
        const uint32_t offset = pending.back();
        pending.pop_back();
        if (!block.HoldsRecord(offset, sizeof(QmxNodeRecord))) return Refuse("node record", offset);
        if (nodeBudget-- == 0) {
            QmxLogPrintf("QmxQdtDataControl: node records form a loop\n");
            return false;
        }
        const auto* node = static_cast<const QmxNodeRecord*>(arena::AtOffset(offset));
        if (!CheckEssences(node, block, &essenceBudget)) return false;
        if (node->sibling) pending.push_back(node->sibling.offset);
        if (node->child) pending.push_back(node->child.offset);
    }
    return true;
}

bool CheckResourceTable(const QmxQdtResourceTable* table, uint64_t bodySize, const QdtBlock& block) {
    if (bodySize < sizeof(QmxQdtResourceTable)) {
        QmxLogPrintf("QmxQdtDataControl: resource table of %llu bytes is too short\n",
                     static_cast<unsigned long long>(bodySize));
        return false;
    }
    if (table->magic != QMX_QDT_MAGIC || table->count == 0) return true;
    const uint64_t bytes = uint64_t{table->count} * sizeof(QmxQdtResourceEntry);
    if (!block.HoldsRecord(table->entries.offset, bytes)) {
        QmxLogPrintf("QmxQdtDataControl: %u resource entries run past the block\n", table->count);
        return false;
    }
    // Filling the set from another table writes these entries in place: they must lie in their own
    // chunk behind its header, and no resource may be read from their bytes.
    const uint64_t entriesStart = table->entries.offset, entriesEnd = entriesStart + bytes;
    const uint64_t tableStart = arena::OffsetOf(table);
    if (entriesStart < tableStart + sizeof(QmxQdtResourceTable) || entriesEnd > tableStart + bodySize) {
        QmxLogPrintf("QmxQdtDataControl: resource entries lie outside their table's chunk or over its header\n");
        return false;
    }
    auto overlapsEntries = [&](uint64_t start, uint64_t length) {
        return start < entriesEnd && start + length > entriesStart;
    };
    for (uint32_t i = 0; i < table->count; ++i) {
        const QmxQdtResourceEntry& entry = table->entries.get()[i];
        if (entry.data && !block.Holds(entry.data.offset, entry.size)) {
            QmxLogPrintf("QmxQdtDataControl: data of resource %u (%u bytes) runs past the block\n", i, entry.size);
            return false;
        }
        if ((entry.data && overlapsEntries(entry.data.offset, entry.size)) ||
            (entry.name && overlapsEntries(entry.name.offset, 1)) ||
            (entry.fileName && overlapsEntries(entry.fileName.offset, 1))) {
            QmxLogPrintf("QmxQdtDataControl: data or name of resource %u overlaps the resource entries\n", i);
            return false;
        }
        if ((entry.name && !block.HoldsText(entry.name.offset)) ||
            (entry.fileName && !block.HoldsText(entry.fileName.offset))) {
            QmxLogPrintf("QmxQdtDataControl: name of resource %u runs past the block\n", i);
            return false;
        }
    }
    return true;
}

}  // namespace qmx
