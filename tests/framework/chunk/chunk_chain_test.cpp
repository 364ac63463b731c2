/*
 * Checks how a run of back-to-back chunks in one buffer is searched, measured, edited and handed
 * to registered handlers. Chain builds the same small buffer each time, with or without its end
 * chunk, and OffsetOf turns a returned pointer back into a byte offset, so the tests compare
 * positions, not addresses. Some tests then shorten the given size or overwrite a header field to
 * see where a walk gives up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/chunk/vo_chunk.h"
#include "framework/chunk/vo_chunk_utility.h"
#include "datakit/bank_writer.h"

using testsupport::MakeChunk;

namespace {

// A chain of chunks: A (24 bytes at 0), B (16 at 24), A (20 at 40), end chunk at 60.
std::vector<uint8_t> Chain(bool withEnd = true) {
    std::vector<uint8_t> chain;
    for (const auto& chunk : {MakeChunk("AAAA", {1, 2, 3, 4, 5, 6, 7, 8}), MakeChunk("BBBB", {}),
                              MakeChunk("AAAA", {9, 9, 9, 9})})
        chain.insert(chain.end(), chunk.begin(), chunk.end());
    if (withEnd) {
        chain.resize(chain.size() + 16);
        // The pointer is taken after the resize, which may move the buffer.
        VoChunkWriteEnd(chain.data() + chain.size() - 16);
    }
    return chain;
}

// Packs the first character into the top byte, so "EOFC" gives 0x454F4643. The unsigned cast stops
// a character above 0x7F from sign-extending over the bytes already packed.
uint32_t Key(const char* tag) {
    uint32_t key = 0;
    for (int i = 0; i < 4; ++i) key = key << 8 | static_cast<unsigned char>(tag[i]);
    return key;
}

size_t OffsetOf(const std::vector<uint8_t>& chain, const VoChunk* chunk) {
    // Null needs a value of its own because 0 is the offset of the first chunk.
    return chunk == nullptr ? ~size_t{0} : reinterpret_cast<const uint8_t*>(chunk) - chain.data();
}

}  // namespace

TEST(VoChunkFind, TagsLimitsAndCounts) {
    const size_t kNone = ~size_t{0};
    // n counts matches from zero, so n = 1 finds the second "AAAA", at 40. A nonzero limit admits
    // only chunks that start below it: "BBBB" at 24 is missed with 24 and found with 25.
    struct Case {
        const char* tag;
        uint32_t limit, n;
        size_t offset;
    } cases[] = {
        {"AAAA", 0, 0, 0},      {"AAAA", 0, 1, 40},  {"AAAA", 0, 2, kNone},  {"BBBB", 0, 0, 24},
        {"CCCC", 0, 0, kNone},  {"AAAA", 1, 0, 0},  // the first chunk is always examined
        {"BBBB", 24, 0, kNone}, {"BBBB", 25, 0, 24}, {"AAAA", 40, 1, kNone}, {"AAAA", 41, 1, 40},
        {"EOFC", 0, 0, 60},
    };
    std::vector<uint8_t> chain = Chain();
    for (const Case& c : cases) {
        VoChunk* found = VoChunkFindNth(chain.data(), Key(c.tag), c.limit, c.n);
        EXPECT_EQ(OffsetOf(chain, found), c.offset) << c.tag << " limit " << c.limit << " n " << c.n;
        if (c.n == 0) {
            EXPECT_EQ(VoChunkFind(chain.data(), Key(c.tag), c.limit), found);
        }
    }
    EXPECT_EQ(VoChunkFind(nullptr, VoChunkTagKey("AAAA"), 0), nullptr);
}

TEST(VoChunkFind, WalksWithoutAnEndChunkStopAtTheBufferEnd) {
    std::vector<uint8_t> chain = Chain(false);
    EXPECT_EQ(VoChunkFind(chain.data(), VoChunkTagKey("CCCC"), 0, chain.size()), nullptr);
    EXPECT_EQ(OffsetOf(chain, VoChunkFindNth(chain.data(), VoChunkTagKey("AAAA"), 0, 1, chain.size())), 40u);
    // The chunks fill the buffer exactly, yet the size is 0, not 60, because no end chunk was
    // reached.
    EXPECT_EQ(VoChunkUtility::ChainSize(reinterpret_cast<VoChunk*>(chain.data()), chain.size()), 0u);
    // A chunk whose data runs past the buffer ends the walk before it is examined.
    std::vector<uint8_t> cut = Chain();
    EXPECT_EQ(VoChunkFind(cut.data(), VoChunkTagKey("AAAA"), 0, 20), nullptr);
    // A header size below 16 would not advance: the walk ends there.
    std::vector<uint8_t> stuck = Chain();
    uint32_t zero = 0;
    // Byte 8 of "BBBB", which starts at 24, is its header size.
    std::memcpy(stuck.data() + 24 + 8, &zero, 4);
    EXPECT_EQ(VoChunkFind(stuck.data(), VoChunkTagKey("EOFC"), 0), nullptr);
    EXPECT_EQ(VoChunkUtility::ChainSize(reinterpret_cast<VoChunk*>(stuck.data())), 0u);
}

TEST(VoChunkChain, SizesNextAndHeaderAccessors) {
    std::vector<uint8_t> chain = Chain();
    auto* first = reinterpret_cast<VoChunk*>(chain.data());
    // 24 + 16 + 20, plus 16 for the end chunk.
    EXPECT_EQ(VoChunkUtility::ChainSize(first), 76u);
    EXPECT_EQ(VoChunkUtility::ChainSize(first, chain.size()), 76u);
    EXPECT_EQ(OffsetOf(chain, VoChunkNext(first)), 24u);
    EXPECT_EQ(OffsetOf(chain, VoChunkUtility::NextChunk(first)), 24u);
    EXPECT_EQ(VoChunkUtility::NextChunk(reinterpret_cast<VoChunk*>(chain.data() + 60)), nullptr);
    EXPECT_EQ(VoChunkWriteEnd(nullptr), 0);

    VoChunkSetTag(first, VoChunkTagKey("WXYZ"));
    EXPECT_EQ(std::memcmp(chain.data(), "WXYZ", 4), 0);
    EXPECT_EQ(VoChunkGetTagKey(first), VoChunkTagKey("WXYZ"));
    VoChunkSetFlags(first, 0x1234);
    // Reserved fills the upper 16 bits of the flags word and must leave the lower 16, set just
    // before, intact.
    VoChunkSetReserved(first, 0xABCD);
    EXPECT_EQ(VoChunkGetFlags(first), 0x1234);
    EXPECT_EQ(first->flags, 0xABCD1234u);

    VoChunkUtility utility;
    // Static, so that the lambda can use it without a capture and still convert to a plain
    // function pointer. It keeps its value between runs, hence the reset.
    static int visits;
    visits = 0;
    VoChunkRegistration count{VoChunkTagKey("AAAA"),
                              [](VoChunk*, VoChunkUtility*, uint32_t a, uint32_t b) {
                                  visits += static_cast<int>(a + b);
                                  return 1;
                              },
                              nullptr, nullptr};
    utility.Register(&count);
    // The first chunk of the earlier chain is now "WXYZ", which would leave one "AAAA" to visit.
    // Here two visits add 1 + 2 each.
    std::vector<uint8_t> fresh = Chain();
    EXPECT_EQ(utility.InitializeChain(reinterpret_cast<VoChunk*>(fresh.data()), 1, 2), 1);
    EXPECT_EQ(visits, 6);  // two "AAAA" chunks
    EXPECT_EQ(utility.ReleaseChain(reinterpret_cast<VoChunk*>(fresh.data()), 1, 2), 1);
    EXPECT_EQ(visits, 6);  // no releaser
}
