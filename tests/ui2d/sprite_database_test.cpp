#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/framework/print_capture.h"
#include "datakit/farc_writer.h"
#include "support/ui2d/seeded_mutator.h"
#include "ui2d/sprite/sprite_database.h"
#include "ui2d/sprite/sprite_set.h"

using testsupport::BuildSpriteDatabase;
using testsupport::SprDbOptions;
using testsupport::SprDbSet;

namespace {

constexpr uint32_t Id(uint32_t set, uint32_t local) {
    return (set << 17) | local;
}

// Slot 0 holds set 7, slot 1 set 2: the lookups must sort by set id, not trust the file order.
std::vector<SprDbSet> TwoSets() {
    return {
        {7,
         "SET_HUD",
         "spr_hud.farc",
         {{30, "GAUGE"}, {4, "FRAME"}, {12, "ICON"}},
         {{0x10005, "TEX_B"}, {0x10001, "TEX_A"}}},
        {2, "SET_LOGO", "spr_logo.farc", {{0, "LOGO"}}, {{0x10000, "TEX_LOGO"}}},
    };
}

// Forty sets whose sprite lists are all the first set's list of 200 items: 8000 items read from a
// file that could hold about a tenth of them.
std::string SharedListDatabase() {
    std::vector<SprDbSet> sets(40);
    for (uint32_t i = 0; i < sets.size(); ++i) sets[i] = {i, "S", "s.farc", {}, {}};
    for (uint32_t i = 0; i < 200; ++i) sets[0].sprites.push_back({i, "N"});
    std::string bytes = BuildSpriteDatabase(sets);
    uint32_t table = 0, list = 0;
    std::memcpy(&table, bytes.data() + 4, 4);
    std::memcpy(&list, bytes.data() + table + 12, 4);
    for (uint32_t i = 1; i < sets.size(); ++i) std::memcpy(bytes.data() + table + 20 * i + 12, &list, 4);
    return bytes;
}

class SpriteDatabaseTest : public testing::Test {
protected:
    void Load(const std::string& bytes) {
        m_Bytes.assign(bytes.begin(), bytes.end());
        m_Parsed = SpriteDatabase_Parse(m_Bytes.data(), m_Bytes.size(), &SpriteDatabase_Get());
    }
    void TearDown() override { SpriteDatabase_Clear(&SpriteDatabase_Get()); }

