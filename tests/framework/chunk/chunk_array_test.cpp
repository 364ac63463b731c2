/*
 * Checks chunk containers: building one, turning its stored offsets into arena offsets and back,
 * looking up entries, dumping it, and running per-tag handlers over its entries. A container is a
 * header, a table of lists, an entry table for each list that has entries, the chunks, and an end
 * chunk. BankImage builds such an image in memory; the tests relocate it before they look up
 * entries, and unrelocating gives back the original bytes. A VoChunkUtility maps tags to handlers
 * that run while a container is relocated, released or unrelocated, nested containers included.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/chunk/vo_chunk.h"
#include "framework/chunk/vo_chunk_array_builder.h"
#include "framework/chunk/vo_chunk_utility.h"
#include "framework/memory/arena.h"
#include "datakit/bank_writer.h"
#include "support/framework/print_capture.h"

using testsupport::BankImage;
using testsupport::MakeChunk;
using testsupport::PrintCapture;

namespace {

// Copies the bytes, since the address need not be aligned for a direct 32-bit read.
uint32_t Word(const uint8_t* p, size_t offset) {
    uint32_t v;
    std::memcpy(&v, p + offset, 4);
    return v;
}

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> bytes(words.size() * 4);
    size_t i = 0;
    for (uint32_t w : words) std::memcpy(bytes.data() + 4 * i++, &w, 4);
    return bytes;
}

std::string Dump(const void* container) {
    testing::internal::CaptureStdout();
    VoChunkArrayDump(container);
    return testing::internal::GetCapturedStdout();
}

}  // namespace

// Offsets count from the container start: the entry table is at 16 + 16 = 32 and the chunk at 36.
// The data size leaves out the 16-byte header and the 16-byte end chunk: 68 - 32 = 36.
TEST(VoChunkArrayBuilder, OneListOneChunkLayout) {
    BankImage bank({{MakeChunk("TEST", {})}});
    const uint32_t eofc = VO_CHUNK_TAG_EOFC;
    std::vector<uint8_t> expected = Words({VO_CHUNK_TAG_VOCA, 36, 16, 0,  // header
                                           1, 0, 32, 1,                   // list table
                                           36,                            // entry table
                                           VoMakeTag("TEST"), 0, 16, 0,   // the chunk
                                           eofc, 0, 16, 0});
    EXPECT_EQ(bank.size(), 68u);
    EXPECT_EQ(bank.bytes(), expected);
}

TEST(VoChunkArrayBuilder, UserHeaderAlignmentAndEmptyLists) {
    std::vector<uint8_t> userHeader = {1, 2, 3, 4, 5, 6, 7, 8};
    BankImage bank({{}, {MakeChunk("AAAA", {9, 9, 9}), {}, MakeChunk("BBBB", {})}}, userHeader, 16);
    const uint8_t* p = bank.data();
    EXPECT_EQ(Word(p, 8), 24u);  // header size
    EXPECT_EQ(std::memcmp(p + 16, userHeader.data(), 8), 0);
    EXPECT_EQ(Word(p, 24), 2u);  // list count
    EXPECT_EQ(Word(p, 32), 0u);  // empty list: no table
    EXPECT_EQ(Word(p, 36), 0u);
    // The second list's entry table follows the 16-byte chunk header, the 8-byte user header and a
    // list table of 8 + 2 * 8 bytes, so it starts at 48.
    EXPECT_EQ(Word(p, 40), 8u + 16u + 24u);  // second list's table
    EXPECT_EQ(Word(p, 44), 3u);
    EXPECT_EQ(Word(p, 48), 64u);  // align(8 + 16 + 12 + 24) = 64
    EXPECT_EQ(Word(p, 52), 0u);   // empty entry
    EXPECT_EQ(Word(p, 56), 96u);  // align(64 + 19)
    // BBBB has a header only and ends at 112; the end chunk brings the size to 128.
    EXPECT_EQ(bank.size(), 96u + 16u + 16u);
    // The user header makes the header 24 bytes long, so the data size is 128 - 24 - 16 = 88.
    EXPECT_EQ(Word(p, 4), bank.size() - 8 - 32);
    EXPECT_EQ(Word(p, bank.size() - 16), VO_CHUNK_TAG_EOFC);
    EXPECT_EQ(VoChunkArrayValidate(p, bank.size()), 1);
}

TEST(VoChunkArrayBuilder, RejectsBadSettings) {
    VoChunkArray builder;
    EXPECT_EQ(builder.GetSize(), 0u);
    EXPECT_EQ(builder.Write(), 0);
    for (uint32_t bad : {0u, 2u, 6u}) EXPECT_EQ(builder.SetAlignment(bad), 0);
    EXPECT_EQ(builder.SetAlignment(8), 1);
    EXPECT_EQ(builder.SetUserHeader(nullptr, 4), 0);
    uint8_t header[4] = {};
    EXPECT_EQ(builder.SetUserHeader(header, 0), 0);
    EXPECT_EQ(builder.AddEntry(nullptr, 2), 1);
    EXPECT_EQ(builder.Write(), 0);  // no output buffer
}

TEST(VoChunkArray, RelocateIsIdempotentAndUnrelocateRestoresTheBytes) {
    BankImage bank({{MakeChunk("AAAA", {1, 2, 3, 4}), {}}, {}, {MakeChunk("BBBB", {5})}});
    // The copy serves two checks: a relocated word equals the arena offset of the container plus
    // the stored word, and unrelocating must bring these bytes back.
    std::vector<uint8_t> original = bank.bytes();
    uint8_t* p = bank.data();
    ASSERT_EQ(VoChunkArrayRelocate(p, nullptr), 1);
    EXPECT_EQ(VoChunkGetFlags(p), VO_CHUNK_ARRAY_RELOCATED);
    std::vector<uint8_t> relocated = bank.bytes();
    // The container is already marked as relocated, so this call must change nothing; adding the
    // base a second time would ruin the offsets.
    EXPECT_EQ(VoChunkArrayRelocate(p, nullptr), 1);
    EXPECT_EQ(bank.bytes(), relocated);

    EXPECT_EQ(VoChunkArrayGetListCount(p), 3u);
    EXPECT_EQ(VoChunkArrayGetEntryCount(p, 0), 2u);
    EXPECT_EQ(VoChunkArrayGetEntryCount(p, 1), 0u);
    EXPECT_EQ(VoChunkArrayGetTotalEntryCount(p), 3u);
    VoChunk* a = VoChunkArrayGetEntry(p, 0, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->tag, VoMakeTag("AAAA"));
    EXPECT_EQ(reinterpret_cast<uint8_t*>(a)[a->headerSize + 3], 4);
    // An empty entry and an index out of range both give null; the entry count tells them apart.
    EXPECT_EQ(VoChunkArrayGetEntry(p, 0, 1), nullptr);
    EXPECT_EQ(VoChunkArrayGetEntry(p, 2, 0)->tag, VoMakeTag("BBBB"));
    EXPECT_EQ(VoChunkArrayGetEntry(p, 2, 1), nullptr);  // out of range
    EXPECT_EQ(VoChunkArrayGetEntry(p, 3, 0), nullptr);
    // Relocated words are arena offsets.
    EXPECT_EQ(Word(p, 16 + 8), arena::OffsetOf(p) + Word(original.data(), 16 + 8));

    EXPECT_EQ(VoChunkArrayUnrelocate(p, nullptr), 1);
    EXPECT_EQ(bank.bytes(), original);
    EXPECT_EQ(VoChunkArrayUnrelocate(p, nullptr), 1);
    EXPECT_EQ(bank.bytes(), original);
}

TEST(VoChunkArray, WrongTagOrNullIsRefusedUntouched) {
    BankImage bank({{MakeChunk("AAAA", {})}});
    bank.data()[0] = 'X';
    std::vector<uint8_t> before = bank.bytes();
    EXPECT_EQ(VoChunkArrayRelocate(bank.data(), nullptr), 0);
    EXPECT_EQ(VoChunkArrayUnrelocate(bank.data(), nullptr), 0);
    EXPECT_EQ(bank.bytes(), before);
    EXPECT_EQ(VoChunkArrayRelocate(nullptr, nullptr), 0);
    EXPECT_EQ(VoChunkArrayRelease(nullptr, nullptr), 0);
    EXPECT_EQ(VoChunkArrayGetListCount(nullptr), 0u);
    EXPECT_EQ(VoChunkArrayGetEntry(nullptr, 0, 0), nullptr);
}

TEST(VoChunkArray, DumpListsEntriesAndSizes) {
    // Six entries show the row break after the fifth, and the empty one prints as [----].
    std::vector<std::vector<uint8_t>> six;
    for (const char* tag : {"AAAA", "BBBB", "CCCC", "DDDD", "EEEE"}) six.push_back(MakeChunk(tag, {}));
    six.push_back({});
    BankImage bank({six, {}, {MakeChunk("ZZZZ", {1})}});
    ASSERT_EQ(VoChunkArrayRelocate(bank.data(), nullptr), 1);
    std::string expected =
        "//***** VOCA Informations. *****//\n"
        "List No.000(  6) : [AAAA] [BBBB] [CCCC] [DDDD] [EEEE] \n"
        "                   [----] \n"
        "List No.001(  0) : \n"
        "List No.002(  1) : [ZZZZ] \n"
        "\nSize\n"
        "  Header : 16\n"
        "  Data   : " +
        std::to_string(bank.size() - 32) +
        "\n"
        "  EOFC   : 16\n"
        "  Total  : " +
        std::to_string(bank.size()) + "\n";
    EXPECT_EQ(Dump(bank.data()), expected);

    // Overwriting the tag of the end chunk makes the dump report none and leave its 16 bytes out
    // of the total.
    std::memcpy(bank.data() + bank.size() - 16, "NONE", 4);
    std::string text = Dump(bank.data());
    EXPECT_NE(text.find("  EOFC   : none\n  Total  : " + std::to_string(bank.size() - 16) + "\n"),
              std::string::npos)
        << text;
}

