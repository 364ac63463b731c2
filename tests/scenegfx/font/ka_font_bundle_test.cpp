// Fonts from bank bundles: the glyph header and data of a hashed source and a string table in a
// chunk container, opened from a private copy; damaged and truncated copies are refused.
#include "scenegfx/font/ka_font_bundle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "datakit/bank_writer.h"
#include "datakit/font_writer.h"
#include "datakit/mbun_writer.h"
#include "framework/memory/vo_memory.h"
#include "framework/text/ml_bundle.h"
#include "scenegfx/font/ka_font.h"
#include "support/framework/print_capture.h"

namespace {

using testsupport::Bytes;

// A bundle of a 16 x 16 hashed source with the glyphs 'A' and 'B', and two strings.
std::vector<uint8_t> MakeBundle(const std::vector<std::vector<std::vector<uint8_t>>>& lists) {
    testsupport::BankImage image(lists);
    return image.bytes();
}
std::vector<std::vector<std::vector<uint8_t>>> GoodLists() {
    const Bytes glyph = testsupport::MakeGlyph(16, 16, 8, [](int32_t x, int32_t y) { return (x + y) & 7; });
    const testsupport::HashedSource source =
        testsupport::MakeHashedSource(16, 16, 8, 4, {{u'A', glyph}, {u'B', glyph}});
    return {{testsupport::MakeChunk("GLHD", source.header), testsupport::MakeChunk("GLDT", source.table),
             testsupport::MakeChunk("MBUN", testsupport::MakeMbun({u"AB", u"BA"}))}};
}

// A private copy in framework memory, as a loader holds it.
class Copy {
public:
    explicit Copy(const std::vector<uint8_t>& bytes) : m_Size(bytes.size()) {
        m_Data = static_cast<uint8_t*>(VoMemAlloc(bytes.empty() ? 1 : bytes.size()));
        if (!bytes.empty()) std::memcpy(m_Data, bytes.data(), bytes.size());
    }
    ~Copy() { VoMemFree(m_Data); }
    Copy(const Copy&) = delete;
    Copy& operator=(const Copy&) = delete;
    uint8_t* data() const { return m_Data; }
    uint64_t size() const { return m_Size; }

private:
    uint8_t* m_Data;
    uint64_t m_Size;
};

TEST(KaFontBundle, OpensAndFeedsTheGlyphSource) {
    Copy copy(MakeBundle(GoodLists()));
    KaFont font({}, {}, {}, {});
    KaFontBundle parts;
    ASSERT_TRUE(KaFontLoadBundle(&font, copy.data(), copy.size(), &parts));
    EXPECT_EQ(MlBundleCount(parts.strings.data), 2);
    EXPECT_GT(parts.glyphHeader.size, 0u);
    EXPECT_GT(parts.glyphData.size, 0u);
    EXPECT_GE(font.PrepareCharAlt(u'A'), 0) << "the glyph is found through the bundle's source";
    EXPECT_GE(font.PrepareCharAlt(u'B'), 0);
    EXPECT_EQ(font.PrepareCharAlt(u'C'), -1);
}

TEST(KaFontBundle, MissingPartsAndDamagedTablesAreRefusedWithAMessage) {
    auto lists = GoodLists();
    auto noStrings = lists;
    noStrings[0].pop_back();
    auto badStrings = lists;
    std::vector<uint8_t> mbun = testsupport::MakeMbun({u"AB"});
    mbun[24] = 0;  // the string (at 20 + 4) loses its byte-order mark
    badStrings[0][2] = testsupport::MakeChunk("MBUN", mbun);
    auto badGlyphs = lists;
    badGlyphs[0][1] = testsupport::MakeChunk("GLDT", std::vector<uint8_t>(8, 0xFF));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"no string table", MakeBundle(noStrings)},
        {"string table without mark", MakeBundle(badStrings)},
        {"glyph data too short", MakeBundle(badGlyphs)},
        {"not a container", std::vector<uint8_t>(64, 0x41)},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        Copy copy(c.bytes);
        KaFont font({}, {}, {}, {});
        testsupport::PrintCapture capture;
        EXPECT_FALSE(KaFontLoadBundle(&font, copy.data(), copy.size(), nullptr)) << c.name;
        EXPECT_NE(capture.Text().find("font bundle:"), std::string::npos) << c.name << ": " << capture.Text();
        EXPECT_EQ(font.PrepareCharAlt(u'A'), -1) << c.name << ": no source taken";
    }
}

// Damaged and truncated copies are refused with a message or accepted whole; never a read
// outside the copy (the sanitizer build checks).
TEST(KaFontBundle, SeededDamageAndTruncation) {
    const std::vector<uint8_t> good = MakeBundle(GoodLists());
    std::mt19937 random(138);
    int refused = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> damaged = good;
        const bool truncate = round % 3 == 0;
        if (truncate) {
            damaged.resize(random() % good.size());
        } else {
            const int flips = 1 + int(random() % 4);
            for (int i = 0; i < flips; ++i)
                damaged[random() % damaged.size()] = uint8_t(random() % 3 ? random() : 0xFF);
        }
        Copy copy(damaged);
        KaFont font({}, {}, {}, {});
        testsupport::PrintCapture capture;
        KaFontBundle parts;
        if (!KaFontLoadBundle(&font, copy.data(), copy.size(), &parts)) {
            ++refused;
            EXPECT_NE(capture.Text().find("font bundle:"), std::string::npos) << round;
            continue;
        }
        // Accepted: everything it hands out lies inside the copy.
        for (const KaFontBlob& b : {parts.glyphHeader, parts.glyphData, parts.strings}) {
            EXPECT_GE(b.data, copy.data()) << round;
            EXPECT_LE(b.data + b.size, copy.data() + copy.size()) << round;
        }
        for (int32_t i = 0; i < MlBundleCount(parts.strings.data); ++i)
            EXPECT_NE(MlBundleEntry(parts.strings.data, i), nullptr);
        font.PrepareCharAlt(u'A');
        font.PrepareCharAlt(u'B');
    }
    EXPECT_GT(refused, 100) << "truncated copies at least";
}

}  // namespace
