// What the named constants read of a bank file: the entries' kinds and a sound-effect bank's cues.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "script/constants/script_constant_data.h"
#include "support/framework/print_capture.h"
#include "support/ui2d/seeded_mutator.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::PrintCapture;

void Word(Bytes& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
void Tag(Bytes& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }
void Chunk(Bytes& out, const char* tag, uint32_t dataSize, uint32_t headerSize) {
    Tag(out, tag);
    Word(out, dataSize);
    Word(out, headerSize);
    Word(out, 0);
}

// Laid out by hand: a container with two lists, {KCAM, empty, KMDL} and {FILS, KTEX}.
//   0 "VOCA" data size 116 header 16 flags 0 | 16 lists 2, 0 | 24 {40, 3} {52, 2}
//  40 entry words 64 0 80 96 112 | 60 pad | 64 KCAM {0, 16} | 80 KMDL {0, 16} | 96 FILS {0, 16}
// 112 KTEX {4, 16} + 4 bytes | 132 EOFC
Bytes GoldenBank() {
    Bytes out;
    Chunk(out, "VOCA", 132 - 16, 16);
    Word(out, 2);
    Word(out, 0);
    Word(out, 40);
    Word(out, 3);
    Word(out, 52);
    Word(out, 2);
    for (uint32_t word : {64u, 0u, 80u, 96u, 112u}) Word(out, word);
    Word(out, 0);
    Chunk(out, "KCAM", 0, 16);
    Chunk(out, "KMDL", 0, 16);
    Chunk(out, "FILS", 0, 16);
    Chunk(out, "KTEX", 4, 16);
    Word(out, 0xDEADBEEF);
    Chunk(out, "EOFC", 0, 16);
    return out;
}

// A one-list bank whose entry 0 holds a sheet block with the cues {9000 "IDLE"} and {9001 "RUN"}.
//   0 VOCA header | 16 lists 1, 0, {32, 1} | 32 entry word 48 | 36 pad | 48 KSND {block size, 16}
//  64 CUEB {sheet size, 16, 0} | 80 sheet: CSHT 1, 2 cues, 0 controls, 0 curves, 0
//  96 two 48-byte records | 192 payload: two frames of PCM16 | 196 EOFC
Bytes GoldenSoundBank() {
    Bytes sheet;
    Tag(sheet, "CSHT");
    sheet.push_back(1), sheet.push_back(0), sheet.push_back(2), sheet.push_back(0);
    Word(sheet, 0);  // no controls, no curves
    Word(sheet, 0);
    const char* names[] = {"IDLE", "RUN"};
    for (uint32_t i = 0; i < 2; ++i) {
        Word(sheet, 9000 + i);
        std::string name(names[i]);
        name.resize(16, '\0');
        sheet.insert(sheet.end(), name.begin(), name.end());
        sheet.push_back(1), sheet.push_back(1), sheet.push_back(0), sheet.push_back(0);  // PCM16, mono
        Word(sheet, 22050);
        Word(sheet, 16 + 2 * 48);  // payload offset
        Word(sheet, 4);            // two frames
        Word(sheet, 0);
        Word(sheet, 0);
        const float volume = 1.0f;
        uint32_t bits;
        std::memcpy(&bits, &volume, 4);
        Word(sheet, bits);
    }
    Word(sheet, 0x00400040);
    Bytes block;
    Chunk(block, "CUEB", static_cast<uint32_t>(sheet.size()), 16);
    block.insert(block.end(), sheet.begin(), sheet.end());
    Bytes out;
    const uint32_t end = 48 + 16 + static_cast<uint32_t>(block.size());
    Chunk(out, "VOCA", end - 16, 16);
    Word(out, 1);
    Word(out, 0);
    Word(out, 32);
    Word(out, 1);
    Word(out, 48);
    while (out.size() < 48) Word(out, 0);
    Chunk(out, "KSND", static_cast<uint32_t>(block.size()), 16);
    out.insert(out.end(), block.begin(), block.end());
    Chunk(out, "EOFC", 0, 16);
    return out;
}

int32_t Count(const ScriptBankSummary& s, ScriptAssetKind kind) { return s.kindCounts[static_cast<size_t>(kind)]; }

TEST(ScriptBankSummary, CountsTheGoldenBanksKinds) {
    const Bytes bank = GoldenBank();
    ScriptBankSummary summary;
    std::string error;
    ASSERT_TRUE(ScriptBankSummary_Read(bank.data(), bank.size(), false, &summary, &error)) << error;
    EXPECT_EQ(Count(summary, ScriptAssetKind::Cam), 1);
    EXPECT_EQ(Count(summary, ScriptAssetKind::Mdl), 1);
    EXPECT_EQ(Count(summary, ScriptAssetKind::Pfb), 1);
    EXPECT_EQ(Count(summary, ScriptAssetKind::Mot), 0);
    EXPECT_TRUE(summary.cues.empty());
    // Read as a sound-effect bank, entry 0 is no sheet block.
    PrintCapture capture;
    EXPECT_FALSE(ScriptBankSummary_Read(bank.data(), bank.size(), true, &summary, &error));
    EXPECT_NE(error.find("cue sheet"), std::string::npos) << error;
    EXPECT_EQ(Count(summary, ScriptAssetKind::Cam), 0) << "cleared";
}

TEST(ScriptBankSummary, ReadsTheGoldenSoundBanksCues) {
    const Bytes bank = GoldenSoundBank();
    ScriptBankSummary summary;
    std::string error;
    ASSERT_TRUE(ScriptBankSummary_Read(bank.data(), bank.size(), true, &summary, &error)) << error;
    ASSERT_EQ(summary.cues.size(), 2u);
    EXPECT_EQ(summary.cues[0].number, 9000u);
    EXPECT_EQ(summary.cues[0].name, "IDLE");
    EXPECT_EQ(summary.cues[1].number, 9001u);
    EXPECT_EQ(summary.cues[1].name, "RUN");
}

TEST(ScriptBankSummary, DamagedAndShortenedBanksAreRefusedOrReadWithinTheirBytes) {
    PrintCapture capture;
    for (const Bytes& golden : {GoldenBank(), GoldenSoundBank()}) {
        const bool sound = golden.size() != GoldenBank().size();
        // Every shortened copy loses its end chunk or more.
        for (size_t size = 0; size < golden.size(); ++size) {
            ScriptBankSummary summary;
            std::string error;
            EXPECT_FALSE(ScriptBankSummary_Read(golden.data(), size, sound, &summary, &error)) << size;
            EXPECT_FALSE(error.empty()) << size;
        }
        const std::string text(golden.begin(), golden.end());
        int refused = 0;
        for (uint32_t seed = 1; seed <= 400; ++seed) {
            testsupport::SeededMutator mutator(seed);
            const std::string damaged = mutator.Damage(text, 4, 0, seed % 5 == 0);
            ScriptBankSummary summary;
            std::string error;
            const auto* bytes = reinterpret_cast<const uint8_t*>(damaged.data());
            if (ScriptBankSummary_Read(bytes, damaged.size(), sound, &summary, &error)) {
                int32_t total = 0;
                for (int32_t count : summary.kindCounts) total += count;
                EXPECT_LE(total, 5) << seed;
                EXPECT_LE(summary.cues.size(), 2u) << seed;
            } else {
                ++refused;
                EXPECT_FALSE(error.empty()) << seed;
            }
        }
        EXPECT_GT(refused, 0) << "the damage is real";
    }
}

}  // namespace