TEST(VoChunkArray, UtilityHandlersRunForEveryEntryAndNestedContainers) {
    BankImage inner({{MakeChunk("LEAF", {7})}});
    std::vector<uint8_t> innerChunk = inner.bytes();
    BankImage outer({{MakeChunk("LEAF", {1}), innerChunk, {}}});
    VoChunkUtility utility;
    // The handlers are lambdas without captures, as plain function pointers require, so the log
    // has to be static for them to reach it.
    static std::vector<std::string> calls;
    calls.clear();
    // Index 16 is the first data byte, after the 16-byte header, so the log tells the two LEAF
    // chunks apart: 1 in the outer container, 7 in the inner.
    VoChunkRegistration leaf{
        VoChunkTagKey("LEAF"),
        [](VoChunk* c, VoChunkUtility*, uint32_t, uint32_t) {
            calls.push_back("init " + std::to_string(reinterpret_cast<uint8_t*>(c)[16]));
            return 1;
        },
        [](VoChunk* c, VoChunkUtility*, uint32_t, uint32_t) {
            calls.push_back("release " + std::to_string(reinterpret_cast<uint8_t*>(c)[16]));
            return 1;
        },
        [](VoChunk* c, VoChunkUtility*, uint32_t, uint32_t) {
            calls.push_back("clear " + std::to_string(reinterpret_cast<uint8_t*>(c)[16]));
            return 1;
        }};
    ASSERT_EQ(utility.Register(&leaf), 1);
    // The container type is registered like any other, so an entry that is itself a container gets
    // handled and its LEAF 7 is reached.
    ASSERT_EQ(utility.Register(&g_VoChunkArrayRegistration), 1);
    std::vector<uint8_t> original = outer.bytes();

    ASSERT_EQ(VoChunkArrayRelocateChecked(outer.data(), outer.size(), &utility), 1);
    // Entries are visited in order, with the nested container's entries at its place; the empty
    // third entry causes no call.
    EXPECT_EQ(calls, (std::vector<std::string>{"init 1", "init 7"}));
    VoChunk* nested = VoChunkArrayGetEntry(outer.data(), 0, 1);
    EXPECT_EQ(VoChunkGetFlags(nested), VO_CHUNK_ARRAY_RELOCATED);
    EXPECT_EQ(VoChunkArrayGetEntry(nested, 0, 0)->dataSize, 1u);

    calls.clear();
    EXPECT_EQ(VoChunkArrayRelease(outer.data(), &utility), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"release 1", "release 7"}));
    calls.clear();
    // Unrelocating runs the clear handlers, not the release handlers, and restores the bytes of
    // the nested container as well.
    EXPECT_EQ(VoChunkArrayUnrelocate(outer.data(), &utility), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"clear 1", "clear 7"}));
    EXPECT_EQ(outer.bytes(), original);
}

