#include "effect/core/qmx_block_heap.h"

#include <cstring>

#include "effect/core/qmx_block_heap_layout.h"
#include "effect/core/qmx_log.h"

namespace qmx {

HeapBlockHeader* ReadableBlock(const void* payload) {
    uintptr_t address = reinterpret_cast<uintptr_t>(payload);
    if (payload == nullptr || (address & 3) != 0 || address < kBlockHeaderSize) return nullptr;
    HeapBlockHeader* block = HeaderOfPayload(payload);
    return arena::IsCarved(block, kBlockHeaderSize) ? block : nullptr;
}

HeapAreaHeader* ReadableArea(const void* area) {
    if (area == nullptr || (reinterpret_cast<uintptr_t>(area) & 3) != 0 ||
        !arena::IsCarved(area, kHeapAreaHeaderSize))
        return nullptr;
    auto* header = static_cast<HeapAreaHeader*>(const_cast<void*>(area));
    return header->magic == kHeapAreaMagic ? header : nullptr;
}

namespace {

// The free list stays one list sorted by size (its order is part of the heap's behaviour), and
// the first block of each size, its group's head, is also a node of a treap keyed by size, so
// that finding a block's place or a best fit costs a descent rather than a walk of every free
// block. The treap lives in the reserved words of free headers, which nothing else uses while
// a block is free: a head's left, right and parent links and its group's last block; the root
// sits in the list head's fifth word. A head is recognised by its place in the list (the first
// block, or one larger than the block before it), so members carry nothing.
uint32_t& Left(uint32_t node) {
    return BlockAt(node)->reserved[0];
}
uint32_t& Right(uint32_t node) {
    return BlockAt(node)->reserved[1];
}
uint32_t& Parent(uint32_t node) {
    return BlockAt(node)->reserved[2];
}
uint32_t& GroupLast(uint32_t node) {
    return BlockAt(node)->reserved[3];
}
uint32_t SizeOf(uint32_t node) {
    return BlockAt(node)->payloadSize;
}
uint32_t Priority(uint32_t node) {
    uint32_t x = node * 2654435761u;
    return x ^ (x >> 15);
}

uint32_t LoadRoot(const HeapAreaHeader* area) {
    return area->freeList != 0 ? BlockAt(area->freeList)->reserved[4] : 0;
}
void StoreRoot(HeapAreaHeader* area, uint32_t root) {
    if (area->freeList != 0) BlockAt(area->freeList)->reserved[4] = root;
}

// Corrupt links must not hold a descent in a loop: no treap is deeper than its node count.
uint32_t DescentBound(const HeapAreaHeader* area) {
    return area->freeCount + 2;
}

// The head of the smallest size group of at least `size`, or 0.
uint32_t LowerBound(const HeapAreaHeader* area, uint32_t root, uint32_t size) {
    uint32_t best = 0;
    for (uint32_t at = root, steps = DescentBound(area); at != 0 && steps-- > 0;) {
        if (SizeOf(at) >= size) {
            best = at;
            at = Left(at);
        } else {
            at = Right(at);
        }
    }
    return best;
}

uint32_t Largest(const HeapAreaHeader* area, uint32_t root) {
    uint32_t at = root;
    for (uint32_t steps = DescentBound(area); at != 0 && Right(at) != 0 && steps-- > 0;) at = Right(at);
    return at;
}

void ReplaceChild(uint32_t* root, uint32_t parent, uint32_t from, uint32_t to) {
    if (parent == 0)
        *root = to;
    else if (Left(parent) == from)
        Left(parent) = to;
    else
        Right(parent) = to;
}

// Turns `node` above its parent.
void RotateUp(uint32_t* root, uint32_t node) {
    const uint32_t parent = Parent(node);
    const uint32_t grand = Parent(parent);
    if (Left(parent) == node) {
        Left(parent) = Right(node);
        if (Right(node) != 0) Parent(Right(node)) = parent;
        Right(node) = parent;
    } else {
        Right(parent) = Left(node);
        if (Left(node) != 0) Parent(Left(node)) = parent;
        Left(node) = parent;
    }
    Parent(parent) = node;
    Parent(node) = grand;
    ReplaceChild(root, grand, parent, node);
}

void TreeInsert(const HeapAreaHeader* area, uint32_t* root, uint32_t node) {
    Left(node) = Right(node) = Parent(node) = 0;
    if (*root == 0) {
        *root = node;
        return;
    }
    uint32_t at = *root;
    for (uint32_t steps = DescentBound(area); steps-- > 0;) {
        uint32_t& next = SizeOf(node) < SizeOf(at) ? Left(at) : Right(at);
        if (next == 0) {
            next = node;
            Parent(node) = at;
            break;
        }
        at = next;
    }
    for (uint32_t steps = DescentBound(area);
         Parent(node) != 0 && Priority(Parent(node)) < Priority(node) && steps-- > 0;)
        RotateUp(root, node);
}

void TreeErase(const HeapAreaHeader* area, uint32_t* root, uint32_t node) {
    for (uint32_t steps = DescentBound(area); (Left(node) != 0 || Right(node) != 0) && steps-- > 0;) {
        const uint32_t left = Left(node), right = Right(node);
        RotateUp(root, left == 0                          ? right
                       : right == 0                       ? left
                       : Priority(left) > Priority(right) ? left
                                                          : right);
    }
    ReplaceChild(root, Parent(node), node, 0);
}

// `to` takes `from`'s place in the treap (the same size, now its group's head).
void TreeReplace(uint32_t* root, uint32_t from, uint32_t to) {
    Left(to) = Left(from);
    Right(to) = Right(from);
    Parent(to) = Parent(from);
    if (Left(to) != 0) Parent(Left(to)) = to;
    if (Right(to) != 0) Parent(Right(to)) = to;
    ReplaceChild(root, Parent(to), from, to);
}

}  // namespace

void FreeListRemove(HeapAreaHeader* area, HeapBlockHeader* block) {
    uint32_t root = LoadRoot(area);
    const uint32_t self = OffsetOfBlock(block);
    const uint32_t size = block->payloadSize;
    const bool head = block->listPrev == 0 || SizeOf(block->listPrev) != size;
    const bool last = block->listNext == 0 || SizeOf(block->listNext) != size;
    if (head && last) {
        TreeErase(area, &root, self);
    } else if (head) {
        TreeReplace(&root, self, block->listNext);
        GroupLast(block->listNext) = GroupLast(self);
    } else if (last) {
        const uint32_t group = LowerBound(area, root, size);
        if (group != 0) GroupLast(group) = block->listPrev;
    }
    if (block->listPrev != 0)
        BlockAt(block->listPrev)->listNext = block->listNext;
    else
        area->freeList = block->listNext;
    if (block->listNext != 0) BlockAt(block->listNext)->listPrev = block->listPrev;
    block->listPrev = 0;
    block->listNext = 0;
    StoreRoot(area, root);
}

void FreeListInsert(HeapAreaHeader* area, HeapBlockHeader* block) {
    uint32_t root = LoadRoot(area);
    const uint32_t self = OffsetOfBlock(block);
    const uint32_t size = block->payloadSize;
    // Before the first block of at least its size: the head of the smallest such group.
    const uint32_t next = LowerBound(area, root, size);
    const uint32_t prev =
        next != 0 ? BlockAt(next)->listPrev : (root != 0 ? GroupLast(Largest(area, root)) : 0);
    if (next != 0 && SizeOf(next) == size) {
        TreeReplace(&root, next, self);
        GroupLast(self) = GroupLast(next);
    } else {
        TreeInsert(area, &root, self);
        GroupLast(self) = self;
    }
    block->listPrev = prev;
    block->listNext = next;
    if (prev != 0)
        BlockAt(prev)->listNext = self;
    else
        area->freeList = self;
    if (next != 0) BlockAt(next)->listPrev = self;
    StoreRoot(area, root);
}

HeapBlockHeader* FreeListBestFit(HeapAreaHeader* area, uint32_t size) {
    const uint32_t found = LowerBound(area, LoadRoot(area), size);
    return found != 0 ? BlockAt(found) : nullptr;
}

void UsedListRemove(HeapAreaHeader* area, HeapBlockHeader* block) {
    if (block->listPrev != 0)
        BlockAt(block->listPrev)->listNext = block->listNext;
    else
        area->usedList = block->listNext;
    if (block->listNext != 0) BlockAt(block->listNext)->listPrev = block->listPrev;
    block->listPrev = 0;
    block->listNext = 0;
}

void UsedListPush(HeapAreaHeader* area, HeapBlockHeader* block) {
    uint32_t self = OffsetOfBlock(block);
    block->listPrev = 0;
    block->listNext = area->usedList;
    if (area->usedList != 0) BlockAt(area->usedList)->listPrev = self;
    area->usedList = self;
}

void PrintHeapMessage(const char* message, const char* source, int32_t line) {
    QmxLogPrintf("%s", message);
    if (source != nullptr) QmxLogPrintf("%s(%d):\n", source, line);
}

}  // namespace qmx

