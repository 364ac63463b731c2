/*
 * Carves run-time blocks out of segments taken from the arena, each laid out as a block heap.
 * RuntimeAlloc takes a raw block with room to spare and writes a second header just before the
 * aligned data. RuntimeRelease puts the block in a first-in, first-out quarantine, and its raw
 * block returns to the segment when the quarantine grows past its limits or is flushed. One mutex
 * guards the segments, quarantine, serial and usage; the helpers expect their caller to hold it.
 */
#include "framework/memory/vo_runtime_heap.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "framework/memory/arena.h"
#include "framework/memory/vo_asan.h"
#include "framework/memory/vo_heap.h"
#include "framework/memory/vo_heap_layout.h"

namespace vomem {

namespace {

constexpr size_t kSegmentSize = 64u << 20;
constexpr uint32_t kSegmentAlignment = 16;
constexpr size_t kSegmentOverhead = 256;
constexpr size_t kQuarantineBlocks = 64;
constexpr uint64_t kQuarantineBytes = 64u << 20;

struct RuntimeHeap {
    std::mutex mutex;
    std::vector<void*> segments;  // segments[0] is kept for the life of the process
    std::vector<BlockHeader*> quarantine;
    uint64_t quarantineBytes = 0;
    uint64_t serial = kFirstSerial;
    RuntimeUsage usage{};
};

RuntimeHeap& Heap() {
    static RuntimeHeap* heap = new RuntimeHeap;  // never destroyed: blocks may be freed at exit
    return *heap;
}

void* NewSegment(RuntimeHeap& heap, uint64_t rawSize) {
    uint64_t size = kSegmentSize;
    // Requests above about 16 MiB get a segment of their own size: 20 MiB becomes 20 MiB plus 256
    // bytes, rounded up to whole pages. Smaller ones get a full 64 MiB segment that later blocks
    // can share.
    if (rawSize + kSegmentOverhead > kSegmentSize / 4)
        size = (rawSize + kSegmentOverhead + arena::kPageSize - 1) & ~uint64_t{arena::kPageSize - 1};
    if (size > 0xFFFFF000u) return nullptr;
    void* area = arena::AllocatePages(static_cast<size_t>(size));
    if (area == nullptr) return nullptr;
    if (!VoHlInit(area, static_cast<uint32_t>(size), kSegmentAlignment, 0)) {
        arena::FreePages(area);
        return nullptr;
    }
    heap.segments.push_back(area);
    return area;
}

void* AllocRaw(RuntimeHeap& heap, uint64_t rawSize, uint32_t ownerTag) {
    for (void* segment : heap.segments)
        if (void* raw = VoHlAlloc(segment, static_cast<uint32_t>(rawSize), ownerTag)) return raw;
    return nullptr;
}

void ReleaseRaw(RuntimeHeap& heap, BlockHeader* header) {
    void* raw = arena::AtOffset(header->physPrev);
    BlockHeader* rawHeader = ReadableHeader(raw);
    // Read before VoHlFree, after which the raw header can no longer be relied on.
    uint32_t area = rawHeader != nullptr ? rawHeader->heap : 0;
    VoHlFree(raw, header->ownerTag);
    // Give an emptied extra segment back to the arena.
    for (size_t i = 1; i < heap.segments.size(); ++i) {
        if (arena::OffsetOf(heap.segments[i]) != area) continue;
        if (static_cast<AreaHeader*>(heap.segments[i])->usedCount == 0) {
            arena::FreePages(heap.segments[i]);
            heap.segments.erase(heap.segments.begin() + static_cast<std::ptrdiff_t>(i));
        }
        break;
    }
}

void FlushLocked(RuntimeHeap& heap) {
    for (BlockHeader* header : heap.quarantine) ReleaseRaw(heap, header);
    heap.quarantine.clear();
    heap.quarantineBytes = 0;
}

}  // namespace

void* RuntimeAlloc(size_t size, uint32_t alignment, uint32_t ownerTag) {
    if (alignment == 0 || size > 0xFFFFFFFFu) {
        errno = ENOMEM;
        return nullptr;
    }
    // Headers need 4-byte alignment.
    if (alignment % 4 != 0) alignment = alignment < 4 ? 4 : alignment * 4;
    // Room for the header and for moving the data up to its alignment. The sum is 64-bit so that
    // an oversized request is refused below and does not wrap.
    uint64_t rawSize = uint64_t{size} + alignment + kBlockHeaderSize;
    if (rawSize > 0xFFFFFFFFu) {
        errno = ENOMEM;
        return nullptr;
    }
    RuntimeHeap& heap = Heap();
    std::lock_guard<std::mutex> lock(heap.mutex);
    void* raw = AllocRaw(heap, rawSize, ownerTag);
    if (raw == nullptr) {
        // Quarantined blocks still occupy their segments, so they are given back before a new
        // segment is requested.
        FlushLocked(heap);
        raw = AllocRaw(heap, rawSize, ownerTag);
    }
    if (raw == nullptr) {
        void* segment = NewSegment(heap, rawSize);
        if (segment != nullptr) raw = VoHlAlloc(segment, static_cast<uint32_t>(rawSize), ownerTag);
    }
    if (raw == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    // Rounding down from the far end puts the data above raw + 48 and at most at limit, so both
    // the header and the data fit. With raw at 0x1000 and alignment 32, limit is 0x1050, the data
    // starts at 0x1040 and the header at 0x1010.
    uintptr_t limit = reinterpret_cast<uintptr_t>(raw) + kBlockHeaderSize + alignment;
    auto* data = reinterpret_cast<uint8_t*>(limit / alignment * alignment);
    BlockHeader* header = HeaderOf(data);
    std::memset(header, 0, sizeof(BlockHeader));
    header->tag = kRuntimeUsed;
    header->ownerTag = ownerTag;
    // The gap before the header varies with alignment, so ReleaseRaw needs this offset to find the
    // raw block.
    header->physPrev = arena::OffsetOf(raw);
    header->size = static_cast<uint32_t>(size);
    header->serial.set(heap.serial++);
    heap.usage.usedBytes += size;
    ++heap.usage.usedBlocks;
    return data;
}

void RuntimeRelease(void* p) {
    RuntimeHeap& heap = Heap();
    std::lock_guard<std::mutex> lock(heap.mutex);
    BlockHeader* header = HeaderOf(p);
    // While the block is in quarantine, this tag makes a second VoMemFree trap.
    header->tag = kRuntimeFree;
    heap.usage.usedBytes -= header->size;
    --heap.usage.usedBlocks;
    Poison(p, header->size);
    heap.quarantine.push_back(header);
    heap.quarantineBytes += header->size;
    // The oldest blocks leave first. A block larger than 64 MiB pushes out all the others and then
    // itself, so it is released at once.
    while (heap.quarantine.size() > kQuarantineBlocks || heap.quarantineBytes > kQuarantineBytes) {
        BlockHeader* oldest = heap.quarantine.front();
        heap.quarantine.erase(heap.quarantine.begin());
        heap.quarantineBytes -= oldest->size;
        ReleaseRaw(heap, oldest);
    }
}

void RuntimeFlushQuarantine() {
    RuntimeHeap& heap = Heap();
    std::lock_guard<std::mutex> lock(heap.mutex);
    FlushLocked(heap);
}

RuntimeUsage RuntimeGetUsage() {
    RuntimeHeap& heap = Heap();
    std::lock_guard<std::mutex> lock(heap.mutex);
    return heap.usage;
}

}  // namespace vomem
