/*
 * Checks the parser that turns the header of an archive into a list of members, using archives
 * built in memory and then bent in one chosen way. Each case parses an archive, then looks at the
 * entries, the lookups by name and, for damaged input, the printed message. The cases go from
 * well-formed archives through single damaged fields to a header held without its data and a long
 * run of seeded mutations. Wherever a parse is expected to fail on damage, the index must end up
 * empty.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/framework/print_capture.h"
#include "datakit/afs_writer.h"
#include "datakit/farc_writer.h"
#include "support/ui2d/seeded_mutator.h"
#include "ui2d/file/farc_index.h"

using testsupport::BuildFarc;
using testsupport::FarcMember;
using testsupport::FarcOptions;

namespace {

// Parses an exact-size copy, so that any read past the archive trips the sanitizer.
bool ParseCopy(const std::string& bytes, FarcIndex* index, std::vector<uint8_t>* copy) {
    // The caller owns the copy and must keep it alive, since the tests go on reading member bytes
    // through offsets into it.
    copy->assign(bytes.begin(), bytes.end());
    return index->Parse(copy->data(), copy->size(), copy->size());
}

}  // namespace

TEST(FarcIndex, ListsTheMembersOfBothKindsInHeaderOrder) {
    const std::string a = testsupport::PatternBytes(300, 1);
    const std::string b = testsupport::PatternBytes(5000, 2);
    for (bool compressed : {false, true}) {
        FarcMember second{"Second.bin", b};
        second.compress = compressed;
        const std::string archive = BuildFarc({{"first", a}, second, {"third", ""}});
        FarcIndex index;
        std::vector<uint8_t> copy;
        ASSERT_TRUE(ParseCopy(archive, &index, &copy)) << compressed;
        EXPECT_EQ(index.Magic(), compressed ? kFarcMagicCompressed : kFarcMagicStored);
        ASSERT_EQ(index.Entries().size(), 3u);
        const FarcEntry& first = index.Entries()[0];
        EXPECT_STREQ(first.name, "first");
        // Offsets count from the start of the archive, so base plus offset gives the member's
        // bytes.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy.data()) + first.offset, first.storedSize),
                  a);
        // An inflated size of 0 marks a stored member; this one did not ask for compression, so it
        // stays 0 even in the compressed archive.
        EXPECT_EQ(first.inflatedSize, 0u);
        const FarcEntry& mid = index.Entries()[1];
        EXPECT_EQ(mid.inflatedSize, compressed ? b.size() : 0u);
        // The deflated size depends on the compressor, so only the stored form has a size known
        // beforehand.
        if (!compressed) {
            EXPECT_EQ(mid.storedSize, b.size());
        }
        EXPECT_EQ(index.Find("Second.bin"), 1);
        EXPECT_EQ(index.Find("second.bin"), -1);  // names match exactly
        // A member without bytes still takes an entry and can be found.
        EXPECT_EQ(index.Find("third"), 2);
        EXPECT_EQ(index.Find("fourth"), -1);
        EXPECT_EQ(index.Find(nullptr), -1);
    }
}

TEST(FarcIndex, ALongNameIsCutAndTheWalkGoesOn) {
    const std::string longName(200, 'n');
    const std::string archive = BuildFarc({{longName, "xyz"}, {"after", "abc"}});
    FarcIndex index;
    std::vector<uint8_t> copy;
    ASSERT_TRUE(ParseCopy(archive, &index, &copy));
    ASSERT_EQ(index.Entries().size(), 2u);
    EXPECT_EQ(std::string(index.Entries()[0].name), std::string(127, 'n'));
    // The lookup compares with the cut name, so the full 200 characters no longer match while the
    // first 127 do.
    EXPECT_EQ(index.Find(longName.c_str()), -1);
    EXPECT_EQ(index.Find(std::string(127, 'n').c_str()), 0);
    // This size is right only if the walk skipped all 200 characters in the header, not just the
    // 127 it kept.
    EXPECT_EQ(index.Entries()[1].storedSize, 3u);
}

TEST(FarcIndex, DamagedHeadersGiveAnEmptyIndexWithAMessage) {
    struct Case {
        const char* what;
        std::vector<FarcMember> members;
        FarcOptions options;
        const char* message;
    };
    FarcMember outside{"m", "data"};
    outside.offsetOverride = 0xFFFFFFF0u;
    FarcMember tooLong{"m", "data"};
    tooLong.storedSizeOverride = 5000;
    FarcMember inflatesTooFar{"m", testsupport::PatternBytes(300, 4), true};
    // Deflate expands by about 1032 to 1 at best, so a few hundred stored bytes can never give
    // nearly 4 GiB.
    inflatesTooFar.inflatedSizeOverride = 0xFFFF0000u;
    FarcMember nothingInflates{"m", "", true};
    nothingInflates.storedOverride = "";
    nothingInflates.inflatedSizeOverride = 0x10000;
    FarcOptions badMagic;
    badMagic.badMagic = true;
    FarcOptions pastEnd;
    pastEnd.headerLengthDelta = 4096;
    FarcOptions noNul;
    noNul.dropLastNul = true;
    FarcOptions cutFields;
    cutFields.cutFieldsOfLast = 5;
    FarcOptions hugeHeader;
    hugeHeader.headerLengthDelta = 0xFFFFFF00;
    const std::vector<Case> cases = {
        {"bad magic", {{"m", "data"}}, badMagic, "not a farc archive"},
        {"header past the end", {{"m", "data"}}, pastEnd, "runs past the archive"},
        {"header length near 4 GiB", {{"m", "data"}}, hugeHeader, "runs past the archive"},
        {"name without its end", {{"a", "1"}, {"m", "data"}}, noNul, "has no end"},
        {"fields cut by the header's end", {{"a", "1"}, {"m", "data"}}, cutFields, "runs past the header"},
        {"member offset outside", {outside}, {}, "lies outside the archive"},
        {"member size outside", {tooLong}, {}, "lies outside the archive"},
        {"inflated size beyond deflate's reach", {{"a", "1"}, inflatesTooFar}, {}, "inflate to"},
        {"no stored bytes to inflate", {nothingInflates}, {}, "inflate to"},
    };
    for (const Case& c : cases) {
        // A capture for each case keeps the message of an earlier one from satisfying the search
        // below.
        testsupport::PrintCapture capture;
        FarcIndex index;
        std::vector<uint8_t> copy;
        EXPECT_FALSE(ParseCopy(BuildFarc(c.members, c.options), &index, &copy)) << c.what;
        EXPECT_TRUE(index.Entries().empty()) << c.what;
        // A failed parse still counts as parsed, so this flag alone does not tell success from
        // failure.
        EXPECT_TRUE(index.IsParsed()) << c.what;
        EXPECT_EQ(index.Find("m"), -1) << c.what;
        EXPECT_NE(capture.Text().find(c.message), std::string::npos) << c.what << ": " << capture.Text();
    }
    // Too short to hold the two leading words.
    testsupport::PrintCapture capture;
    FarcIndex index;
    const uint8_t four[4] = {'F', 'A', 'r', 'c'};
    EXPECT_FALSE(index.Parse(four, sizeof(four), sizeof(four)));
    EXPECT_NE(capture.Text().find("no header"), std::string::npos);
}

TEST(FarcIndex, AHeaderOnlyBufferChecksMembersAgainstTheWholeArchive) {
    const std::string archive = BuildFarc({{"m", testsupport::PatternBytes(100, 3)}});
    // The 100 member bytes close the archive, so what is left is the header and any padding before
    // the data.
    const size_t headerSize = archive.size() - 100;
    std::vector<uint8_t> header(archive.begin(), archive.begin() + static_cast<long>(headerSize));
    FarcIndex index;
    EXPECT_TRUE(index.Parse(header.data(), header.size(), archive.size()));
    EXPECT_EQ(index.Find("m"), 0);
    testsupport::PrintCapture capture;
    // With the total one byte shorter, the member's last byte falls outside and the same header is
    // refused.
    EXPECT_FALSE(index.Parse(header.data(), header.size(), archive.size() - 1));
}

TEST(FarcIndex, SeededMutationsNeverReadPastTheArchive) {
    FarcMember packed{"texture.farc", testsupport::PatternBytes(700, 9)};
    packed.compress = true;
    const std::string valid =
        BuildFarc({{"sprite.bin", testsupport::PatternBytes(90, 4)}, packed, {"x", "y"}});
    testsupport::PrintCapture quiet;
    testsupport::SeededMutator mutator(12345);
    for (int round = 0; round < 2000; ++round) {
        const std::string damaged = mutator.Damage(valid, 4, 0, round % 3 == 0);
        FarcIndex index;
        std::vector<uint8_t> copy;
        if (ParseCopy(damaged, &index, &copy)) {
            for (const FarcEntry& entry : index.Entries()) {
                // The sum is taken in 64 bits: in 32 bits 0xFFFFFFF0 + 0x20 would wrap to 0x10 and
                // pass.
                EXPECT_LE(uint64_t{entry.offset} + entry.storedSize, copy.size());
                // Names are read as C strings, so even a damaged one needs its NUL inside the
                // array.
                EXPECT_NE(std::memchr(entry.name, '\0', kFarcNameSize), nullptr);
            }
        } else {
            EXPECT_TRUE(index.Entries().empty());
        }
    }
}