using namespace qmx;

namespace {

const char kIllegalArea[] = "[QMX]This Address is not Heap Area(Illegal Heap Area).\n";

HeapAreaHeader* ValidArea(void* area) {
    HeapAreaHeader* header = ReadableArea(area);
    if (header == nullptr) QmxLogPrintf("%s", kIllegalArea);
    return header;
}

HeapBlockHeader* ValidBlock(void* payload, const char* source, int32_t line) {
    HeapBlockHeader* block = ReadableBlock(payload);
    if (block == nullptr || (block->tag & kBlockTagMask) != kBlockTag) {
        PrintHeapMessage("[QMX]Illegal heap block.\n", source, line);
        return nullptr;
    }
    return block;
}

// Grows `lower` over its free address neighbour `upper`, whose header disappears.
void Absorb(HeapBlockHeader* lower, HeapBlockHeader* upper) {
    lower->payloadSize += kBlockHeaderSize + upper->payloadSize;
    lower->addressNext = upper->addressNext;
    if (upper->addressNext != 0) BlockAt(upper->addressNext)->addressPrev = OffsetOfBlock(lower);
    upper->tag = 0;
}

}  // namespace

int32_t QmxBlockHeapInit(void* area, uint32_t size, uint32_t alignment) {
    if (area == nullptr) return 0;
    if ((reinterpret_cast<uintptr_t>(area) & 3) != 0 || !arena::IsCarved(area, size < 1 ? 1 : size)) {
        QmxLogPrintf("%s", kIllegalArea);
        return 0;
    }
    uint64_t align = PlacementAlignment(alignment);
    uint64_t first = reinterpret_cast<uintptr_t>(area) + kFirstPayloadOffset;
    uint64_t offset = kFirstPayloadOffset;
    if (first % align != 0) offset += align - first % align;
    if (size <= offset) {
        QmxLogPrintf("[QMX]Too small heap area.\n");
        return 0;
    }
    auto* header = static_cast<HeapAreaHeader*>(area);
    std::memset(header, 0, sizeof *header);
    header->magic = kHeapAreaMagic;
    header->self = arena::OffsetOf(area);
    header->size = size;
    header->alignment = alignment;
    header->blockCount = 1;
    header->freeCount = 1;
    header->serial[0] = static_cast<uint32_t>(kFirstSerial);

    auto* block = reinterpret_cast<HeapBlockHeader*>(static_cast<uint8_t*>(area) + offset - kBlockHeaderSize);
    std::memset(block, 0, sizeof *block);
    block->tag = kBlockTag;
    block->owner = header->self;
    block->payloadSize = static_cast<uint32_t>(size - offset);
    header->firstBlock = OffsetOfBlock(block);
    FreeListInsert(header, block);
    return 1;
}

