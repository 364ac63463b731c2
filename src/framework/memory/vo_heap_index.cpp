#include "framework/memory/vo_heap_index.h"

#include <memory>
#include <mutex>
#include <unordered_map>

#include "framework/memory/arena.h"

namespace vomem {

uint32_t FreeIndex::ClassOf(uint32_t size) {
    if (size < kLinearLimit) return (size + 3) >> 2;
    const uint32_t octave = 31u - static_cast<uint32_t>(__builtin_clz(size));  // 12..31
    const uint32_t step = (size >> (octave - 4)) & (kStepsPerOctave - 1);
    return kLinearClasses + (octave - 12) * kStepsPerOctave + step;
}

void FreeIndex::Reset(AreaHeader* area) {
    m_Area = area;
    m_AreaSize = area->size;
    m_Valid = true;
    m_Head = 0;
    m_FreeCount = 0;
    m_Tail = 0;
    m_WordsInUse = 0;
    for (uint64_t& word : m_InUse) word = 0;
}

bool FreeIndex::Rebuild(AreaHeader* area) {
    Reset(area);
    uint32_t prev = 0;
    uint32_t prevSize = 0;
    uint32_t cur = area->freeList;
    for (uint32_t i = 0; i < area->freeCount; ++i) {
        BlockHeader* block = BlockAt(cur);
        if (!InArea(area, block) || block->tag != kBlockFree || block->listPrev != prev || block->size < prevSize) {
            m_Valid = false;
            return false;
        }
        const uint32_t cls = ClassOf(block->size);
        if (prev == 0 || ClassOf(prevSize) != cls) SetHead(cls, cur);
        prev = cur;
        prevSize = block->size;
        cur = block->listNext;
    }
    if (cur != 0) {
        m_Valid = false;
        return false;
    }
    m_Tail = prev;
    Sync(area);
    return true;
}

uint32_t FreeIndex::NextClassInUse(uint32_t from) const {
    const uint32_t word = from >> 6;
    if (word >= kWords) return kClassCount;
    const uint64_t bits = m_InUse[word] & (~0ull << (from & 63));
    if (bits != 0) return word * 64 + static_cast<uint32_t>(__builtin_ctzll(bits));
    const uint32_t later = word + 1 < 32 ? m_WordsInUse & (~0u << (word + 1)) : 0;
    if (later == 0) return kClassCount;
    const uint32_t next = static_cast<uint32_t>(__builtin_ctz(later));
    return next * 64 + static_cast<uint32_t>(__builtin_ctzll(m_InUse[next]));
}

void FreeIndex::SetHead(uint32_t cls, uint32_t offset) {
    m_Heads[cls] = offset;
    m_InUse[cls >> 6] |= 1ull << (cls & 63);
    m_WordsInUse |= 1u << (cls >> 6);
}

void FreeIndex::ClearHead(uint32_t cls) {
    m_Heads[cls] = 0;
    m_InUse[cls >> 6] &= ~(1ull << (cls & 63));
    if (m_InUse[cls >> 6] == 0) m_WordsInUse &= ~(1u << (cls >> 6));
}

uint32_t FreeIndex::FirstNotSmaller(uint32_t size) const {
    const uint32_t cls = NextClassInUse(ClassOf(size));
    if (cls == kClassCount) return 0;
    // Every block before this head belongs to a lower class and is smaller; inside the class
    // the list is still sorted, so the walk stops at the first block that is large enough.
    uint32_t cur = m_Heads[cls];
    while (cur != 0 && BlockAt(cur)->size < size) cur = BlockAt(cur)->listNext;
    return cur;
}

void FreeIndex::Remove(AreaHeader* area, BlockHeader* block) {
    const uint32_t self = arena::OffsetOf(block);
    const uint32_t cls = ClassOf(block->size);
    if (m_Heads[cls] == self) {
        const uint32_t next = block->listNext;
        if (next != 0 && ClassOf(BlockAt(next)->size) == cls)
            m_Heads[cls] = next;
        else
            ClearHead(cls);
    }
    if (m_Tail == self) m_Tail = block->listPrev;
    ListRemove(&area->freeList, block);
}

void FreeIndex::Insert(AreaHeader* area, BlockHeader* block) {
    const uint32_t self = arena::OffsetOf(block);
    const uint32_t next = FirstNotSmaller(block->size);
    const uint32_t prev = next != 0 ? BlockAt(next)->listPrev : m_Tail;
    ListLinkBetween(&area->freeList, block, prev, next);
    if (next == 0) m_Tail = self;
    const uint32_t cls = ClassOf(block->size);
    if (prev == 0 || ClassOf(BlockAt(prev)->size) != cls) SetHead(cls, self);
}

void FreeIndex::Resize(AreaHeader* area, BlockHeader* block, uint32_t size) {
    // Insertion goes before the first block that is not smaller. A shrinking block keeps its
    // place when the block before it is smaller than the new size (an equal one would have to
    // follow it); a growing block keeps it when the block after it is not smaller.
    const uint32_t prev = block->listPrev;
    const uint32_t next = block->listNext;
    const bool inPlace = size < block->size ? prev == 0 || BlockAt(prev)->size < size
                                            : next == 0 || BlockAt(next)->size >= size;
    if (!inPlace) {
        Remove(area, block);
        block->size = size;
        Insert(area, block);
        return;
    }
    const uint32_t oldClass = ClassOf(block->size);
    const uint32_t newClass = ClassOf(size);
    block->size = size;
    if (oldClass == newClass) return;
    const uint32_t self = arena::OffsetOf(block);
    if (m_Heads[oldClass] == self) {
        if (next != 0 && ClassOf(BlockAt(next)->size) == oldClass)
            m_Heads[oldClass] = next;
        else
            ClearHead(oldClass);
    }
    if (prev == 0 || ClassOf(BlockAt(prev)->size) != newClass) SetHead(newClass, self);
}

namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<const void*, std::unique_ptr<FreeIndex>> indexes;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;  // outlives every static heap user
    return *registry;
}

}  // namespace

thread_local FreeIndex* t_recentIndex = nullptr;

FreeIndex& LookUpIndex(AreaHeader* area) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    std::unique_ptr<FreeIndex>& slot = registry.indexes[area];
    if (!slot) {
        slot = std::make_unique<FreeIndex>();
        slot->Reset(area);
        slot->Rebuild(area);
    }
    t_recentIndex = slot.get();
    return *slot;
}

}  // namespace vomem
