// The node record of a scene data set as the data control walks it and the node base reads it in
// place (pointer slots already relocated), with the behaviour lists and the core reference it links.
//
// Node record (96 bytes):
//   0x00 node type id            0x04 data id                 0x08 flags (QMX_NODE_FLAG_*)
//   0x0c (not read)              0x10 blend mode              0x14 link mode
//   0x18 keep translation only   0x1c link part index         0x20 link part id
//   0x24 anchor argument         0x28 priority (i8; -1 = the parent's)
//   0x2c sub-priority (i8)       0x30 fog mode                0x34 default behaviour-list id
//   0x38 -> core reference       0x3c -> first essence record 0x40 -> behaviour-list table
//   0x44 table entry count       0x48 -> pre list             0x4c -> post list
//   0x50 -> first child record   0x54 -> next sibling record  0x58 (not read)
//   0x5c -> the node type's own data block
// Behaviour-list table entry (32 bytes):
//   0x00 list id   0x04 flags   0x08 matrix mode   0x0c required previous list id (-1 any)
//   0x10 next list id (-1 none)   0x14 -> first behaviour reference   0x18 count   0x1c (not read)
// Behaviour reference (the behaviour record header, 40 bytes):
//   0x00 type id   0x04 behaviour id   0x08 start   0x0c start bound   0x10 duration
//   0x14 duration bound   0x18 (not read)   0x1c essence hint   0x20 -> next   0x24 -> parameters
// Core reference: 0x00 core type id, 0x04 -> core parameter record.
// Pre / post list: 0x00 -> first behaviour reference, 0x04 count.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/memory/ptr32.h"

inline constexpr uint32_t QMX_NODE_FLAG_SCHEDULED = 0x1;
inline constexpr uint32_t QMX_NODE_FLAG_HIDDEN = 0x8;
inline constexpr uint32_t QMX_NODE_FLAG_TRANSLUCENT = 0x10;
inline constexpr uint32_t QMX_NODE_FLAG_WAIT_CHILDREN = 0x40;
inline constexpr uint32_t QMX_NODE_FLAG_BATCH = 0x100;
inline constexpr uint32_t QMX_NODE_FLAG_LIST_DRAWS = 0x200;
inline constexpr uint32_t QMX_NODE_FLAG_HALF_RATE = 0x800;
inline constexpr uint32_t QMX_NODE_FLAG_ANCHOR_ACTIVE = 0x40000000u;
inline constexpr uint32_t QMX_NODE_FLAG_DEBUG = 0x80000000u;

inline constexpr uint32_t QMX_MOM_LIST_RESET_TIME = 0x1;
inline constexpr uint32_t QMX_MOM_LIST_REPLACE_MATRIX = 0x2;

struct QmxMomReference {
    uint32_t typeId;              // 0x00
    int32_t momentumId;           // 0x04
    float start;                  // 0x08
    float startBound;             // 0x0c
    float duration;               // 0x10
    float durationBound;          // 0x14
    uint32_t word18;              // 0x18
    int32_t essenceHint;          // 0x1c
    Ptr32<QmxMomReference> next;  // 0x20
    Ptr32<uint8_t> parameters;    // 0x24
};
static_assert(sizeof(QmxMomReference) == 40);
static_assert(offsetof(QmxMomReference, next) == 0x20);

struct QmxMomListEntry {
    int32_t listId;                // 0x00
    uint32_t flags;                // 0x04
    int32_t matrixMode;            // 0x08
    int32_t requiredPrevious;      // 0x0c
    int32_t nextListId;            // 0x10
    Ptr32<QmxMomReference> first;  // 0x14
    int32_t count;                 // 0x18
    uint32_t word1c;               // 0x1c
};
static_assert(sizeof(QmxMomListEntry) == 32);

struct QmxMomListRef {
    Ptr32<QmxMomReference> first;  // 0x00
    int32_t count;                 // 0x04
};
static_assert(sizeof(QmxMomListRef) == 8);

struct QmxCoreReference {
    uint32_t coreType;          // 0x00
    Ptr32<uint8_t> parameters;  // 0x04
};
static_assert(sizeof(QmxCoreReference) == 8);

struct QmxQdtEssenceRecord;

struct QmxNodeRecord {
    uint32_t typeId;                      // 0x00
    int32_t dataId;                       // 0x04
    uint32_t flags;                       // 0x08
    uint32_t word0c;                      // 0x0c
    int32_t blendMode;                    // 0x10
    int32_t linkMode;                     // 0x14
    int32_t linkTranslationOnly;          // 0x18
    int32_t linkPartIndex;                // 0x1c
    int32_t linkPartId;                   // 0x20
    int32_t anchorArgument;               // 0x24
    int32_t priority;                     // 0x28 (low byte, signed)
    int32_t subPriority;                  // 0x2c (low byte, signed)
    int32_t fogMode;                      // 0x30
    int32_t defaultListId;                // 0x34
    Ptr32<QmxCoreReference> core;         // 0x38
    Ptr32<QmxQdtEssenceRecord> essences;  // 0x3c
    Ptr32<QmxMomListEntry> listTable;     // 0x40
    int32_t listCount;                    // 0x44
    Ptr32<QmxMomListRef> preList;         // 0x48
    Ptr32<QmxMomListRef> postList;        // 0x4c
    Ptr32<QmxNodeRecord> child;           // 0x50
    Ptr32<QmxNodeRecord> sibling;         // 0x54
    uint32_t word58;                      // 0x58
    Ptr32<uint8_t> typeData;              // 0x5c

    int8_t PriorityByte() const { return static_cast<int8_t>(priority & 0xFF); }
    int8_t SubPriorityByte() const { return static_cast<int8_t>(subPriority & 0xFF); }
};
static_assert(sizeof(QmxNodeRecord) == 96);
static_assert(offsetof(QmxNodeRecord, essences) == 0x3c);
static_assert(offsetof(QmxNodeRecord, listCount) == 0x44);
static_assert(offsetof(QmxNodeRecord, child) == 0x50);
static_assert(offsetof(QmxNodeRecord, typeData) == 0x5c);
