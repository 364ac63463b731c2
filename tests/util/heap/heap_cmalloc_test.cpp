/*
 * Tests the malloc-backed heap, its statistics and the allocation tracker that records blocks by
 * address. Allocations and frees pass through the heap to a BlockSource, and the sources defined
 * here can count, fail, repeat an address or reuse blocks to expose how the heap keeps its books.
 * Counters include failed allocations and unmatched frees, while byte totals follow the recorded
 * blocks only. The statistics are a snapshot: GetStatistics returns what the last UpdateStatistics
 * stored. The threaded tests join their workers before comparing totals.
 */
#include "util/heap/heap_cmalloc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "util/thread/thread.h"

namespace prj {
namespace {

using Stat = HeapStatistics;

// A block source that counts its calls and can be told to fail.
struct CountingSource {
    int allocations = 0;
    int releases = 0;
    bool fail = false;
    std::set<void*> live;

    // The lambdas capture nothing and reach the counters through ctx, which is this object. The
    // returned BlockSource therefore holds a bare pointer, and the object must stay at its address
    // for as long as a heap uses the source.
    BlockSource Source() {
        return BlockSource{[](void* ctx, size_t size) -> void* {
                               auto* self = static_cast<CountingSource*>(ctx);
                               ++self->allocations;
                               // The call has been counted already, so a refused request still
                               // appears in allocations but leaves nothing in live.
                               if (self->fail) return nullptr;
                               // malloc(0) may return null, which a heap would take for a failed
                               // allocation; asking for one byte avoids that.
                               void* p = std::malloc(size == 0 ? 1 : size);
                               self->live.insert(p);
                               return p;
                           },
                           [](void* ctx, void* block) {
                               auto* self = static_cast<CountingSource*>(ctx);
                               ++self->releases;
                               // Erasing from the set returns 1 only for a block that is currently
                               // out, so a second release of the same block is caught as well as a
                               // foreign address.
                               EXPECT_EQ(self->live.erase(block), 1u)
                                   << "released a block the source never gave";
                               std::free(block);
                           },
                           this};
    }
};

// Gives each test a new heap of capacity 1000 over its own counting source. Tests read the
// source's counters directly to see what the heap really passed on, as opposed to what it merely
// counted.
class MallocHeap : public ::testing::Test {
protected:
    void SetUp() override {
        m_Heap = std::make_unique<HeapCMalloc>(HeapConfig{1000, 32, "MEMC_TEST"}, m_Source.Source());
    }
    // The update has to come first, or the copy returned would hold the figures of the previous
    // update, or zeros if there was none.
    Stat Stats() {
        m_Heap->UpdateStatistics();
        return m_Heap->GetStatistics();
    }

