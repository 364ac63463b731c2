#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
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

void Put(uint8_t* p, size_t offset, uint32_t value) {
    std::memcpy(p + offset, &value, 4);
}

// Layout of the fixture (one list of two chunks and an empty entry, alignment 4):
//   0 header, 16 list table {1, 0, 32, 3}, 32 entry words {44, 0, 64}, 44 "AAAA" (16 + 4),
//   64 nested "VOCA" (copied as a chunk: header + data, 52 bytes, without its end chunk),
//   116 end chunk; 132 bytes.
BankLists Fixture() {
    BankImage inner({{MakeChunk("LEAF", {})}});
    return {{MakeChunk("AAAA", {1, 2, 3, 4}), {}, inner.bytes()}};
}

}  // namespace

TEST(VoChunkArrayChecked, AcceptsWellFormedBanksAndEmptyChunks) {
    BankImage bank(Fixture());
    ASSERT_EQ(bank.size(), 132u);
    ASSERT_EQ(VoChunkArrayRelocateChecked(bank.data(), bank.size(), nullptr), 1);
    EXPECT_EQ(VoChunkArrayGetEntry(bank.data(), 0, 2)->tag, VO_CHUNK_TAG_VOCA);
    // A relocated image still validates (its words are checked as arena offsets).
    EXPECT_EQ(VoChunkArrayValidate(bank.data(), bank.size()), 1);
    EXPECT_EQ(VoChunkArrayRelocateChecked(bank.data(), bank.size(), nullptr), 1);

    BankImage empty({{std::vector<uint8_t>{}}});  // one list with one empty entry
    EXPECT_EQ(VoChunkArrayRelocateChecked(empty.data(), empty.size(), nullptr), 1);
}

TEST(VoChunkArrayChecked, RejectsDamagedImagesUntouched) {
    struct Case {
        const char* name;
        std::function<void(uint8_t*)> damage;
        uint32_t size;  // 0: the whole image
        const char* message;
    } cases[] = {
        {"image below a header", [](uint8_t*) {}, 12, "smaller than a chunk header"},
        {"tag", [](uint8_t* p) { p[3] = 'X'; }, 0, "is not a chunk array"},
        {"header size below 16", [](uint8_t* p) { Put(p, 8, 12); }, 0, "header size 12 is below 16"},
        {"header past the image", [](uint8_t* p) { Put(p, 8, 144); }, 0, "list table at 144 lies past"},
        {"list records past the image", [](uint8_t* p) { Put(p, 16, 100); }, 0, "list records run past"},
        {"entry count past the image", [](uint8_t* p) { Put(p, 28, 40); }, 0, "entry words run past"},
        {"entry table before the words", [](uint8_t* p) { Put(p, 24, 8); }, 0, "entry table of list 0"},
        {"entry table past its words", [](uint8_t* p) { Put(p, 24, 36); }, 0, "entry table of list 0"},
        {"entries but no table", [](uint8_t* p) { Put(p, 24, 0); }, 0, "entry table of list 0"},
        {"entry chunk offset past the image", [](uint8_t* p) { Put(p, 32, 4000); }, 0, "chunk of entry 0"},
        {"entry chunk data past the image", [](uint8_t* p) { Put(p, 44 + 4, 200); }, 0, "chunk of entry 0"},
        {"entry chunk header size below 16", [](uint8_t* p) { Put(p, 44 + 8, 4); }, 0, "chunk of entry 0"},
        {"entry chunk unaligned", [](uint8_t* p) { Put(p, 32, 45); }, 0, "chunk of entry 0"},
        {"image cut inside a chunk", [](uint8_t*) {}, 60, "data size 100 does not fit"},
        {"data size past the image", [](uint8_t* p) { Put(p, 4, 104); }, 0, "data size 104 does not fit"},
        {"data size short of the entry words", [](uint8_t* p) { Put(p, 4, 20); }, 0, "data size 20 does not fit"},
        {"data size cutting a chunk", [](uint8_t* p) { Put(p, 4, 80); }, 0, "chunk of entry 2"},
        {"entry into the entry words", [](uint8_t* p) { Put(p, 32, 32); }, 0, "chunk of entry 0"},
        {"entry into the list table", [](uint8_t* p) { Put(p, 40, 16); }, 0, "chunk of entry 2"},
        {"entry into a nested container's table", [](uint8_t* p) { Put(p, 32, 64 + 16); }, 0,
         "shares its bytes"},
        {"two entries on one nested container", [](uint8_t* p) { Put(p, 32, 64); }, 0, "shares its bytes"},
        {"nested chunk past the image", [](uint8_t* p) { Put(p, 64 + 8, 1000); }, 0, "chunk of entry 2"},
        {"nested list records past its image", [](uint8_t* p) { Put(p, 64 + 16, 100); }, 0,
         "nested container"},
        {"nested entry past its image", [](uint8_t* p) { Put(p, 64 + 32, 500); }, 0, "nested container"},
        {"relocated flag with file offsets", [](uint8_t* p) { p[13] = 1; }, 0, "entry table of list 0"},
    };
    for (const Case& c : cases) {
        BankImage bank(Fixture());
        c.damage(bank.data());
        std::vector<uint8_t> before = bank.bytes();
        PrintCapture capture;
        VoChunkUtility utility;
        utility.Register(&g_VoChunkArrayRegistration);
        EXPECT_EQ(VoChunkArrayRelocateChecked(bank.data(), c.size ? c.size : bank.size(), &utility), 0)
            << c.name;
        EXPECT_NE(capture.Text().find(c.message), std::string::npos) << c.name << ": " << capture.Text();
        EXPECT_EQ(bank.bytes(), before) << c.name;
    }
    PrintCapture capture;
    EXPECT_EQ(VoChunkArrayRelocateChecked(nullptr, 100, nullptr), 0);
    static uint8_t outside[68];
    BankImage bank({{MakeChunk("AAAA", {})}});
    std::memcpy(outside, bank.data(), sizeof(outside));
    EXPECT_EQ(VoChunkArrayRelocateChecked(outside, sizeof(outside), nullptr), 0);
    EXPECT_NE(capture.Text().find("outside the memory arena"), std::string::npos);
}

