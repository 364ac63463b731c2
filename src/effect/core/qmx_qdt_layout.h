// Stored records of a scene data set: the node table "PFNC" and the resource table "PFRC", both
// used in place once their "POF0" tables have relocated the pointer slots to arena offsets.
//
// "PFNC" body:   0 magic 0x77CE54B1   4 -> node records (96 bytes each, contiguous)
//                8 -> tree names: one text pointer per top-level record (null entries and a
//                     null table allowed)   12 number of top-level node records
// "PFRC" body:   0 magic 0x77CE54B1   4 -> resource entries (16 bytes each)   8 resource count
// Essence record (24 bytes, chained per node):
//    0 type id   4 (not read here)   8 -> items {u32 resource index, i32 resource id}
//   12 item count   16 -> next essence record   20 -> type-specific parameter block
// Resource entry (16 bytes): -> data (null when not in the file), data size, -> name, -> file name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/core/qmx_node_record.h"
#include "framework/memory/ptr32.h"

inline constexpr uint32_t QMX_QDT_MAGIC = 0x77CE54B1u;

struct QmxQdtItem {
    uint32_t resourceIndex;  // 0
    int32_t resourceId;      // 4
};
static_assert(sizeof(QmxQdtItem) == 8);

struct QmxQdtEssenceRecord {
    uint32_t typeId;                    // 0
    uint32_t reserved;                  // 4
    Ptr32<QmxQdtItem> items;            // 8
    uint32_t itemCount;                 // 12
    Ptr32<QmxQdtEssenceRecord> next;    // 16
    Ptr32<uint8_t> parameters;          // 20
};
static_assert(sizeof(QmxQdtEssenceRecord) == 24);

struct QmxQdtNodeTable {
    uint32_t magic;                   // 0
    Ptr32<QmxNodeRecord> nodes;       // 4
    Ptr32<Ptr32<char>> names;         // 8
    uint32_t nodeCount;               // 12
};
static_assert(sizeof(QmxQdtNodeTable) == 16);

struct QmxQdtResourceEntry {
    Ptr32<uint8_t> data;     // 0
    uint32_t size;           // 4
    Ptr32<char> name;        // 8
    Ptr32<char> fileName;    // 12
};
static_assert(sizeof(QmxQdtResourceEntry) == 16);

struct QmxQdtResourceTable {
    uint32_t magic;                        // 0
    Ptr32<QmxQdtResourceEntry> entries;    // 4
    uint32_t count;                        // 8
};
static_assert(sizeof(QmxQdtResourceTable) == 12);
