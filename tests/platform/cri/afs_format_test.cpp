/*
 * Checks the AFS directory parser on small archives laid out byte by byte, then on damaged,
 * randomly mutated and writer-made ones. The two hand-built archives cover both places where the
 * name-table words may stand: right after the entry table, or in the 8 bytes before the first
 * entry's data. Every test sends its bytes through AfsParse and then inspects the directory or the
 * error text. Offsets in the directory count from the start of the archive.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "datakit/afs_writer.h"
#include "platform/cri/afs_format.h"

namespace {

using AfsBytes = std::vector<uint8_t>;

// Stores the low byte first, so 0x10001 becomes 01 00 01 00. The four bytes must already exist,
// since nothing is resized here.
void AfsLe32At(AfsBytes* bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Two entries, the name-table words right after the entry table.
AfsBytes WordsAfterTable() {
    AfsBytes b = {
        'A', 'F', 'S', 0, 2, 0, 0, 0,  // magic, entry count
        0x30, 0, 0, 0, 4, 0, 0, 0,     // entry 0: offset 0x30, 4 bytes
        0x34, 0, 0, 0, 3, 0, 0, 0,     // entry 1: offset 0x34, 3 bytes
        0x38, 0, 0, 0, 96, 0, 0, 0,    // name table: offset 0x38, two 48-byte records
    };
    // The words above fill 32 bytes; zeros bridge the gap up to 0x30, where entry 0 starts.
    b.resize(0x30, 0);
    // "data" is entry 0 at 0x30 and "xyz" is entry 1 at 0x34. They end at 0x37, so one more byte
    // brings the name table to 0x38.
    for (char c : std::string("dataxyz")) b.push_back(static_cast<uint8_t>(c));
    b.push_back(0);
    b.resize(0x38 + 96, 0);
    std::memcpy(b.data() + 0x38, "first.adx", 9);
    // The file size stands at byte 44 of a 48-byte record and repeats the size in the entry table.
    // The second record starts at 0x38 + 48 = 0x68.
    b[0x38 + 44] = 4;
    std::memcpy(b.data() + 0x68, "second", 6);
    b[0x68 + 44] = 3;
    return b;
}

// One entry; zero words after the table, the real ones in the 8 bytes before the entry's data.
AfsBytes WordsBeforeData() {
    AfsBytes b = {
        'A', 'F', 'S', 0, 1, 0, 0, 0,  // magic, entry count
        0x20, 0, 0, 0, 2, 0, 0, 0,     // entry 0: offset 0x20, 2 bytes
        0, 0, 0, 0, 0, 0, 0, 0,        // no words after the table
        0x24, 0, 0, 0, 48, 0, 0, 0,    // at 0x18 = first entry - 8: name table at 0x24, one record
        'h', 'i', 0, 0,
    };
    b.resize(0x24 + 48, 0);
    std::memcpy(b.data() + 0x24, "hi.bin", 6);
    b[0x24 + 44] = 2;
    return b;
}

// The copy is gone on return, so callers look up the offsets from out in their own bytes.
bool AfsParse(const AfsBytes& bytes, cri::AfsDirectory* out, std::string* error) {
    const AfsBytes exact(bytes);  // an exact-size copy, so a read past the end is caught
    return cri::ParseAfsDirectory(exact.data(), exact.size(), out, error);
}

TEST(AfsFormat, GoldenArchivesGiveTheirEntriesAndFindTheNameTableInEitherPlace) {
    struct Case {
        const char* name;
        AfsBytes bytes;
        std::vector<std::pair<uint32_t, uint32_t>> entries;
        uint64_t wordsAt;
        uint32_t namesOffset, namesSize;
    };
    // The words after the table are zero already; clearing those at 0x18 as well leaves no name
    // table in either place.
    AfsBytes noNames = WordsBeforeData();
    AfsLe32At(&noNames, 0x18, 0);
    AfsLe32At(&noNames, 0x1C, 0);
    // Both archives give 0x18 by different routes: 8 + 2 * 8 after a two-entry table, and 0x20 - 8
    // before the first entry's data.
    const Case cases[] = {
        {"after the table", WordsAfterTable(), {{0x30, 4}, {0x34, 3}}, 0x18, 0x38, 96},
        {"before the data", WordsBeforeData(), {{0x20, 2}}, 0x18, 0x24, 48},
        {"none", noNames, {{0x20, 2}}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cri::AfsDirectory directory;
        std::string error;
        ASSERT_TRUE(AfsParse(c.bytes, &directory, &error)) << error;
        ASSERT_EQ(directory.entries.size(), c.entries.size());
        for (size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(directory.entries[i].offset, c.entries[i].first);
            EXPECT_EQ(directory.entries[i].size, c.entries[i].second);
        }
        EXPECT_EQ(directory.nameWordsAt, c.wordsAt);
        EXPECT_EQ(directory.namesOffset, c.namesOffset);
        EXPECT_EQ(directory.namesSize, c.namesSize);
    }
    // The words before the data are the ones that count only when those after the table are zero.
    AfsBytes both = WordsBeforeData();
    AfsLe32At(&both, 0x10, 0x24);
    AfsLe32At(&both, 0x14, 48);
    AfsLe32At(&both, 0x18, 0x7FFFFFFF);  // would lie outside; not read
    cri::AfsDirectory directory;
    std::string error;
    ASSERT_TRUE(AfsParse(both, &directory, &error)) << error;
    EXPECT_EQ(directory.nameWordsAt, 0x10u);
}

TEST(AfsFormat, DamagedArchivesAreRefusedWithTheirReason) {
    struct Case {
        const char* name;
        AfsBytes bytes;
        const char* reason;
    };
    // Takes the archive by value, so each case damages its own copy and the originals stay intact.
    auto with = [](AfsBytes b, size_t at, uint32_t value) {
        AfsLe32At(&b, at, value);
        return b;
    };
    const AfsBytes good = WordsAfterTable();
    const AfsBytes before = WordsBeforeData();
    // The sizes sit just past a limit or far beyond it. The first archive has 152 bytes: 40
    // entries would need 8 + 320 = 328, and names at 0x38 with 97 bytes end at 153. The second has
    // 84 bytes, and 0x24 + 49 is 85. An entry size of 0xFFFFFFFF added to 0x34 would wrap to 0x33
    // in 32 bits and look valid, so the sum needs more width.
    const Case cases[] = {
        {"short", AfsBytes(good.begin(), good.begin() + 7), "too small"},
        {"magic", with(good, 0, 0x00584641), "no AFS magic"},
        {"count", with(good, 4, 0x10001), "entry count 65537 is too large"},
        {"table past the end", with(good, 4, 40), "entry table runs past the end"},
        {"entry in the table", with(good, 8, 0x10), "entry 0 lies outside"},
        {"entry past the end", with(good, 20, 0x7FFFFFFF), "entry 1 lies outside"},
        {"entry size wraps", with(good, 20, 0xFFFFFFFF), "entry 1 lies outside"},
        {"names past the end", with(good, 28, 97), "name table lies outside"},
        {"names in the table", with(good, 24, 8), "name table lies outside"},
        {"trailing names past the end", with(before, 0x1C, 49), "name table lies outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cri::AfsDirectory directory;
        std::string error;
        EXPECT_FALSE(AfsParse(c.bytes, &directory, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // A refusal leaves no entries behind, even when entry 0 was good and entry 1 was the bad
        // one.
        EXPECT_TRUE(directory.entries.empty());
    }
}

TEST(AfsFormat, SeededMutationsAreRefusedOrStayInsideTheArchive) {
    const AfsBytes seeds[] = {WordsAfterTable(), WordsBeforeData()};
    // The fixed seed makes every run produce the same mutations, so a failing round can be
    // repeated.
    std::mt19937 random(214);
    int accepted = 0, refused = 0;
    for (int round = 0; round < 600; ++round) {
        AfsBytes bytes = seeds[round % 2];
        if (round % 7 == 0) {
            // The remainder is below the current size, so at least one byte is cut; the result may
            // be empty.
            bytes.resize(random() % bytes.size());
        } else {
            // XOR with 1 to 255 always changes the byte it hits. Hits stay within the first 0x28
            // bytes, which hold the header, the entry table and the name words, because changes in
            // file data would not test the parser.
            for (int flips = 1 + random() % 3; flips > 0; --flips)
                bytes[random() % std::min<size_t>(bytes.size(), 0x28)] ^= static_cast<uint8_t>(1 + random() % 255);
        }
        cri::AfsDirectory directory;
        std::string error;
        if (!AfsParse(bytes, &directory, &error)) {
            ++refused;
            EXPECT_FALSE(error.empty());
            continue;
        }
        ++accepted;
        for (const cri::AfsEntry& entry : directory.entries) {
            // An empty entry occupies no bytes, so its offset is not checked.
            if (entry.size != 0) {
                EXPECT_LE(uint64_t{entry.offset} + entry.size, bytes.size());
            }
        }
        EXPECT_LE(uint64_t{directory.namesOffset} + directory.namesSize, bytes.size());
    }
    // Without these two checks the test could pass while one of the branches above never ran.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

TEST(AfsFormat, TheWriterPutsTheNameWordsWhereAsked) {
    // 3000 needs two bytes, so the size check at the end covers both the low and the high one:
    // 0xB8 + 0x0B * 256.
    const std::vector<testsupport::AfsFile> files = {{"a.adx", "alpha"}, {"b.adx", std::string(3000, 'b')}};
    for (bool beforeData : {false, true}) {
        SCOPED_TRACE(beforeData);
        testsupport::AfsWriterOptions options;
        options.nameWordsBeforeData = beforeData;
        const std::string archive = testsupport::BuildAfs(files, options);
        const AfsBytes bytes(archive.begin(), archive.end());
        cri::AfsDirectory directory;
        std::string error;
        ASSERT_TRUE(AfsParse(bytes, &directory, &error)) << error;
        ASSERT_EQ(directory.entries.size(), 2u);
        EXPECT_EQ(directory.entries[0].offset, 2048u);
        // With two entries the words stand at 2040 before the data, or at 24 after the table.
        EXPECT_EQ(directory.nameWordsAt, beforeData ? 2048u - 8 : 8u + 16);
        ASSERT_EQ(directory.namesSize, 96u);
        EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + directory.namesOffset + 48), "b.adx");
        EXPECT_EQ(bytes[directory.namesOffset + 48 + 44] | bytes[directory.namesOffset + 48 + 45] << 8, 3000);
    }
}

}  // namespace
