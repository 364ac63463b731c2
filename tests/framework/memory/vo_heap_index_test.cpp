// The block heap finds blocks through an index beside the area; these tests hold it to the
// answers of a plain list walk, kept here as a model of the heap that shares no code with it.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "framework/memory/vo_heap.h"
#include "framework/memory/vo_heap_layout.h"
#include "heap_test_support.h"

namespace {

constexpr uintptr_t kHeader = 48;

// The heap as the allocation rules describe it: blocks in address order, and a free list that
// is searched and extended by walking it.
class ListWalkModel {
public:
    struct Block {
        uint32_t size;
        bool used;
        uint64_t serial;
    };

    ListWalkModel(uintptr_t area, uint32_t size, uint32_t alignment) : m_Area(area), m_Size(size), m_Alignment(alignment) {
        const uintptr_t firstData = (area + 112 + alignment - 1) / alignment * alignment;
        m_Blocks[firstData - kHeader] = {static_cast<uint32_t>(area + size - firstData), false, 0};
        m_FreeList.push_back(firstData - kHeader);
    }

    // A model of what an area holds now: its blocks, its free list order and its serial.
    static ListWalkModel FromArea(void* area) {
        auto* heap = static_cast<vomem::AreaHeader*>(area);
        ListWalkModel model(reinterpret_cast<uintptr_t>(area), heap->size, heap->alignment);
        model.m_Blocks.clear();
        model.m_FreeList.clear();
        for (uint32_t at = heap->firstBlock; at != 0; at = vomem::BlockAt(at)->physNext) {
            const vomem::BlockHeader* b = vomem::BlockAt(at);
            model.m_Blocks[reinterpret_cast<uintptr_t>(b)] = {b->size, b->tag == vomem::kBlockUsed, b->serial.get()};
        }
        model.m_FreeList = FreeListOf(area);
        model.m_Serial = heap->serial.get();
        return model;
    }

    // The headers of an area's free list in list order.
    static std::vector<uintptr_t> FreeListOf(void* area) {
        std::vector<uintptr_t> headers;
        auto* heap = static_cast<vomem::AreaHeader*>(area);
        for (uint32_t at = heap->freeList; at != 0 && headers.size() <= heap->freeCount;
             at = vomem::BlockAt(at)->listNext)
            headers.push_back(reinterpret_cast<uintptr_t>(vomem::BlockAt(at)));
        return headers;
    }

    uintptr_t Alloc(uint32_t size) {
        auto pick = m_FreeList.begin();
        while (pick != m_FreeList.end() && m_Blocks[*pick].size < size) ++pick;
        if (pick == m_FreeList.end()) return 0;
        const uintptr_t freeHeader = *pick;
        m_FreeList.erase(pick);
        Block& free = m_Blocks[freeHeader];
        const uintptr_t end = freeHeader + kHeader + free.size;
        const uintptr_t data = (end - size) / m_Alignment * m_Alignment;
        uintptr_t usedHeader = freeHeader;
        if (data - kHeader > freeHeader + 96) {
            usedHeader = data - kHeader;
            free.size = static_cast<uint32_t>(usedHeader - (freeHeader + kHeader));
            InsertFree(freeHeader);
            m_Blocks[usedHeader] = {static_cast<uint32_t>(end - data), true, m_Serial};
        } else {
            free.used = true;
            free.serial = m_Serial;
        }
        ++m_Serial;
        return usedHeader + kHeader;
    }

    void Free(uintptr_t data) {
        auto it = m_Blocks.find(data - kHeader);
        ASSERT_NE(it, m_Blocks.end());
        it->second.used = false;
        auto next = std::next(it);
        if (next != m_Blocks.end() && !next->second.used) {
            RemoveFree(next->first);
            it->second.size = static_cast<uint32_t>(next->first + kHeader + next->second.size - (it->first + kHeader));
            m_Blocks.erase(next);
        }
        if (it != m_Blocks.begin()) {
            auto prev = std::prev(it);
            if (!prev->second.used) {
                RemoveFree(prev->first);
                prev->second.size = static_cast<uint32_t>(it->first + kHeader + it->second.size - (prev->first + kHeader));
                m_Blocks.erase(it);
                it = prev;
            }
        }
        InsertFree(it->first);
    }

