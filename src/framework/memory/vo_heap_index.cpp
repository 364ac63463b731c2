#include "framework/memory/vo_heap_index.h"

#include <memory>
#include <mutex>
#include <unordered_map>

#include "framework/memory/arena.h"

namespace vomem {

FreeIndex FreeIndex::s_none;

void FreeIndex::Reset(AreaHeader* area) {
    m_Area = area;
    m_AreaOffset = arena::OffsetOf(area);
    m_Valid = false;
    m_Head = kNoState;
    m_FreeCount = kNoState;
    m_WordsInUse = 0;
    m_FirstLarge = kClassCount;
    for (ClassWord& word : m_InUse) word = 0;
    for (uint32_t& head : m_Heads) head = 0;
    for (uint32_t& tail : m_Tails) tail = 0;
}

bool FreeIndex::Rebuild(AreaHeader* area) {
    Reset(area);
    uint32_t prev = 0;
    uint32_t prevSize = 0;
    uint32_t cur = area->freeList;
    for (uint32_t i = 0; i < area->freeCount; ++i) {
        BlockHeader* block = BlockAt(cur);
        if (!InArea(area, block) || block->tag != kBlockFree || block->listPrev != prev || block->size < prevSize)
            return false;
        const uint32_t cls = ClassOf(block->size);
        if (prev == 0 || ClassOf(prevSize) != cls)
            SetRun(cls, cur, cur);
        else
            m_Tails[cls] = cur;
        prev = cur;
        prevSize = block->size;
        cur = block->listNext;
    }
    if (cur != 0) return false;
    m_Valid = true;
    Sync(area);
    return true;
}

void FreeIndex::InsertElsewhere(AreaHeader* area, BlockHeader* block) {
    // Past the smaller blocks of its class, or after the list's tail (rare: the area's last free
    // block is usually the largest); a run it joins at its end, or an empty one, takes it.
    const uint32_t self = arena::OffsetOf(block);
    const uint32_t cls = ClassOf(block->size);
    const uint32_t next = FirstNotSmallerIn(cls, block->size);
    const uint32_t prev = next != 0 ? BlockAt(next)->listPrev : ListTail();
    ListLinkBetween(&area->freeList, block, prev, next);
    JoinRun(cls, self, prev, next);
}

namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<const void*, std::unique_ptr<FreeIndex>> indexes;
};

Registry& TheRegistry();

// The arena is returning [start, start + length): the indexes of areas inside it stop trusting
// that their range is carved, so the next operation on such an area checks it in full.
void ForgetReleasedRange(uintptr_t start, uint64_t length) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    for (auto& [area, index] : registry.indexes)
        if (reinterpret_cast<uintptr_t>(area) - start < length) index->Forget();
}

Registry& TheRegistry() {
    static Registry* registry = [] {
        arena::SetReleaseHook(&ForgetReleasedRange);
        return new Registry;  // outlives every static heap user
    }();
    return *registry;
}

}  // namespace

thread_local constinit FreeIndex* t_recentIndex = &FreeIndex::s_none;

uint32_t FreeIndex::ListTail() const {
    for (uint32_t words = m_WordsInUse | 1u; words != 0;) {
        const uint32_t word = 31u - static_cast<uint32_t>(__builtin_clz(words));
        if (m_InUse[word] != 0)
            return m_Tails[word * 64 + 63u - static_cast<uint32_t>(__builtin_clzll(m_InUse[word]))];
        words &= ~(1u << word);
    }
    return 0;
}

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
