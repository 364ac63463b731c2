/*
 * Converts attribute trees to binary chunks and back, and compares the results as bytes or as text
 * dumps. One image assembled by hand pins the layout in both directions, because a round trip
 * alone would miss a mistake that writer and reader share. The other tests build a tree, write it
 * with one converter and read it with another, or patch single bytes and words of an image at
 * known offsets. Trees live on the fixture's heap, so each test deletes the ones it builds or
 * reads before it ends.
 */
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "effect/atre/atr_converter.h"
#include "effect/atre/atr_node.h"
#include "effect/atre/atr_scramble.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_file.h"
#include "effect/core/qmx_file_access.h"
#include "effect/core/qmx_random.h"
#include "atr_tree_dump.h"
#include "datakit/chunk_writer.h"
#include "support/effect/effect_heap.h"

using testsupport::DumpAtrTree;
using testsupport::EffectHeap;
using testsupport::ReadWord;
using testsupport::WriteWord;
using Bytes = std::vector<uint8_t>;

namespace {

// The heap is larger than a small tree needs because one test builds a tree holding 34000
// different strings.
class AtrConverterTest : public testing::Test {
protected:
    EffectHeap m_Heap{32u << 20};

    // The image of a tree, from a converter of its own.
    Bytes Write(AtrNode* node, int32_t scramble = 0) {
        AtrConverter converter;
        EXPECT_EQ(converter.ToBinary(node, scramble, nullptr, 0), 1);
        const uint8_t* out = static_cast<const uint8_t*>(converter.GetOutput());
        // A failed conversion gives an empty image, so the caller's comparison fails instead of
        // copying from a null pointer.
        return out != nullptr ? Bytes(out, out + converter.GetOutputSize()) : Bytes();
    }
    // The tree read from a copy of the bytes, as text.
    std::string Read(Bytes bytes, std::string* error = nullptr) {
        // The bytes come in by value because reading may change the chunk: a scrambled payload is
        // decoded in place. The caller's image stays as it was.
        AtrConverter converter;
        AtrNode* node = converter.FromBinary(reinterpret_cast<QmxChunkHeader*>(bytes.data()), bytes.size());
        if (error != nullptr) *error = converter.GetReadError();
        std::string text = DumpAtrTree(node);
        AtrDeleteNode(node, nullptr);
        return text;
    }
};

// root "r": attribute v = -1, data 128, child "c" with flags 0x100.
AtrNode* MinimalTree() {
    // The values are chosen for their stored widths: -1 fits one signed byte, while 128 needs two
    // because one signed byte ends at 127. The caller deletes the root.
    AtrNode* root = AtrNewNode(nullptr, "r");
    root->AddAttributeInt("v", -1);
    root->AddDataInt(128);
    AtrNode* child = AtrNewNode(root, "c");
    child->SetFlags(0, 0x100);
    return root;
}

// MinimalTree assembled by hand from the format.
const Bytes kMinimalImage = {
    'A', 'T', 'R', 'B', 80, 0, 0, 0, 48, 0, 0, 0, 0, 0, 0, 0,  // tag, payload 80, data offset 48
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,            // flags, zeros, key
    0x4D, 0xEE, 0, 0, 29, 0, 0, 0, 40, 0, 0, 0, 4, 0, 0, 0,   // 61005, tree 29, table 40, 4 strings
    0x01, 0x02, 0x00,                                          // node "r" (string 0, 1 byte)
    0x22, 0x02, 1, 0, 0, 0, 0xFF,                              // attribute "v", signed, 1 byte: -1
    0x24, 0x04, 0x80, 0x00,                                    // data, signed, 2 bytes: 128
    0x01, 0x02, 0x02,                                          // node "c"
    0x42, 0x04, 3, 0, 0, 0, 0x00, 0x01,                        // "ATR_NODE_FLAG" unsigned 0x100
    0x08, 0x00, 0x08, 0x00,                                    // end of "c", end of "r"
    0, 0, 0,                                                   // to a multiple of 4
    4, 0, 0, 0, 20, 0, 0, 0, 22, 0, 0, 0, 24, 0, 0, 0, 26, 0, 0, 0,  // count, offsets
    'r', 0, 'v', 0, 'c', 0, 'A', 'T', 'R', '_', 'N', 'O', 'D', 'E', '_', 'F', 'L', 'A', 'G', 0,
    0, 0, 0, 0, 0, 0, 0, 0,                                    // to a multiple of 16
    'E', 'O', 'F', 'C', 0, 0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

// A dump reads name[flags in hex]{attributes}<data>(children). The letter before a value gives its
// type: i signed, u unsigned, f the bits of a float in hex, s text, and b a block's size followed
// by its bytes.
constexpr char kMinimalDump[] = "r[0]{v=i-1;}<i128;>(c[100]{}<>())";

TEST_F(AtrConverterTest, WriterMatchesTheHandAssembledImage) {
    AtrNode* tree = MinimalTree();
    EXPECT_EQ(Write(tree), kMinimalImage);
    AtrDeleteNode(tree, nullptr);
    EXPECT_EQ(Read(kMinimalImage), kMinimalDump);

    AtrConverter converter;
    Bytes copy = kMinimalImage;
    // This call passes no buffer size, so the reader has just the sizes inside the chunk to go by.
    AtrNode* node = converter.FromBinary(reinterpret_cast<QmxChunkHeader*>(copy.data()));
    EXPECT_EQ(DumpAtrTree(node), kMinimalDump);
    EXPECT_EQ(node->GetParent(), nullptr);
    EXPECT_EQ(node->GetNext(), nullptr);
    EXPECT_EQ(converter.GetOutputSize(), 29u);  // tree bytes consumed
    AtrDeleteNode(node, nullptr);
    // The converter is still alive here, so a finished read must leave it holding none of the
    // heap's memory.
    EXPECT_EQ(m_Heap.BytesInUse(), 0);
}

TEST_F(AtrConverterTest, StringIndexOutsideTheTableReadsAsNoName) {
    Bytes bytes = kMinimalImage;
    // The root's record starts at 48 and its last byte is the string index. Valid indices are 0 to
    // 3, so 4 is the first one outside. Only the name is lost; the rest of the tree still reads.
    bytes[50] = 4;  // the root's name: the string count itself
    EXPECT_EQ(Read(bytes), "[0]{v=i-1;}<i128;>(c[100]{}<>())");
    bytes[50] = 0xFF;  // -1 after sign extension
    EXPECT_EQ(Read(bytes), "[0]{v=i-1;}<i128;>(c[100]{}<>())");
}

TEST_F(AtrConverterTest, ValueWidthsAndSignExtension) {
    struct Case {
        int32_t value;
        uint32_t width;
    };
    // The rows sit on both sides of each signed limit. For example 32768 is 0x8000, which two
    // bytes would read back as -32768, so it needs a third byte.
    const Case cases[] = {
        {0, 1},       {127, 1},     {128, 2},     {-128, 1},       {-129, 2},       {32767, 2},
        {32768, 3},   {-32768, 2},  {-32769, 3},  {8388607, 3},    {8388608, 4},    {-8388608, 3},
        {-8388609, 4}, {INT_MAX, 4}, {INT_MIN, 4}, {-1, 1},
    };
    AtrNode* root = AtrNewNode(nullptr, "w");
    for (const Case& c : cases) {
        EXPECT_EQ(AtrValueWidth(c.value), c.width) << c.value;
        uint8_t stored[4] = {};
        AtrWriteLittleEndian(stored, static_cast<uint32_t>(c.value), c.width);
        EXPECT_EQ(AtrConverter::ReadSigned(stored, c.width), c.value) << c.value;
        root->AddAttributeInt("i", c.value);
        // The same bits are stored as an unsigned value too. The dump comparison below then shows
        // whether sign extension leaks into the type: -1 has to come back as 4294967295.
        root->AddDataUnsigned(static_cast<uint32_t>(c.value));
    }
    root->AddDataUnsigned(0xFFFFFFFFu);
    root->AddDataFloat(std::bit_cast<float>(0xFFC00001u));  // a NaN pattern survives as bits
    const std::string before = DumpAtrTree(root);
    EXPECT_EQ(Read(Write(root)), before);
    AtrDeleteNode(root, nullptr);

    // The width is held as one bit of the record's type word: 0x0200 stands for one byte and
    // 0x1000 for four. Two bits at once, as in 0x0600, or none of them, as in 0x0001, give width
    // 0.
    EXPECT_EQ(AtrConverter::GetValueWidth(0x0200), 1u);
    EXPECT_EQ(AtrConverter::GetValueWidth(0x1000), 4u);
    EXPECT_EQ(AtrConverter::GetValueWidth(0x0600), 0u);
    EXPECT_EQ(AtrConverter::GetValueWidth(0x0001), 0u);
    const uint8_t ff[4] = {0xFF, 0xFF, 0xFF, 0x7F};
    // Width 0 reads as 0 without regard to the bytes. Three bytes of FF extend to -1, while the
    // fourth byte 7F has a clear top bit and gives 0x7FFFFFFF.
    EXPECT_EQ(AtrConverter::ReadSigned(ff, 0), 0);
    EXPECT_EQ(AtrConverter::ReadSigned(ff, 3), -1);
    EXPECT_EQ(AtrConverter::ReadSigned(ff, 4), INT_MAX);
}

// The strings of an image's table in index order.
std::vector<std::string> StringTable(const Bytes& image) {
    const uint32_t treeSize = ReadWord(image, 36);
    const size_t table = (48 + treeSize + 3) & ~size_t{3};
    std::vector<std::string> out;
    // The table opens with the count, followed by one offset per string, measured from the start
    // of the table. With 4 strings the first text is at 4 + 4 * 4 = 20.
    const uint32_t count = ReadWord(image, table);
    for (uint32_t i = 0; i < count; ++i)
        out.emplace_back(reinterpret_cast<const char*>(image.data() + table + ReadWord(image, table + 4 + 4 * i)));
    return out;
}

TEST_F(AtrConverterTest, StringsArePooledInFirstUseOrder) {
    AtrNode* root = AtrNewNode(nullptr, "n");
    // The flags are written as an attribute ahead of the node's own ones, so ATR_NODE_FLAG takes
    // index 1, right after the node's name.
    root->SetFlags(0, 0x8000);
    root->AddAttributeText("name", "n");       // value before name: "n" exists, then "name"
    root->AddAttributeText("key", "val");      // "val" gets its index before "key"
    root->AddDataString("name");
    // The child's name, attribute name and value are all in the table already, so the count stays
    // at 5.
    AtrNode* child = AtrNewNode(root, "key");
    child->AddAttributeText("n", "val");
    const Bytes image = Write(root);
    EXPECT_EQ(StringTable(image), (std::vector<std::string>{"n", "ATR_NODE_FLAG", "name", "val", "key"}));
    EXPECT_EQ(ReadWord(image, 44), 5u);
    EXPECT_EQ(Read(image), DumpAtrTree(root));
    EXPECT_EQ(AtrStringHash(""), 0u);
    // For two characters the hash is their exclusive or, cut to six bits: 0x61 ^ 0x62 = 3. The
    // result must not depend on whether char is signed, which the bytes above 0x7F check.
    EXPECT_EQ(AtrStringHash("ab"), static_cast<uint32_t>(('a' ^ 'b') & 0x3F));
    EXPECT_EQ(AtrStringHash("\xFF\x80"), 0x3Fu);
    AtrDeleteNode(root, nullptr);
}

TEST_F(AtrConverterTest, RoundTripOfEveryValueType) {
    AtrNode* root = AtrNewNode(nullptr, "\x83\x41\x83\x43");  // a Shift-JIS name
    root->SetFlags(0, 0x80000900);
    root->AddAttributeInt("int", -70000);
    root->AddAttributeUnsigned("uint", 0x80000000u);
    root->AddAttributeFloat("float", -2.5f);
    root->AddAttributeText("text", "");
    const uint8_t block[5] = {9, 8, 7, 6, 5};
    root->AddAttributeData("block", block, 5);
    // This uses the same memory as the attribute above with a shorter size, so the two records
    // must keep their own lengths, 5 and 3.
    root->AddDataBlock(block, 3);
    root->AddDataString("\x82\xA0 message");
    // A node without a name comes back with an empty one, so its dump starts directly with the
    // bracket.
    AtrNode* empty = AtrNewNode(root, nullptr);
    empty->AddDataFloat(0.0f);
    AtrNode* deep = AtrNewNode(AtrNewNode(root, "a"), "b");
    deep->AddAttributeUnsigned(ATR_NODE_FLAG_NAME, 0x7);  // an own flag attribute replaces the flags
    deep->SetFlags(0, 0x40);
    const Bytes image = Write(root);
    // Node b comes back with flags 7 rather than 40 and with empty braces, so the attribute named
    // like the flags ends up as the flags and not as an attribute. The float -2.5 appears as its
    // bits, c0200000.
    EXPECT_EQ(Read(image), "\x83\x41\x83\x43[80000900]{int=i-70000;uint=u2147483648;float=fc0200000;text=s'';"
                           "block=b5:0908070605;}<b3:090807;s'\x82\xA0 message';>([0]{}<f00000000;>()"
                           "a[0]{}<>(b[7]{}<>()))");
    AtrDeleteNode(root, nullptr);
}

TEST_F(AtrConverterTest, FixedPointAndEmptyBlocksAreLeftOut) {
    AtrNode* root = AtrNewNode(nullptr, "r");
    QmVariant fixed;
    fixed.SetFixed(4096);
    root->AddAttributeAt("fixed", fixed, -1);
    root->AddDataAt(fixed, -1);
    root->AddAttributeData("empty", nullptr, 0);
    root->AddDataBlock(nullptr, 0);
    const uint8_t after[2] = {1, 2};
    // The record has to carry block number 2. If the numbering skipped the empty blocks while the
    // block area still held them, the reader would fetch the wrong block.
    root->AddDataBlock(after, 2);  // block 2 after two empty ones
    const Bytes image = Write(root);
    EXPECT_EQ(Read(image), "r[0]{}<b2:0102;>()");
    // The two empty blocks are still registered: three size words in the block area.
    const uint32_t tableEnd = ((48 + ReadWord(image, 36) + 3) & ~3u) + ReadWord(image, 40);
    // The block area begins at the next multiple of 4 after the string table. Each block is a size
    // word followed by its bytes, so an empty block takes 4 bytes and the third size is at offset
    // 8.
    const size_t blocks = (tableEnd + 3) & ~3u;
    EXPECT_EQ(ReadWord(image, blocks), 0u);
    EXPECT_EQ(ReadWord(image, blocks + 4), 0u);
    EXPECT_EQ(ReadWord(image, blocks + 8), 2u);
    AtrDeleteNode(root, nullptr);
}

TEST_F(AtrConverterTest, OlderVersionHasNoAlignmentAndNoBlocks) {
    // Version 61004 puts the table at 48 + 11 = 59, where rounding up would look at 60 and misread
    // the count. The table's 10 bytes are the count, one offset and "r" with its terminator. The
    // block record is skipped without ending the node, so the 5 after it is kept.
    const Bytes image = {
        'A', 'T', 'R', 'B', 32, 0, 0, 0, 48, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0x4C, 0xEE, 0, 0, 11, 0, 0, 0, 10, 0, 0, 0, 1, 0, 0, 0,  // 61004, tree 11, table 10
        0x01, 0x02, 0x00,                                        // node "r"
        0x04, 0x22, 0x00,                                        // data: block 0, dropped
        0x24, 0x02, 0x05,                                        // data: 5
        0x08, 0x00,
        1, 0, 0, 0, 8, 0, 0, 0, 'r', 0,                          // table right after the tree
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        'E', 'O', 'F', 'C', 0, 0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    };
    EXPECT_EQ(Read(image), "r[0]{}<i5;>()");
}

TEST_F(AtrConverterTest, ScrambledChunkIsReadTwice) {
    AtrNode* root = MinimalTree();
    root->AddDataString("scrambled text");
    const std::string expected = DumpAtrTree(root);
    // The key is drawn from the random generator, and a fixed seed makes the same one come up on
    // every run.
    QmxSetRandSeed(12345);
    Bytes image = Write(root, 1);
    AtrDeleteNode(root, nullptr);
    // The word at 16 tells whether the payload is scrambled, and the word at 28 holds the key.
    EXPECT_EQ(ReadWord(image, 16), 1u);
    const uint32_t key = ReadWord(image, 28);
    EXPECT_LE(key, 255u);
    const uint32_t payload = ReadWord(image, 4);
    // The payload unscrambles with the built-in tables to the plain image.
    Bytes plain = image;
    QmxUnscrambleBytes(key, plain.data() + 48, payload, nullptr);
    // This shows that scrambling really changed the payload. A routine that did nothing would pass
    // every other comparison here.
    EXPECT_NE(Bytes(image.begin() + 48, image.begin() + 48 + payload), Bytes(plain.begin() + 48, plain.begin() + 48 + payload));

    AtrConverter converter;
    auto* chunk = reinterpret_cast<QmxChunkHeader*>(image.data());
    AtrNode* first = converter.FromBinary(chunk, image.size());
    EXPECT_EQ(DumpAtrTree(first), expected);
    // Reading decodes the payload inside the caller's buffer and then clears the mark. If the mark
    // stayed set, the second read would unscramble bytes that are already plain.
    EXPECT_EQ(ReadWord(image, 16), 0u);
    // The comparison starts at 48 because the headers now differ in the cleared word.
    EXPECT_EQ(Bytes(image.begin() + 48, image.end()), Bytes(plain.begin() + 48, plain.end()));
    AtrNode* second = converter.FromBinary(chunk, image.size());
    // Both trees exist at the same time, so the second read must not reuse or disturb the nodes of
    // the first.
    EXPECT_EQ(DumpAtrTree(second), expected);
    AtrDeleteNode(first, nullptr);
    AtrDeleteNode(second, nullptr);
}

TEST_F(AtrConverterTest, ScrambleTablesArePermutationsWithTheirInverses) {
    const uint8_t* forward = qmx::ScrambleTable();
    const uint8_t* inverse = qmx::UnscrambleTable();
    for (int t = 0; t < 3; ++t) {
        bool seen[256] = {};
        for (int i = 0; i < 256; ++i) {
            // If all 256 values turn up, none was hit twice, so the table is a permutation. The
            // check below then proves that the other table undoes it entry by entry.
            seen[forward[t * 256 + i]] = true;
            EXPECT_EQ(inverse[t * 256 + forward[t * 256 + i]], i);
        }
        for (bool s : seen) EXPECT_TRUE(s);
    }
    // Stored files depend on the exact tables.
    const uint8_t heads[3][6] = {{34, 71, 143, 216, 242, 27}, {239, 80, 50, 39, 6, 88}, {86, 223, 51, 140, 157, 187}};
    for (int t = 0; t < 3; ++t) EXPECT_EQ(Bytes(forward + t * 256, forward + t * 256 + 6), Bytes(heads[t], heads[t] + 6));
    // The running sum goes before the substitution.
    uint8_t bytes[6] = {0, 0, 0, 'A', 'B', 'C'};
    QmxScrambleBytes(7, bytes, 6, nullptr);
    // The three tables take turns by position. The first index is 0, and each later one adds the
    // byte, the key 7 and the position to the index before it: 0 + 7 + 1 makes 8, then 0 + 7 + 2
    // makes 17, 65 + 7 + 3 makes 92, 66 + 7 + 4 makes 169 and 67 + 7 + 5 makes 248.
    const uint8_t pinned[6] = {forward[0], forward[256 + 8], forward[512 + 17], forward[0 + 92], forward[256 + 169],
                               forward[512 + 248]};
    EXPECT_EQ(Bytes(bytes, bytes + 6), Bytes(pinned, pinned + 6));
    QmxUnscrambleBytes(7, bytes, 6, nullptr);
    EXPECT_EQ(Bytes(bytes, bytes + 6), (Bytes{0, 0, 0, 'A', 'B', 'C'}));
}

TEST_F(AtrConverterTest, CallerBufferIsCheckedBeforeWriting) {
    AtrNode* root = MinimalTree();
    AtrConverter converter;
    const uint32_t needed = converter.GetBinarySize(root);
    // The buffer is one byte smaller than the size asked for, and the 0xAA fill shows any byte
    // written before the refusal.
    Bytes small(needed - 1, 0xAA);
    EXPECT_EQ(converter.ToBinary(root, 0, small.data(), needed - 1), 0);
    EXPECT_TRUE(converter.IsFailed());
    EXPECT_EQ(small, Bytes(needed - 1, 0xAA));
    EXPECT_EQ(converter.GetOutput(), nullptr);
    EXPECT_EQ(converter.GetOutputSize(), 0u);

    Bytes roomy(needed, 0xAA);
    // The same converter is used again after its failure, so a new conversion has to clear the
    // failed state.
    EXPECT_EQ(converter.ToBinary(root, 0, roomy.data(), needed), 1);
    EXPECT_FALSE(converter.IsFailed());
    ASSERT_EQ(converter.GetOutputSize(), kMinimalImage.size());
    // GetBinarySize gives an upper bound, so the buffer may be longer than the image and just the
    // front part is compared.
    EXPECT_EQ(Bytes(roomy.begin(), roomy.begin() + kMinimalImage.size()), kMinimalImage);
    EXPECT_EQ(std::memcmp(converter.GetOutput(), kMinimalImage.data(), kMinimalImage.size()), 0);
    // A null tree is refused with 0, like a buffer that is too small.
    EXPECT_EQ(converter.ToBinary(nullptr, 0, nullptr, 0), 0);
    AtrDeleteNode(root, nullptr);
}

TEST_F(AtrConverterTest, ReusedConverterStartsEachConversionClean) {
    const uint8_t a[4] = {1, 2, 3, 4};
    const uint8_t b[2] = {5, 6};
    AtrNode* first = AtrNewNode(nullptr, "first");
    first->AddDataBlock(a, 4);
    AtrNode* second = AtrNewNode(nullptr, "second");
    second->AddAttributeData("blob", b, 2);
    // The expected bytes come from a converter that has seen no other tree.
    const Bytes alone = Write(second);

    AtrConverter converter;
    ASSERT_EQ(converter.ToBinary(first, 0, nullptr, 0), 1);
    // Deleting the first tree before the second conversion matters: a block pointer or string left
    // over from it would now refer to freed memory, or would add bytes that the comparison with
    // the fresh image shows.
    AtrDeleteNode(first, nullptr);  // the first tree's blocks are gone now
    ASSERT_EQ(converter.ToBinary(second, 0, nullptr, 0), 1);
    const uint8_t* out = static_cast<const uint8_t*>(converter.GetOutput());
    EXPECT_EQ(Bytes(out, out + converter.GetOutputSize()), alone);
    EXPECT_EQ(Read(alone), "second[0]{blob=b2:0506;}<>()");
    AtrDeleteNode(second, nullptr);
}

TEST_F(AtrConverterTest, SizeEstimateBoundsTheImage) {
    // Flags on every node, names of every length modulo 4 and a table of more than 32767 strings
    // (3-byte indices) push the image towards the bound.
    AtrNode* root = AtrNewNode(nullptr, "abc");
    root->SetFlags(0, 0x100);
    // 200 children with 170 texts each give 34000 strings. From index 32768 on, a signed index no
    // longer fits two bytes.
    for (int i = 0; i < 200; ++i) {
        AtrNode* child = AtrNewNode(root, std::string(i % 4, 'n').c_str());
        // The top bit forces the flag value to its full four bytes on each child.
        child->SetFlags(0, 0x80000000u | i);
        // Distinct texts whose first two bytes spread them over the pool's buckets.
        for (int j = 0; j < 170; ++j) {
            const int k = i * 170 + j;
            // Both lead bytes stay within 1 to 250, because a zero would end the text early at
            // c_str. For k = 251 both are 2, and the decimal number after them is 251.
            const std::string text = {static_cast<char>(1 + k % 250), static_cast<char>(1 + k / 250 % 250)};
            child->AddDataString((text + std::to_string(k)).c_str());
        }
        if (i % 3 == 0) child->AddAttributeText(("k" + std::to_string(i)).c_str(), "v");
    }
    AtrConverter converter;
    const uint32_t bound = converter.GetBinarySize(root);
    ASSERT_EQ(converter.ToBinary(root, 0, nullptr, 0), 1);
    EXPECT_LE(converter.GetOutputSize(), bound);
    // In a single node the fixed parts and the padding make up most of the image, so a bound that
    // is too tight there would not be hidden by a large tree.
    AtrNode* single = AtrNewNode(nullptr, "abc");
    single->SetFlags(0, 0x100);
    ASSERT_EQ(converter.ToBinary(single, 0, nullptr, 0), 1);
    EXPECT_LE(converter.GetOutputSize(), converter.GetBinarySize(single));
    AtrDeleteNode(single, nullptr);
    AtrDeleteNode(root, nullptr);
}

TEST_F(AtrConverterTest, FromFileReadsAWrittenImage) {
    namespace fs = std::filesystem;
    // FromFile opens its path through the file server of the global environment, so that has to be
    // in place before the converter is used.
    QmxEnv* env = new QmxEnv();
    g_QmxEnv = env;
    env->GetFileServer()->SetDefaultProtocol(QmxOpenFileAccessor, QmxMatchAnyPath);
    const fs::path dir = "atr_converter_scratch";
    fs::create_directories(dir);
    const std::string path = (dir / "tree.atr").string();
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // they are read. The empty file below relies on the same thing.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(kMinimalImage.data()),
                                                 static_cast<std::streamsize>(kMinimalImage.size()));
    std::ofstream((dir / "empty.atr").string(), std::ios::binary);
    {
        // The inner block ends the converter's life before the environment is taken down.
        AtrConverter converter;
        AtrNode* node = converter.FromFile(path.c_str());
        EXPECT_EQ(DumpAtrTree(node), kMinimalDump);
        AtrDeleteNode(node, nullptr);
        // A missing file and an empty one both give a null node, so the caller can't tell them
        // apart by the result.
        EXPECT_EQ(converter.FromFile((dir / "missing.atr").string().c_str()), nullptr);
        EXPECT_EQ(converter.FromFile((dir / "empty.atr").string().c_str()), nullptr);
    }
    // The global pointer is cleared first, so nothing can reach the environment through it while
    // it is being destroyed.
    g_QmxEnv = nullptr;
    env->DeleteThis(1);
    fs::remove_all(dir);
}

}  // namespace
