/*
 * Builds cue sheets in memory with the kit's writer, then checks what the cri parsers read from
 * them. One valid two-cue sheet is the base throughout: it is read back field by field, damaged
 * one rule at a time, wrapped in a block, and mutated at random. Parsed cues hold pointers into
 * the input bytes, so the buffer has to outlive the CueSheetInfo. A refusal counts as correct in
 * the damage tables only when the error text also contains the expected reason.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/cri/cue_sheet_format.h"
#include "datakit/cue_sheet_writer.h"

using testsupport::BuildCueBlock;
using testsupport::BuildCueSheet;
using testsupport::CueSheetSpec;
using testsupport::CueSpec;

namespace {

// The mono cue leaves channels, rate and loop fields at the CueSpec defaults, so the reading test
// also covers those. Changing a value here shifts the damage cases, which rely on two controls,
// two cues and four frames in each cue.
CueSheetSpec TwoCueSheet() {
    CueSheetSpec spec;
    spec.controls = {"PartControl", "Distance"};
    CueSpec mono;
    mono.id = 7;
    mono.name = "shot";
    mono.samples = {100, -200, 300, -400};
    mono.volume = 0.5f;
    CueSpec stereo;
    stereo.id = 9;
    stereo.name = "engine";
    stereo.channels = 2;
    stereo.loops = true;
    stereo.sampleRate = 24000;
    // Samples are interleaved: eight values over two channels make four frames. The loop points
    // count frames, so 1 to 3 covers samples 3, 4, 5 and 6.
    stereo.samples = {1, 2, 3, 4, 5, 6, 7, 8};
    stereo.loopStart = 1;
    stereo.loopEnd = 3;
    spec.cues = {mono, stereo};
    // Each curve starts with cue, control and target, then x0, y0, x1, y1. The cue is an index
    // into spec.cues and not an id, so both curves belong to the stereo cue with id 9.
    spec.curves = {{1, 0, 0, 0.0f, 0.0f, 1.0f, 2.0f}, {1, 1, 1, -1.0f, -100.0f, 1.0f, 100.0f}};
    return spec;
}

// Shrinking a vector with resize keeps its old allocation. Without the copy, a read past byte 12
// of the truncated header would land in memory that is still allocated and go unnoticed.
bool Parse(const std::vector<uint8_t>& bytes, cri::CueSheetInfo* info, std::string* error) {
    // An exact-size copy, so a read past the end is caught by the sanitizer.
    std::vector<uint8_t> copy(bytes);
    return cri::ParseCueSheet(copy.data(), copy.size(), info, error);
}

TEST(CueSheetFormat, ReadsEveryFieldOfAWrittenSheet) {
    std::vector<uint8_t> bytes = BuildCueSheet(TwoCueSheet());
    cri::CueSheetInfo info;
    std::string error;
    ASSERT_TRUE(cri::ParseCueSheet(bytes.data(), bytes.size(), &info, &error)) << error;
    EXPECT_EQ(info.controls, (std::vector<std::string>{"PartControl", "Distance"}));
    ASSERT_EQ(info.cues.size(), 2u);
    const cri::CueInfo& mono = info.cues[0];
    EXPECT_EQ(mono.id, 7u);
    EXPECT_EQ(mono.name, "shot");
    EXPECT_EQ(mono.channels, 1u);
    EXPECT_FALSE(mono.loops);
    EXPECT_EQ(mono.frames, 4u);
    EXPECT_EQ(mono.loopEnd, 4u);  // 0 stands for the payload's end
    EXPECT_EQ(mono.volume, 0.5f);
    // The index counts samples, not frames. Dividing by 32768, a power of two, is exact in float,
    // so plain equality holds.
    EXPECT_EQ(cri::LoadCueSample(mono.payload, 1), -200.0f / 32768.0f);
    const cri::CueInfo& stereo = info.cues[1];
    EXPECT_EQ(stereo.channels, 2u);
    EXPECT_TRUE(stereo.loops);
    EXPECT_EQ(stereo.sampleRate, 24000u);
    EXPECT_EQ(stereo.frames, 4u);
    EXPECT_EQ(stereo.loopStart, 1u);
    EXPECT_EQ(stereo.loopEnd, 3u);
    // Index 7 is the second channel of the last frame, which shows that the payload is read
    // through to its end.
    EXPECT_EQ(cri::LoadCueSample(stereo.payload, 7), 8.0f / 32768.0f);
    ASSERT_EQ(stereo.curves.size(), 2u);
    EXPECT_EQ(stereo.curves[1].control, 1);
    EXPECT_EQ(stereo.curves[1].target, cri::CueCurveTarget::PitchCents);
    EXPECT_EQ(stereo.curves[1].y1, 100.0f);
}

// Each row breaks the valid sheet in one way, and the reason has to match so that a sheet refused
// by some other check does not pass for this one.
TEST(CueSheetFormat, RefusesDamagedSheetsWithTheReason) {
    struct Case {
        const char* name;
        // Edits the spec before it is written; bytes edits the finished sheet. A null function
        // skips that step.
        std::function<void(CueSheetSpec&)> spec;
        std::function<void(std::vector<uint8_t>&)> bytes;
        const char* reason;
    };
    // The first cue record follows a 16-byte header and two 16-byte control names, so it starts at
    // byte 48 and field 22 is byte 70. The sum holds only while the sheet has two controls.
    auto cue0 = [](std::vector<uint8_t>& b, size_t field) { return b.data() + 16 + 16 * 2 + field; };
    // Many rows sit just past a limit: loopEnd 5 against four frames, loopStart 3 equal to loopEnd
    // 3, cue index 2 with two cues. A 16-character name fills its slot and leaves no room for the
    // terminator. The three-channel row also sets six samples, which divide evenly by three, so
    // the channel count is what gets refused and not the payload size.
    const std::vector<Case> cases = {
        {"truncated header", nullptr, [](auto& b) { b.resize(12); }, "truncated"},
        {"magic", nullptr, [](auto& b) { b[0] = 'X'; }, "magic"},
        {"version", nullptr, [](auto& b) { b[4] = 2; }, "version"},
        {"cue count too large", [](auto& s) { s.cueCountOverride = 4000; }, nullptr, "count too large"},
        {"payload past the end", [](auto& s) { s.payloadOffsetShift = 20; }, nullptr, "payload outside"},
        {"payload in the tables", [](auto& s) { s.payloadOffsetShift = -40; }, nullptr, "payload outside"},
        {"too many controls", [](auto& s) { s.controls.assign(9, "c"); }, nullptr, "too many controls"},
        {"unterminated control", [](auto& s) { s.controls[0] = std::string(16, 'x'); }, nullptr, "bad name"},
        {"payload kind", [](auto& s) { s.cues[0].kind = 2; }, nullptr, "payload kind"},
        {"three channels", [](auto& s) { s.cues[0].channels = 3; s.cues[0].samples.resize(6); }, nullptr, "channel"},
        {"odd stereo payload", [](auto& s) { s.cues[1].samples.resize(7); }, nullptr, "payload size"},
        {"zero rate", [](auto& s) { s.cues[0].sampleRate = 0; }, nullptr, "sample rate"},
        {"loop end past the payload", [](auto& s) { s.cues[1].loopEnd = 5; }, nullptr, "loop"},
        {"empty loop", [](auto& s) { s.cues[1].loopStart = 3; }, nullptr, "loop"},
        {"negative volume", [](auto& s) { s.cues[0].volume = -1.0f; }, nullptr, "volume"},
        {"unknown flags", nullptr, [&](auto& b) { cue0(b, 22)[0] = 0x80; }, "flags"},
        {"curve on no cue", [](auto& s) { s.curves[0].cue = 2; }, nullptr, "no such cue"},
        {"curve on no control", [](auto& s) { s.curves[0].control = 2; }, nullptr, "no such control"},
        {"curve target", [](auto& s) { s.curves[0].target = 5; }, nullptr, "target"},
        {"curve points reversed", [](auto& s) { s.curves[0].x0 = 2.0f; }, nullptr, "points"},
        {"pitch beyond the range", [](auto& s) { s.curves[1].y1 = 12001.0f; }, nullptr, "pitch outside"},
        {"pitch below the range", [](auto& s) { s.curves[1].y0 = -2.0e5f; }, nullptr, "pitch outside"},
    };
    for (const Case& c : cases) {
        CueSheetSpec spec = TwoCueSheet();
        if (c.spec) c.spec(spec);
        std::vector<uint8_t> bytes = BuildCueSheet(spec);
        if (c.bytes) c.bytes(bytes);
        cri::CueSheetInfo info;
        std::string error;
        EXPECT_FALSE(Parse(bytes, &info, &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

TEST(CueSheetFormat, BlockWordsPlaceTheSheetInsideTheBlock) {
    std::vector<uint8_t> sheet = BuildCueSheet(TwoCueSheet());
    std::vector<uint8_t> block = BuildCueBlock(sheet);
    const uint8_t* at = nullptr;
    uint32_t size = 0;
    std::string error;
    ASSERT_TRUE(cri::ParseCueBlock(block.data(), block.size(), &at, &size, &error)) << error;
    // The result points into the block itself, just behind its 16-byte header; nothing is copied.
    EXPECT_EQ(at, block.data() + 16);
    EXPECT_EQ(size, sheet.size());

    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        // Size handed to the parser in place of the real one; 0 means the whole block. The buffer
        // keeps its full length either way.
        uint64_t sizeCut;
        const char* reason;
    };
    // In the wrap row, a size of 0xFFFFFFFF added to the sheet's start at 16 gives 15 in 32 bits,
    // which would seem to fit. The refusal needs the sum taken in a wider type.
    const std::vector<Case> cases = {
        {"truncated block", nullptr, block.size() - 1, "past the block"},
        {"header only", nullptr, 8, "truncated"},
        {"tag", [](auto& b) { b[3] = 'X'; }, 0, "tag"},
        {"offset in the header", [](auto& b) { b[8] = 4; }, 0, "header"},
        {"size wraps 32 bits", [](auto& b) { b[4] = b[5] = b[6] = b[7] = 0xFF; }, 0, "past the block"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> damaged = block;
        if (c.damage) c.damage(damaged);
        const uint64_t limit = c.sizeCut != 0 ? c.sizeCut : damaged.size();
        EXPECT_FALSE(cri::ParseCueBlock(damaged.data(), limit, &at, &size, &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

// Damaged and truncated copies never crash or read outside their buffer; what is accepted
// describes payloads that lie inside it.
TEST(CueSheetFormat, SeededMutationsAreRefusedOrStayInBounds) {
    const std::vector<uint8_t> valid = BuildCueSheet(TwoCueSheet());
    // A fixed seed gives the same mutations on every run, so a failure can be repeated.
    std::mt19937 random(20240611u);
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes = valid;
        const bool truncate = round % 3 == 0;
        if (truncate) {
            // The remainder is at most size - 1, so at least one byte is lost, and the result can
            // be empty.
            bytes.resize(random() % valid.size());
        } else {
            const int flips = 1 + static_cast<int>(random() % 4);
            // One to four bytes are overwritten. A write may repeat a position or store the value
            // already there, so acceptance is allowed in these rounds.
            for (int k = 0; k < flips; ++k) bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
        }
        std::vector<uint8_t> exact(bytes);  // exact size: the sanitizer sees any over-read
        cri::CueSheetInfo info;
        std::string error;
        const bool accepted = cri::ParseCueSheet(exact.data(), exact.size(), &info, &error);
        if (truncate) {
            EXPECT_FALSE(accepted) << "truncated to " << exact.size();
        }
        if (!accepted) {
            EXPECT_FALSE(error.empty());
            ++refused;
            continue;
        }
        for (const cri::CueInfo& cue : info.cues) {
            const uint64_t begin = cue.payload - exact.data();
            // Frames times channels times two bytes, 4 * 2 * 2 = 16 for the stereo cue. The 64-bit
            // product keeps a mutated frame count from wrapping to a small number.
            ASSERT_LE(begin + uint64_t{cue.frames} * cue.channels * 2, exact.size());
            // Together with the next check this rules out a cue with no frames.
            ASSERT_LT(cue.loopStart, cue.loopEnd);
            ASSERT_LE(cue.loopEnd, cue.frames);
            for (uint64_t s = 0; s < uint64_t{cue.frames} * cue.channels; ++s) (void)cri::LoadCueSample(cue.payload, s);
        }
    }
    // Rounds 0, 3, 6 and so on truncate, which accounts for exactly 1000 refusals. Passing 1000
    // therefore needs overwritten sheets to be refused too.
    EXPECT_GT(refused, 1000);
}

}  // namespace
