/*
 * Loads sprite sets end to end: a sprite database and set archives are built in memory, written to
 * a temporary folder and read back through the file manager and the sprite manager. The tests load
 * the database, request a set, poll it until it is done, then check its sprite records and texture
 * cache entries. The managers and the cache are shared by the whole process, so the fixture sets
 * them up before each test and empties them afterwards. An archive has to be in place before its
 * set is requested, which is why tests that need a different one rewrite it first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/cri/cri_kit.h"
#include "platform/win32/debug_output.h"
#include "scenegfx/texture/ka_texture_system.h"
#include "support/framework/print_capture.h"
#include "support/platform/win32/temp_dir.h"
#include "datakit/farc_writer.h"
#include "support/ui2d/scene_texture_env.h"
#include "support/ui2d/seeded_mutator.h"
#include "ui2d/file/file_manager.h"
#include "ui2d/sprite/spr_mgr.h"

using testsupport::BuildFarc;
using testsupport::BuildSpriteBin;
using testsupport::BuildSpriteSetArchive;
using testsupport::DdsMember;
using testsupport::FarcMember;
using testsupport::SprDbSet;

namespace {

// Puts the set id from bit 17 up and the local id in the 17 bits below. Id(7, 30) is 0xE001E and
// Id(7, 0x10005) is 0xF0005. Texture ids in these lists start at 0x10000, so bit 16 keeps them
// apart from the sprites of the same set.
constexpr uint32_t Id(uint32_t set, uint32_t local) {
    return (set << 17) | local;
}

// Set 7 lists three sprites and two textures; set 2 one of each; set 9 no sprite at all.
std::vector<SprDbSet> Sets() {
    // List order matters twice: the sets take slots 0, 1 and 2 in this order, and sprites and
    // textures are paired with records and images by position, not by id. The logo's file name
    // differs in letter case from the file SetUp writes, so loading set 2 also needs a lookup that
    // ignores case.
    return {
        {7,
         "SET_HUD",
         "spr_hud.farc",
         {{30, "GAUGE"}, {4, "FRAME"}, {12, "ICON"}},
         {{0x10005, "TEX_B"}, {0x10001, "TEX_A"}}},
        {2, "SET_LOGO", "SPR_LOGO.farc", {{0, "LOGO"}}, {{0x10000, "TEX_LOGO"}}},
        {9, "SET_EMPTY", "spr_empty.farc", {}, {}},
    };
}

// A record is texture index, x, y, width, height. Records 0 and 2 (GAUGE and ICON) use index 1,
// which is TEX_A; record 1 (FRAME) uses index 0, TEX_B. The tests on shared entries depend on
// this.
std::string HudSprites() {
    return BuildSpriteBin({{1, 0, 0, 16, 8}, {0, 4, 4, 8, 8}, {1, 8, 0, 8, 8}});
}

class SpriteSetTest : public testing::Test {
protected:
    // The working folder changes before the file manager restarts, so that relative paths lead
    // into the temporary directory. Nothing is requested here, so a test body can still replace an
    // archive.
    void SetUp() override {
        ASSERT_TRUE(m_Env.Ok());
        m_SavedFolder = std::filesystem::current_path();
        std::filesystem::current_path(m_Dir.Path());
        FileManager_RestartForTest();
        ADXPC_SetupFileSystem(nullptr);  // set archives after the first step come through the kit
        TextureCache_Create();
        m_Dir.Write("fs/sprite/sprdb.bin", testsupport::BuildSpriteDatabase(Sets()));
        WriteHud(BuildFarc({{"a.dds", DdsMember(16, 16)}, {"b.dds", DdsMember(32, 8)}}));
        m_Dir.Write("fs/sprite/spr_logo.farc", BuildSpriteSetArchive(BuildSpriteBin({{0, 0, 0, 4, 4}}),
                                                                     BuildFarc({{"logo.dds", DdsMember(4, 4)}})));
    }
    // Sets are unloaded while the cache still exists, because their entries live in it. The old
    // working folder comes back before m_Dir is destroyed, which happens after this method;
    // Windows does not remove a directory that is some process's current one.
    void TearDown() override {
        SprMgr_UnloadAll();
        TextureCache_Destroy();
        FileManager_RestartForTest();
        ADXPC_ShutdownFileSystem();
        std::filesystem::current_path(m_SavedFolder);
    }

    // The textures argument is the nested texture archive as raw bytes, so a test can also pass
    // bytes that are no archive.
    void WriteHud(const std::string& textures, const std::string& sprites = HudSprites()) {
        m_Dir.Write("fs/sprite/spr_hud.farc", BuildSpriteSetArchive(sprites, textures));
    }

    // Boot-style polling: file steps and set steps until the set reports done (bounded).
    int LoadSet(uint32_t setId) {
        // The set is polled before the files step, so a set that is already done gives 0. Running
        // into the bound gives 1000, hence the callers' check for less than 1000.
        int frames = 0;
        while (SprMgr_UpdateSetLoad(setId) && frames < 1000) {
            FileManager_Step();
            ++frames;
        }
        return frames;
    }

    // Declared first and so destroyed last, after TearDown has already destroyed the cache.
    testsupport::SceneTextureEnv m_Env;
    testsupport::TempDir m_Dir;
    std::filesystem::path m_SavedFolder;
};

TEST_F(SpriteSetTest, TheDatabaseNamesItsSets) {
    SprMgr_LoadDatabase();
    // The database can be queried as soon as SprMgr_LoadDatabase returns; unlike a set, it needs
    // no file steps.
    EXPECT_EQ(SprMgr_GetSetCount(), 3u);
    EXPECT_STREQ(SprMgr_GetSetName(2), "SET_LOGO");
    EXPECT_STREQ(SprMgr_GetSetFileName(7), "spr_hud.farc");
    EXPECT_STREQ(SprMgr_GetSetNameBySlot(2), "SET_EMPTY");
    EXPECT_STREQ(SprMgr_GetSetFileNameBySlot(1), "SPR_LOGO.farc");
    // Set id 3 is not listed and slot 3 is one past the last slot; both give null.
    EXPECT_EQ(SprMgr_GetSetName(3), nullptr);
    EXPECT_EQ(SprMgr_GetSetNameBySlot(3), nullptr);
    EXPECT_EQ(SprMgr_GetSpriteCount(7), 3u);
    EXPECT_EQ(SprMgr_GetTextureCount(7), 2u);
    EXPECT_EQ(SprMgr_GetSpriteCount(3), 0u);
    EXPECT_STREQ(SprMgr_GetSpriteName(Id(7, 12)), "ICON");
    EXPECT_STREQ(SprMgr_GetTextureName(Id(7, 0x10001)), "TEX_A");
    EXPECT_EQ(SprMgr_GetSpriteName(Id(7, 0x10001)), nullptr);
    EXPECT_FALSE(SprMgr_IsSetLoaded(7));
    EXPECT_EQ(SprMgr_GetSprite(Id(7, 30)), nullptr);  // not loaded yet
    SprMgr_UnloadAll();
    EXPECT_EQ(SprMgr_GetSetCount(), 0u);
    EXPECT_EQ(SprMgr_GetSetName(2), nullptr);
}

TEST_F(SpriteSetTest, SetsLoadByReferenceAndReleaseOnTheLast) {
    SprMgr_LoadDatabase();
    // True marks the first reference. A further reference and an unknown set both give false, so
    // the result alone does not tell those two apart.
    EXPECT_TRUE(SprMgr_RequestSet(7));
    EXPECT_FALSE(SprMgr_RequestSet(7));  // a further reference
    EXPECT_FALSE(SprMgr_RequestSet(3));
    EXPECT_TRUE(SprMgr_UpdateSetLoad(7));
    EXPECT_LT(LoadSet(7), 1000);
    EXPECT_TRUE(SprMgr_IsSetLoaded(7));
    EXPECT_FALSE(SprMgr_UpdateSetLoad(7));
    TextureEntry* first = SprMgr_GetSprite(Id(7, 0x10005));
    ASSERT_NE(first, nullptr);
    // The cache key is the packed id with 1 in the top four bits: 0x100F0005 here.
    EXPECT_EQ(first->key, (1u << 28) | (7u << 17) | 0x10005);
    // The set was requested twice, yet it holds its entry once: set references and entry
    // references are counted separately.
    EXPECT_EQ(first->refCount, 1u);
    EXPECT_EQ(first->byteSize, 0u);  // entries from image data count no bytes
    ASSERT_NE(first->texture, nullptr);
    EXPECT_EQ(first->width, 16u);  // the first listed texture is the first member
    EXPECT_EQ(first->height, 16u);
    EXPECT_EQ(SprMgr_GetSprite(Id(7, 0x10001))->width, 32u);
    EXPECT_EQ(KaTextureSystemGetTextureCount(), 2);

    SprMgr_ReleaseSet(7);
    // One of the two references is left, so the set stays loaded and the entry keeps its address.
    EXPECT_TRUE(SprMgr_IsSetLoaded(7));
    EXPECT_EQ(SprMgr_GetSprite(Id(7, 0x10005)), first);
    SprMgr_ReleaseSet(7);
    EXPECT_FALSE(SprMgr_IsSetLoaded(7));
    EXPECT_EQ(SprMgr_GetSprite(Id(7, 30)), nullptr);
    EXPECT_EQ(SprMgr_GetSpriteRecord(Id(7, 30)), nullptr);
    EXPECT_EQ(TextureCache_Find((1u << 28) | (7u << 17) | 0x10005), nullptr);
    m_Env.Sweep();
    EXPECT_EQ(KaTextureSystemGetTextureCount(), 0);  // the textures went with their entries
    SprMgr_ReleaseSet(7);                            // below zero nothing happens

    // Requested again, the set loads its archive anew with fresh entries.
    SprMgr_SetSpriteSize(Id(7, 0x10005), 1, 1);
    // True again: the surplus release left the count at zero, so this request is a first
    // reference.
    EXPECT_TRUE(SprMgr_RequestSet(7));
    LoadSet(7);
    TextureEntry* fresh = SprMgr_GetSprite(Id(7, 0x10005));
    ASSERT_NE(fresh, nullptr);
    // The 1x1 size given while the set was unloaded left nothing behind.
    EXPECT_EQ(fresh->displayWidth, 0u);
    EXPECT_EQ(fresh->overridden, 0);
}

// GAUGE (30) is listed first and takes record 0, FRAME (4) takes record 1 and ICON (12) finds no
// record 2. Paired in id order, FRAME would take record 0 and have x 0 instead of 4.
TEST_F(SpriteSetTest, TheNthListedSpriteTakesTheNthRecord) {
    WriteHud(BuildFarc({{"a.dds", DdsMember(16, 16)}, {"b.dds", DdsMember(32, 8)}}),
             BuildSpriteBin({{1, 0, 0, 16, 8}, {0, 4, 4, 8, 8}}));  // one record short of the list
    SprMgr_LoadDatabase();
    SprMgr_RequestSet(7);
    LoadSet(7);
    const SpriteRecord* gauge = SprMgr_GetSpriteRecord(Id(7, 30));
    const SpriteRecord* frame = SprMgr_GetSpriteRecord(Id(7, 4));
    ASSERT_NE(gauge, nullptr);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(gauge->width, 16.0f);  // listed first, local id 30
    EXPECT_EQ(frame->x, 4.0f);
    EXPECT_EQ(SprMgr_GetSpriteRecord(Id(7, 12)), nullptr);  // past the records
    EXPECT_EQ(SprMgr_GetSprite(Id(7, 12)), nullptr);
    EXPECT_EQ(SprMgr_GetSpriteRecord(Id(7, 0x10005)), nullptr);  // a texture id names no record
    // Sprites draw with the entry of their record's texture index.
    EXPECT_EQ(SprMgr_GetSprite(Id(7, 30)), SprMgr_GetSprite(Id(7, 0x10001)));
    // FRAME's record has texture index 0, and the texture listed first is 0x10005, although
    // 0x10001 is the lower id.
    EXPECT_EQ(SprMgr_GetSprite(Id(7, 4)), SprMgr_GetSprite(Id(7, 0x10005)));
}

TEST_F(SpriteSetTest, ImageOverridesAndSizesBelongToTheSharedEntry) {
    SprMgr_LoadDatabase();
    SprMgr_RequestSet(7);
    SprMgr_RequestSet(2);
    LoadSet(7);
    LoadSet(2);
    // This texture belongs to set 2, so that set stays loaded while set 7 uses it as an override.
    KaTexture* localised = SprMgr_GetSprite(Id(2, 0))->texture;
    // GAUGE and ICON share texture index 1.
    EXPECT_TRUE(SprMgr_SetSpriteImage(Id(7, 30), localised));
    // Set through GAUGE, the override shows through ICON because both resolve to one entry. FRAME
    // has the other texture and stays as it was.
    TextureEntry* shared = SprMgr_GetSprite(Id(7, 12));
    EXPECT_EQ(shared->overridden, 1);
    EXPECT_EQ(shared->overrideTexture, localised);
    EXPECT_EQ(SprMgr_GetSprite(Id(7, 4))->overridden, 0);
    SprMgr_ResetSpriteImage(Id(7, 0x10001));
    EXPECT_EQ(shared->overridden, 0);

    SprMgr_SetSpriteSize(Id(7, 12), 40, 20);
    uint32_t width = 0;
    uint32_t height = 0;
    SprMgr_GetSpriteSize(Id(7, 30), &width, &height);
    EXPECT_EQ(width, 40u);
    EXPECT_EQ(height, 20u);
    // 99 is a marker that shows whether the call wrote to the outputs.
    width = height = 99;
    SprMgr_GetSpriteSize(Id(7, 99), &width, &height);  // absent: outputs untouched
    EXPECT_EQ(width, 99u);
    EXPECT_FALSE(SprMgr_SetSpriteImage(Id(7, 99), localised));
    EXPECT_FALSE(SprMgr_SetSpriteImage(Id(5, 0), localised));
}

// A wrong image count leaves both entries null, since images and textures pair by position; a
// single bad image costs just its own entry. In each case the set still finishes loading and keeps
// its sprite records.
TEST_F(SpriteSetTest, CompressedOrMiscountedTexturesGiveNullEntries) {
    struct Case {
        const char* what;
        std::string textures;
        bool firstNull;
        bool secondNull;
    };
    const std::vector<Case> cases = {
        {"second image compressed", BuildFarc({{"a.dds", DdsMember(16, 16)}, {"b.dds", DdsMember(32, 8), true}}),
         false, true},
        {"one image for two textures", BuildFarc({{"a.dds", DdsMember(16, 16)}}), true, true},
        {"three images for two textures",
         BuildFarc({{"a", DdsMember(4, 4)}, {"b", DdsMember(4, 4)}, {"c", DdsMember(4, 4)}}), true, true},
        {"texture.farc not an archive", "garbage bytes", true, true},
    };
    for (const Case& c : cases) {
        WriteHud(c.textures);
        testsupport::PrintCapture quiet;
        SprMgr_LoadDatabase();
        SprMgr_RequestSet(7);
        EXPECT_LT(LoadSet(7), 1000) << c.what;
        EXPECT_TRUE(SprMgr_IsSetLoaded(7)) << c.what;
        EXPECT_EQ(SprMgr_GetSprite(Id(7, 0x10005)) == nullptr, c.firstNull) << c.what;
        EXPECT_EQ(SprMgr_GetSprite(Id(7, 0x10001)) == nullptr, c.secondNull) << c.what;
        EXPECT_NE(SprMgr_GetSpriteRecord(Id(7, 30)), nullptr) << c.what;
        SprMgr_ReleaseSet(7);
        // Unloading and restarting the file manager lets the next case start from its own archive,
        // which has the same file name.
        SprMgr_UnloadAll();
        FileManager_RestartForTest();
    }
}

// A damaged image names its set's file and member on the refusal line.
TEST_F(SpriteSetTest, ADamagedImageIsRefusedNamingItsSetAndMember) {
    std::string damaged = DdsMember(32, 8);
    damaged[4] = 0x7B;  // the header's size field: 123, not 124
    WriteHud(BuildFarc({{"a.dds", DdsMember(16, 16)}, {"b.dds", damaged}}));
    std::string device;
    // The sink holds a reference to the local string, so it is taken out again below before that
    // string goes away.
    win32::SetDebuggerOutputSink([&device](std::string_view piece) { device.append(piece); });
    testsupport::PrintCapture capture;
    SprMgr_LoadDatabase();
    SprMgr_RequestSet(7);
    EXPECT_LT(LoadSet(7), 1000);
    win32::SetDebuggerOutputSink({});
    EXPECT_NE(SprMgr_GetSprite(Id(7, 0x10005)), nullptr) << "the sound image";
    // The two messages go different ways: the header detail to the debugger output, the refused
    // texture to the captured print. Both name the archive and the member.
    EXPECT_NE(device.find("DDS header malformed (spr_hud.farc image b.dds)"), std::string::npos) << device;
    EXPECT_NE(capture.Text().find("makes no texture (spr_hud.farc image b.dds)"), std::string::npos)
        << capture.Text();
    SprMgr_ReleaseSet(7);
}

TEST_F(SpriteSetTest, SetsWithNothingToLoadCountAsLoadedAndEmpty) {
    std::filesystem::remove(m_Dir.Path() + "/fs/sprite/spr_hud.farc");
    m_Dir.Write("fs/sprite/spr_logo.farc", BuildFarc({{"texture.farc", BuildFarc({})}}));  // no sprite.bin
    testsupport::PrintCapture capture;
    SprMgr_LoadDatabase();
    // Set 9 is loaded right after the request, without a single poll or file step.
    EXPECT_TRUE(SprMgr_RequestSet(9));
    EXPECT_TRUE(SprMgr_IsSetLoaded(9));
    EXPECT_TRUE(FileManager_Get()->requests.empty());  // a set without sprites requests nothing
    // Set 7 has no archive at all and set 2 has one without sprite.bin. Both still end as loaded,
    // so a caller that polls does not wait forever, but they have no records.
    for (uint32_t setId : {7u, 2u}) {
        EXPECT_TRUE(SprMgr_RequestSet(setId));
        EXPECT_LT(LoadSet(setId), 1000) << setId;
        EXPECT_TRUE(SprMgr_IsSetLoaded(setId)) << setId;
        EXPECT_EQ(SprMgr_GetSpriteRecord(Id(setId, setId == 7 ? 30 : 0)), nullptr);
    }
    EXPECT_NE(capture.Text().find("did not load"), std::string::npos);
}

TEST_F(SpriteSetTest, SeededMutationsOfASetArchiveEndLoadedWithinBounds) {
    const std::string valid =
        BuildSpriteSetArchive(HudSprites(), BuildFarc({{"a.dds", DdsMember(8, 8)}, {"b.dds", DdsMember(4, 4)}}));
    testsupport::PrintCapture quiet;
    // The fixed seed repeats the same damage on each run, so the round number in a failure message
    // is enough to reproduce it. The last argument of Damage is true in 24 of the 120 rounds: 0,
    // 5, 10 and so on to 115.
    testsupport::SeededMutator mutator(2024);
    SprMgr_LoadDatabase();
    for (int round = 0; round < 120; ++round) {
        m_Dir.Write("fs/sprite/spr_hud.farc", mutator.Damage(valid, 4, 0, round % 5 == 0));
        // Drops the archive and index the file manager holds, so that this round reads the bytes
        // just written.
        FileManager_Get()->archiveFile.Release();
        FileManager_Get()->archiveIndex.Reset();
        ASSERT_TRUE(SprMgr_RequestSet(7));
        EXPECT_LT(LoadSet(7), 1000) << round;
        EXPECT_TRUE(SprMgr_IsSetLoaded(7)) << round;
        // The results are ignored because damage may or may not leave an entry; the lookups only
        // have to return.
        for (uint32_t local : {30u, 4u, 12u, 0x10005u, 0x10001u}) SprMgr_GetSprite(Id(7, local));
        SprMgr_ReleaseSet(7);
    }
}

}  // namespace
