// Work memory: registration clamps and priority order, stacked aligned blocks in areas, heap
// blocks, the system fallback and its message, and the refused frees and unregistrations.
#include <cstring>
#include <memory>

#include "framework/memory/arena.h"
#include "framework/memory/vo_heap.h"
#include "movie_fixture.h"
#include "sound/movie/ml_sfd_analyze.h"
#include "sound/movie/ml_sfd_simple.h"
#include "support/framework/trap_catcher.h"

namespace {

// Heaps link their blocks by arena offsets, so their areas come from the arena.
struct ArenaHeapArea {
    static constexpr size_t kSize = 64 * 1024;
    ArenaHeapArea() : base(arena::AllocatePages(kSize)) {}
    // A heap built in the area has to be declared after it, so that reverse destruction ends the
    // heap before its pages are freed.
    ~ArenaHeapArea() { arena::FreePages(base); }
    void* base;
};

// Gives each test one movie built over a zeroed header buffer. The tests use it only for its work
// memory calls and never play it.
class MlSfdWorkTest : public movietest::ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        m_Movie = new MlSfdSimple(m_Data, int32_t(sizeof m_Data));
        ASSERT_FALSE(m_Movie->IsFailed());
    }
    // The order matters: Release() marks the movie, one frame lets the server delete it, and only
    // then may the server itself be destroyed.
    void TearDown() override {
        m_Movie->Release();
        Frames(1);
        ServerTest::TearDown();
    }
    static std::vector<int32_t> AreaPriorities(const MlSfdWork* w) {
        std::vector<int32_t> out;
        for (const MlSfdAreaRecord* a = w->GetAreas(); a != nullptr; a = a->next) out.push_back(a->priority);
        return out;
    }
    alignas(64) uint8_t m_Data[MLSFD_HEADER_SIZE] = {};
    MlSfdSimple* m_Movie = nullptr;
};

TEST_F(MlSfdWorkTest, RegistrationClampsAndOrdersByPriority) {
    // Static because these areas are never unregistered: the movie still lists them when
    // TearDown() deletes it, after the locals of the test body are gone.
    alignas(64) static uint8_t a[4096], b[4096], c[4096];
    EXPECT_EQ(m_Movie->RegistMemory(nullptr, 100, 100, 0, 1), 0);
    EXPECT_EQ(m_Movie->RegistMemory(a, 0, 100, 0, 1), 0);
    EXPECT_EQ(m_Movie->RegistMemory(a, 4096, 0, 0, 1), 0);  // no single block left
    // Both limits are cut to the size of the area, so 1u << 30 turns into 4096 for the largest and
    // for the smallest block.
    ASSERT_EQ(m_Movie->RegistMemory(a, 4096, 1u << 30, 1u << 30, 127), 1);
    EXPECT_EQ(m_Movie->GetAreas()->maxOne, 4096u);
    EXPECT_EQ(m_Movie->GetAreas()->minOne, 4096u);
    ASSERT_EQ(m_Movie->RegistMemory(b, 4096, 4096, 0, 5), 1);
    ASSERT_EQ(m_Movie->RegistMemory(c, 4096, 4096, 0, 5), 1);
    EXPECT_EQ(AreaPriorities(m_Movie), (std::vector<int32_t>{5, 5, 127}));
    EXPECT_EQ(m_Movie->GetAreas()->start, b);  // equal priorities keep their order
    // Registering a known address replaces its record instead of adding one: a goes from priority
    // 127 to 1 and the list still has three entries.
    ASSERT_EQ(m_Movie->RegistMemory(a, 4096, 4096, 0, 1), 1);  // re-registered: moves to the front
    EXPECT_EQ(m_Movie->GetAreas()->start, a);
    EXPECT_EQ(AreaPriorities(m_Movie), (std::vector<int32_t>{1, 5, 5}));

    ArenaHeapArea area;
    VoHeap heap(area.base, ArenaHeapArea::kSize, 32);
    ASSERT_EQ(m_Movie->RegistHeap(&heap, 1u << 30, 1u << 30, 100, 3), 1);
    EXPECT_EQ(m_Movie->GetHeaps()->maxSum, heap.GetSize());
    EXPECT_EQ(m_Movie->GetHeaps()->maxOne, heap.GetSize());
    EXPECT_EQ(m_Movie->RegistHeap(nullptr, 10, 10, 0, 1), 0);
    // The heap is a local, so it has to leave the movie's list before the end of the scope
    // destroys it.
    EXPECT_EQ(m_Movie->UnregistHeap(&heap), 1);
    EXPECT_EQ(m_Movie->UnregistHeap(&heap), 1);  // not registered
}

TEST_F(MlSfdWorkTest, AreasHandOutAlignedBlocksLikeAStack) {
    alignas(64) static uint8_t area[1024];
    ASSERT_EQ(m_Movie->RegistMemory(area, sizeof area, sizeof area, 0, 1), 1);
    void* first = m_Movie->AllocWork(10, 1);
    EXPECT_EQ(first, area);
    void* second = m_Movie->AllocWork(64, 64);
    EXPECT_EQ(second, area + 64);
    const MlSfdAllocRecord* r = m_Movie->GetAllocations()->next;
    EXPECT_EQ(r->type, MLSFD_WORK_AREA);
    EXPECT_EQ(r->raw, area + 10);
    // The block starts at offset 10 and needs 54 bytes of padding to reach 64, so 54 + 64 = 118
    // bytes are taken and the area's use rises from 10 to 128.
    EXPECT_EQ(r->rawSize, 118u);
    EXPECT_EQ(m_Movie->GetAreas()->inUse, 128u);

    // Space under a live block comes back only with it, so blocks never overlap.
    void* third = m_Movie->AllocWork(32, 32);
    EXPECT_EQ(third, area + 128);
    // The second block lies under the third, so freeing it leaves the use at 160, and the fourth
    // block has to start there instead of in the gap.
    m_Movie->FreeWork(second);
    EXPECT_EQ(m_Movie->GetAreas()->inUse, 160u);
    void* fourth = m_Movie->AllocWork(16, 16);
    EXPECT_EQ(fourth, area + 160);
    m_Movie->FreeWork(fourth);
    // Now the top block goes, and the gap left by the second goes with it: the use falls from 160
    // past 128 straight to 10, the end of the first block.
    m_Movie->FreeWork(third);
    EXPECT_EQ(m_Movie->GetAreas()->inUse, 10u);
    m_Movie->FreeWork(first);
    EXPECT_EQ(m_Movie->GetAreas()->inUse, 0u);
}

