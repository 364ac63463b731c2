// Stored layouts of the block heap: the 64-byte area header at the start of a heap's memory and
// the 48-byte header in front of every block. Links are 32-bit arena offsets (0 is null), so the
// sizes, and with them the alignment and split rules, are the same as on a 32-bit build.
//
// Area header ("VOHL"):
//   0 tag "VOHL"      4 constant 12     8 self            12 size
//  16 alignment      20 first block    24 free list      28 used list
//  32 block count    36 used count     40 free count     44 owner tag
//  48 serial (64-bit, starts at 16)    56 reserved to 64
// Block header (immediately before the data):
//   0 tag             4 owner tag       8 list previous   12 list next
//  16 physical previous (run-time heap: the raw block)    20 physical next
//  24 heap (area)    28 data size      32 serial (64-bit) 40 reference count   44 reserved
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/base/vo_base.h"
#include "framework/memory/arena.h"

namespace vomem {

inline constexpr uint32_t kAreaTag = VoMakeTag("VOHL");
inline constexpr uint32_t kBlockFree = 0x00514F56u;  // "VOQ"
inline constexpr uint32_t kBlockUsed = 0x80514F56u;
inline constexpr uint32_t kBlockMark = 0x00FFFFFFu;
inline constexpr uint32_t kRuntimeUsed = VoMakeTag("!USE");
inline constexpr uint32_t kRuntimeFree = VoMakeTag("FREE");
inline constexpr uint32_t kAreaHeaderSize = 64;
inline constexpr uint32_t kBlockHeaderSize = 48;
inline constexpr uint32_t kFirstDataOffset = 112;
inline constexpr uint32_t kSplitDistance = 96;
inline constexpr uint64_t kFirstSerial = 16;

// 64-bit serial kept as two words so that headers need only 4-byte alignment.
struct Serial64 {
    uint32_t low;
    uint32_t high;
    uint64_t get() const { return static_cast<uint64_t>(high) << 32 | low; }
    void set(uint64_t v) {
        low = static_cast<uint32_t>(v);
        high = static_cast<uint32_t>(v >> 32);
    }
};

struct AreaHeader {
    uint32_t tag;          // 0
    uint32_t constant;     // 4
    uint32_t self;         // 8
    uint32_t size;         // 12
    uint32_t alignment;    // 16
    uint32_t firstBlock;   // 20
    uint32_t freeList;     // 24
    uint32_t usedList;     // 28
    uint32_t blockCount;   // 32
    uint32_t usedCount;    // 36
    uint32_t freeCount;    // 40
    uint32_t ownerTag;     // 44
    Serial64 serial;       // 48
    uint32_t reserved[2];  // 56
};
static_assert(sizeof(AreaHeader) == kAreaHeaderSize);

struct BlockHeader {
    uint32_t tag;       // 0
    uint32_t ownerTag;  // 4
    uint32_t listPrev;  // 8
    uint32_t listNext;  // 12
    uint32_t physPrev;  // 16
    uint32_t physNext;  // 20
    uint32_t heap;      // 24
    uint32_t size;      // 28
    Serial64 serial;    // 32
    uint32_t refCount;  // 40
    uint32_t reserved;  // 44

    uint8_t* data() { return reinterpret_cast<uint8_t*>(this) + kBlockHeaderSize; }
};
static_assert(sizeof(BlockHeader) == kBlockHeaderSize);

// The block header at a nonzero arena offset. Without the null test of arena::AtOffset: that
// test makes the compiler read the arena base again after every store of a list update. Offset
// 0 gives the arena's first page, which no area contains, so an area bound check refuses it.
inline BlockHeader* BlockAt(uint32_t offset) {
    return reinterpret_cast<BlockHeader*>(arena::g_base + offset);
}
inline AreaHeader* AreaAt(uint32_t offset) {
    return static_cast<AreaHeader*>(arena::AtOffset(offset));
}
inline BlockHeader* HeaderOf(const void* data) {
    return reinterpret_cast<BlockHeader*>(const_cast<uint8_t*>(static_cast<const uint8_t*>(data)) -
                                          kBlockHeaderSize);
}

// `a` when x == y, else `b`, as a conditional move: for choices that follow the heap's contents,
// which a branch predictor cannot learn (the compiler turns the portable form into a branch).
inline uint32_t SelectIfEqual(uint32_t x, uint32_t y, uint32_t a, uint32_t b) {
#if defined(__x86_64__)
    // Register operands: given the choice, the compiler spills them to the stack (or reads a
    // zero from memory), and the compare and the move then wait on those loads.
    asm("cmpl %[y], %[x]\n\tcmovel %[a], %[b]" : [b] "+r"(b) : [a] "r"(a), [x] "r"(x), [y] "r"(y) : "cc");
    return b;
#else
    return x == y ? a : b;
#endif
}

// The index of the lowest set bit of v, or `ifZero` when v is 0.
inline uint32_t LowestBitOr(uint64_t v, uint32_t ifZero) {
#if defined(__x86_64__)
    uint64_t at = ifZero;
    // x86-64 processors leave the destination of a bit scan of zero unchanged.
    // A register operand, for the reason given at SelectIfEqual.
    asm("bsfq %[v], %[at]" : [at] "+r"(at) : [v] "r"(v) : "cc");
    return static_cast<uint32_t>(at);
#else
    return v != 0 ? static_cast<uint32_t>(__builtin_ctzll(v)) : ifZero;
#endif
}

// The link that points at a list member from before it: the previous block's next link, or the
// list head. Chosen by a conditional move: whether a block is first follows the list's contents.
inline uint32_t* LinkBefore(uint32_t* head, uint32_t prev) {
    uint32_t* link = reinterpret_cast<uint32_t*>(arena::g_base + prev + offsetof(BlockHeader, listNext));
#if defined(__x86_64__)
    asm("testl %[prev], %[prev]\n\tcmovzq %[head], %[link]" : [link] "+r"(link) : [head] "r"(head), [prev] "r"(prev) : "cc");
    return link;
#else
    return prev != 0 ? link : head;
#endif
}

// Unlinks a block from the free or used list that starts at *head; its own links keep their
// values, for a caller that sets them next.
inline void ListUnlink(uint32_t* head, const BlockHeader* block) {
    const uint32_t prev = block->listPrev;
    const uint32_t next = block->listNext;
    *LinkBefore(head, prev) = next;
    if (next != 0) BlockAt(next)->listPrev = prev;
}

// Unlinks a block from the free or used list that starts at *head.
inline void ListRemove(uint32_t* head, BlockHeader* block) {
    ListUnlink(head, block);
    block->listPrev = 0;
    block->listNext = 0;
}

// Links a block into a list between prev and next (either may be 0: the list's ends).
inline void ListLinkBetween(uint32_t* head, BlockHeader* block, uint32_t prev, uint32_t next) {
    const uint32_t self = arena::OffsetOf(block);
    block->listPrev = prev;
    block->listNext = next;
    *LinkBefore(head, prev) = self;
    if (next != 0) BlockAt(next)->listPrev = self;
}

// The header in front of `data` when it can be read without faulting: inside a carved arena
// range and, under AddressSanitizer, not poisoned as free heap space. Null otherwise.
BlockHeader* ReadableHeader(const void* data);
// True when a block header lies inside the area's block space and can be read.
bool InArea(const AreaHeader* area, const BlockHeader* block);

}  // namespace vomem
