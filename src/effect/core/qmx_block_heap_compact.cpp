// Compaction of the block heap: each used block with a free block above it moves up so that it
// ends where the free block ended; the space it leaves is freed (merging with a free block below).
#include <cstring>

#include "effect/core/qmx_block_heap.h"
#include "effect/core/qmx_block_heap_layout.h"
#include "effect/core/qmx_log.h"

using namespace qmx;

namespace {

// Moves `block` to `target` over its free address neighbour; returns the moved block.
HeapBlockHeader* MoveUp(HeapAreaHeader* area, HeapBlockHeader* block, HeapBlockHeader* target) {
    HeapBlockHeader* above = BlockAt(block->addressNext);
    HeapBlockHeader saved = *above;
    FreeListRemove(area, above);
    uint8_t* end = above->PayloadEnd();
    uint32_t oldPrev = block->addressPrev;
    uint32_t usedPrev = block->listPrev;
    uint32_t usedNext = block->listNext;

    std::memmove(target, block, kBlockHeaderSize + block->payloadSize);
    uint32_t targetOffset = OffsetOfBlock(target);
    uint32_t leftOffset = OffsetOfBlock(block);
    target->payloadSize = static_cast<uint32_t>(end - target->Payload());
    target->addressPrev = leftOffset;
    target->addressNext = saved.addressNext;
    if (saved.addressNext != 0) BlockAt(saved.addressNext)->addressPrev = targetOffset;
    // The moved block keeps its place in the used list.
    if (usedPrev != 0)
        BlockAt(usedPrev)->listNext = targetOffset;
    else
        area->usedList = targetOffset;
    if (usedNext != 0) BlockAt(usedNext)->listPrev = targetOffset;

    // The space left behind takes the free block's saved header and is freed like an allocation,
    // so that it merges with a free block below and is filed by size.
    HeapBlockHeader* left = block;
    *left = saved;
    left->payloadSize = static_cast<uint32_t>(reinterpret_cast<uint8_t*>(target) - left->Payload());
    left->addressPrev = oldPrev;
    left->addressNext = targetOffset;
    left->tag = kBlockTag | kBlockInUse;
    UsedListPush(area, left);
    area->usedCount++;
    area->freeCount--;
    QmxBlockHeapFree(left->Payload(), nullptr, 0);
    return target;
}

}  // namespace

int32_t QmxBlockHeapCompact(void* area, QmxCompactDecide decide, QmxCompactMoved moved, void* user,
                            const char* source, int32_t line) {
    HeapAreaHeader* header = ReadableArea(area);
    if (header == nullptr) {
        PrintHeapMessage("[QMX]This Address is not Heap Area(Illegal Heap Area).\n", source, line);
        return 0;
    }
    HeapBlockHeader* block = BlockAt(header->firstBlock);
    for (uint32_t step = 1; step < header->blockCount && block->addressNext != 0; ++step)
        block = BlockAt(block->addressNext);

    int32_t count = 0;
    while (block != nullptr) {
        HeapBlockHeader* above = block->addressNext != 0 ? BlockAt(block->addressNext) : nullptr;
        if (block->IsUsed() && above != nullptr && above->IsFree()) {
            uint64_t start = reinterpret_cast<uintptr_t>(block);
            uint64_t align = PlacementAlignment(block->alignment);
            uint64_t target =
                (start + above->payloadSize + kSplitDistance) / align * align - kBlockHeaderSize;
            if (target >= start + kBlockHeaderSize) {
                auto* destination = reinterpret_cast<HeapBlockHeader*>(static_cast<uintptr_t>(target));
                uint8_t flags = decide != nullptr ? decide(block->Payload(), destination->Payload(), user)
                                                  : QMX_COMPACT_DEFAULT;
                if ((flags & QMX_COMPACT_MOVE) != 0) {
                    void* oldPayload = block->Payload();
                    block = MoveUp(header, block, destination);
                    if (moved != nullptr) moved(oldPayload, block->Payload(), user);
                    count++;
                }
                if ((flags & QMX_COMPACT_STOP) != 0) break;
            }
        }
        block = block->addressPrev != 0 ? BlockAt(block->addressPrev) : nullptr;
    }
    return count;
}
