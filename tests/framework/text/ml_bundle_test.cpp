/*
 * Runs message bundles made by the fixture writer through the check, the count and the entry
 * lookup, and prints their text into a character grid. Good bundles are read at odd addresses,
 * hand-damaged ones must be refused with a printed message, and randomly damaged copies are read
 * only after the check has accepted them.
 */
#include "framework/text/ml_bundle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "framework/text/ml_text.h"
#include "datakit/mbun_writer.h"
#include "support/framework/print_capture.h"
#include "support/scenegfx/recording_text_font.h"

namespace {

// Copies each unit with memcpy because the entry may start at an odd address. It knows no length
// and stops only at a 0 unit, so it suits just entries written with a terminator. The leading mark
// stays in the result.
std::u16string ReadEntry(const char16_t* entry) {
    std::u16string out;
    const auto* bytes = reinterpret_cast<const uint8_t*>(entry);
    for (size_t i = 0;; ++i) {
        char16_t unit;
        std::memcpy(&unit, bytes + 2 * i, 2);
        if (unit == 0) break;
        out.push_back(unit);
    }
    return out;
}

TEST(MlBundle, EntriesAtOddOffsetsPrintIntoTheGrid) {
    // With two entries the offset table ends at 20 + 2 * 4 = 28, and the gap of 1 puts the first
    // entry at 29, an odd offset.
    std::vector<uint8_t> bundle = testsupport::MakeMbun({u"@C2ok", u"Hi"}, 1);
    ASSERT_TRUE(MlBundleCheck(bundle.data(), bundle.size()));
    EXPECT_EQ(MlBundleCount(bundle.data()), 2);
    EXPECT_EQ(MlStringTable_GetCount(bundle.data()), 2);
    const char16_t* first = MlBundleEntry(bundle.data(), 0);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(reinterpret_cast<uintptr_t>(first) % 2, 0u);  // really misaligned
    EXPECT_EQ(ReadEntry(first), u"\uFEFF@C2ok");
    EXPECT_EQ(ReadEntry(MlBundleEntry(bundle.data(), 1)), u"\uFEFFHi");
    EXPECT_EQ(MlStringTable_GetString(bundle.data(), 0), first);
    EXPECT_EQ(MlBundleEntry(bundle.data(), 2), nullptr);
    EXPECT_EQ(MlBundleEntry(bundle.data(), -1), nullptr);

    testsupport::RecordingTextFont font;
    MlText grid(8, 1, &font);
    grid.SetString(first);
    // Neither the mark nor "@C2" takes up a cell; the code only sets the colour of the text after
    // it.
    EXPECT_EQ(grid.CellAt(0, 0)->code, 'o');
    EXPECT_EQ(grid.CellAt(0, 0)->color, 0xFFFF0000u);

    // Count and lookup test the magic themselves, so a spoiled bundle looks empty even without a
    // call to the check.
    bundle[0] = 'X';
    EXPECT_EQ(MlBundleCount(bundle.data()), 0);
    EXPECT_EQ(MlBundleEntry(bundle.data(), 0), nullptr);
}

TEST(MlBundle, DamagedBundlesAreRefused) {
    // Without gaps the count is at 16, the offsets at 20 and 24, and the first entry's mark at 28;
    // the damage below aims at these positions.
    const std::vector<uint8_t> good = testsupport::MakeMbun({u"one", u"two"}, 0);
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>&);
    };
    const Case cases[] = {
        {"count past the size",
         [](std::vector<uint8_t>& b) {
             // Little-endian 0x7FFFFFFF: the largest positive int32_t, whose table size in bytes
             // no longer fits in 32 bits.
             b[16] = 0xFF;
             b[17] = 0xFF;
             b[18] = 0xFF;
             b[19] = 0x7F;
         }},
        {"offset past the size",
         [](std::vector<uint8_t>& b) {
             b[24] = 0xF0;
             b[25] = 0xFF;
         }},
        {"no mark", [](std::vector<uint8_t>& b) { b[28] = 0; }},
        {"mark past the size", [](std::vector<uint8_t>& b) { b.resize(29); }},
        {"shorter than the header", [](std::vector<uint8_t>& b) { b.resize(12); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        c.damage(bad);
        testsupport::PrintCapture capture;
        EXPECT_FALSE(MlBundleCheck(bad.data(), bad.size())) << c.what;
        EXPECT_NE(capture.Text().find("MlBundle"), std::string::npos) << c.what;
    }
}

TEST(MlBundle, MutatedAndTruncatedCopiesNeverReadOutside) {
    const std::vector<uint8_t> good = testsupport::MakeMbun({u"alpha", u"beta", u"gamma"}, 3);
    // The fixed seed gives the same damage on each run, so a failing round can be repeated.
    std::mt19937 random(36);
    testsupport::PrintCapture capture;
    testsupport::RecordingTextFont font;
    // Every fourth round, starting with round 0, also cuts the copy to a random length that may be
    // 0.
    for (int32_t round = 0; round < 400; ++round) {
        // Exactly sized heap copies, so the sanitizers see any read past the end.
        size_t size = round % 4 == 0 ? random() % good.size() : good.size();
        std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
        for (int32_t flips = 0; flips < 3 && size > 0; ++flips) bytes[random() % size] ^= static_cast<uint8_t>(1u << (random() % 8));
        auto* copy = new uint8_t[size > 0 ? size : 1];
        if (size > 0) std::memcpy(copy, bytes.data(), size);
        if (MlBundleCheck(copy, size)) {
            MlText grid(6, 2, &font);
            // A flip may have destroyed a terminator, so the text is fetched with the size as a
            // bound instead of being scanned for a 0 unit.
            for (int32_t i = 0; i < MlBundleCount(copy); ++i)
                grid.PrintWide(MlBundleEntryText(copy, size, i).c_str());
        }
        delete[] copy;
    }
}

}  // namespace