    uint64_t SerialOf(uintptr_t data) const { return m_Blocks.at(data - kHeader).serial; }

    VoHeapStats Stats() const {
        VoHeapStats s{};
        s.heapSize = m_Size;
        s.blockCount = static_cast<uint32_t>(m_Blocks.size());
        for (const auto& [header, b] : m_Blocks) {
            if (b.used) {
                s.usedBytes += b.size;
                s.usedCount++;
                if (b.size > s.largestUsed) s.largestUsed = b.size;
            } else {
                s.freeBytes += b.size;
                s.freeCount++;
                if (b.size > s.largestFree) s.largestFree = b.size;
            }
        }
        return s;
    }

    const std::vector<uintptr_t>& FreeList() const { return m_FreeList; }
    uintptr_t Area() const { return m_Area; }

private:
    void InsertFree(uintptr_t header) {
        const uint32_t size = m_Blocks[header].size;
        auto at = m_FreeList.begin();
        while (at != m_FreeList.end() && m_Blocks[*at].size < size) ++at;
        m_FreeList.insert(at, header);
    }
    void RemoveFree(uintptr_t header) {
        for (auto at = m_FreeList.begin(); at != m_FreeList.end(); ++at) {
            if (*at == header) {
                m_FreeList.erase(at);
                return;
            }
        }
        ADD_FAILURE() << "free block missing from the model's list";
    }

    uintptr_t m_Area;
    uint32_t m_Size;
    uint32_t m_Alignment;
    uint64_t m_Serial = 16;
    std::map<uintptr_t, Block> m_Blocks;
    std::vector<uintptr_t> m_FreeList;
};

void ExpectSameStats(const VoHeapStats& a, const VoHeapStats& b) {
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0)
        << "blocks " << a.blockCount << "/" << b.blockCount << " used " << a.usedBytes << "/" << b.usedBytes
        << " free " << a.freeBytes << "/" << b.freeBytes << " largest free " << a.largestFree << "/" << b.largestFree;
}

// A heap under test with its model and its live blocks.
struct HeapUnderTest {
    void* area;
    ListWalkModel model;
    std::vector<uintptr_t> live;
};

uint32_t RandomSize(std::mt19937& rng) {
    const uint32_t kind = rng() % 100;
    if (kind < 70) return 1 + rng() % 256;
    if (kind < 95) return 1 + rng() % 4096;
    return 1 + rng() % 40000;
}

void CompareWithModel(HeapUnderTest& heap) {
    VoHeapStats stats{};
    VoHlGetStats(heap.area, &stats, 0);
    ExpectSameStats(stats, heap.model.Stats());
    EXPECT_EQ(ListWalkModel::FreeListOf(heap.area), heap.model.FreeList());
    EXPECT_EQ(VoHlCheck(heap.area, 0), 1);
}

// Moves live blocks up through compaction and continues from what the area then holds; the
// index has to follow the lists that compaction rewrote.
void Compact(HeapUnderTest& heap) {
    std::map<uintptr_t, uintptr_t> moves;
    VoHlCompact(
        heap.area, nullptr,
        [](void* from, void* to, void* user) {
            (*static_cast<std::map<uintptr_t, uintptr_t>*>(user))[reinterpret_cast<uintptr_t>(from)] =
                reinterpret_cast<uintptr_t>(to);
        },
        &moves, 0);
    for (uintptr_t& p : heap.live) {
        auto moved = moves.find(p);
        if (moved != moves.end()) p = moved->second;
    }
    heap.model = ListWalkModel::FromArea(heap.area);
}

}  // namespace