    // Declared before the heap so that it is destroyed after it; the heap's source points to this
    // member.
    CountingSource m_Source;
    std::unique_ptr<HeapCMalloc> m_Heap;
};

// In use goes 100, 400, 100, 150 as a and b are allocated, b is freed and c is allocated, which
// gives the peak of 400 and the final 150. Four allocations are counted, one of them refused, and
// two frees, one of them of null, but the source sees a single release.
TEST_F(MallocHeap, CountsCallsBytesAndPeak) {
    void* a = m_Heap->Allocate(100, 0, "a");
    void* b = m_Heap->Allocate(300, 1, "b");  // from the top is ignored
    ASSERT_TRUE(a && b);
    EXPECT_EQ(m_Heap->GetSize(a), 100);
    EXPECT_EQ(m_Heap->GetSize(b), 300);
    EXPECT_TRUE(m_Heap->Free(b));
    void* c = m_Heap->Allocate(50, 0, "c");

    m_Source.fail = true;
    EXPECT_EQ(m_Heap->Allocate(10, 0, "fails"), nullptr);
    m_Source.fail = false;
    EXPECT_TRUE(m_Heap->Free(nullptr));

    EXPECT_EQ(m_Heap->AllocationCount(), 4u) << "the failed allocation counts";
    EXPECT_EQ(m_Heap->FreeCount(), 2u) << "the free of null counts";
    EXPECT_EQ(m_Source.releases, 1) << "null is never passed to the source";
    Stat s = Stats();
    EXPECT_EQ(s.field[Stat::kBytesInUse], 150u);
    EXPECT_EQ(s.field[Stat::kPeakBytesInUse], 400u) << "the peak survives frees";
    EXPECT_EQ(s.field[Stat::kUsedBlocks], 2u);
    EXPECT_EQ(m_Heap->GetSize(nullptr), -1);
    EXPECT_EQ(m_Heap->GetSize(b), -1) << "freed";
    m_Heap->Free(a);
    m_Heap->Free(c);
    EXPECT_TRUE(m_Source.live.empty());
}

// With capacity 1000, 200 bytes stay live after 40 more were freed. That yields the values in the
// table: 200 in use, a peak of 200 + 40 = 240, and 1000 - 200 = 800 free. The test uses plain
// indexes, so moving a field within the record breaks it even if the named constants still agree.
TEST_F(MallocHeap, StatisticsFieldsByIndex) {
    Stat zero = m_Heap->GetStatistics();
    EXPECT_EQ(zero.name, nullptr) << "zeroed at construction";
    for (uint32_t v : zero.field) EXPECT_EQ(v, 0u);

    void* a = m_Heap->Allocate(200, 0, "a");
    void* b = m_Heap->Allocate(40, 0, "b");
    m_Heap->Free(b);
    Stat s = Stats();
    EXPECT_STREQ(s.name, "MEMC_TEST");
    const uint32_t expected[16] = {0, 1000, 1, 200, 240, 800, 1000, 1, 0, 0, 0, 0, 0, 200, 800, 0};
    // Index 0 is left out of the comparison, so its entry in the table has no effect.
    for (int i = 1; i < 16; ++i) EXPECT_EQ(s.field[i], expected[i]) << "field " << i;

    // The record is a copy: later calls do not change what the caller holds.
    void* later = m_Heap->Allocate(1, 0, "later");
    m_Heap->UpdateStatistics();
    EXPECT_EQ(s.field[Stat::kBytesInUse], 200u);
    EXPECT_EQ(m_Heap->GetStatistics().field[Stat::kBytesInUse], 201u);
    m_Heap->Free(a);
    m_Heap->Free(later);
}

TEST_F(MallocHeap, CapacityMinusInUseWrapsAsUnsigned) {
    void* big = m_Heap->Allocate(1500, 0, "over capacity");
    ASSERT_NE(big, nullptr) << "the capacity is never enforced";
    Stat s = Stats();
    // 1000 - 1500 is -500, which in 32 unsigned bits is 0xFFFFFFFF - 499. Readers of these two
    // fields must expect huge numbers once more than the capacity is in use.
    EXPECT_EQ(s.field[Stat::kFreeOrLargest], 0xFFFFFFFFu - 499);
    EXPECT_EQ(s.field[Stat::kFreeTotal], 0xFFFFFFFFu - 499);
    m_Heap->Free(big);
}

// A free of an address with no record prints a report to stderr and still returns true, so the
// return value cannot be used to detect it. The call is counted, giving 1 + 2 = 3 frees, but the
// source is not called again and the byte total stays at 0.
TEST_F(MallocHeap, UnknownAndRepeatedFreesAreReportedNotReleased) {
    void* a = m_Heap->Allocate(16, 0, "a");
    ASSERT_TRUE(m_Heap->Free(a));
    ASSERT_EQ(m_Source.releases, 1);

    int foreign = 0;
    for (void* p : {a, static_cast<void*>(&foreign)}) {
        // Capturing is restarted for each address, so each of the two frees must print its own
        // message.
        testing::internal::CaptureStderr();
        EXPECT_TRUE(m_Heap->Free(p)) << "the answer stays true";
        std::string out = testing::internal::GetCapturedStderr();
        EXPECT_NE(out.find("HeapCMalloc[MEMC_TEST]: Free of"), std::string::npos) << out;
    }
    EXPECT_EQ(m_Source.releases, 1);
    EXPECT_EQ(m_Heap->FreeCount(), 3u);
    EXPECT_EQ(Stats().field[Stat::kBytesInUse], 0u);
}

// A source that hands out a block it already gave: the heap keeps the first record, whether the
// repeat comes while the record table has room or when it has to grow first, and counts the call.
TEST(MallocHeapRecords, AnAddressHandedOutAgainKeepsItsFirstRecord) {
    struct RepeatingSource {
        void* repeat = nullptr;
        BlockSource Source() {
            return BlockSource{[](void* ctx, size_t size) -> void* {
                                   auto* self = static_cast<RepeatingSource*>(ctx);
                                   // While repeat is set, the requested size is ignored and the
                                   // same block is returned, so the heap sees a live address a
                                   // second time.
                                   return self->repeat != nullptr ? self->repeat : std::malloc(size);
                               },
                               [](void*, void* block) { std::free(block); }, this};
        }
    };
    // Blocks held before the repeat: after 15 the repeat finds the first table full and grows it,
    // after 16 the table has just grown and has room (as long as the blocks share a table).
    for (int before : {15, 16}) {
        SCOPED_TRACE(before);
        RepeatingSource source;
        HeapCMalloc heap(HeapConfig{0x10000, 32, "MEMC_TEST"}, source.Source());
        std::vector<void*> held;
        for (int i = 0; i < before; ++i) held.push_back(heap.Allocate(8, 0, "filler"));
        void* first = heap.Allocate(24, 0, "first");
        source.repeat = first;
        // The request for 99 bytes returns the old block and must not change its recorded size of
        // 24. With 15 fillers the bytes stay at 8 * 15 + 24 = 144 in 16 blocks, while the
        // allocation count rises to 17.
        EXPECT_EQ(heap.Allocate(99, 0, "again"), first);
        source.repeat = nullptr;
        EXPECT_EQ(heap.GetSize(first), 24) << "the first record stays";
        EXPECT_EQ(heap.AllocationCount(), static_cast<uint32_t>(before + 2));
        heap.UpdateStatistics();
        HeapStatistics s = heap.GetStatistics();
        EXPECT_EQ(s.field[HeapStatistics::kUsedBlocks], static_cast<uint32_t>(before + 1));
        EXPECT_EQ(s.field[HeapStatistics::kBytesInUse], static_cast<uint32_t>(8 * before + 24));
        // The address was handed out twice but has one record, so it is freed once.
        heap.Free(first);
        for (void* p : held) heap.Free(p);
        heap.UpdateStatistics();
        EXPECT_EQ(heap.GetStatistics().field[HeapStatistics::kBytesInUse], 0u);
    }
}

TEST_F(MallocHeap, CheckTakesAndReleasesTheLock) {
    EXPECT_TRUE(m_Heap->Check(0));
    // If Check kept the lock, this allocation could not go ahead as usual.
    void* p = m_Heap->Allocate(1, 0, "after check");
    EXPECT_NE(p, nullptr) << "the lock was released";
    m_Heap->Free(p);
}

// Each of the four workers allocates 2000 blocks and frees all but its last 10, so the totals are
// 8000 allocations, 7960 frees and 40 live blocks. The heap comes from CreateHeapCMalloc and is
// deleted by the test at the end.
TEST(MallocHeapThreads, BookkeepingStaysExactUnderSeveralThreads) {
    HeapCMalloc* heap = CreateHeapCMalloc(HeapConfig{0x1000000, 32, "MEMC_SYS"});
    ASSERT_NE(heap, nullptr);
    constexpr int kThreads = 4, kRounds = 2000, kKept = 10;
    // Sized before the threads start, so the references they capture stay valid and each thread
    // appends to its own vector without a lock.
    std::vector<std::vector<void*>> kept_by_thread(kThreads);
    {
        std::vector<std::unique_ptr<thread>> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.push_back(std::make_unique<thread>([heap, t, &kept = kept_by_thread[t]] {
                for (int i = 0; i < kRounds; ++i) {
                    void* p = heap->Allocate(static_cast<uint32_t>(1 + (i + t) % 64), 0, "worker");
                    if (i >= kRounds - kKept) {
                        kept.push_back(p);  // left live for the totals below
                    } else {
                        heap->Free(p);
                    }
                }
            }));
        }
    }  // joined
    EXPECT_EQ(heap->AllocationCount(), uint32_t{kThreads * kRounds});
    EXPECT_EQ(heap->FreeCount(), uint32_t{kThreads * (kRounds - kKept)});
    uint32_t kept_bytes = 0;
    for (int t = 0; t < kThreads; ++t) {
        // Repeats the workers' size formula for the rounds whose blocks were kept. For thread 0
        // the rounds 1990 to 1999 give sizes 7 to 16, 115 bytes in all; each further thread adds
        // 10 more, so the sum is 115 + 125 + 135 + 145 = 520.
        for (int i = kRounds - kKept; i < kRounds; ++i) kept_bytes += 1 + (i + t) % 64;
    }
    heap->UpdateStatistics();
    HeapStatistics s = heap->GetStatistics();
    EXPECT_EQ(s.field[HeapStatistics::kBytesInUse], kept_bytes);
    EXPECT_EQ(s.field[HeapStatistics::kUsedBlocks], uint32_t{kThreads * kKept});
    EXPECT_GE(s.field[HeapStatistics::kPeakBytesInUse], kept_bytes);
    // At any moment a thread holds at most its 10 kept blocks and one more, each of 64 bytes or
    // less, so the peak cannot exceed 4 * 11 * 64 = 2816. The exact peak depends on timing, hence
    // a range.
    EXPECT_LE(s.field[HeapStatistics::kPeakBytesInUse], uint32_t{kThreads * (kKept + 1) * 64});
    for (auto& kept : kept_by_thread) {
        for (void* p : kept) heap->Free(p);
    }
    heap->UpdateStatistics();
    EXPECT_EQ(heap->GetStatistics().field[HeapStatistics::kBytesInUse], 0u);
    delete heap;
}

// A block source that hands a released block out again at once, to whichever thread asks next,
// as a shared allocator may: the heap must unrecord a block before releasing it.
class ReusingSource {
public:
    // All blocks have this one size, so any spare block fits any request. The worker sizes go up
    // to 200 and stay within it.
    static constexpr size_t kBlockSize = 256;
    // Frees only the blocks that were given back, and takes no lock, so the heap must have
    // released everything and the threads must be done by then.
    ~ReusingSource() {
        for (void* p : m_Spare) std::free(p);
    }
    BlockSource Source() {
        return BlockSource{[](void* ctx, size_t size) -> void* {
                               auto* self = static_cast<ReusingSource*>(ctx);
                               if (size > kBlockSize) return nullptr;
                               std::lock_guard<std::mutex> lock(self->m_Guard);
                               if (self->m_Spare.empty()) return std::malloc(kBlockSize);
                               // Taking the most recently released block first makes an address
                               // move to another thread as quickly as possible, which is when a
                               // stale record would collide with the new one.
                               void* p = self->m_Spare.back();
                               self->m_Spare.pop_back();
                               return p;
                           },
                           [](void* ctx, void* block) {
                               auto* self = static_cast<ReusingSource*>(ctx);
                               std::lock_guard<std::mutex> lock(self->m_Guard);
                               self->m_Spare.push_back(block);
                           },
                           this};
    }

private:
    std::mutex m_Guard;
    std::vector<void*> m_Spare;
};

// Four threads released together allocate and free on one heap, each keeping two of every three
// blocks so that the record tables grow while all of them use them: with malloc, whose arenas put
// each thread's records in a table of their own, and with a source that hands the addresses one
// thread frees straight back to the others, so that every thread's records meet in the same
// tables. No record may be lost or doubled, and every count and byte total comes out exact; the
// peak lies between the bytes finally held and the sum of what each thread held at its most.
TEST(MallocHeapThreads, FourThreadsAtOnceLoseNoRecord) {
    ReusingSource reusing;
    const struct {
        const char* name;
        BlockSource source;
    } cases[] = {{"malloc", MallocBlockSource()}, {"reused addresses", reusing.Source()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeapCMalloc heap(HeapConfig{0x1000000, 32, "MEMC_TMP"}, c.source);
        constexpr int kThreads = 4, kSteps = 6000;
        struct Kept {
            void* p;
            uint32_t size;
        };
        std::vector<std::vector<Kept>> kept(kThreads);
        // Like kept, this has one element per thread, each written by its own worker only, and is
        // read after the join.
        std::vector<uint32_t> mostHeld(kThreads, 0);
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                // Workers announce themselves and spin until all four have arrived, so that none
                // finishes much of its work before the others start.
                ready.fetch_add(1);
                while (ready.load() < kThreads) std::this_thread::yield();
                std::vector<Kept>& mine = kept[t];
                uint32_t held = 0;
                for (int i = 0; i < kSteps; ++i) {
                    const uint32_t size = static_cast<uint32_t>(1 + (i * 7 + t * 13) % 200);
                    void* p = heap.Allocate(size, 0, "worker");
                    // A failed assertion here returns from this worker's lambda only; the other
                    // threads go on and the totals below will then not match.
                    ASSERT_NE(p, nullptr);
                    mine.push_back({p, size});
                    held += size;
                    // Taken right after the addition and before a possible free, so it catches the
                    // thread's highest point.
                    mostHeld[t] = std::max(mostHeld[t], held);
                    if (i % 3 == 2) {
                        // The position is spread over the kept blocks instead of always taking the
                        // newest. At i = 2 there are three blocks and 62 % 3 = 2 picks the last;
                        // at i = 5 there are five and 155 % 5 = 0 picks the first. The vector is
                        // never empty here, because a block was just pushed.
                        auto victim = mine.begin() + (i * 31) % static_cast<int>(mine.size());
                        heap.Free(victim->p);
                        held -= victim->size;
                        mine.erase(victim);
                    }
                }
            });
        }
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(heap.AllocationCount(), uint32_t{kThreads * kSteps});
        // One free in every third step makes 2000 per thread, 8000 in all. Of the 24000 blocks
        // allocated, 16000 are therefore still live when the records are compared.
        EXPECT_EQ(heap.FreeCount(), uint32_t{kThreads * (kSteps / 3)});
        uint32_t liveBytes = 0, live = 0, mostHeldTotal = 0;
        for (int t = 0; t < kThreads; ++t) {
            mostHeldTotal += mostHeld[t];
            for (const Kept& k : kept[t]) {
                ASSERT_EQ(heap.GetSize(k.p), static_cast<int32_t>(k.size)) << "record lost or changed";
                liveBytes += k.size;
                ++live;
            }
        }
        heap.UpdateStatistics();
        HeapStatistics s = heap.GetStatistics();
        EXPECT_EQ(s.field[HeapStatistics::kUsedBlocks], live) << "a record lost or doubled";
        EXPECT_EQ(s.field[HeapStatistics::kBytesInUse], liveBytes);
        EXPECT_GE(s.field[HeapStatistics::kPeakBytesInUse], liveBytes);
        // The threads need not reach their highest points at the same moment, so the sum of those
        // points is an upper bound and not the expected value.
        EXPECT_LE(s.field[HeapStatistics::kPeakBytesInUse], mostHeldTotal);
        for (const std::vector<Kept>& mine : kept) {
            for (const Kept& k : mine) heap.Free(k.p);
        }
        EXPECT_EQ(heap.GetSize(kept[0][0].p), -1);
        heap.UpdateStatistics();
        s = heap.GetStatistics();
        EXPECT_EQ(s.field[HeapStatistics::kUsedBlocks], 0u);
        EXPECT_EQ(s.field[HeapStatistics::kBytesInUse], 0u);
        // The 8000 frees made by the workers plus the 16000 made here bring the count to 24000,
        // equal to the allocations.
        EXPECT_EQ(heap.FreeCount(), uint32_t{kThreads * (kSteps / 3)} + live);
    }
}

