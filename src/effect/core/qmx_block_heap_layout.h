// Stored layouts of the runtime's block heap: the 48-byte area header at the start of a heap's
// memory and the 72-byte header in front of every block. Links and the owner are 32-bit arena
// offsets of headers (0 is null); the source name, a string literal outside the arena, is a native
// pointer kept in two words so that headers need only 4-byte alignment.
//
// Area header ("VOHL"):
//   0 magic            4 self            8 size           12 default alignment
//  16 first block     20 free list      24 used list      28 block count
//  32 used count      36 free count     40 serial (64-bit, starts at 16)
// Block header (the payload follows it):
//   0 tag "QMX", high byte 0x80 while in use, whole word 0 once absorbed by a merge
//   4 source name (native pointer)      12 source line
//  16 list previous   20 list next      24 address previous   28 address next
//  32 owner (area)    36 payload size   40 alignment          44 serial (64-bit)
//  52 reserved, five words zeroed at allocation; while the block is free they index the free
//     list by size (qmx_block_heap.cpp)
#pragma once

#include <cstdint>
#include <cstring>

#include "framework/base/vo_base.h"
#include "framework/memory/arena.h"

namespace qmx {

inline constexpr uint32_t kHeapAreaMagic = VoMakeTag("VOHL");
inline constexpr uint32_t kBlockTag = 0x00584D51u;  // "QMX"
inline constexpr uint32_t kBlockTagMask = 0x00FFFFFFu;
inline constexpr uint32_t kBlockInUse = 0x80000000u;
inline constexpr uint32_t kHeapAreaHeaderSize = 48;
inline constexpr uint32_t kBlockHeaderSize = 72;
inline constexpr uint32_t kFirstPayloadOffset = kHeapAreaHeaderSize + kBlockHeaderSize;
// A split needs the new header this far above the chosen block's header, so that the lower
// remainder keeps more than one header's worth of payload.
inline constexpr uint32_t kSplitDistance = 2 * kBlockHeaderSize;
inline constexpr uint64_t kFirstSerial = 16;

struct HeapAreaHeader {
    uint32_t magic;       // 0
    uint32_t self;        // 4
    uint32_t size;        // 8
    uint32_t alignment;   // 12
    uint32_t firstBlock;  // 16
    uint32_t freeList;    // 20
    uint32_t usedList;    // 24
    uint32_t blockCount;  // 28
    uint32_t usedCount;   // 32
    uint32_t freeCount;   // 36
    uint32_t serial[2];   // 40, low word first

    uint64_t TakeSerial() {
        uint64_t value = static_cast<uint64_t>(serial[1]) << 32 | serial[0];
        serial[0] = static_cast<uint32_t>(value + 1);
        serial[1] = static_cast<uint32_t>((value + 1) >> 32);
        return value;
    }
};
static_assert(sizeof(HeapAreaHeader) == kHeapAreaHeaderSize);

struct HeapBlockHeader {
    uint32_t tag;          // 0
    uint32_t source[2];    // 4
    int32_t line;          // 12
    uint32_t listPrev;     // 16
    uint32_t listNext;     // 20
    uint32_t addressPrev;  // 24
    uint32_t addressNext;  // 28
    uint32_t owner;        // 32
    uint32_t payloadSize;  // 36
    uint32_t alignment;    // 40
    uint32_t serial[2];    // 44
    uint32_t reserved[5];  // 52

    const char* GetSource() const {
        const char* name;
        std::memcpy(&name, source, sizeof name);
        return name;
    }
    void SetSource(const char* name) { std::memcpy(source, &name, sizeof name); }
    uint64_t GetSerial() const { return static_cast<uint64_t>(serial[1]) << 32 | serial[0]; }
    void SetSerial(uint64_t value) {
        serial[0] = static_cast<uint32_t>(value);
        serial[1] = static_cast<uint32_t>(value >> 32);
    }
    uint8_t* Payload() { return reinterpret_cast<uint8_t*>(this) + kBlockHeaderSize; }
    uint8_t* PayloadEnd() { return Payload() + payloadSize; }
    bool IsFree() const { return tag == kBlockTag; }
    bool IsUsed() const { return tag == (kBlockTag | kBlockInUse); }
};
static_assert(sizeof(HeapBlockHeader) == kBlockHeaderSize);
static_assert(sizeof(const char*) == 8, "the source name takes two words");

inline HeapBlockHeader* BlockAt(uint32_t offset) {
    return static_cast<HeapBlockHeader*>(arena::AtOffset(offset));
}
inline uint32_t OffsetOfBlock(const HeapBlockHeader* block) {
    return block == nullptr ? 0 : arena::OffsetOf(block);
}
inline HeapBlockHeader* HeaderOfPayload(const void* payload) {
    return reinterpret_cast<HeapBlockHeader*>(const_cast<uint8_t*>(static_cast<const uint8_t*>(payload)) -
                                              kBlockHeaderSize);
}

// The header in front of a payload address when it can be read: 4-byte aligned and inside one
// carved arena range. Null otherwise.
HeapBlockHeader* ReadableBlock(const void* payload);
// The area when it is readable and carries the magic; null otherwise (no message).
HeapAreaHeader* ReadableArea(const void* area);

// List and placement steps shared by allocation, free and compaction.
void FreeListRemove(HeapAreaHeader* area, HeapBlockHeader* block);
// Files a block before the first free block whose payload is at least its own.
void FreeListInsert(HeapAreaHeader* area, HeapBlockHeader* block);
// The first free block whose payload is at least `size` (the smallest that fits, the latest
// filed of equal sizes), or null.
HeapBlockHeader* FreeListBestFit(HeapAreaHeader* area, uint32_t size);
void UsedListRemove(HeapAreaHeader* area, HeapBlockHeader* block);
void UsedListPush(HeapAreaHeader* area, HeapBlockHeader* block);
// Alignment used for placement: requests below 4 use 4, so every header stays word-aligned.
inline uint32_t PlacementAlignment(uint32_t alignment) {
    return alignment < 4 ? 4 : alignment;
}

// The message, then "%s(%d):\n" with the caller's source name and line when a name is given.
void PrintHeapMessage(const char* message, const char* source, int32_t line);

}  // namespace qmx
