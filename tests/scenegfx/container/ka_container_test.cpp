/*
 * Checks how containers size and copy their data, and how the object manager carries them from
 * live to released to deleted. The manager is global state: it has to exist before a container is
 * built, and Release merely moves a container to the released list. Deletion follows at a frame
 * end once the countdown has run out, or when the manager is destroyed. The heap test adds
 * compaction, where a data block moves and its container is told the old and new address.
 */
#include "scenegfx/container/ka_container.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/memory/vo_heap.h"
#include "framework/memory/vo_memory.h"
#include "scenegfx/ka_report_error.h"
#include "support/scenegfx/report_recorder.h"

namespace {

// Kept outside the containers so that deletions can still be counted after the objects are gone.
struct Moves {
    int deleted = 0;
    std::vector<std::pair<void*, void*>> relocated;
};

class TestContainer : public KaContainer {
public:
    TestContainer(const void* data, int32_t countdown, Moves* moves) : KaContainer(data), m_Moves(moves) {
        // A countdown of n lets the container survive n frame ends after its release; the next one
        // deletes it.
        SetReleaseCountdown(countdown);
    }
    ~TestContainer() override { ++m_Moves->deleted; }
    void OnRelocateQuery(void*, void*) override {}
    void OnRelocated(void* oldBlock, void* newBlock) override {
        m_Moves->relocated.emplace_back(oldBlock, newBlock);
    }

private:
    // Not owned. It must outlive the container, whose destructor still writes through it.
    Moves* m_Moves;
};

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> bytes(words.size() * 4);
    size_t i = 0;
    for (uint32_t w : words) {
        std::memcpy(&bytes[i], &w, 4);
        i += 4;
    }
    return bytes;
}

constexpr uint32_t kXzif = VoMakeTag("XZIF");
constexpr uint32_t kXend = VoMakeTag("XEND");
// Data that is neither a model nor a light-list container: sized by its second and third words.
constexpr uint32_t kSized = VoMakeTag("KTTB");

TEST(KaContainer, DataBlockSizes) {
    // XZIF (8 bytes of payload), one chunk of 4, then XEND at byte 28: 28 + 16.
    const auto model = Words({kXzif, 8, 0, 0, VoMakeTag("XOBJ"), 4, 0, kXend, 0, 0, 0, 0});
    EXPECT_EQ(KaContainer::DataBlockSize(model.data()), 44u);
    EXPECT_EQ(KaContainer::DataBlockSizeChecked(model.data(), 48), 44u);
    EXPECT_EQ(KaContainer::DataBlockSizeChecked(model.data(), 40), 0u);  // XEND + 16 leaves it
    const auto noEnd = Words({kXzif, 8, 0, 0, VoMakeTag("XOBJ"), 0x7FFFFFF0});
    // The claimed chunk length leads far beyond the 24 bytes given, so the checked walk must stop
    // with 0 instead of following it to look for XEND.
    EXPECT_EQ(KaContainer::DataBlockSizeChecked(noEnd.data(), 24), 0u);

    // A light list has the model's chunk layout: its info words say nothing of its size.
    const auto lights = Words({VoMakeTag("XLIF"), 8, 1, 0, VoMakeTag("XLMT"), 4, 0, kXend, 0, 0, 0, 0});
    // Adding the second and third words, as for other data, would give 8 + 1 = 9 here. The chunk
    // walk finds XEND at 28 and gives 44.
    EXPECT_EQ(KaContainer::DataBlockSize(lights.data()), 44u);
    EXPECT_EQ(KaContainer::DataBlockSizeChecked(lights.data(), 48), 44u);
    EXPECT_EQ(KaContainer::DataBlockSizeChecked(lights.data(), 40), 0u);

    const auto other = Words({kSized, 16, 84});
    // Other data is as long as its second and third words together: 16 + 84 = 100. The checked
    // call has just 12 bytes to offer and refuses.
    EXPECT_EQ(KaContainer::DataBlockSize(other.data()), 100u);
    EXPECT_EQ(KaContainer::DataBlockSizeChecked(other.data(), 12), 0u);
    // Sizes too small to hold the size words: the copy would be measured from the bytes after it.
    for (uint32_t claimed : {0u, 3u, 11u}) {
        const auto tiny = Words({kSized, claimed, 0});
        EXPECT_EQ(KaContainer::DataBlockSizeChecked(tiny.data(), 12), 0u) << claimed;
    }
    // 4 + 8 = 12 is exactly the tag and the two size words, the smallest size accepted.
    const auto smallest = Words({kSized, 4, 8});
    EXPECT_EQ(KaContainer::DataBlockSizeChecked(smallest.data(), 12), 12u);
}

