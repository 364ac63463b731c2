// The 2D layer's data files laid out by hand, byte by byte: a farc archive (big-endian), the
// sprite database and sprite.bin (little-endian), with records out of order, lists empty and
// names in other letter case; then the writers' bytes for the same content.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "datakit/farc_writer.h"
#include "support/framework/print_capture.h"
#include "support/golden_bytes.h"
#include "ui2d/file/farc_index.h"
#include "ui2d/sprite/sprite_database.h"
#include "ui2d/sprite/sprite_set.h"

namespace ui2d_golden {

using Bytes = std::vector<uint8_t>;

// "FArc" with two members whose data lie in the other order, two bytes after the header.
Bytes StoredFarc() {
    Bytes farc(50, 0);
    std::memcpy(&farc[0], "FArc", 4);
    golden::Be32(farc, 4, 32);           // headerLength: bytes 8 to 39
    golden::Be32(farc, 8, 0xDEADBEEFu);  // the word the reader skips
    golden::Text(farc, 12, "b.bin");     // entry 0
    golden::Be32(farc, 18, 47);
    golden::Be32(farc, 22, 3);
    golden::Text(farc, 26, "A.TXT");  // entry 1
    golden::Be32(farc, 32, 42);
    golden::Be32(farc, 36, 5);
    std::memcpy(&farc[42], "hello", 5);
    std::memcpy(&farc[47], "xyz", 3);
    return farc;
}

TEST(Ui2dGolden, FarcEntriesInHeaderOrderWithTheirBigEndianFields) {
    const Bytes farc = StoredFarc();
    FarcIndex index;
    ASSERT_TRUE(index.Parse(farc.data(), farc.size(), farc.size()));
    EXPECT_EQ(index.Magic(), kFarcMagicStored);
    EXPECT_EQ(index.HeaderLength(), 32u);
    ASSERT_EQ(index.Entries().size(), 2u);
    const FarcEntry& b = index.Entries()[0];
    EXPECT_STREQ(b.name, "b.bin");
    EXPECT_EQ(b.offset, 47u);
    EXPECT_EQ(b.storedSize, 3u);
    EXPECT_EQ(b.inflatedSize, 0u);
    const FarcEntry& a = index.Entries()[1];
    EXPECT_STREQ(a.name, "A.TXT");
    EXPECT_EQ(a.offset, 42u);
    EXPECT_EQ(a.storedSize, 5u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(farc.data()) + a.offset, a.storedSize), "hello");
    EXPECT_EQ(index.Find("A.TXT"), 1);
    EXPECT_EQ(index.Find("a.txt"), -1) << "member names match case-sensitively";
    EXPECT_EQ(index.Find("b.bin"), 0);

    // No entries at all: headerLength 4 holds only the skipped word.
    Bytes empty(12, 0);
    std::memcpy(&empty[0], "FArC", 4);
    golden::Be32(empty, 4, 4);
    FarcIndex none;
    EXPECT_TRUE(none.Parse(empty.data(), empty.size(), empty.size()));
    EXPECT_TRUE(none.Entries().empty());
    // The magic in other letter case is not a farc archive.
    Bytes lower = StoredFarc();
    std::memcpy(&lower[0], "farc", 4);
    EXPECT_FALSE(none.Parse(lower.data(), lower.size(), lower.size()));
    EXPECT_TRUE(none.Entries().empty());
}

// Two sets, the strings first and the set table behind them; slot 0 holds set 9, slot 1 set 3,
// whose sprites are listed against their id order and whose texture list is empty.
Bytes SpriteDatabaseGolden() {
    Bytes db(184, 0);
    golden::Le32(db, 0, 2);   // setCount
    golden::Le32(db, 4, 80);  // setTableOffset
    golden::Text(db, 8, "HUD");
    golden::Text(db, 12, "spr_hud");
    golden::Text(db, 20, "Gauge");
    golden::Text(db, 26, "Tex0");
    golden::Text(db, 31, "MENU");
    golden::Text(db, 36, "spr_menu");
    golden::Text(db, 45, "Arrow");
    golden::Text(db, 51, "Cursor");
    // 80: set entries {setId, nameOffset, fileNameOffset, spriteListOffset, textureListOffset}
    golden::Le32(db, 80, 9);
    golden::Le32(db, 84, 8);
    golden::Le32(db, 88, 12);
    golden::Le32(db, 92, 120);
    golden::Le32(db, 96, 136);
    golden::Le32(db, 100, 3);
    golden::Le32(db, 104, 31);
    golden::Le32(db, 108, 36);
    golden::Le32(db, 112, 152);
    golden::Le32(db, 116, 176);
    golden::Le32(db, 120, 1);  // set 9 sprites: {5, "Gauge"}
    golden::Le32(db, 124, 128);
    golden::Le32(db, 128, 5);
    golden::Le32(db, 132, 20);
    golden::Le32(db, 136, 1);  // set 9 textures: {0x10000, "Tex0"}
    golden::Le32(db, 140, 144);
    golden::Le32(db, 144, 0x10000);
    golden::Le32(db, 148, 26);
    golden::Le32(db, 152, 2);  // set 3 sprites: {7, "Cursor"}, {2, "Arrow"}
    golden::Le32(db, 156, 160);
    golden::Le32(db, 160, 7);
    golden::Le32(db, 164, 51);
    golden::Le32(db, 168, 2);
    golden::Le32(db, 172, 45);
    golden::Le32(db, 176, 0);  // set 3 textures: none
    golden::Le32(db, 180, 0);
    return db;
}