    std::vector<uint8_t> m_Bytes;
    bool m_Parsed = false;
};

TEST_F(SpriteDatabaseTest, IdsTranslateToHandlesAndBack) {
    Load(BuildSpriteDatabase(TwoSets()));
    ASSERT_TRUE(m_Parsed);
    EXPECT_EQ(SpriteDatabase_SlotOfSet(7), 0);
    EXPECT_EQ(SpriteDatabase_SlotOfSet(2), 1);
    EXPECT_EQ(SpriteDatabase_SlotOfSet(3), -1);
    EXPECT_EQ(SpriteDatabase_SetOfSlot(1), 2);
    EXPECT_EQ(SpriteDatabase_SetOfSlot(2), -1);

    struct Case {
        uint32_t id;
        int32_t spriteHandle;
        int32_t textureHandle;
        const char* name;
    };
    const Case cases[] = {
        {Id(7, 30), Id(0, 0), -1, "GAUGE"},  // the handle's index is the position in the file's list
        {Id(7, 4), Id(0, 1), -1, "FRAME"},
        {Id(7, 12), Id(0, 2), -1, "ICON"},
        {Id(2, 0), Id(1, 0), -1, "LOGO"},
        {Id(7, 0x10005), -1, Id(0, 0), "TEX_B"},
        {Id(7, 0x10001), -1, Id(0, 1), "TEX_A"},
        {Id(2, 0x10000), -1, Id(1, 0), "TEX_LOGO"},
        {Id(7, 5), -1, -1, nullptr},        // absent local id
        {Id(3, 0), -1, -1, nullptr},        // absent set
        {Id(7, 0x10004), -1, -1, nullptr},  // absent texture
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SpriteDatabase_SpriteHandle(c.id), c.spriteHandle) << std::hex << c.id;
        EXPECT_EQ(SpriteDatabase_TextureHandle(c.id), c.textureHandle) << std::hex << c.id;
        const char* name =
            (c.id & kTextureIdBit) ? SpriteDatabase_TextureName(c.id) : SpriteDatabase_SpriteName(c.id);
        EXPECT_STREQ(name, c.name) << std::hex << c.id;
        if (c.spriteHandle >= 0) {
            EXPECT_EQ(SpriteDatabase_SpriteIdOfHandle(static_cast<uint32_t>(c.spriteHandle)),
                      static_cast<int32_t>(c.id));
            EXPECT_STREQ(SpriteDatabase_SpriteNameOfHandle(static_cast<uint32_t>(c.spriteHandle)), c.name);
        }
        if (c.textureHandle >= 0) {
            EXPECT_EQ(SpriteDatabase_TextureIdOfHandle(static_cast<uint32_t>(c.textureHandle)),
                      static_cast<int32_t>(c.id));
        }
    }
    // A name asked with an id of the other kind is refused.
    EXPECT_EQ(SpriteDatabase_SpriteName(Id(7, 0x10005)), nullptr);
    EXPECT_EQ(SpriteDatabase_TextureName(Id(7, 30)), nullptr);
    EXPECT_EQ(SpriteDatabase_SpriteIdOfHandle(Id(0, 3)), -1);
    EXPECT_EQ(SpriteDatabase_SpriteIdOfHandle(Id(2, 0)), -1);

    const SpriteSetInfo* bySlot = SpriteDatabase_FindBySlot(0);
    ASSERT_NE(bySlot, nullptr);
    EXPECT_EQ(bySlot->name, "SET_HUD");
    EXPECT_EQ(bySlot->fileName, "spr_hud.farc");
    ASSERT_EQ(bySlot->textures.size(), 2u);
    EXPECT_EQ(bySlot->textures[0].second, 0x10005u);  // by slot the lists keep the file's order
}

// A set id or a local id the file gives twice answers with its first entry in the file; the
// handles of the sets after a repeated one, and the ids between repeats, are found as well.
TEST_F(SpriteDatabaseTest, RepeatedIdsAnswerWithTheirFirstEntry) {
    Load(BuildSpriteDatabase({
        {9, "SET_A", "a.farc", {{3, "A3"}, {1, "A1"}, {3, "A3_AGAIN"}, {2, "A2"}}, {}},
        {4, "SET_B", "b.farc", {{1, "B1"}}, {{0x10002, "TB2"}, {0x10000, "TB0"}, {0x10002, "TB2_AGAIN"}}},
        {9, "SET_A_AGAIN", "a2.farc", {{5, "A5_HIDDEN"}}, {{0x10001, "TA1_HIDDEN"}}},
        {11, "SET_C", "c.farc", {{0, "C0"}, {0xFFFF, "C_LAST"}}, {{0x1FFFF, "TC_LAST"}}},
    }));
    ASSERT_TRUE(m_Parsed);
    struct Case {
        uint32_t id;
        int32_t handle;
        const char* name;
    };
    const Case cases[] = {
        {Id(9, 3), Id(0, 0), "A3"},  // first of the two 3s in the file
        {Id(9, 1), Id(0, 1), "A1"},
        {Id(9, 2), Id(0, 3), "A2"},
        {Id(4, 1), Id(1, 0), "B1"},
        {Id(4, 0x10000), Id(1, 1), "TB0"},
        {Id(4, 0x10002), Id(1, 0), "TB2"},
        {Id(9, 5), -1, nullptr},  // only the first set 9 is searched
        {Id(9, 0x10001), -1, nullptr},
        {Id(11, 0), Id(3, 0), "C0"},
        {Id(11, 0xFFFF), Id(3, 1), "C_LAST"},
        {Id(11, 0x1FFFF), Id(3, 0), "TC_LAST"},
        {Id(11, 1), -1, nullptr},
        {Id(10, 0), -1, nullptr},
        {Id(12, 0), -1, nullptr},
    };
    for (const Case& c : cases) {
        const bool texture = (c.id & kTextureIdBit) != 0;
        EXPECT_EQ(texture ? SpriteDatabase_TextureHandle(c.id) : SpriteDatabase_SpriteHandle(c.id), c.handle)
            << std::hex << c.id;
        // The other kind never answers.
        EXPECT_EQ(texture ? SpriteDatabase_SpriteHandle(c.id) : SpriteDatabase_TextureHandle(c.id), -1)
            << std::hex << c.id;
        EXPECT_STREQ(texture ? SpriteDatabase_TextureName(c.id) : SpriteDatabase_SpriteName(c.id), c.name)
            << std::hex << c.id;
    }
    // A cleared database answers nothing.
    SpriteDatabase_Clear(&SpriteDatabase_Get());
    EXPECT_EQ(SpriteDatabase_SpriteHandle(Id(9, 3)), -1);
    EXPECT_EQ(SpriteDatabase_TextureHandle(Id(4, 0x10000)), -1);
}