void* QmxBlockHeapAlloc(void* area, uint32_t size, uint32_t alignment, const char* source, int32_t line) {
    HeapAreaHeader* header = ValidArea(area);
    if (header == nullptr) return nullptr;
    if (alignment == 0) alignment = header->alignment;
    uint64_t align = PlacementAlignment(alignment);

    HeapBlockHeader* chosen = FreeListBestFit(header, size);
    if (chosen == nullptr) {
        PrintHeapMessage("[Qmx]Heap Allocation fail.\n", source, line);
        return nullptr;
    }
    FreeListRemove(header, chosen);

    uint64_t start = reinterpret_cast<uintptr_t>(chosen);
    uint64_t end = reinterpret_cast<uintptr_t>(chosen->PayloadEnd());
    uint64_t payload = (end - size) / align * align;
    uint64_t newHeader = payload - kBlockHeaderSize;
    HeapBlockHeader* block = chosen;
    if (newHeader > start + kSplitDistance) {
        block = reinterpret_cast<HeapBlockHeader*>(static_cast<uintptr_t>(newHeader));
        std::memset(block, 0, sizeof *block);
        block->owner = chosen->owner;
        block->payloadSize = static_cast<uint32_t>(end - payload);
        block->addressPrev = OffsetOfBlock(chosen);
        block->addressNext = chosen->addressNext;
        if (chosen->addressNext != 0) BlockAt(chosen->addressNext)->addressPrev = OffsetOfBlock(block);
        chosen->addressNext = OffsetOfBlock(block);
        chosen->payloadSize = static_cast<uint32_t>(newHeader - start - kBlockHeaderSize);
        FreeListInsert(header, chosen);
        header->blockCount++;
        header->usedCount++;
    } else {
        header->usedCount++;
        header->freeCount--;
    }
    block->tag = kBlockTag | kBlockInUse;
    block->SetSource(source);
    block->line = line;
    block->alignment = alignment;
    std::memset(block->reserved, 0, sizeof block->reserved);
    block->SetSerial(header->TakeSerial());
    UsedListPush(header, block);
    return block->Payload();
}

