#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/cri/cri_kit.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/texture/ka_texture.h"
#include "sprite_draw_fixture.h"
#include "support/platform/win32/temp_dir.h"
#include "datakit/farc_writer.h"
#include "ui2d/file/file_manager.h"
#include "ui2d/sprite/spr_mgr.h"

namespace {

constexpr uint32_t SprIdOf(uint32_t set, uint32_t local) {
    return (set << 17) | local;
}

// Set 5: sprites 1 and 2 on textures 0 (32 x 16) and 1 (8 x 8); texture ids 0x10000, 0x10001.
class SpriteIdTest : public spritetest::SpriteDrawTest {
protected:
    void SetUp() override {
        SpriteDrawTest::SetUp();
        m_SavedFolder = std::filesystem::current_path();
        std::filesystem::current_path(m_Dir.Path());
        FileManager_RestartForTest();
        ADXPC_SetupFileSystem(nullptr);
        m_Dir.Write("fs/sprite/sprdb.bin",
                    testsupport::BuildSpriteDatabase({{5,
                                                       "SET_UI",
                                                       "spr_ui.farc",
                                                       {{1, "BAR"}, {2, "DOT"}},
                                                       {{0x10000, "TEX_BAR"}, {0x10001, "TEX_DOT"}}}}));
        m_Dir.Write("fs/sprite/spr_ui.farc",
                    testsupport::BuildSpriteSetArchive(
                        testsupport::BuildSpriteBin({{0, 4, 2, 20, 10}, {1, 0, 0, 8, 8}}),
                        testsupport::BuildFarc({{"bar.dds", testsupport::DdsMember(32, 16)}, {"dot.dds", testsupport::DdsMember(8, 8)}})));
        SprMgr_LoadDatabase();
        ASSERT_TRUE(SprMgr_RequestSet(5));
        for (int frames = 0; SprMgr_UpdateSetLoad(5) && frames < 1000; ++frames) FileManager_Step();
        ASSERT_TRUE(SprMgr_IsSetLoaded(5));
    }
    void TearDown() override {
        SprMgr_ClearQueues();
        SprMgr_UnloadAll();
        FileManager_RestartForTest();
        ADXPC_ShutdownFileSystem();
        std::filesystem::current_path(m_SavedFolder);
        SpriteDrawTest::TearDown();
    }

    testsupport::TempDir m_Dir;
    std::filesystem::path m_SavedFolder;
};

TEST_F(SpriteIdTest, IdsResolveTheirEntryAndRectangle) {
    TextureEntry* bar = SprMgr_GetSprite(SprIdOf(5, 0x10000));
    ASSERT_NE(bar, nullptr);
    const struct {
        const char* name;
        uint32_t id;
        float x, y, w, h;          // block
        TextureEntry* entry;
        spr::SourceRect rect;
    } cases[] = {
        {"texture id, whole", SprIdOf(5, 0x10000), 3, 3, 0, 5, bar, {0, 0, 32, 16}},
        {"texture id, block rectangle", SprIdOf(5, 0x10000), 3, 1, 6, 5, bar, {3, 1, 6, 5}},
        {"sprite id, its record", SprIdOf(5, 1), 3, 1, -1, 5, bar, {4, 2, 20, 10}},
        {"sprite id, offset into its record", SprIdOf(5, 1), 3, 1, 6, 5, bar, {7, 3, 6, 5}},
        {"missing sprite", SprIdOf(5, 9), 3, 1, 6, 5, nullptr, {0, 0, 0, 0}},
        {"missing texture", SprIdOf(5, 0x10009), 0, 0, 0, 0, nullptr, {0, 0, 0, 0}},
        {"missing texture with a size", SprIdOf(5, 0x10009), 1, 2, 3, 4, nullptr, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteParam p;
        p.id = c.id;
        p.x = c.x, p.y = c.y, p.width = c.w, p.height = c.h;
        spr::Sprite::Entity* s = SprMgr_CreateSprite(&p);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetEntry(), c.entry);
        EXPECT_EQ(s->GetRect().x, c.rect.x);
        EXPECT_EQ(s->GetRect().y, c.rect.y);
        EXPECT_EQ(s->GetRect().w, c.rect.w);
        EXPECT_EQ(s->GetRect().h, c.rect.h);
        delete s;
    }
    EXPECT_EQ(SprMgr_GetSprite(SprIdOf(5, 2)), SprMgr_GetSprite(SprIdOf(5, 0x10001)));
}

TEST_F(SpriteIdTest, SpriteIdsDrawTheirRecordsPartOfTheTexture) {
    SpriteParam p;
    p.id = SprIdOf(5, 1);
    p.layout = kSprLayoutScreen;
    SprMgr_DrawSprite(&p, 2, 0, 1);
    p.id = SprIdOf(5, 7);  // absent: queued, draws nothing
    SprMgr_DrawSprite(&p, 2, 0, 1);
    EXPECT_EQ(SprMgr_GetBucket(1, 2)->size(), 2u);
    SprMgr_DrawLayer(1);
    const auto runs = Runs(m_Env);
    ASSERT_EQ(runs.size(), 1u);
    const KaPrimStoredPCT* v = Vertices(runs[0]);
    EXPECT_NEAR(v[3].x, 20.0f, 1e-4f);
    EXPECT_NEAR(v[3].y, 10.0f, 1e-4f);
    EXPECT_NEAR(v[0].u, 4.0f / 32, 1e-6f);
    EXPECT_NEAR(v[3].u, 24.0f / 32, 1e-6f);
    EXPECT_NEAR(v[3].v, 12.0f / 16, 1e-6f);
    EXPECT_EQ(runs[0]->state.texture, SprMgr_GetSprite(SprIdOf(5, 1))->texture->GetUnit(0));

    // The image override set through the manager is what the sprite draws.
    KaTexture* dot = SprMgr_GetSprite(SprIdOf(5, 2))->texture;
    ASSERT_TRUE(SprMgr_SetSpriteImage(SprIdOf(5, 1), dot));
    m_Env->ResetFrame();
    p.id = SprIdOf(5, 1);
    SprMgr_DrawSprite(&p, 0, 0, 1);
    SprMgr_DrawLayer(1);
    ASSERT_EQ(Runs(m_Env).size(), 1u);
    EXPECT_EQ(Runs(m_Env)[0]->state.texture, dot->GetUnit(0));
    SprMgr_ResetSpriteImage(SprIdOf(5, 1));
}

}  // namespace
