// Damaged and truncated attribute chunks: every copy sits in a buffer of exactly its size, so the
// sanitizers see any read past it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effect/atre/atr_converter.h"
#include "effect/atre/atr_node.h"
#include "effect/core/qmx_random.h"
#include "atr_tree_dump.h"
#include "datakit/chunk_writer.h"
#include "support/effect/effect_heap.h"
#include "support/ui2d/seeded_mutator.h"

using testsupport::DumpAtrTree;
using testsupport::EffectHeap;
using testsupport::ReadWord;
using testsupport::WriteWord;
using Bytes = std::vector<uint8_t>;

namespace {

// The heap is set up before each test body and torn down after it, so a test must delete its trees
// before it returns.
class AtrMutationTest : public testing::Test {
protected:
    EffectHeap m_Heap{4u << 20};
};

// The caller owns the returned root, and one AtrDeleteNode on it is enough for the four nodes. The
// tree mixes text, signed, unsigned, float and block values at several depths, so damage to an
// image can land in many kinds of record.
AtrNode* RichTree() {
    AtrNode* root = AtrNewNode(nullptr, "root");
    root->SetFlags(0, 0x300);
    root->AddAttributeText("title", "\x83\x41 text");
    root->AddAttributeInt("count", -40000);
    const uint8_t block[6] = {1, 2, 3, 4, 5, 6};
    root->AddAttributeData("blob", block, 6);
    root->AddDataString("first message");
    root->AddDataFloat(0.5f);
    AtrNode* child = AtrNewNode(root, "child");
    child->AddDataBlock(block, 3);
    child->AddAttributeUnsigned("mask", 0xFFFF0000u);
    AtrNode* deeper = AtrNewNode(AtrNewNode(child, "inner"), "leaf");
    deeper->AddDataString("last");
    return root;
}

// With a null buffer and size 0 the converter supplies the output itself. The bytes are therefore
// copied out while the converter is still alive.
Bytes Image(AtrNode* node, int32_t scramble) {
    AtrConverter converter;
    EXPECT_EQ(converter.ToBinary(node, scramble, nullptr, 0), 1);
    const uint8_t* out = static_cast<const uint8_t*>(converter.GetOutput());
    return Bytes(out, out + converter.GetOutputSize());
}

struct ReadResult {
    bool tree;
    std::string error;
    std::string dump;
};

// Reads a copy held in a heap block of exactly its size.
ReadResult ReadExact(const Bytes& bytes) {
    // An empty input still gets one byte, so there is a real address to hand over, while the size
    // passed on stays 0.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.empty() ? 1 : bytes.size()]);
    if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
    AtrConverter converter;
    AtrNode* node = converter.FromBinary(reinterpret_cast<QmxChunkHeader*>(copy.get()), bytes.size());
    // The error text and the dump are copied into strings here, because the tree is deleted next
    // and the converter ends with the function.
    ReadResult result{node != nullptr, converter.GetReadError(), DumpAtrTree(node)};
    AtrDeleteNode(node, nullptr);
    return result;
}

TEST_F(AtrMutationTest, DamagedHeadersAreRefusedWithAReason) {
    AtrNode* tree = RichTree();
    const Bytes good = Image(tree, 0);
    AtrDeleteNode(tree, nullptr);
    ASSERT_TRUE(ReadExact(good).tree);
    const uint32_t payload = ReadWord(good, 4);
    const uint32_t treeSize = ReadWord(good, 36);
    const uint32_t tableSize = ReadWord(good, 40);
    // The tree starts at offset 48 and the string table at the next multiple of 4. A tree of 29
    // bytes ends at 77, so its table starts at 80.
    const uint32_t tableStart = (48 + treeSize + 3) & ~3u;
    struct Damage {
        const char* what;
        size_t offset;
        uint32_t value;
        const char* reason;
    };
    // Each row overwrites one 32-bit word. After the payload come 32 closing bytes, so payload +
    // 33 is the smallest claim that leaves the buffer. A count of tableSize / 4 just fails to fit,
    // since the count word itself takes 4 bytes: a table of 40 would need 4 + 10 * 4 = 44. The
    // last row makes the first string begin exactly where the table ends.
    const Damage damages[] = {
        {"tag", 0, 0x58585858, "not an ATRB chunk"},
        {"no extension", 8, 32, "no header extension"},
        {"payload past the data", 4, payload + 33, "payload runs past"},
        {"huge payload", 4, 0xFFFFFFF0u, "payload runs past"},
        {"tree past the payload", 36, payload + 1, "tree runs past"},
        {"huge tree", 36, 0xFFFFFFFFu, "tree runs past"},
        {"table past the payload", 40, payload, "string table runs past"},
        {"negative count", 44, 0x80000000u, "string count"},
        {"count over the table", 44, tableSize / 4, "string count"},
        {"offset past the table", tableStart + 4, tableSize, "not terminated"},
    };
    for (const Damage& d : damages) {
        // Each row starts again from the good image, so the reason found belongs to that one
        // damaged word.
        Bytes bytes = good;
        WriteWord(bytes, d.offset, d.value);
        const ReadResult r = ReadExact(bytes);
        EXPECT_FALSE(r.tree) << d.what;
        EXPECT_NE(r.error.find(d.reason), std::string::npos) << d.what << ": " << r.error;
    }
    // The last string's terminator overwritten: it would run into the padding.
    Bytes unterminated = good;
    unterminated[tableStart + tableSize - 1] = 'x';
    EXPECT_FALSE(ReadExact(unterminated).tree);
    // The sizes all stop before the payload at 48: no data, one byte short of the first 32 header
    // bytes, and one byte short of the full header.
    for (size_t size : {size_t{0}, size_t{31}, size_t{47}}) {
        const ReadResult r = ReadExact(Bytes(good.begin(), good.begin() + size));
        EXPECT_FALSE(r.tree) << size;
        EXPECT_FALSE(r.error.empty()) << size;
    }
}

TEST_F(AtrMutationTest, DamagedRecordsEndTheirNodeKeepingWhatWasRead) {
    AtrNode* root = AtrNewNode(nullptr, "r");
    root->AddDataInt(1);
    root->AddDataBlock("ab", 2);
    root->AddDataInt(3);
    Bytes good = Image(root, 0);
    AtrDeleteNode(root, nullptr);
    // Tree: node 01 02 00, data 24 02 01, block 04 22 00, data 24 02 03, end.
    ASSERT_EQ(good[54], 0x04);
    Bytes missingBlock = good;
    // Byte 56 is the block number in the record at 54. The tree has a single block, number 0, so 5
    // names none. The node ends there and the later value 3 is not read.
    missingBlock[56] = 5;
    ReadResult r = ReadExact(missingBlock);
    EXPECT_EQ(r.dump, "r[0]{}<i1;>()");
    EXPECT_NE(r.error.find("missing data block"), std::string::npos);

    Bytes unknownRecord = good;
    unknownRecord[54] = 0x03;
    r = ReadExact(unknownRecord);
    EXPECT_EQ(r.dump, "r[0]{}<i1;>()");

    // A tree size that stops inside the end record (the table still starts where it did).
    Bytes shortTree = good;
    // The full tree takes 3 + 3 + 3 + 3 + 2 = 14 bytes. With 13 the tree ends at 61 instead of 62,
    // and both round up to a table at 64, so the names still resolve.
    WriteWord(shortTree, 36, 13);
    r = ReadExact(shortTree);
    EXPECT_TRUE(r.tree);
    EXPECT_EQ(r.dump, "r[0]{}<i1;b2:6162;i3;>()");
    EXPECT_NE(r.error.find("tree ends inside a node"), std::string::npos);
}

TEST_F(AtrMutationTest, DeepNestingIsCut) {
    AtrNode* root = AtrNewNode(nullptr, "n");
    AtrNode* node = root;
    // Together with the root this makes a chain of ATR_MAX_READ_DEPTH + 21 nodes, 21 more than the
    // reader keeps.
    for (int i = 0; i < ATR_MAX_READ_DEPTH + 20; ++i) node = AtrNewNode(node, "n");
    const Bytes image = Image(root, 0);
    AtrDeleteNode(root, nullptr);
    AtrConverter converter;
    Bytes copy = image;
    AtrNode* read = converter.FromBinary(reinterpret_cast<QmxChunkHeader*>(copy.data()), copy.size());
    ASSERT_NE(read, nullptr);
    int depth = 0;
    // Every node in the chain has at most one child, so following child 0 counts all the levels
    // that were read.
    for (AtrNode* n = read; n != nullptr; n = n->GetChild(0)) ++depth;
    EXPECT_EQ(depth, ATR_MAX_READ_DEPTH);
    EXPECT_NE(std::string(converter.GetReadError()).find("nested too deeply"), std::string::npos);
    AtrDeleteNode(read, nullptr);
}

TEST_F(AtrMutationTest, SeededMutationsNeverCrashOrReadPastTheChunk) {
    AtrNode* tree = RichTree();
    // The second image is scrambled with a random key. Seeding first makes the same image, and so
    // the same damage, come out on every run.
    QmxSetRandSeed(99);
    const Bytes images[] = {Image(tree, 0), Image(tree, 1)};
    AtrDeleteNode(tree, nullptr);
    testsupport::SeededMutator mutator(20261215);
    for (const Bytes& good : images) {
        const std::string valid(good.begin(), good.end());
        const uint32_t payloadEnd = 48 + ReadWord(good, 4);
        int refused = 0;
        for (int round = 0; round < 600; ++round) {
            // The two conditions repeat every six rounds and meet in all four combinations: round
            // 0 truncates with 48, round 1 does neither, round 2 has 48 alone and round 3
            // truncates with 0.
            const bool truncate = round % 3 == 0;
            const std::string damaged = mutator.Damage(valid, 6, round % 2 == 0 ? 48 : 0, truncate);
            const Bytes bytes(damaged.begin(), damaged.end());
            const ReadResult r = ReadExact(bytes);
            // The payload size sits in bytes 4 to 7. A copy shorter than 8 bytes has no such word,
            // so the good image is compared with itself and the copy still counts as cut short. If
            // the damage changed the word, nothing is claimed about the result.
            if (bytes.size() < payloadEnd && ReadWord(good, 4) == ReadWord(bytes.size() >= 8 ? bytes : good, 4)) {
                // Cut inside the payload that the header still claims.
                EXPECT_FALSE(r.tree) << round << " size " << bytes.size();
            }
            if (!r.tree) {
                ++refused;
                EXPECT_FALSE(r.error.empty()) << round;
            }
        }
        // Without this the loop would also pass if the mutator changed nothing that matters.
        EXPECT_GT(refused, 0);
    }
    // ReadExact deletes each tree it gets, partly read ones included, so memory still in use here
    // would have been lost during a conversion.
    EXPECT_EQ(m_Heap.BytesInUse(), 0);
}

}  // namespace