constexpr uint32_t Id(uint32_t set, uint32_t local) {
    return (set << 17) | local;
}

TEST(Ui2dGolden, SpriteDatabaseSetsListsAndNames) {
    const Bytes db = SpriteDatabaseGolden();
    ASSERT_TRUE(SpriteDatabase_Parse(db.data(), db.size(), &SpriteDatabase_Get()));
    EXPECT_EQ(SpriteDatabase_SlotOfSet(9), 0);
    EXPECT_EQ(SpriteDatabase_SlotOfSet(3), 1);
    EXPECT_EQ(SpriteDatabase_SlotOfSet(4), -1);
    EXPECT_EQ(SpriteDatabase_SetOfSlot(1), 3);
    const SpriteSetInfo* menu = SpriteDatabase_FindBySlot(1);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->name, "MENU");
    EXPECT_EQ(menu->fileName, "spr_menu");
    EXPECT_EQ(menu->sprites.size(), 2u);
    EXPECT_TRUE(menu->textures.empty());
    const SpriteSetInfo* hud = SpriteDatabase_FindBySetId(9);
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->name, "HUD");
    EXPECT_EQ(hud->fileName, "spr_hud");
    struct Case {
        uint32_t id;
        int32_t handle;
        const char* name;
    };
    const Case sprites[] = {
        {Id(3, 7), (1 << 17) | 0, "Cursor"},  // position in the file's list, not in id order
        {Id(3, 2), (1 << 17) | 1, "Arrow"},  {Id(9, 5), (0 << 17) | 0, "Gauge"}, {Id(9, 6), -1, nullptr},
        {Id(9, 0x10000), -1, nullptr},  // a texture id
    };
    for (const Case& c : sprites) {
        EXPECT_EQ(SpriteDatabase_SpriteHandle(c.id), c.handle) << std::hex << c.id;
        const char* name = SpriteDatabase_SpriteName(c.id);
        if (c.name == nullptr) {
            EXPECT_EQ(name, nullptr) << std::hex << c.id;
        } else {
            EXPECT_STREQ(name, c.name) << std::hex << c.id;
        }
    }
    EXPECT_EQ(SpriteDatabase_TextureHandle(Id(9, 0x10000)), 0);
    EXPECT_STREQ(SpriteDatabase_TextureName(Id(9, 0x10000)), "Tex0");
    EXPECT_EQ(SpriteDatabase_TextureHandle(Id(3, 0x10000)), -1);
    SpriteDatabase_Clear(&SpriteDatabase_Get());
}

// The largest set id (11 bits) and sprite local id (16 bits) translate; one past the set id bits
// is refused.
TEST(Ui2dGolden, SpriteDatabaseTakesTheLargestIds) {
    Bytes db = SpriteDatabaseGolden();
    golden::Le32(db, 80, 0x7FF);    // slot 0's set id
    golden::Le32(db, 128, 0xFFFF);  // its sprite's local id
    ASSERT_TRUE(SpriteDatabase_Parse(db.data(), db.size(), &SpriteDatabase_Get()));
    EXPECT_EQ(SpriteDatabase_SlotOfSet(0x7FF), 0);
    EXPECT_EQ(SpriteDatabase_SpriteHandle(Id(0x7FF, 0xFFFF)), 0);
    EXPECT_STREQ(SpriteDatabase_SpriteName(Id(0x7FF, 0xFFFF)), "Gauge");
    EXPECT_EQ(SpriteDatabase_TextureHandle(Id(0x7FF, 0x10000)), 0);
    SpriteDatabase_Clear(&SpriteDatabase_Get());
    golden::Le32(db, 80, 0x800);
    testsupport::PrintCapture capture;
    EXPECT_FALSE(SpriteDatabase_Parse(db.data(), db.size(), &SpriteDatabase_Get()));
    EXPECT_NE(capture.Text().find("set id"), std::string::npos) << capture.Text();
    EXPECT_EQ(SpriteDatabase_SlotOfSet(3), -1) << "a refused file leaves the database empty";
    SpriteDatabase_Clear(&SpriteDatabase_Get());
}