TEST(KaContainer, ConstructionWithoutManagerFails) {
    testsupport::ReportRecorder reports;
    Moves moves;
    auto* c = new TestContainer(nullptr, 0, &moves);
    EXPECT_TRUE(c->IsFailed());
    EXPECT_EQ(c->GetListState(), KA_LIST_NONE);
    EXPECT_TRUE(reports.Has(3, 19));
    c->Release();  // no manager: nothing happens
    c->DeleteThis();
    EXPECT_EQ(KaObjAlloc(16), nullptr);
}

class KaObjectManagerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(KaObjectManagerCreate(nullptr), 1); }
    void TearDown() override {
        // Some tests destroy the manager themselves, and a second destroy would fail and report an
        // error.
        if (KaGetObjectManager() != nullptr) KaObjectManagerDestroy();
    }
    Moves moves_;
};

TEST_F(KaObjectManagerTest, ReleaseMovesOnceAndCountdownsRunPerFrameEnd) {
    const auto data = Words({kSized, 4, 8});
    auto* plain = new TestContainer(data.data(), 0, &moves_);
    auto* model = new TestContainer(nullptr, 1, &moves_);
    ASSERT_NE(plain->GetDataBlock(), nullptr);
    EXPECT_EQ(std::memcmp(plain->GetDataBlock(), data.data(), 12), 0);
    EXPECT_EQ(VoMemGetSize(plain->GetDataBlock()), 12u);
    EXPECT_EQ(KaObjectManagerCountLive(), 2);

    plain->Release();
    // The second Release must change nothing: the released count below stays at 2, one for each
    // container.
    plain->Release();
    model->Release();
    EXPECT_EQ(KaObjectManagerCountLive(), 0);
    EXPECT_EQ(KaObjectManagerCountReleased(), 2);
    // A released container can still be read until a frame end deletes it, so its state is checked
    // before the first KaObjectManagerFrame.
    EXPECT_EQ(plain->GetListState(), KA_LIST_RELEASED);

    EXPECT_EQ(KaObjectManagerFrame(), 1);
    EXPECT_EQ(moves_.deleted, 1);  // countdown 0 goes at the first frame end
    EXPECT_EQ(KaObjectManagerCountReleased(), 1);
    EXPECT_EQ(KaObjectManagerFrame(), 1);
    EXPECT_EQ(moves_.deleted, 2);  // countdown 1 at the second
    EXPECT_EQ(KaObjectManagerCountReleased(), 0);
}

// Hands the caller's size to the base class, where TestContainer leaves the base to measure the
// data itself.
class SizedContainer : public KaContainer {
public:
    SizedContainer(const void* data, uint32_t size) : KaContainer(data, size) {}
    void OnRelocateQuery(void*, void*) override {}
    void OnRelocated(void*, void*) override {}
};

TEST_F(KaObjectManagerTest, ARefusedImageSizeKeepsNoDataBlock) {
    // A damaged image's checked size is 0: an empty copy would leave the reader measuring
    // whatever follows it in the heap.
    const auto truncated = Words({kXzif, 8, 0, 0, VoMakeTag("XOBJ"), 4});
    // The XOBJ chunk starts at byte 16 and needs 8 + 4 bytes, so it would end at 28, beyond the 24
    // present. The checked size is therefore 0.
    const uint32_t size = KaContainer::DataBlockSizeChecked(truncated.data(), static_cast<uint32_t>(truncated.size()));
    ASSERT_EQ(size, 0u);
    auto* refused = new SizedContainer(truncated.data(), size);
    EXPECT_EQ(refused->GetDataBlock(), nullptr);
    const auto list = Words({kSized, 4, 8});
    auto* kept = new SizedContainer(list.data(), 12);
    ASSERT_NE(kept->GetDataBlock(), nullptr);
    EXPECT_EQ(std::memcmp(kept->GetDataBlock(), list.data(), 12), 0);
    refused->Release();
    kept->Release();
}