TEST(VoHeapIndex, SeededSequencesMatchAPlainListWalk) {
    // Three heaps used in turn (each with its own alignment and an area start that is not
    // always aligned), so that the index of each is left and found again between calls.
    const uint32_t kAlignments[] = {4, 8, 12, 16, 32, 48, 64, 256};
    for (uint32_t seed : {1u, 7u, 2024u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::vector<std::unique_ptr<TestArea>> memory;
        std::vector<HeapUnderTest> heaps;
        for (int i = 0; i < 3; ++i) {
            memory.push_back(std::make_unique<TestArea>(1u << 20));
            uint8_t* start = memory.back()->base + 4 * (rng() % 64);
            const uint32_t size = (1u << 19) + rng() % (1u << 18) + rng() % 4;  // odd ends too
            const uint32_t alignment = kAlignments[rng() % std::size(kAlignments)];
            ASSERT_EQ(VoHlInit(start, size, alignment, 0), 1);
            heaps.push_back({start, ListWalkModel(reinterpret_cast<uintptr_t>(start), size, alignment), {}});
        }
        for (int step = 0; step < 12000; ++step) {
            HeapUnderTest& heap = heaps[rng() % heaps.size()];
            const uint32_t op = rng() % 1000;
            if (heap.live.empty() || op < 560) {
                const uint32_t size = RandomSize(rng);
                void* p = VoHlAlloc(heap.area, size, 0);
                const uintptr_t expected = heap.model.Alloc(size);
                ASSERT_EQ(reinterpret_cast<uintptr_t>(p), expected) << "step " << step << " size " << size;
                if (p == nullptr) continue;
                ASSERT_EQ(VoMemGetSerial(p), heap.model.SerialOf(expected)) << "step " << step;
                heap.live.push_back(expected);
            } else if (op < 998) {
                const size_t pick = rng() % heap.live.size();
                ASSERT_EQ(VoHlFree(reinterpret_cast<void*>(heap.live[pick]), 0), 1);
                heap.model.Free(heap.live[pick]);
                heap.live[pick] = heap.live.back();
                heap.live.pop_back();
            } else {
                Compact(heap);
            }
            if (step % 211 == 0) {
                CompareWithModel(heap);
                if (HasFailure()) return;
            }
        }
        for (HeapUnderTest& heap : heaps) {
            CompareWithModel(heap);
            for (uintptr_t p : heap.live) {
                ASSERT_EQ(VoHlFree(reinterpret_cast<void*>(p), 0), 1);
                heap.model.Free(p);
            }
            CompareWithModel(heap);
            EXPECT_EQ(heap.model.Stats().freeCount, 1u);
        }
    }
}

TEST(VoHeapIndex, EqualSizesAreTakenNewestFirstAndReinitialisingStartsAfresh) {
    TestArea memory(1u << 16);
    for (uint32_t alignment : {16u, 32u}) {
        SCOPED_TRACE(alignment);
        // Set up again over the same memory: nothing of the previous heap's blocks may be found.
        ASSERT_EQ(VoHlInit(memory.base, 1u << 16, alignment, 0), 1);
        ListWalkModel model(reinterpret_cast<uintptr_t>(memory.base), 1u << 16, alignment);
        // Blocks of one size separated by used blocks, freed in a known order: equal sizes must
        // come back newest first, as the list walk finds them.
        std::vector<void*> blocks;
        for (int i = 0; i < 12; ++i) {
            blocks.push_back(VoHlAlloc(memory.base, 200, 0));
            ASSERT_EQ(reinterpret_cast<uintptr_t>(blocks.back()), model.Alloc(200));
        }
        for (int i : {2, 8, 4, 10, 6}) {
            ASSERT_EQ(VoHlFree(blocks[i], 0), 1);
            model.Free(reinterpret_cast<uintptr_t>(blocks[i]));
        }
        for (uint32_t size : {200u, 150u, 199u, 1u, 200u, 200u}) {
            void* p = VoHlAlloc(memory.base, size, 0);
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p), model.Alloc(size)) << size;
        }
        EXPECT_EQ(ListWalkModel::FreeListOf(memory.base), model.FreeList());
        // Free blocks of a size class the next set-up must forget: its first allocation of
        // that size comes from its one free block, not from a class remembered from before.
        ASSERT_EQ(VoHlFree(blocks[0], 0), 1);
        ASSERT_EQ(VoHlFree(blocks[11], 0), 1);
    }
}

