#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "effect/core/qmx_chunk.h"
#include "effect/core/qmx_pof_control.h"
#include "framework/memory/arena.h"
#include "datakit/chunk_writer.h"
#include "support/effect/effect_heap.h"

using testsupport::ArenaImage;

namespace {

void PutWord(uint8_t* p, uint32_t value) {
    std::memcpy(p, &value, 4);
}
uint32_t GetWord(const uint8_t* p) {
    uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

TEST(QmxPofControl, TableMatchesTheIndependentEncoder) {
    testsupport::EffectHeap heap;
    const int32_t before = heap.BytesInUse();
    // Slots registered out of order at distances of 0, 252, 256, 65532 and 65536 bytes.
    const std::vector<uint32_t> slots = {66040, 0, 252, 131576, 508};
    ArenaImage image(std::vector<uint8_t>(131576 + 4 + 64, 0));
    auto* chunk = image.at<QmxChunkHeader>(0);
    {
        QmxPofControl writer(chunk);
        for (uint32_t slot : slots) EXPECT_EQ(writer.AddSlot(image.data() + slot), 1);
        EXPECT_EQ(writer.AddSlot(image.data() + 252), 0);  // a slot once only
        EXPECT_EQ(writer.AddSlot(nullptr), 0);
        EXPECT_EQ(writer.Contains(image.data() + 508), 1);
        EXPECT_EQ(writer.Contains(image.data() + 512), 0);
        writer.Build();
        const std::vector<uint8_t> expected = testsupport::EncodePofTable(slots);
        ASSERT_EQ(writer.GetTableSize(), expected.size());
        std::vector<uint8_t> table(expected.size(), 0xEE);
        EXPECT_EQ(writer.WriteTable(table.data()), 1);
        EXPECT_EQ(table, expected);
        EXPECT_EQ(writer.WriteChunk(nullptr), 0);
    }
    EXPECT_EQ(heap.BytesInUse(), before);
}

TEST(QmxPofControl, AddOffsetTurnsAddressesIntoOffsetsTheReaderRestores) {
    testsupport::EffectHeap heap;
    // A chunk of 64 body bytes: slots at body words 0 and 2 point into the body, word 1 is null.
    ArenaImage image(std::vector<uint8_t>(32 + 64 + 32 + 16 + 32, 0));
    auto* chunk = image.at<QmxChunkHeader>(0);
    chunk->Init();
    chunk->SetTag(QmxChunkTag("DATA"));
    chunk->SetSize(64);
    uint8_t* body = image.data() + 32;
    const uint32_t target1 = arena::OffsetOf(body + 40), target2 = arena::OffsetOf(body);
    PutWord(body, target1);
    PutWord(body + 8, target2);
    QmxPofControl writer(chunk);
    EXPECT_EQ(writer.AddOffset(32), 1);
    EXPECT_EQ(writer.AddOffset(36), 1);  // null: skipped
    EXPECT_EQ(writer.AddOffset(40), 1);
    EXPECT_EQ(writer.Contains(body + 4), 0);
    EXPECT_EQ(GetWord(body), 72u);
    EXPECT_EQ(GetWord(body + 8), 32u);
    writer.Build();
    ASSERT_EQ(writer.WriteChunk(image.data() + 96), 1);
    auto* pof = image.at<QmxChunkHeader>(96);
    EXPECT_EQ(pof->GetTag(), QMX_CHUNK_POF0);
    EXPECT_EQ(pof->GetSize(), 8u);  // length word, entries 0x48 and 0x42, padding
    const uint8_t entries[4] = {0x48, 0x42, 0, 0};
    EXPECT_EQ(GetWord(image.data() + 128), 8u);
    EXPECT_EQ(std::memcmp(image.data() + 132, entries, 4), 0);
    pof->SetSize(16);  // grown so the end chunk sits at a multiple of 16
    EXPECT_EQ(QmxChunkHeader::InitEnd(image.data() + 144), 1);
    ASSERT_EQ(QmxPofApplyChecked(chunk, image.size(), 1, "test"), 1);
    EXPECT_EQ(GetWord(body), target1);
    EXPECT_EQ(GetWord(body + 4), 0u);
    EXPECT_EQ(GetWord(body + 8), target2);
}

TEST(QmxPofControl, NothingRegistered) {
    testsupport::EffectHeap heap;
    ArenaImage image(std::vector<uint8_t>(64, 0xEE));
    QmxPofControl writer(image.at<QmxChunkHeader>(0));
    writer.Build();
    EXPECT_EQ(writer.GetTableSize(), 0u);
    EXPECT_EQ(writer.WriteTable(image.data() + 32), 0);
    EXPECT_EQ(writer.WriteChunk(image.data()), 1);  // a "POF0" chunk of size 0
    EXPECT_EQ(image.at<QmxChunkHeader>(0)->GetSize(), 0u);
    QmxPofControl nobase(nullptr);
    EXPECT_EQ(nobase.AddSlot(image.data()), 0);
    EXPECT_EQ(nobase.AddOffset(0), 0);
}

}  // namespace