TEST(AllocationTracker, RecordsSerialsTagsAndReset) {
    AllocationTracker tracker;
    int x = 0, y = 0;
    // A null address counts as an allocation but gets no record, which is why x receives serial 2
    // below.
    tracker.OnAllocate(nullptr, 5, "failed");
    tracker.OnAllocate(&x, 8, "x");
    tracker.OnAllocate(&x, 99, "same address");  // the first record stays
    const AllocationRecord* r = tracker.Find(&x);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->m_Serial, 2u) << "serial is the allocation count, failures included";
    EXPECT_EQ(r->m_Size, 8u);
    EXPECT_EQ(r->m_UsableSize, 8u);
    EXPECT_STREQ(r->m_Tag, "x");

    tracker.SetTag(&x, "renamed");
    // Tagging an address without a record, or null, must do nothing; in particular it must not
    // create one.
    tracker.SetTag(&y, "nobody");
    tracker.SetTag(nullptr, "nobody");
    EXPECT_STREQ(tracker.Find(&x)->m_Tag, "renamed");
    EXPECT_EQ(tracker.RecordSize(&x), 8);
    EXPECT_EQ(tracker.RecordSize(&y), -1);
    EXPECT_EQ(tracker.RecordSize(nullptr), -1);
    // The tracker itself answers false for an unknown address, yet counts the call as a free.
    EXPECT_FALSE(tracker.OnFree(&y));
    EXPECT_EQ(tracker.FreeCount(), 1u);

    // Reset takes the new name and capacity and clears the records, the counters and the peak, as
    // if the tracker had just been made.
    tracker.Reset("fresh", 64);
    EXPECT_EQ(tracker.RecordCount(), 0u);
    EXPECT_STREQ(tracker.Name(), "fresh");
    EXPECT_EQ(tracker.Capacity(), 64u);
    EXPECT_EQ(tracker.AllocationCount(), 0u);
    EXPECT_EQ(tracker.FreeCount(), 0u);
    EXPECT_EQ(tracker.BytesInUse(), 0u);
    EXPECT_EQ(tracker.PeakBytesInUse(), 0u);
}