int32_t QmxBlockHeapFree(void* payload, const char* source, int32_t line) {
    HeapBlockHeader* block = ReadableBlock(payload);
    HeapAreaHeader* header = nullptr;
    if (block != nullptr && block->IsUsed()) header = ReadableArea(arena::AtOffset(block->owner));
    if (header == nullptr) {
        PrintHeapMessage("[QMX]Illegal Free call.\n", source, line);
        return 0;
    }
    block->tag = kBlockTag;
    UsedListRemove(header, block);
    if (block->addressNext != 0 && BlockAt(block->addressNext)->IsFree()) {
        HeapBlockHeader* next = BlockAt(block->addressNext);
        FreeListRemove(header, next);
        Absorb(block, next);
        header->freeCount--;
        header->blockCount--;
    }
    if (block->addressPrev != 0 && BlockAt(block->addressPrev)->IsFree()) {
        HeapBlockHeader* prev = BlockAt(block->addressPrev);
        FreeListRemove(header, prev);
        Absorb(prev, block);
        header->freeCount--;
        header->blockCount--;
        block = prev;
    }
    header->usedCount--;
    header->freeCount++;
    FreeListInsert(header, block);
    return 1;
}

int32_t QmxBlockHeapCheck(void* area, const char* source, int32_t line) {
    HeapAreaHeader* header = ReadableArea(area);
    if (header == nullptr) {
        PrintHeapMessage("[QMX]Bad heap area.\n", source, line);
        return 0;
    }
    if (header->freeCount + header->usedCount != header->blockCount) {
        PrintHeapMessage("[QMX]Bad heap block count.\n", source, line);
        return 0;
    }
    // Each walk is bounded by its count; a list that ends early passes.
    struct Walk {
        uint32_t start;
        uint32_t count;
        bool byAddress;
        bool (*valid)(const HeapBlockHeader*);
        const char* message;
    };
    const Walk walks[] = {
        {header->firstBlock, header->blockCount, true,
         [](const HeapBlockHeader* b) { return (b->tag & kBlockTagMask) == kBlockTag; },
         "[QMX]Bad heap block chain.\n"},
        {header->usedList, header->usedCount, false, [](const HeapBlockHeader* b) { return b->IsUsed(); },
         "[QMX]Bad heap use block chain.\n"},
        {header->freeList, header->freeCount, false, [](const HeapBlockHeader* b) { return b->IsFree(); },
         "[QMX]Bad Heap Free Block Chain.\n"},
    };
    for (const Walk& walk : walks) {
        uint32_t at = walk.start;
        for (uint32_t step = 0; step < walk.count && at != 0; ++step) {
            HeapBlockHeader* block = BlockAt(at);
            if (!arena::IsCarved(block, kBlockHeaderSize) || !walk.valid(block)) {
                PrintHeapMessage(walk.message, source, line);
                return 0;
            }
            at = walk.byAddress ? block->addressNext : block->listNext;
        }
    }
    return 1;
}

