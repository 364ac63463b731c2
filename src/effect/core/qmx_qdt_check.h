// Checks of the scene data tables against the blocks that hold them, run after relocation and
// before anything trusts a pointer, count or text of the tables.
#pragma once

#include <cstdint>

struct QmxQdtNodeTable;
struct QmxQdtResourceTable;

namespace qmx {

// A block by arena offset and length.
struct QdtBlock {
    uint64_t start;
    uint64_t length;

    // [offset, offset + bytes) lies inside the block (a null offset never does).
    bool Holds(uint32_t offset, uint64_t bytes) const;
    // Holds, for a record of 32-bit words, which must sit on a word boundary.
    bool HoldsRecord(uint32_t offset, uint64_t bytes) const { return offset % 4 == 0 && Holds(offset, bytes); }
    // A NUL-terminated text starts at offset inside the block.
    bool HoldsText(uint32_t offset) const;
};

QdtBlock BlockFrom(const void* start, uint64_t length);

// Node records, essence chains and item arrays reached from the top-level records, and the tree
// names, lie inside the block, with no record reached twice. bodySize is the "PFNC" chunk's body size.
bool CheckNodeTable(const QmxQdtNodeTable* table, uint64_t bodySize, const QdtBlock& block);
// The entry array, each entry's data range and its two texts (when present) lie inside the block.
bool CheckResourceTable(const QmxQdtResourceTable* table, uint64_t bodySize, const QdtBlock& block);

}  // namespace qmx
