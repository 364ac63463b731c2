// Damaged banks against the checked relocation: every image sits at the very end of its arena
// pages with an inaccessible page behind it, so any read past the image faults in every build.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/chunk/vo_chunk.h"
#include "framework/chunk/vo_chunk_utility.h"
#include "framework/memory/arena.h"
#include "datakit/bank_writer.h"
#include "support/framework/print_capture.h"

using testsupport::BankImage;
using testsupport::BankLists;
using testsupport::MakeChunk;
using testsupport::PrintCapture;

namespace {

// An image copied to the end of committed arena pages that a PROT_NONE page follows.
class GuardedImage {
public:
    explicit GuardedImage(const std::vector<uint8_t>& bytes) : m_Size(bytes.size()) {
        m_Pages = (m_Size + arena::kPageSize - 1) / arena::kPageSize;
        if (m_Pages == 0) m_Pages = 1;
        m_Base = static_cast<uint8_t*>(arena::AllocatePages((m_Pages + 1) * arena::kPageSize));
        if (m_Base == nullptr || mprotect(m_Base + m_Pages * arena::kPageSize, arena::kPageSize, PROT_NONE) != 0)
            throw std::runtime_error("no guarded pages");
        // Containers must be 4-aligned: an odd length ends up to three bytes before the guard.
        m_Data = m_Base + m_Pages * arena::kPageSize - ((m_Size + 3) & ~size_t{3});
        if (m_Size != 0) std::memcpy(m_Data, bytes.data(), m_Size);
    }
    ~GuardedImage() { arena::FreePages(m_Base); }
    GuardedImage(const GuardedImage&) = delete;
    GuardedImage& operator=(const GuardedImage&) = delete;

    uint8_t* data() const { return m_Data; }
    size_t size() const { return m_Size; }
    std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(m_Data, m_Data + m_Size); }

private:
    uint8_t* m_Base = nullptr;
    uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Pages = 0;
};

// Walks every entry through the accessors (file offsets before relocation, pointers after) and
// requires each chunk, nested containers' included, to lie inside [begin, end). Touches every
// byte, so a chunk reaching into the guard page faults.
void WalkEntries(const void* container, const uint8_t* begin, const uint8_t* end, int depth, uint32_t* sum) {
    ASSERT_LT(depth, 20);
    const uint32_t lists = VoChunkArrayGetListCount(container);
    for (uint32_t k = 0; k < lists; ++k) {
        const uint32_t count = VoChunkArrayGetEntryCount(container, k);
        for (uint32_t i = 0; i < count; ++i) {
            const VoChunk* chunk = VoChunkArrayGetEntry(container, k, i);
            if (chunk == nullptr) continue;
            const auto* at = reinterpret_cast<const uint8_t*>(chunk);
            ASSERT_TRUE(at >= begin && end - at >= 16) << "list " << k << " entry " << i;
            const uint64_t length = uint64_t{chunk->headerSize} + chunk->dataSize;
            ASSERT_GE(chunk->headerSize, 16u);
            ASSERT_LE(length, static_cast<uint64_t>(end - at)) << "list " << k << " entry " << i;
            for (uint64_t b = 0; b < length; ++b) *sum += at[b];
            if (chunk->tag == VO_CHUNK_TAG_VOCA) WalkEntries(chunk, begin, end, depth + 1, sum);
        }
    }
}

// A bank with what the builder can write: a user header that puts the tables off the word grid,
// empty entries, an empty list, a chunk with a long header, padding, and nested containers (one
// of them holding an empty list and an empty entry, one nested twice).
std::vector<uint8_t> Fixture() {
    BankImage leaf({{MakeChunk("LEAF", {9, 8, 7})}, {}, {{}, MakeChunk("TAIL", {1})}});
    BankImage middle({{MakeChunk("MIDL", {}), leaf.bytes()}});
    BankImage bank({{MakeChunk("AAAA", {1, 2, 3, 4}), {}, middle.bytes()},
                    {},
                    {MakeChunk("LONG", {5, 6}, 32), MakeChunk("BBBB", {1, 2, 3, 4, 5, 6, 7}), leaf.bytes()}},
                   {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF});
    return bank.bytes();
}

