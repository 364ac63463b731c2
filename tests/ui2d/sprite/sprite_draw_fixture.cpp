/*
 * Sets up and dismantles the sprite test environment, makes textures from DDS data written in
 * memory, and collects what a layer step drew. Sprites queued through DrawOne end up as runs in
 * m_OtherEnv, where Runs finds them.
 */
#include "sprite_draw_fixture.h"

#include "game/screen_layout.h"
#include "render/render_channel_services.h"
#include "scenegfx/env/ka_env.h"
#include "datakit/image_file_writer.h"

namespace spritetest {

void SpriteDrawTest::SetUp() {
    // The base goes first because m_Env is registered below.
    LayerDrawTest::SetUp();
    m_OtherEnv = new KaEnv(8);
    RenderChannel_RegisterEnv(9, m_Env);
    RenderChannel_RegisterEnv(69, m_OtherEnv);
    RenderChannel_Select(3);
    SetScreenLayouts(13, 13);
    SprMgr_SetDefaultLayer(0);
    TextureCache_Create();
}

void SpriteDrawTest::TearDown() {
    // Queued sprites go before the cache whose entries they use, and both channels are
    // unregistered before m_OtherEnv is deleted.
    SprMgr_ClearQueues();
    TextureCache_Destroy();
    RenderChannel_RegisterEnv(9, nullptr);
    RenderChannel_RegisterEnv(69, nullptr);
    RenderChannel_Select(0);
    SetScreenLayouts(SCREEN_LAYOUT_CURRENT, SCREEN_LAYOUT_CURRENT);
    delete m_OtherEnv;
    KaSetCurrentEnv(m_Env);
    LayerDrawTest::TearDown();
}

TextureEntry* SpriteDrawTest::MakeEntry(uint32_t width, uint32_t height) {
    imagefile::DdsOptions options;
    options.width = width;
    options.height = height;
    const std::vector<uint8_t> dds = imagefile::WriteDds(options);
    return TextureCache_LoadImage(m_NextKey++, dds.data(), static_cast<uint32_t>(dds.size()));
}

std::vector<const KaPrimRun*> SpriteDrawTest::Runs(const KaEnv* env) {
    std::vector<const KaPrimRun*> runs;
    for (int32_t i = 0; i < env->GetEntryCount(); ++i) {
        // The cast is unchecked, so env may hold only primitive batches.
        const auto* header = static_cast<const KaPrimBatchHeader*>(env->GetEntry(i)->GetData());
        if (header == nullptr) continue;
        for (const KaPrimRun* run = header->firstRun; run != nullptr; run = run->next) {
            if (run->vertices != nullptr) runs.push_back(run);
        }
    }
    return runs;
}

std::vector<const KaPrimRun*> SpriteDrawTest::DrawOne(const SpriteParam& param) {
    // Tests that draw repeatedly and count runs reset the frame in between.
    SprMgr_DrawSpriteFromEntry(&param, 0, 0, 0);
    SprMgr_DrawLayer(0);
    return Runs(m_OtherEnv);
}

}  // namespace spritetest