// sprite.bin: the offset table at 16 (not right behind the header), records in reverse order.
TEST(Ui2dGolden, SpriteBinRecordsComeInTableOrder) {
    Bytes bin(24 + 2 * 48, 0xEE);
    golden::Le32(bin, 0, 0x12345678u);  // not read
    golden::Le32(bin, 4, 2);            // spriteCount
    golden::Le32(bin, 8, 16);           // tableOffset
    golden::Le32(bin, 16, 72);          // record 0
    golden::Le32(bin, 20, 24);          // record 1
    auto record = [&](size_t at, uint32_t texture, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
        golden::Le32(bin, at, texture);
        golden::Le32(bin, at + 28, x);
        golden::Le32(bin, at + 32, y);
        golden::Le32(bin, at + 36, w);
        golden::Le32(bin, at + 40, h);
    };
    record(72, 1, 0x3F800000u, 0x40000000u, 0x41000000u, 0x41800000u);  // 1, 2, 8, 16
    record(24, 0, 0x00000000u, 0x3F000000u, 0x42800000u, 0x43000000u);  // 0, 0.5, 64, 128
    std::vector<SpriteRecord> records;
    ASSERT_TRUE(SpriteSet_ParseSprites(bin.data(), bin.size(), &records));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].textureIndex, 1u);
    EXPECT_EQ(records[0].x, 1.0f);
    EXPECT_EQ(records[0].y, 2.0f);
    EXPECT_EQ(records[0].width, 8.0f);
    EXPECT_EQ(records[0].height, 16.0f);
    EXPECT_EQ(records[1].textureIndex, 0u);
    EXPECT_EQ(records[1].x, 0.0f);
    EXPECT_EQ(records[1].y, 0.5f);
    EXPECT_EQ(records[1].width, 64.0f);
    EXPECT_EQ(records[1].height, 128.0f);
}

TEST(Ui2dGolden, TheWritersLayOutTheHandLaidBytes) {
    // farc: entries and data in member order, data right behind the header, skipped word 1.
    Bytes farc(48, 0);
    std::memcpy(&farc[0], "FArc", 4);
    golden::Be32(farc, 4, 32);
    golden::Be32(farc, 8, 1);
    golden::Text(farc, 12, "b.bin");
    golden::Be32(farc, 18, 40);
    golden::Be32(farc, 22, 3);
    golden::Text(farc, 26, "A.TXT");
    golden::Be32(farc, 32, 43);
    golden::Be32(farc, 36, 5);
    std::memcpy(&farc[40], "xyz", 3);
    std::memcpy(&farc[43], "hello", 5);
    EXPECT_EQ(golden::FromString(testsupport::BuildFarc({{"b.bin", "xyz"}, {"A.TXT", "hello"}})), farc);

    // sprite.bin: the table right behind the header, the six unread words 0xABAB000n, a zero tail.
    Bytes bin(16 + 48, 0);
    golden::Le32(bin, 4, 1);
    golden::Le32(bin, 8, 12);
    golden::Le32(bin, 12, 16);
    golden::Le32(bin, 16, 1);
    for (uint32_t i = 0; i < 6; ++i) golden::Le32(bin, 20 + 4 * i, 0xABAB0000u + i);
    golden::Le32(bin, 44, 0x40000000u);
    golden::Le32(bin, 48, 0x40400000u);
    golden::Le32(bin, 52, 0x40800000u);
    golden::Le32(bin, 56, 0x40A00000u);
    EXPECT_EQ(golden::FromString(testsupport::BuildSpriteBin({{1, 2, 3, 4, 5}})), bin);

    // sprdb.bin: the set table right behind the header, then per set its strings and lists.
    Bytes db(83, 0);
    golden::Le32(db, 0, 1);
    golden::Le32(db, 4, 8);
    golden::Le32(db, 8, 9);
    golden::Le32(db, 12, 28);
    golden::Le32(db, 16, 32);
    golden::Le32(db, 20, 40);
    golden::Le32(db, 24, 62);
    golden::Text(db, 28, "HUD");
    golden::Text(db, 32, "spr_hud");
    golden::Le32(db, 40, 1);
    golden::Le32(db, 44, 48);
    golden::Le32(db, 48, 5);
    golden::Le32(db, 52, 56);
    golden::Text(db, 56, "Gauge");
    golden::Le32(db, 62, 1);
    golden::Le32(db, 66, 70);
    golden::Le32(db, 70, 0x10000);
    golden::Le32(db, 74, 78);
    golden::Text(db, 78, "Tex0");
    EXPECT_EQ(golden::FromString(testsupport::BuildSpriteDatabase(
                  {{9, "HUD", "spr_hud", {{5, "Gauge"}}, {{0x10000, "Tex0"}}}})),
              db);
}

}  // namespace ui2d_golden