TEST_F(SpriteDatabaseTest, DamagedDatabasesLoadNoSets) {
    struct Case {
        const char* what;
        std::vector<SprDbSet> sets;
        SprDbOptions options;
        const char* message;
    };
    std::vector<SprDbSet> badSetId = TwoSets();
    badSetId[1].setId = 0x800;
    std::vector<SprDbSet> badSprite = TwoSets();
    badSprite[0].sprites[1].localId = 0x10000;
    std::vector<SprDbSet> badTexture = TwoSets();
    badTexture[1].textures[0].localId = 0x0FFFF;
    std::vector<SprDbSet> highTexture = TwoSets();
    highTexture[1].textures[0].localId = 0x20000 | 0x10000;
    auto options = [](auto change) {
        SprDbOptions o;
        change(o);
        return o;
    };
    const std::vector<Case> cases = {
        {"set count past the file", TwoSets(), options([](SprDbOptions& o) { o.setCountOverride = 1000; }),
         "run past"},
        {"huge set count", TwoSets(), options([](SprDbOptions& o) { o.setCountOverride = 0xFFFFFFFF; }),
         "run past"},
        {"set table outside", TwoSets(),
         options([](SprDbOptions& o) { o.setTableOffsetOverride = 0xFFFFFFF0; }), "run past"},
        {"list count past the file", TwoSets(),
         options([](SprDbOptions& o) { o.firstSpriteCountOverride = 0x20000000; }), "items"},
        {"items outside", TwoSets(),
         options([](SprDbOptions& o) { o.firstSpriteItemsOffsetOverride = 0xFFFFFFFC; }), "items"},
        {"set name outside", TwoSets(),
         options([](SprDbOptions& o) { o.firstSetNameOffsetOverride = 100000; }), "names"},
        {"item name outside", TwoSets(),
         options([](SprDbOptions& o) { o.firstSpriteNameOffsetOverride = 100000; }), "name at"},
        {"last string unterminated", TwoSets(), options([](SprDbOptions& o) { o.dropFinalNul = true; }),
         "name at"},
        {"set id of 12 bits", badSetId, {}, "set id"},
        {"sprite id with bit 16", badSprite, {}, "local id"},
        {"texture id without bit 16", badTexture, {}, "local id"},
        {"texture id above 0x1FFFF", highTexture, {}, "local id"},
    };
    for (const Case& c : cases) {
        testsupport::PrintCapture capture;
        Load(BuildSpriteDatabase(c.sets, c.options));
        EXPECT_FALSE(m_Parsed) << c.what;
        EXPECT_TRUE(SpriteDatabase_Get().bySetId.empty()) << c.what;
        EXPECT_TRUE(SpriteDatabase_Get().bySlot.empty()) << c.what;
        EXPECT_NE(capture.Text().find(c.message), std::string::npos) << c.what << ": " << capture.Text();
    }
    {
        testsupport::PrintCapture capture;
        Load(SharedListDatabase());
        EXPECT_FALSE(m_Parsed);
        EXPECT_TRUE(SpriteDatabase_Get().bySetId.empty());
        EXPECT_NE(capture.Text().find("more items than the file"), std::string::npos) << capture.Text();
    }
    testsupport::PrintCapture capture;
    Load(std::string("\x01\x00\x00", 3));
    EXPECT_FALSE(m_Parsed);
}

