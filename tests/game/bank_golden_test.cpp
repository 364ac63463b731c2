// A resource bank laid out by hand, row by row: the chunk-array header with a user header, three
// lists (one empty, one with an empty entry), entries of several kinds, one with a header longer
// than 16 bytes and one of a tag the loader does not know, the end chunk. Loaded through the data
// manager and compared with what the bank writer makes of the same lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/data_container.h"
#include "game/data_mgr.h"
#include "game/job_mgr.h"
#include "support/game/bank_fixture.h"
#include "support/golden/byte_layout.h"

namespace bank_golden {

using testsupport::ByteLayout;
using testsupport::Bytes;

constexpr int32_t kVask = 8;  // loaded on demand

void Entry(ByteLayout& b, uint64_t at, const char* tag, uint32_t dataSize, uint32_t headerSize) {
    b.Text(at + 0, tag);
    b.U32(at + 4, dataSize);
    b.U32(at + 8, headerSize);
    b.U32(at + 12, 0);
    if (headerSize > 16) b.Zeros(at + 16, headerSize - 16);
}

Bytes GoldenBank() {
    ByteLayout b;
    b.Text(0, "VOCA");
    b.U32(4, 176);  // total - header size - 16
    b.U32(8, 24);   // header size: 16 + the user header
    b.U16(12, 0);   // flags
    b.U16(14, 0);
    b.Text(16, "OWNERHDR");  // user header
    // List table.
    b.U32(24, 3);  // lists
    b.U32(28, 0);
    b.U32(32, 56);  // list 0: entry table, count
    b.U32(36, 4);
    b.U32(40, 0);  // list 1: empty
    b.U32(44, 0);
    b.U32(48, 72);  // list 2
    b.U32(52, 2);
    // Entry tables.
    b.U32(56, 80);
    b.U32(60, 0);  // an empty entry
    b.U32(64, 108);
    b.U32(68, 136);
    b.U32(72, 156);
    b.U32(76, 180);
    // Entries.
    Entry(b, 80, "KCCL", 12, 16);
    b.Text(96, "course table");
    Entry(b, 108, "KHSL", 8, 20);  // its payload starts 20 bytes in
    b.U32(128, 0x0B0A0908);
    b.U32(132, 0x0F0E0D0C);
    Entry(b, 136, "QQQQ", 4, 16);
    b.U32(152, 0xFFFFFFFF);
    Entry(b, 156, "FILS", 8, 16);
    b.Text(172, "fx01fx02");
    Entry(b, 180, "KBCL", 4, 16);
    b.U32(196, 42);
    // End chunk.
    b.Text(200, "EOFC");
    b.U32(204, 0);
    b.U32(208, 16);
    b.U32(212, 0);
    EXPECT_EQ(b.size(), 216u);
    return b.bytes();
}

std::string BlockText(const KaContainer* object, size_t at, size_t length) {
    const auto* block = static_cast<const char*>(object->GetDataBlock());
    return block != nullptr ? std::string(block + at, length) : std::string();
}

TEST(BankGolden, HandLaidBankLoadsEntryByEntry) {
    testsupport::BankFolder folder;
    folder.WriteRaw(kVask, GoldenBank());
    JobMgr_RequestLoadBank(kVask, 0, 1);
    folder.RunUntilIdle();
    ASSERT_TRUE(DataMgr_IsBankLoaded(kVask)) << folder.Text();
    ASSERT_EQ(DataMgr_GetEntryCount(kVask), 6);  // entries numbered across the lists

    struct Case {
        int32_t index;
        int32_t kind;
        uint32_t blockSize;  // 0: no object
        const char* text;    // the block's bytes from blockAt
        size_t blockAt;
    } cases[] = {
        {0, 6, 28, "KCCL", 0},             // a container over the whole entry
        {0, 6, 28, "course table", 16},
        {1, 0, 0, nullptr, 0},             // the empty entry
        {2, 20, 8, "\x08\x09\x0A\x0B", 0},  // a container over the payload only
        {3, 0, 0, nullptr, 0},             // a tag the loader does not build
        {4, 10, 60, "fx01fx02", 16},       // size raised by 160; the copy stops at the image end
        {5, 7, 20, "KBCL", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DataMgr_GetEntryKind(kVask, c.index), c.kind) << c.index;
        const auto* object = static_cast<const CDataContainer*>(DataMgr_GetCameraMotion(kVask, c.index));
        if (c.blockSize == 0) {
            EXPECT_EQ(object, nullptr) << c.index;
            continue;
        }
        ASSERT_NE(object, nullptr) << c.index;
        EXPECT_EQ(object->GetBlockSize(), c.blockSize) << c.index;
        const std::string want(c.text);
        EXPECT_EQ(BlockText(object, c.blockAt, want.size()), want) << c.index;
    }
    const auto* files = static_cast<const CDataContainer*>(DataMgr_GetCameraMotion(kVask, 4));
    uint32_t raised = 0;
    std::memcpy(&raised, static_cast<const uint8_t*>(files->GetDataBlock()) + 4, 4);
    EXPECT_EQ(raised, 168u);
    EXPECT_EQ(DataMgr_GetModelCount(kVask), 0);
}

TEST(BankGolden, WriterLaysTheSameBytes) {
    const auto payload = [](const std::string& text) { return Bytes(text.begin(), text.end()); };
    const Bytes khsl = {0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
    const testsupport::BankLists lists = {
        {testsupport::MakeChunk("KCCL", payload("course table")), {}, testsupport::MakeChunk("KHSL", khsl, 20),
         testsupport::MakeChunk("QQQQ", {0xFF, 0xFF, 0xFF, 0xFF})},
        {},
        {testsupport::MakeChunk("FILS", payload("fx01fx02")), testsupport::MakeChunk("KBCL", {42, 0, 0, 0})},
    };
    const std::string owner = "OWNERHDR";
    testsupport::BankImage image(lists, Bytes(owner.begin(), owner.end()));
    EXPECT_TRUE(testsupport::SameBytes(image.bytes(), GoldenBank()));
}

}  // namespace bank_golden