// Records of blocks in many address regions, more than there are tables (so that regions share
// one), and blocks of one region: each is found under its own address, and the counts and bytes
// cover all of them. The addresses are keys only; nothing is read from them.
TEST(AllocationTracker, RecordsInEveryRegionAreFoundAndCounted) {
    AllocationTracker tracker;
    // The keys are built by shifting by 32 bits, which needs a 64-bit uintptr_t.
    std::vector<uintptr_t> addresses;
    for (uintptr_t region = 0; region < 3 * AllocationTracker::kRecordStripes; ++region)
        addresses.push_back((uintptr_t{0x7f00} << 32) + (region << AllocationTracker::kRegionShift) + 0x40);
    for (uintptr_t block = 1; block <= 20; ++block) addresses.push_back((uintptr_t{0x5600} << 32) + block * 0x30);
    uint32_t bytes = 0;
    for (size_t i = 0; i < addresses.size(); ++i) {
        // Block i has size i + 1, and since every call here makes a record its serial is i + 1
        // too. Each record can thus be told from the others, and one found under the wrong address
        // would show a wrong size.
        ASSERT_TRUE(tracker.OnAllocate(reinterpret_cast<void*>(addresses[i]), static_cast<uint32_t>(i + 1), "r"));
        bytes += static_cast<uint32_t>(i + 1);
    }
    EXPECT_EQ(tracker.RecordCount(), addresses.size());
    EXPECT_EQ(tracker.BytesInUse(), bytes);
    for (size_t i = 0; i < addresses.size(); ++i) {
        EXPECT_EQ(tracker.RecordSize(reinterpret_cast<void*>(addresses[i])), static_cast<int32_t>(i + 1)) << i;
        EXPECT_EQ(tracker.Find(reinterpret_cast<void*>(addresses[i]))->m_Serial, static_cast<uint32_t>(i + 1));
    }
    // Removes every second record, so within a shared table some entries disappear while others
    // stay. The survivors must still be found, which would fail if a removal cut off records
    // stored near it.
    for (size_t i = 0; i < addresses.size(); i += 2) {
        EXPECT_TRUE(tracker.OnFree(reinterpret_cast<void*>(addresses[i])));
        bytes -= static_cast<uint32_t>(i + 1);
    }
    EXPECT_EQ(tracker.RecordCount(), addresses.size() / 2);
    EXPECT_EQ(tracker.BytesInUse(), bytes);
    for (size_t i = 0; i < addresses.size(); ++i)
        EXPECT_EQ(tracker.RecordSize(reinterpret_cast<void*>(addresses[i])), i % 2 == 0 ? -1 : static_cast<int32_t>(i + 1)) << i;
    tracker.Reset("empty", 0);
    EXPECT_EQ(tracker.RecordCount(), 0u);
    // This address has an odd index and so was still recorded before the reset.
    EXPECT_EQ(tracker.RecordSize(reinterpret_cast<void*>(addresses[1])), -1);
}

}  // namespace
}  // namespace prj
