// Sprite set archives (members "sprite.bin" and "texture.farc"): loaded through the sprite
// manager and the file layer as the game loads a set, its textures made on the recording device,
// then every sprite's record, texture entry and size read and every sprite queued for drawing.
#include <string>
#include <vector>

#include "datakit/farc_writer.h"
#include "fuzz_target.h"
#include "ui2d/sprite/spr_draw_queue.h"
#include "ui2d/sprite/spr_mgr.h"
#include "ui2d/sprite/texture_cache.h"
#include "ui2d_fuzz_support.h"

namespace fuzz_sprite_set {

using testsupport::BuildFarc;
using testsupport::BuildSpriteBin;
using testsupport::BuildSpriteSetArchive;
using testsupport::DdsMember;
using testsupport::FarcMember;

// The set number appears both in the database that Setup writes and in the ids that WalkSprites
// builds, so the two must stay the same.
constexpr uint32_t kSet = 3;
constexpr uint32_t kSpriteCount = 6;
constexpr uint32_t kTextureCount = 2;
// Upper bound on load rounds for one input. A set still loading after 200 rounds is given up, and
// Run then skips the walk unless the set reports itself loaded.
constexpr int kLoadSteps = 200;

std::vector<FuzzSeed> Seeds() {
    auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    const std::string sprites =
        BuildSpriteBin({{0, 0, 0, 16, 8}, {1, 4, 4, 8, 8}, {1, 8, 0, 8, 8}, {0, 1, 1, 2, 2}, {5, 0, 0, 1, 1}, {0, 15, 15, 1, 1}});
    std::vector<FuzzSeed> seeds;
    seeds.push_back({"two-textures.farc",
                     bytes(BuildSpriteSetArchive(sprites, BuildFarc({{"a.dds", DdsMember(16, 16)}, {"b.dds", DdsMember(8, 4)}})))});
    seeds.push_back({"compressed-members.farc",
                     bytes(BuildFarc({FarcMember("sprite.bin", sprites, true),
                                      FarcMember("texture.farc", BuildFarc({{"a.dds", DdsMember(4, 4)}, {"b.dds", DdsMember(4, 4)}}), true)}))});
    seeds.push_back({"packed-image.farc",
                     bytes(BuildSpriteSetArchive(BuildSpriteBin({{0, 0, 0, 4, 4}}),
                                                 BuildFarc({FarcMember("a.dds", DdsMember(4, 4), true), {"b.dds", DdsMember(2, 2)}})))});
    // The database always lists two textures, but this archive holds a single image, so the lookup
    // of the second texture id meets a set that is one short.
    seeds.push_back({"one-texture.farc", bytes(BuildSpriteSetArchive(sprites, BuildFarc({{"a.dds", DdsMember(4, 4)}})))});
    return seeds;
}

struct Setup {
    // Members are built in declaration order, so the data folder and the texture system exist
    // before this body runs. The database is written once, and only the archive it names changes
    // between inputs.
    Setup() : folder("sprite_set") {
        FuzzQuietEngineOutput();
        ADXPC_SetupFileSystem(nullptr);
        std::vector<testsupport::SprDbItem> sprites;
        for (uint32_t i = 0; i < kSpriteCount; ++i) sprites.push_back({i, "SPR_" + std::to_string(i)});
        std::vector<testsupport::SprDbItem> textures;
        // Bit 0x10000 separates texture ids from sprite ids within a set: texture 1 is 0x10001,
        // sprite 1 is just 1. WalkSprites sets the same bit to look textures up.
        for (uint32_t i = 0; i < kTextureCount; ++i) textures.push_back({0x10000 | i, "TEX_" + std::to_string(i)});
        folder.Write("fs/sprite/sprdb.bin",
                     testsupport::BuildSpriteDatabase({{kSet, "SET_FUZZ", "spr_fuzz.farc", sprites, textures}}));
    }
    fuzz_ui2d_support::DataFolder folder;
    fuzz_ui2d_support::TextureSystem textures;
};

uint32_t WalkSprites() {
    uint32_t sum = 0;
    // Runs one past the last sprite: index 6 is not in the database, so the lookups also meet an
    // unknown id.
    for (uint32_t i = 0; i < kSpriteCount + 1; ++i) {
        const uint32_t id = (kSet << kSpriteIdShift) | i;
        if (const SpriteRecord* record = SprMgr_GetSpriteRecord(id)) sum += record->textureIndex;
        if (const TextureEntry* entry = SprMgr_GetSprite(id)) sum += entry->width + entry->height + entry->byteSize;
        uint32_t width = 0, height = 0;
        SprMgr_GetSpriteSize(id, &width, &height);
        sum += width + height;
        SpriteParam param;
        param.id = id;
        param.layout = param.secondLayout = 13;
        SprMgr_DrawSprite(&param, 0, 0, 0);
    }
    for (uint32_t i = 0; i < kTextureCount; ++i) {
        const uint32_t id = (kSet << kSpriteIdShift) | 0x10000 | i;
        if (const TextureEntry* entry = SprMgr_GetSprite(id)) sum += entry->width + entry->height;
    }
    SprMgr_DrawLayer(0);
    // Empties the queues before Run unloads the set, so that no queued sprite carries over to the
    // next input.
    SprMgr_ClearQueues();
    return sum;
}

void Run(const uint8_t* data, size_t size) {
    static Setup setup;
    if (!setup.folder.Ok() || !setup.textures.Ok()) return;
    setup.folder.Write("fs/sprite/spr_fuzz.farc", data, size);
    {
        // Relative paths resolve in the data folder only inside this block, and the starting
        // folder is current again before the sprites are walked.
        fuzz_ui2d_support::InDataFolder inside(setup.folder);
        fuzz_ui2d_support::RestartFileLayer();
        TextureCache_Create();
        SprMgr_LoadDatabase();
        SprMgr_RequestSet(kSet);
        // Each round polls the set and, while it is still pending, lets the file manager advance
        // one step. The loop ends early once nothing is pending.
        for (int i = 0; i < kLoadSteps && SprMgr_UpdateSetLoad(kSet); ++i) FileManager_Step();
    }
    volatile uint32_t sink = SprMgr_IsSetLoaded(kSet) ? WalkSprites() : 0;
    (void)sink;
    SprMgr_UnloadAll();
    TextureCache_Destroy();
    // Must follow the unload and the cache's destruction: the sweep deletes only containers that
    // have already been released.
    setup.textures.Sweep();
    fuzz_ui2d_support::RestartFileLayer();
}

}  // namespace fuzz_sprite_set

VO_FUZZ_TARGET(sprite_set)
