// The runtime's block heap over a memory area inside the arena: 72-byte block headers, best fit
// from a free list sorted by ascending payload size, each allocation placed at the top of its free
// block, merging on free, a consistency check, compaction towards the area's end, statistics and a
// dump of the blocks in use. Failures print a "[QMX]" message through QmxLogPrintf and return 0 or
// null; nothing changes.
#pragma once

#include <cstdint>

#include "effect/core/qmx_heap.h"

// Set-up; 1, or 0 when the area is null (silently), not in the arena or too small.
int32_t QmxBlockHeapInit(void* area, uint32_t size, uint32_t alignment);
// Alignment 0 means the area's default. Null with a message when no free block is large enough.
void* QmxBlockHeapAlloc(void* area, uint32_t size, uint32_t alignment, const char* source, int32_t line);
// 1 when the block was freed; 0 (with a message, nothing changed) for an address that is not a
// block in use.
int32_t QmxBlockHeapFree(void* payload, const char* source, int32_t line);
// 1 when the area passes every test; 0 with the first failing test's message.
int32_t QmxBlockHeapCheck(void* area, const char* source, int32_t line);

// Compaction callbacks. The decision returns flags: QMX_COMPACT_MOVE moves the block,
// QMX_COMPACT_STOP ends the walk after it.
inline constexpr uint8_t QMX_COMPACT_STOP = 0x2;
inline constexpr uint8_t QMX_COMPACT_MOVE = 0x4;
inline constexpr uint8_t QMX_COMPACT_DEFAULT = 0x5;
using QmxCompactDecide = uint8_t (*)(void* oldPayload, void* newPayload, void* user);
using QmxCompactMoved = void (*)(void* oldPayload, void* newPayload, void* user);
// Moves used blocks up into the free block above them, last block first; the number moved.
int32_t QmxBlockHeapCompact(void* area, QmxCompactDecide decide, QmxCompactMoved moved, void* user,
                            const char* source, int32_t line);

// One line per block in use, newest first; addresses are the payloads' arena offsets.
void QmxBlockHeapDump(void* area);
// Fills the record by a walk in address order; the peak comes from the heap object when given.
void QmxBlockHeapStats(QmxHeap* heap, void* area, QmxHeapInfo* info);
// Payload of the smallest free block / of the newest allocation, or null.
void* QmxBlockHeapFirstFree(void* area);
void* QmxBlockHeapFirstUsed(void* area);

// Per-block queries; an address that is not a block prints "[QMX]Illegal heap block.\n" and gives
// 0 or null.
uint32_t QmxBlockHeapBlockSize(void* payload, const char* source, int32_t line);
uint64_t QmxBlockHeapSerial(void* payload, const char* source, int32_t line);
uint32_t QmxBlockHeapSizeOf(void* payload, const char* source, int32_t line);
const char* QmxBlockHeapSourceOf(void* payload, const char* source, int32_t line);
int32_t QmxBlockHeapLineOf(void* payload, const char* source, int32_t line);