TEST(VoHeapIndex, ABlockLargerThanEveryListedOneGoesToTheListsEnd) {
    // A full area: the free list is empty, and each block freed between used neighbours is
    // placed by its size among the few freed before it, the largest after all of them.
    constexpr uint32_t kSize = 1u << 14;
    TestArea memory(kSize);
    ASSERT_EQ(VoHlInit(memory.base, kSize, 16, 0), 1);
    ListWalkModel model(reinterpret_cast<uintptr_t>(memory.base), kSize, 16);
    const uint32_t kSizes[] = {64, 700, 64, 200, 64, 1500, 64, 300, 64};
    std::vector<void*> blocks;
    for (uint32_t size : kSizes) {
        blocks.push_back(VoHlAlloc(memory.base, size, 0));
        ASSERT_EQ(reinterpret_cast<uintptr_t>(blocks.back()), model.Alloc(size));
    }
    while (void* p = VoHlAlloc(memory.base, 1, 0)) ASSERT_EQ(reinterpret_cast<uintptr_t>(p), model.Alloc(1));
    ASSERT_TRUE(ListWalkModel::FreeListOf(memory.base).empty());
    for (int i : {3, 5, 1, 7}) {  // 200 into the empty list, 1500 after it, then 700 and 300 between
        SCOPED_TRACE(i);
        ASSERT_EQ(VoHlFree(blocks[i], 0), 1);
        model.Free(reinterpret_cast<uintptr_t>(blocks[i]));
        EXPECT_EQ(ListWalkModel::FreeListOf(memory.base), model.FreeList());
    }
    for (uint32_t size : {1400u, 250u, 600u, 150u}) {  // the last, then each one left, largest first
        void* p = VoHlAlloc(memory.base, size, 0);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p), model.Alloc(size)) << size;
        EXPECT_EQ(ListWalkModel::FreeListOf(memory.base), model.FreeList());
    }
    EXPECT_TRUE(ListWalkModel::FreeListOf(memory.base).empty());
    EXPECT_EQ(VoHlCheck(memory.base, 0), 1);
}

TEST(VoHeapIndex, ASplitBlockThatStaysInPlaceJoinsTheEndOfItsNewClass) {
    // Above 4 KiB a class holds several sizes. A free block of 8656 bytes split for 4400 keeps
    // 4208 bytes and its place after a free block of 4112, in the same class: that class's first
    // block is still the smaller one, which a request of exactly 4112 must get. Without the
    // smaller block the split one starts the class.
    for (bool smallerFree : {true, false}) {
        SCOPED_TRACE(smallerFree);
        constexpr uint32_t kSize = 1u << 16;
        TestArea memory(kSize);
        ASSERT_EQ(VoHlInit(memory.base, kSize, 16, 0), 1);
        ListWalkModel model(reinterpret_cast<uintptr_t>(memory.base), kSize, 16);
        std::vector<void*> blocks;
        for (uint32_t size : {64u, 4112u, 64u, 8656u, 64u}) {  // each free one between used ones
            blocks.push_back(VoHlAlloc(memory.base, size, 0));
            ASSERT_EQ(reinterpret_cast<uintptr_t>(blocks.back()), model.Alloc(size));
        }
        const std::vector<int> freed = smallerFree ? std::vector<int>{1, 3} : std::vector<int>{3};
        for (int i : freed) {
            ASSERT_EQ(VoHlFree(blocks[i], 0), 1);
            model.Free(reinterpret_cast<uintptr_t>(blocks[i]));
        }
        for (uint32_t size : {4400u, 4112u, 4112u}) {
            void* p = VoHlAlloc(memory.base, size, 0);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p), model.Alloc(size)) << size;
            EXPECT_EQ(ListWalkModel::FreeListOf(memory.base), model.FreeList()) << size;
        }
        EXPECT_EQ(VoHlCheck(memory.base, 0), 1);
    }
}