TEST_F(SpriteDatabaseTest, SeededMutationsNeverReadPastTheFile) {
    const std::string valid = BuildSpriteDatabase(TwoSets());
    testsupport::PrintCapture quiet;
    testsupport::SeededMutator mutator(4242);
    for (int round = 0; round < 3000; ++round) {
        Load(mutator.Damage(valid, 3, 0, round % 5 == 0));
        if (!m_Parsed) {
            EXPECT_TRUE(SpriteDatabase_Get().bySlot.empty());
            continue;
        }
        for (const auto& [setId, info] : SpriteDatabase_Get().bySetId) {
            EXPECT_LT(setId, kSpriteSetIdLimit);
            for (const SpriteItem& item : info.sprites) EXPECT_LT(item.first, kTextureIdBit);
        }
    }
}

TEST(SpriteBin, RecordsComeInTableOrderAndDamagedTablesAreRefused) {
    const std::string valid = testsupport::BuildSpriteBin({{1, 2, 3, 4, 5}, {0, 10, 20, 30, 40}});
    std::vector<SpriteRecord> records;
    ASSERT_TRUE(
        SpriteSet_ParseSprites(reinterpret_cast<const uint8_t*>(valid.data()), valid.size(), &records));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].textureIndex, 1u);
    EXPECT_EQ(records[0].x, 2.0f);
    EXPECT_EQ(records[0].height, 5.0f);
    EXPECT_EQ(records[1].width, 30.0f);

    struct Case {
        const char* what;
        testsupport::SpriteBinOptions options;
    };
    std::vector<Case> cases(4);
    cases[0] = {"count past the member", {}};
    cases[0].options.countOverride = 100;
    cases[1] = {"count near 2^32", {}};
    cases[1].options.countOverride = 0x40000001;
    cases[2] = {"table outside", {}};
    cases[2].options.tableOffsetOverride = 0xFFFFFFF8;
    cases[3] = {"record runs past the end", {}};
    cases[3].options.lastRecordOffsetOverride = static_cast<uint32_t>(valid.size()) - 47;
    for (const Case& c : cases) {
        testsupport::PrintCapture capture;
        const std::string bin =
            testsupport::BuildSpriteBin({{1, 2, 3, 4, 5}, {0, 10, 20, 30, 40}}, c.options);
        const std::vector<uint8_t> copy(bin.begin(), bin.end());
        EXPECT_FALSE(SpriteSet_ParseSprites(copy.data(), copy.size(), &records)) << c.what;
        EXPECT_TRUE(records.empty()) << c.what;
        EXPECT_NE(capture.Text().find("sprite.bin"), std::string::npos) << c.what;
    }
    testsupport::PrintCapture quiet;
    testsupport::SeededMutator mutator(99);
    for (int round = 0; round < 2000; ++round) {
        const std::string damaged = mutator.Damage(valid, 3, 0, round % 4 == 0);
        const std::vector<uint8_t> copy(damaged.begin(), damaged.end());
        SpriteSet_ParseSprites(copy.data(), copy.size(), &records);
    }
}

}  // namespace