TEST_F(MlSfdWorkTest, SourcesAreTriedInOrderAndTheSystemCatchesTheRest) {
    alignas(64) static uint8_t area[8192];
    // The area takes single blocks of 4096 to 8192 bytes and comes first, since 127 is a lower
    // priority number than the heap's 200. The heap gives out 4096 bytes in total.
    ASSERT_EQ(m_Movie->RegistMemory(area, sizeof area, sizeof area, 4096, 127), 1);
    ArenaHeapArea heapArea;
    VoHeap heap(heapArea.base, ArenaHeapArea::kSize, 16);
    ASSERT_EQ(m_Movie->RegistHeap(&heap, 4096, 4096, 0, 200), 1);

    // The answer turns on the largest single block a registered source could give: 8192 fits the
    // area, while 8193 exceeds both the area and the heap.
    EXPECT_EQ(m_Movie->NeedsKitAllocator(8192), 0);
    EXPECT_EQ(m_Movie->NeedsKitAllocator(8193), 1);
    void* fromArea = m_Movie->AllocWork(5000, 64);
    void* fromHeap = m_Movie->AllocWork(2000, 64);  // under the area's minimum
    // Too small for the area's minimum of 4096, and the heap already has 2064 of its 4096 bytes in
    // use, so 3000 more would pass its sum.
    void* fromSystem = m_Movie->AllocWork(3000, 64);  // the heap's sum is used up
    ASSERT_NE(fromSystem, nullptr);
    const MlSfdAllocRecord* r = m_Movie->GetAllocations();
    EXPECT_EQ(r->type, MLSFD_WORK_AREA);
    EXPECT_EQ(r->next->type, MLSFD_WORK_HEAP);
    EXPECT_EQ(r->next->next->type, MLSFD_WORK_SYSTEM);
    EXPECT_EQ(uintptr_t(fromHeap) % 64, 0u);
    EXPECT_EQ(r->next->rawSize, 2000u + 64u);  // the heap aligns to 16 only
    EXPECT_EQ(m_Movie->GetHeaps()->inUse, 2064u);
    // Writes the whole block to show that the fallback gives real memory of the requested size.
    std::memset(fromSystem, 0xAB, 3000);

    testsupport::PrintCapture capture;
    // Both sources still have live blocks, so both are refused and stay registered. Taking one
    // away now would leave its blocks with no source to be freed to.
    EXPECT_EQ(m_Movie->UnregistHeap(&heap), 0);
    EXPECT_NE(capture.Text().find("[mlsfd]err: UnregistHeap fail.\n"), std::string::npos);
    EXPECT_EQ(m_Movie->UnregistMemory(area), 0);
    EXPECT_NE(capture.Text().find("[mlsfd]err: UnregistMemory fail.\n"), std::string::npos);
    EXPECT_NE(m_Movie->GetHeaps(), nullptr);

    m_Movie->FreeWork(fromHeap);
    EXPECT_EQ(m_Movie->GetHeaps()->inUse, 0u);
    m_Movie->FreeWork(fromArea);
    m_Movie->FreeWork(fromSystem);
    EXPECT_EQ(m_Movie->GetAllocations(), nullptr);
    EXPECT_EQ(m_Movie->UnregistHeap(&heap), 1);
    EXPECT_EQ(m_Movie->UnregistMemory(area), 1);
}

TEST_F(MlSfdWorkTest, FailuresAreReportedAndBadFreesTrap) {
    testsupport::PrintCapture capture;
    {
        // A small default heap makes the system fallback run out.
        ArenaHeapArea area;
        VoHeap small(area.base, ArenaHeapArea::kSize, 32);
        // The system fallback draws on the process-wide default heap. The 64 KB one cannot hold
        // 100000 bytes, and the default is put back before the small heap is destroyed.
        VoMemSetDefaultHeap(&small);
        void* block = m_Movie->AllocWork(100000, 64);
        VoMemSetDefaultHeap(nullptr);
        EXPECT_EQ(block, nullptr);
    }
    EXPECT_NE(capture.Text().find("[mlsfd]err: work alloc fail.<100000 byte>\n"), std::string::npos);
    // A failed request leaves no record behind, so there is nothing for the caller to free.
    EXPECT_EQ(m_Movie->GetAllocations(), nullptr);

    testsupport::TrapCatcher traps;
    int never = 0;
    // The address of a local was never handed out by AllocWork(), so no record matches it. The
    // catcher turns the trap into an exception the test can expect.
    EXPECT_THROW(m_Movie->FreeWork(&never), testsupport::TrapRaised);
    EXPECT_NE(capture.Text().find("is not exist.\n"), std::string::npos);
}

}  // namespace