// A word from the values damage in a bank usually takes: small offsets, sizes near the image
// size, the image's own words moved a little, and the extremes.
uint32_t TrickyWord(std::mt19937& rng, const std::vector<uint8_t>& image) {
    uint32_t existing;
    std::memcpy(&existing, image.data() + (rng() % (image.size() / 4)) * 4, 4);
    switch (rng() % 6) {
        case 0: return rng() % 64;
        case 1: return static_cast<uint32_t>(image.size()) - rng() % 40;
        case 2: return existing + static_cast<uint32_t>(rng() % 9) - 4;
        case 3: return existing * 2;
        case 4: return 0xFFFFFFFFu - rng() % 32;
        default: return rng();
    }
}

}  // namespace

TEST(VoChunkArrayMutation, DamagedAndTruncatedBanksNeverReadOutsideTheImage) {
    ASSERT_TRUE(arena::Init());
    const std::vector<uint8_t> original = Fixture();
    ASSERT_EQ(original.size() % 4, 0u);
    VoChunkUtility utility;
    utility.Register(&g_VoChunkArrayRegistration);  // nested containers relocate with their parent

    std::mt19937 rng(20240521);
    int accepted = 0, refused = 0;
    for (int round = 0; round < 4000; ++round) {
        std::vector<uint8_t> damaged = original;
        const int kind = round % 4;
        if (kind == 3) {
            damaged.resize(rng() % original.size());
        } else {
            const int edits = 1 + static_cast<int>(rng() % 3);
            for (int e = 0; e < edits; ++e) {
                const size_t at = rng() % damaged.size();
                if (kind == 0) {
                    damaged[at] = static_cast<uint8_t>(rng());
                } else if (kind == 1) {
                    damaged[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
                } else {
                    const uint32_t word = TrickyWord(rng, original);
                    std::memcpy(damaged.data() + (at & ~size_t{3}), &word, 4);
                }
            }
        }
        GuardedImage image(damaged);
        const std::string label = "round " + std::to_string(round);
        PrintCapture capture;
        if (!VoChunkArrayValidate(image.data(), image.size())) {
            EXPECT_EQ(VoChunkArrayRelocateChecked(image.data(), image.size(), &utility), 0) << label;
            EXPECT_EQ(image.bytes(), damaged) << label << ": a refused image is left untouched";
            EXPECT_FALSE(capture.Text().empty()) << label << ": a refusal says why";
            ++refused;
            continue;
        }
        ++accepted;
        const uint8_t* begin = image.data();
        const uint8_t* end = begin + image.size();
        uint32_t sum = 0;
        WalkEntries(image.data(), begin, end, 0, &sum);
        ASSERT_EQ(VoChunkArrayRelocateChecked(image.data(), image.size(), &utility), 1) << label;
        WalkEntries(image.data(), begin, end, 0, &sum);
        testing::internal::CaptureStdout();
        VoChunkArrayDump(image.data());
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(VoChunkArrayUnrelocate(image.data(), &utility), 1) << label;
        EXPECT_EQ(image.bytes(), damaged) << label << ": un-relocating restores the bytes";
        if (HasFailure()) break;
    }
    // The damage must exercise both outcomes for the walk to mean anything.
    EXPECT_GT(accepted, 100);
    EXPECT_GT(refused, 100);
}

TEST(VoChunkArrayMutation, BuilderBanksRelocateAndReadAsWritten) {
    ASSERT_TRUE(arena::Init());
    const std::vector<uint8_t> leafChunk = MakeChunk("LEAF", {1, 2});
    const std::vector<uint8_t> inner = BankImage({{leafChunk}, {}}).bytes();
    struct Case {
        const char* name;
        BankLists lists;
        std::vector<uint8_t> userHeader;
        uint32_t alignment;
    } cases[] = {
        {"one chunk", {{MakeChunk("AAAA", {})}}, {}, 4},
        {"empty entries only", {{{}, {}}}, {}, 4},
        {"empty lists between chunks", {{}, {MakeChunk("AAAA", {1})}, {}, {MakeChunk("BBBB", {})}}, {}, 4},
        {"odd user header", {{MakeChunk("AAAA", {1, 2, 3}), {}}, {MakeChunk("BBBB", {4})}}, {1, 2, 3, 4, 5}, 4},
        {"wide alignment", {{MakeChunk("AAAA", {1}), MakeChunk("LONG", {2}, 40)}}, {7}, 32},
        {"nested containers", {{inner, MakeChunk("AAAA", {1})}, {}, {{}, inner}}, {1, 2}, 8},
    };
    VoChunkUtility utility;
    utility.Register(&g_VoChunkArrayRegistration);
    for (const Case& c : cases) {
        BankImage bank(c.lists, c.userHeader, c.alignment);
        GuardedImage image(bank.bytes());
        PrintCapture capture;
        ASSERT_EQ(VoChunkArrayRelocateChecked(image.data(), image.size(), &utility), 1)
            << c.name << ": " << capture.Text();
        ASSERT_EQ(VoChunkArrayGetListCount(image.data()), c.lists.size()) << c.name;
        for (uint32_t k = 0; k < c.lists.size(); ++k) {
            ASSERT_EQ(VoChunkArrayGetEntryCount(image.data(), k), c.lists[k].size()) << c.name;
            for (uint32_t i = 0; i < c.lists[k].size(); ++i) {
                const std::vector<uint8_t>& want = c.lists[k][i];
                const VoChunk* chunk = VoChunkArrayGetEntry(image.data(), k, i);
                if (want.empty()) {
                    EXPECT_EQ(chunk, nullptr) << c.name;
                    continue;
                }
                ASSERT_NE(chunk, nullptr) << c.name;
                EXPECT_EQ((reinterpret_cast<const uint8_t*>(chunk) - image.data()) % c.alignment, 0) << c.name;
                if (chunk->tag == VO_CHUNK_TAG_VOCA) {
                    // Relocated with its parent; its leaf reads through pointers now.
                    EXPECT_NE(VoChunkGetFlags(chunk) & VO_CHUNK_ARRAY_RELOCATED, 0) << c.name;
                    const VoChunk* leaf = VoChunkArrayGetEntry(chunk, 0, 0);
                    ASSERT_NE(leaf, nullptr) << c.name;
                    EXPECT_EQ(std::memcmp(leaf, leafChunk.data(), leafChunk.size()), 0) << c.name;
                    continue;
                }
                EXPECT_EQ(std::memcmp(chunk, want.data(), want.size()), 0) << c.name;
            }
        }
        EXPECT_TRUE(capture.Text().empty()) << c.name << ": " << capture.Text();
        ASSERT_EQ(VoChunkArrayUnrelocate(image.data(), &utility), 1) << c.name;
        EXPECT_EQ(image.bytes(), bank.bytes()) << c.name;
    }
}

namespace {

int g_dataInitialized = 0;

int32_t CountDataChunk(VoChunk*, VoChunkUtility*, uint32_t, uint32_t) {
    ++g_dataInitialized;
    return 1;
}

}  // namespace

// The checked relocation rewrites entry words as it checks them, so damage late in a long bank
// is found after most words were rewritten: the refusal must put every one of them back. Words
// are checked in groups of eight or four, so the banks end with a whole group of eight, with a
// whole group of four and with words over, and some damage gives a chunk two sizes whose sum
// wraps in 32 bits.
TEST(VoChunkArrayMutation, RefusalLateInTheBankLeavesItByteIdentical) {
    ASSERT_TRUE(arena::Init());
    struct Bank {
        std::vector<uint8_t> original;
        uint32_t words;
    };
    // With nested containers and a whole last group (of four, then of eight); without, and words
    // over.
    std::vector<Bank> banks;
    for (uint32_t chunks : {160u, 163u, 164u}) {
        BankLists lists(2);
        for (uint32_t i = 0; i < chunks; ++i)
            lists[0].push_back(i % 17 == 5 ? std::vector<uint8_t>{}
                                           : MakeChunk("DATA", std::vector<uint8_t>(i % 13, 7)));
        const std::vector<uint8_t> inner = BankImage({{MakeChunk("LEAF", {1})}}).bytes();
        if (chunks % 4 == 0)
            lists[1] = {MakeChunk("DATA", {}), inner, {}, inner};
        else
            lists[1] = {MakeChunk("DATA", {}), {}, MakeChunk("DATA", {2})};
        banks.push_back({BankImage(lists).bytes(), chunks + static_cast<uint32_t>(lists[1].size())});
    }
    // Entry words start after the header (16) and the list table (8 + 2 lists * 8).
    constexpr uint32_t kEntryWords = 16 + 8 + 16;
    auto wordAt = [&](const std::vector<uint8_t>& image, uint32_t offset) {
        uint32_t v;
        std::memcpy(&v, image.data() + offset, 4);
        return v;
    };

    VoChunkUtility utility;
    const VoChunkRegistration data{VoChunkTagKey("DATA"), CountDataChunk, nullptr, nullptr};
    utility.Register(&data);
    utility.Register(&g_VoChunkArrayRegistration);
    std::mt19937 rng(195);
    int refused = 0, accepted = 0;
    for (int round = 0; round < 1500; ++round) {
        // The damage's kind follows round % 3; each bank meets every kind.
        const Bank& bank = banks[round / 3 % banks.size()];
        const std::vector<uint8_t>& original = bank.original;
        const uint32_t words = bank.words;
        std::vector<uint8_t> damaged = original;
        // A late entry word, a late chunk's sizes or a nested container's byte.
        const uint32_t entry = words / 2 + rng() % (words - words / 2);
        const uint32_t target = wordAt(original, kEntryWords + entry * 4);
        uint32_t offset = kEntryWords + entry * 4;
        switch (round % 3) {
            case 0: break;
            case 1: offset = target != 0 ? target + 4 + 4 * (rng() % 2) : offset; break;
            default: offset = target != 0 ? target + rng() % 40 / 4 * 4 : offset; break;
        }
        if (offset + 4 > damaged.size()) offset = kEntryWords + entry * 4;
        uint32_t word = round % 5 == 0 ? wordAt(original, kEntryWords + (words - 1) * 4) + 16
                                       : TrickyWord(rng, original);
        // One size so large that the two add up, modulo 2^32, to just under 2^32.
        if (round % 3 == 1 && round % 4 == 1 && offset != kEntryWords + entry * 4)
            word = 0u - wordAt(original, target + 12 - (offset - target)) - 1 - rng() % 16;
        std::memcpy(damaged.data() + offset, &word, 4);

        GuardedImage image(damaged);
        const std::string label = "round " + std::to_string(round);
        PrintCapture capture;
        const int32_t valid = VoChunkArrayValidate(image.data(), image.size());
        const size_t said = capture.Text().size();
        g_dataInitialized = 0;
        const int32_t relocated = VoChunkArrayRelocateChecked(image.data(), image.size(), &utility);
        ASSERT_EQ(relocated, valid) << label << ": the one pass accepts what validation accepts";
        if (relocated == 0) {
            ++refused;
            EXPECT_EQ(image.bytes(), damaged) << label << ": a refused bank is left byte-identical";
            EXPECT_EQ(g_dataInitialized, 0) << label << ": no handler runs for a refused bank";
            EXPECT_GT(capture.Text().size(), said) << label << ": a refusal says why";
            continue;
        }
        ++accepted;
        EXPECT_GT(g_dataInitialized, 0) << label;
        ASSERT_EQ(VoChunkArrayUnrelocate(image.data(), &utility), 1) << label;
        EXPECT_EQ(image.bytes(), damaged) << label;
        if (HasFailure()) break;
    }
    EXPECT_GT(refused, 300);
    EXPECT_GT(accepted, 50);
}