TEST_F(KaObjectManagerTest, DestroyWithOnlyReleasedDeletesSilently) {
    testsupport::ReportRecorder reports;
    for (int32_t countdown : {0, 3, 100}) (new TestContainer(nullptr, countdown, &moves_))->Release();
    // No frame has ended yet, so the countdowns stand at 0, 3 and 100. Destroying the manager
    // deletes all three at once without waiting for them.
    EXPECT_EQ(KaObjectManagerDestroy(), 1);
    EXPECT_EQ(moves_.deleted, 3);
    EXPECT_TRUE(reports.Reports().empty());
    EXPECT_EQ(KaObjectManagerCheckGone(), 1);
    // With the manager gone, another destroy returns 0 and reports the same (3, 19) as building a
    // container without one.
    EXPECT_EQ(KaObjectManagerDestroy(), 0);
    EXPECT_TRUE(reports.Has(3, 19));
}

TEST_F(KaObjectManagerTest, DestroyWithALiveContainerReportsAndKeepsIt) {
    testsupport::ReportRecorder reports;
    auto* live = new TestContainer(nullptr, 0, &moves_);
    (new TestContainer(nullptr, 0, &moves_))->Release();
    // A second create is refused and leaves the first manager in place, which the successful
    // destroy below confirms.
    EXPECT_EQ(KaObjectManagerCreate(nullptr), 0);
    EXPECT_TRUE(reports.Has(3, 18));
    // Destroy succeeds despite the live container: it reports (3, 20), deletes the released one
    // and leaves the live one readable.
    EXPECT_EQ(KaObjectManagerDestroy(), 1);
    EXPECT_TRUE(reports.Has(3, 20));
    EXPECT_EQ(moves_.deleted, 1);
    EXPECT_EQ(live->GetTag(), KA_TAG_CONTAINER);
    delete live;  // left to its owner; without the manager it reports (3, 19)
    EXPECT_TRUE(reports.Has(3, 19));
}

TEST(KaObjectManagerHeap, CompactionMovesDataBlocksAndTellsTheirContainers) {
    const uint32_t size = 64 * 1024;
    void* area = VoMemAllocAligned(size, 64);
    auto* heap = new VoHeap(area, size, 64);
    ASSERT_TRUE(heap->IsReady());
    ASSERT_EQ(KaObjectManagerCreate(heap), 1);
    Moves moves;
    auto first = Words({kSized, 500, 0});
    // The size words claim 500 bytes, so the vector is grown to match; copying from the 12 bytes
    // of Words would read past its end.
    first.resize(500);
    const auto second = Words({kSized, 12, 0, 0xABCD});
    auto* a = new TestContainer(first.data(), 0, &moves);
    auto* b = new TestContainer(second.data(), 0, &moves);
    // The heap compacts used blocks upwards into the free space after them: free the upper one.
    const bool aUpper = a->GetDataBlock() > b->GetDataBlock();
    TestContainer* gone = aUpper ? a : b;
    TestContainer* kept = aUpper ? b : a;
    const auto& keptData = aUpper ? second : first;
    void* oldBlock = kept->GetDataBlock();
    gone->Release();
    // The first frame end deletes the released container and so frees its block. Compaction is
    // requested afterwards and carried out by the next frame, when there is a gap to move into.
    KaObjectManagerFrame();
    KaObjectManagerRequestCompaction();
    KaObjectManagerFrame();
    ASSERT_EQ(moves.relocated.size(), 1u);
    EXPECT_EQ(moves.relocated[0].first, oldBlock);
    EXPECT_EQ(kept->GetDataBlock(), moves.relocated[0].second);
    EXPECT_GT(kept->GetDataBlock(), oldBlock);
    EXPECT_EQ(std::memcmp(kept->GetDataBlock(), keptData.data(), 12), 0);
    VoHeapStats stats{};
    EXPECT_EQ(KaObjectManagerHeapInfo(&stats), 1);
    EXPECT_EQ(stats.usedCount, 1u);
    // The order matters: releasing first leaves the manager no live container to report, the
    // manager goes before the heap that holds its blocks, and the heap before the memory it was
    // built on.
    kept->Release();
    KaObjectManagerDestroy();
    delete heap;
    VoMemFree(area);
}

}  // namespace