void QmxBlockHeapDump(void* area) {
    HeapAreaHeader* header = ValidArea(area);
    if (header == nullptr) return;
    uint32_t at = header->usedList;
    for (uint32_t step = 0; step < header->usedCount && at != 0; ++step) {
        HeapBlockHeader* block = BlockAt(at);
        uint32_t payload = arena::OffsetOf(block->Payload());
        const char* name = block->GetSource();
        if (name != nullptr && name[0] != '\0')
            QmxLogPrintf("%s(%d):Adr=0x%08x, Size=%d, Align=%d\n", name, block->line, payload,
                         static_cast<int32_t>(block->payloadSize), static_cast<int32_t>(block->alignment));
        else
            QmxLogPrintf("Addr=0x%08x, Size=%d, Align=%d\n", payload,
                         static_cast<int32_t>(block->payloadSize), static_cast<int32_t>(block->alignment));
        at = block->listNext;
    }
}

void QmxBlockHeapStats(QmxHeap* heap, void* area, QmxHeapInfo* info) {
    std::memset(info, 0, sizeof *info);
    HeapAreaHeader* header = ValidArea(area);
    if (header == nullptr) return;
    info->areaSize = header->size;
    uint32_t at = header->firstBlock;
    for (uint32_t step = 0; step < header->blockCount && at != 0; ++step) {
        HeapBlockHeader* block = BlockAt(at);
        info->blockCount++;
        if (block->IsUsed()) {
            info->usedBlockCount++;
            info->usedPayload += block->payloadSize;
            info->usedBytes += block->payloadSize + kBlockHeaderSize;
            if (block->payloadSize > info->largestUsedPayload) info->largestUsedPayload = block->payloadSize;
        } else {
            info->freeBlockCount++;
            info->freePayload += block->payloadSize;
            info->freeBytes += block->payloadSize + kBlockHeaderSize;
            if (block->payloadSize > info->largestFreePayload) info->largestFreePayload = block->payloadSize;
        }
        at = block->addressNext;
    }
    if (heap != nullptr) info->peakBytesInUse = static_cast<uint32_t>(heap->GetPeakBytesInUse());
}

void* QmxBlockHeapFirstFree(void* area) {
    HeapAreaHeader* header = ValidArea(area);
    return header != nullptr && header->freeList != 0 ? BlockAt(header->freeList)->Payload() : nullptr;
}

void* QmxBlockHeapFirstUsed(void* area) {
    HeapAreaHeader* header = ValidArea(area);
    return header != nullptr && header->usedList != 0 ? BlockAt(header->usedList)->Payload() : nullptr;
}

uint32_t QmxBlockHeapBlockSize(void* payload, const char* source, int32_t line) {
    HeapBlockHeader* block = ValidBlock(payload, source, line);
    if (block == nullptr || block->payloadSize == 0) return 0;
    return block->payloadSize + kBlockHeaderSize;
}

uint64_t QmxBlockHeapSerial(void* payload, const char* source, int32_t line) {
    HeapBlockHeader* block = ValidBlock(payload, source, line);
    return block != nullptr ? block->GetSerial() : 0;
}

uint32_t QmxBlockHeapSizeOf(void* payload, const char* source, int32_t line) {
    HeapBlockHeader* block = ValidBlock(payload, source, line);
    return block != nullptr ? block->payloadSize : 0;
}

const char* QmxBlockHeapSourceOf(void* payload, const char* source, int32_t line) {
    HeapBlockHeader* block = ValidBlock(payload, source, line);
    return block != nullptr ? block->GetSource() : nullptr;
}

int32_t QmxBlockHeapLineOf(void* payload, const char* source, int32_t line) {
    HeapBlockHeader* block = ValidBlock(payload, source, line);
    return block != nullptr ? block->line : 0;
}
