/*
 * Sets up what the 2D animation tests share: a running data session, one loaded sprite set and
 * helpers that write animation files and load them through the real managers. Data goes from a
 * spec to bytes, to a file below the temporary folder, and then through the file layer step by
 * step until the set reports that it is done. A database must be written before it is initialised,
 * and its set archive before the load is requested. The remaining helpers read back which sprites
 * were queued for drawing.
 */
#include "anim_fixture.h"

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "framework/memory/arena.h"
#include "platform/cri/cri_kit.h"
#include "datakit/farc_writer.h"
#include "ui2d/anim/a2d_manager.h"
#include "ui2d/anim/a2d_slots.h"
#include "ui2d/anim/aet_database.h"
#include "ui2d/file/file_manager.h"
#include "ui2d/sprite/spr_draw_queue.h"
#include "ui2d/sprite/spr_mgr.h"

namespace animtest {

using namespace testsupport;

// Each sprite's x encodes its index, which is what SpriteIndex later decodes. The last one, index
// 5, covers 50 to 58 and so still fits the 64-pixel-wide texture.
void LoadAnimSprites(const TempDir& dir) {
    std::vector<SprDbItem> sprites;
    std::vector<SpriteRecordSpec> records;
    for (uint32_t i = 0; i < kSpriteCount; ++i) {
        sprites.push_back({i, "SPR_" + std::to_string(i)});
        records.push_back({0, 10.0f * static_cast<float>(i), 0, 8, 8});
    }
    dir.Write("fs/sprite/sprdb.bin",
              BuildSpriteDatabase({{kSpriteSet, "SET_ANIM", "spr_anim.farc", sprites, {{0x10000, "TEX"}}}}));
    dir.Write("fs/sprite/spr_anim.farc",
              BuildSpriteSetArchive(BuildSpriteBin(records), BuildFarc({{"t.dds", DdsMember(64, 16)}})));
    SprMgr_LoadDatabase();
    SprMgr_RequestSet(kSpriteSet);
    // Stops after 1000 steps so that a load that never ends cannot hang the run. The result is not
    // reported here; SetUp checks it.
    for (int i = 0; i < 1000 && SprMgr_UpdateSetLoad(kSpriteSet); ++i) FileManager_Step();
}

void AnimTest::SetUp() {
    ASSERT_TRUE(m_Session.Start(m_Dir));
    LoadAnimSprites(m_Dir);
    ASSERT_TRUE(SprMgr_IsSetLoaded(kSpriteSet));
}

// GoogleTest calls this even when an assertion in SetUp failed, so Stop also runs after a failed
// Start.
void AnimTest::TearDown() {
    m_Session.Stop();
}

void AnimTest::WriteDatabase(const std::vector<AetDbSet>& sets, const AetDbOptions& options) {
    m_Dir.Write("fs/auth2d/aetdb.bin", BuildAetDatabase(sets, options));
}

void AnimTest::WriteSet(const std::string& fileName, const std::string& aetBin) {
    m_Dir.Write("fs/auth2d/" + fileName, BuildAetSetArchive(aetBin));
}

// A result of 0 means nothing was pending at the first poll, and 1000 means the limit was reached.
// Neither says that the set loaded, so callers ask a2d::IsSetLoaded.
int AnimTest::LoadSet(uint32_t setId) {
    a2d::LoadSet(setId);
    int steps = 0;
    while (a2d::UpdateSetLoad(setId) && steps < 1000) {
        FileManager_Step();
        ++steps;
    }
    return steps;
}

bool AnimTest::InstallScenes(const std::vector<AetSceneSpec>& scenes) {
    std::vector<AetDbScene> entries;
    // Scene ids start at 1: two scenes become 1 "SCENE_1" and 2 "SCENE_2".
    for (uint32_t i = 0; i < scenes.size(); ++i) entries.push_back({i + 1, "SCENE_" + std::to_string(i + 1)});
    // A new archive name each time: the file layer keeps its last archive open.
    static int s_Installed = 0;
    // The counter is static, so names stay distinct across all tests of one process.
    const std::string archive = "aet_test_" + std::to_string(++s_Installed) + ".farc";
    WriteDatabase({{kSceneSet, "SET_TEST", archive, 0, entries}});
    WriteSet(archive, BuildAetBin(scenes).bytes);
    a2d::InitDatabase();
    LoadSet(kSceneSet);
    return a2d::IsSetLoaded(kSceneSet);
}

bool AnimTest::InstallScene(const AetSceneSpec& scene) {
    return InstallScenes({scene});
}

std::vector<const spr::Sprite::Entity*> AnimTest::Queued(int32_t layer, int32_t priority) {
    std::vector<const spr::Sprite::Entity*> out;
    const std::vector<spr::Interface*>* bucket = SprMgr_GetBucket(layer, priority);
    if (bucket == nullptr) return out;
    // An entity that is not a sprite becomes a null entry instead of being skipped, so indices
    // still match the bucket's order.
    for (spr::Interface* entity : *bucket) out.push_back(dynamic_cast<const spr::Sprite::Entity*>(entity));
    return out;
}

int32_t AnimTest::SpriteIndex(const spr::Sprite::Entity* sprite) {
    if (sprite == nullptr || sprite->GetEntry() == nullptr) return -1;
    // Undoes the layout from LoadAnimSprites: x = 20 gives index 2.
    return static_cast<int32_t>(sprite->GetRect().x / 10.0f);
}

AetSceneSpec OneVideoScene(const AetLayerSpec& layer) {
    AetSceneSpec scene;
    AetVideoSpec video;
    video.width = 64, video.height = 32;
    video.sprites = {Sprite(0), Sprite(1), Sprite(2)};
    scene.videos = {video};
    // Works on a copy to fill in what the caller left open: id 0 becomes 10 and a negative source
    // becomes 0, the only video. A caller therefore cannot ask for a layer with id 0.
    AetLayerSpec l = layer;
    if (l.id == 0) l.id = 10;
    if (l.source < 0) l.source = 0;
    scene.compositions = {{{l}}};
    return scene;
}

}  // namespace animtest