TEST(VoChunkUtility, RegistryBucketsAndDump) {
    VoChunkUtility utility;
    // A new utility already knows the end chunk's tag.
    EXPECT_NE(utility.Find(VoChunkTagKey("EOFC")), nullptr);
    EXPECT_EQ(utility.Register(nullptr), 0);
    VoChunkHandler handler = [](VoChunk*, VoChunkUtility*, uint32_t, uint32_t) { return 1; };
    // Both registrations use one key but fill different handler fields, so the field that is set
    // tells which of them Find returned.
    VoChunkRegistration first{VoChunkTagKey("ABCD"), handler, nullptr, nullptr};
    VoChunkRegistration second{VoChunkTagKey("ABCD"), nullptr, handler, nullptr};
    utility.Register(&first);
    utility.Register(&second);  // no duplicate check: the first stays the one found
    EXPECT_EQ(utility.Find(VoChunkTagKey("ABCD"))->initializer, handler);
    // Each call removes one registration, the one Find would return; the third call finds nothing
    // left and returns 0.
    EXPECT_EQ(utility.Unregister(VoChunkTagKey("ABCD")), 1);
    EXPECT_EQ(utility.Find(VoChunkTagKey("ABCD"))->releaser, handler);
    EXPECT_EQ(utility.Unregister(VoChunkTagKey("ABCD")), 1);
    EXPECT_EQ(utility.Unregister(VoChunkTagKey("ABCD")), 0);
    EXPECT_EQ(utility.Initialize(nullptr, 0, 0), 0);

    utility.Register(&first);
    testing::internal::CaptureStdout();
    utility.Dump();
    std::string text = testing::internal::GetCapturedStdout();
    // "EOFC" = 0x454F4643, 0 modulo 5; "ABCD" = 0x41424344, 1 modulo 5.
    std::string expected =
        "//***** VoChunkUtility Debug Informations. *****//\n"
        "Hash list No.0\n"
        "\tTag         : EOFC\n\tInitializer : Not found\n\tReleaser    : Not found\n\tClrAdrInfo  : Not "
        "found\n"
        "Hash list No.1\n"
        "\tTag         : ABCD\n\tInitializer : Exist\n\tReleaser    : Not found\n\tClrAdrInfo  : Not found\n"
        "Hash list No.2\nHash list No.3\nHash list No.4\n";
    EXPECT_EQ(text, expected);
}