TEST(VoChunkArrayChecked, EntryTablesMustFollowEachOtherOnTheWordGrid) {
    // Two lists of one chunk: list table {2, 0, 40, 1, 44, 1}, entry words at 40 {48, 64}.
    struct Case {
        const char* name;
        std::function<void(uint8_t*)> damage;
    } cases[] = {
        {"first table moved by 2", [](uint8_t* p) { Put(p, 24, 42); }},
        {"second table moved by 2", [](uint8_t* p) { Put(p, 32, 42); }},
        {"tables swapped", [](uint8_t* p) { Put(p, 24, 44); Put(p, 32, 40); }},
        {"both lists on one table", [](uint8_t* p) { Put(p, 32, 40); }},
    };
    for (const Case& c : cases) {
        BankImage bank({{MakeChunk("AAAA", {})}, {MakeChunk("BBBB", {})}});
        ASSERT_EQ(bank.size(), 96u);
        c.damage(bank.data());
        std::vector<uint8_t> before = bank.bytes();
        PrintCapture capture;
        EXPECT_EQ(VoChunkArrayRelocateChecked(bank.data(), bank.size(), nullptr), 0) << c.name;
        EXPECT_NE(capture.Text().find("does not start at its entry words"), std::string::npos)
            << c.name << ": " << capture.Text();
        EXPECT_EQ(bank.bytes(), before) << c.name;
    }
    // An empty list has no table: the next list's table starts where the empty one would.
    BankImage bank({{}, {MakeChunk("BBBB", {})}, {}, {MakeChunk("CCCC", {}), {}}});
    EXPECT_EQ(VoChunkArrayValidate(bank.data(), bank.size()), 1);
}

TEST(VoChunkArrayChecked, UnalignedEntryIsRefusedInEveryPlaceOfItsGroup) {
    // Entry words are checked several at a time. Each chunk here holds, two bytes into its data,
    // bytes that read as a chunk which fits: an entry moved onto them is wrong for its alignment
    // alone, wherever it stands among its neighbours (nine entries: a group of eight or two of four,
    // and one).
    std::vector<uint8_t> data(20, 0);
    const std::vector<uint8_t> lookalike = MakeChunk("FAKE", {});
    std::copy(lookalike.begin(), lookalike.end(), data.begin() + 2);
    BankLists lists(1);
    for (int i = 0; i < 9; ++i) lists[0].push_back(MakeChunk("DATA", data));
    for (uint32_t entry = 0; entry < 9; ++entry) {
        BankImage bank(lists);
        const uint32_t at = 16 + 8 + 8 + 4 * entry;  // after the header and the list table
        uint32_t word;
        std::memcpy(&word, bank.data() + at, 4);
        Put(bank.data(), at, word + 16 + 2);
        const std::vector<uint8_t> before = bank.bytes();
        PrintCapture capture;
        EXPECT_EQ(VoChunkArrayRelocateChecked(bank.data(), bank.size(), nullptr), 0) << entry;
        EXPECT_NE(capture.Text().find("chunk of entry " + std::to_string(entry) + " "), std::string::npos)
            << entry << ": " << capture.Text();
        EXPECT_EQ(bank.bytes(), before) << entry;
    }
    BankImage intact(lists);
    EXPECT_EQ(VoChunkArrayRelocateChecked(intact.data(), intact.size(), nullptr), 1);
}

TEST(VoChunkArrayChecked, DeepNestingIsRejected) {
    // Each level wraps the previous container as its only entry.
    std::vector<uint8_t> level = MakeChunk("LEAF", {});
    for (int depth = 0; depth < 20; ++depth) {
        BankImage wrap({{level}});
        level = wrap.bytes();
    }
    BankImage top({{level}});
    PrintCapture capture;
    EXPECT_EQ(VoChunkArrayValidate(top.data(), top.size()), 0);
    EXPECT_NE(capture.Text().find("nest deeper"), std::string::npos);
}
