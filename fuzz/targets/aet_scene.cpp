// 2D animation scenes: an "aet.bin" in a set archive, loaded through the database and the file
// layer as the game loads a set, then every scene played: whole-scene entities forwards, in
// reverse and looping, one entity per layer (with its markers as the range), the layout walk and
// the layer placement, each stepped and drawn for a few frames into the sprite queue (over a
// loaded sprite set whose textures sit on the recording device).
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "app/frame_timer.h"
#include "datakit/aet_writer.h"
#include "datakit/farc_writer.h"
#include "fuzz_target.h"
#include "ui2d/anim/a2d_manager.h"
#include "ui2d/anim/aet_database.h"
#include "ui2d/anim/aet_entity.h"
#include "ui2d/sprite/spr_draw_queue.h"
#include "ui2d/sprite/spr_mgr.h"
#include "ui2d/sprite/texture_cache.h"
#include "ui2d_fuzz_support.h"

namespace fuzz_aet_scene {

using namespace testsupport;

constexpr uint32_t kSet = 1;
// The database written by Setup lists scenes 1 to 4, enough for the largest seed.
constexpr uint32_t kSceneIds = 4;
constexpr uint32_t kSpriteSet = 7;
constexpr uint32_t kSprites = 4;
// Bounds both load loops, so a load that never finishes ends the wait instead of hanging the run.
constexpr int kLoadSteps = 200;
constexpr int kFrames = 4;
constexpr size_t kLayerLimit = 24;

// The set id sits above 17 bits of local index: Sprite(3) is 7 << 17 | 3, or 0xE0003. The set has
// to be the one Setup loads, or the videos would name sprites that are not there.
constexpr uint32_t Sprite(uint32_t local) {
    return (kSpriteSet << 17) | local;
}

std::vector<AetSceneSpec> PlayedScenes() {
    AetSceneSpec scene;
    scene.endFrame = 30;
    AetVideoSpec video;
    video.width = 64, video.height = 32;
    video.sprites = {Sprite(0), Sprite(1), Sprite(2)};
    // The rates 0.5 and 3 give one video that changes its picture slower than the other, over the
    // same three sprites.
    video.sourceRate = 0.5f;
    AetVideoSpec fast = video;
    fast.sourceRate = 3;
    AetVideoSpec placeholder;
    placeholder.colour[0] = 200;
    scene.videos = {video, fast, placeholder};
    AetLayerSpec blended;
    blended.id = 10, blended.source = 0, blended.flags = 9, blended.quality = 3;
    blended.transform.positionX = Keys({0, 10, 20}, {0, 50, 100}, {0.5f, 0.5f, 0.5f});
    blended.transform.opacity = Keys({0, 30}, {1, 0}, {0, 0});
    blended.transform.blendMode = 5;
    blended.markers = {{2, "IN", 1}, {20, "OUT", 2}};
    AetLayerSpec mask;
    mask.id = 11, mask.source = 1, mask.flags = 9;
    mask.transform.maskMode = 2;
    AetLayerSpec masked;
    masked.id = 12, masked.source = 0, masked.parent = {1, 0};
    masked.transform.with3D = true;
    masked.transform.rotationY = Keys({0, 30}, {0, 45}, {0, 0});
    AetLayerSpec point;
    point.id = 13, point.source = 2;
    AetLayerSpec nested;
    nested.id = 14, nested.type = 3, nested.source = 0, nested.flags = 3, nested.rate = 2;
    scene.compositions = {{{mask, masked}}, {{blended, point, nested}}};
    AetSceneSpec small;
    small.width = 1280, small.height = 720, small.frameRate = 30;
    AetVideoSpec one;
    one.sprites = {Sprite(3)};
    small.videos = {one};
    AetLayerSpec single;
    single.id = 1, single.source = 0, single.endFrame = 10;
    small.compositions = {{{single}}};
    return {scene, small};
}

// The four-scene seed repeats the two scenes to fill every id in the database. The shorter seeds
// leave the later ids without a scene in the image, so playing a missing scene is covered too.
std::vector<FuzzSeed> Seeds() {
    auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    const std::vector<AetSceneSpec> scenes = PlayedScenes();
    return {{"two-scenes-aet.bin", bytes(BuildAetBin(scenes).bytes)},
            {"one-scene-aet.bin", bytes(BuildAetBin({scenes[1]}).bytes)},
            {"four-scenes-aet.bin", bytes(BuildAetBin({scenes[1], scenes[0], scenes[1], scenes[0]}).bytes)}};
}

// Built once and kept for all inputs: the two databases and the sprite set stay the same, and only
// the animation archive changes. Members are initialised before the constructor body runs, so the
// folder and textures are ready there and ok starts as false.
struct Setup {
    Setup() : folder("aet_scene") {
        FuzzQuietEngineOutput();
        ADXPC_SetupFileSystem(nullptr);
        FrameTimer_Init({0, 1, 5, 20, 5});
        FrameTimer_SetInvariableRate(60);
        std::vector<AetDbScene> scenes;
        for (uint32_t i = 1; i <= kSceneIds; ++i) scenes.push_back({i, "SCENE_" + std::to_string(i)});
        folder.Write("fs/auth2d/aetdb.bin", BuildAetDatabase({{kSet, "SET_FUZZ", "aet_fuzz.farc", 0, scenes}}));
        std::vector<SprDbItem> sprites;
        std::vector<SpriteRecordSpec> records;
        for (uint32_t i = 0; i < kSprites; ++i) {
            sprites.push_back({i, "SPR_" + std::to_string(i)});
            // Sprite i starts at 8 * i and is 8 wide, so sprite 3 covers 24 to 32 and the four
            // fill the 32-wide texture.
            records.push_back({0, 8.0f * static_cast<float>(i), 0, 8, 8});
        }
        folder.Write("fs/sprite/sprdb.bin",
                     BuildSpriteDatabase({{kSpriteSet, "SET_ANIM", "spr_anim.farc", sprites, {{0x10000, "TEX"}}}}));
        folder.Write("fs/sprite/spr_anim.farc",
                     BuildSpriteSetArchive(BuildSpriteBin(records), BuildFarc({{"t.dds", DdsMember(32, 8)}})));
        // Without a texture system ok stays false, and Run then returns before touching any input.
        if (!textures.Ok()) return;
        fuzz_ui2d_support::InDataFolder inside(folder);
        fuzz_ui2d_support::RestartFileLayer();
        TextureCache_Create();
        SprMgr_LoadDatabase();
        SprMgr_RequestSet(kSpriteSet);
        // The update returns true while the set is still loading, and each file step moves the
        // load on. The loaded check afterwards tells a finished load from one that ran out of
        // steps.
        for (int i = 0; i < kLoadSteps && SprMgr_UpdateSetLoad(kSpriteSet); ++i) FileManager_Step();
        ok = SprMgr_IsSetLoaded(kSpriteSet);
    }
    fuzz_ui2d_support::DataFolder folder;
    fuzz_ui2d_support::TextureSystem textures;
    bool ok = false;
};

// Plays up to kFrames frames and stops early when Update returns true. Placement, rewind and a
// last draw follow in either case, so an entity that has ended is also queried and restarted.
void Play(a2d::aet::Entity* entity) {
    for (int frame = 0; frame < kFrames; ++frame) {
        entity->Step();
        entity->Draw();
        if (entity->Update()) break;
    }
    AetPlacement placement{};
    entity->GetLayerPlacement(&placement);
    entity->Rewind();
    entity->Draw();
}

void PlayScene(int32_t sceneId) {
    AetEntityParam forward(sceneId, -1, kA2dLoop, 6);
    // A high speed moves the entity far along in the few frames played.
    forward.speed = 7.5f;
    a2d::aet::Entity whole(forward);
    Play(&whole);
    AetEntityParam reverse(sceneId, -1, kA2dStopAtEnd | kA2dFlipX | kA2dCentrePivot, 4);
    // A start later than the end asks for reverse play, and 1e6 lies far past the seed scenes'
    // last frames.
    reverse.startFrame = 1e6f;
    reverse.endFrame = 0.0f;
    reverse.rotation = {0.5f, 0.25f, 1.0f};
    a2d::aet::Entity backwards(reverse);
    Play(&backwards);
    // One map collects the layout of the whole scene and then of each layer, so later calls add to
    // a map that already has entries.
    AetLayoutMap points;
    a2d::CollectLayoutOnce(AetEntityParam(sceneId, -1, 0, 6), &points);
    std::vector<uint32_t> layers;
    a2d::CollectLayerIds(sceneId, &layers);
    // Bounds the work for an image with very many layers; only the first 24 are played.
    if (layers.size() > kLayerLimit) layers.resize(kLayerLimit);
    for (uint32_t layerId : layers) {
        const auto layer = static_cast<int32_t>(layerId);
        std::vector<uint32_t> markers;
        a2d::CollectMarkerIds(sceneId, layer, &markers);
        // A layer without markers gets -1 for both ends, and the same -1 goes on to PlayToMarker
        // and the name and frame lookups. With a single marker both ends are equal. Layer 10 of
        // the first seed gives the range 1 to 2.
        const int32_t first = markers.empty() ? -1 : static_cast<int32_t>(markers.front());
        const int32_t last = markers.empty() ? -1 : static_cast<int32_t>(markers.back());
        AetEntityParam param(sceneId, layer, first, last, kA2dFlipY, 6);
        a2d::aet::Entity entity(param);
        Play(&entity);
        entity.PlayToMarker(first);
        entity.Update();
        (void)a2d::GetLayerName(sceneId, layer);
        (void)a2d::GetMarkerName(sceneId, layer, first);
        (void)a2d::GetMarkerFrame(sceneId, layer, last);
        (void)a2d::GetSceneFirstFrame(sceneId, layer);
        (void)a2d::GetSceneLastFrame(sceneId, layer);
        a2d::CollectLayoutOnce(AetEntityParam(sceneId, layer, 0, 6), &points);
    }
    // The entities only queue their sprites, so the queues are drawn here and then emptied to keep
    // them from piling up over the scenes.
    for (int32_t layer = 0; layer < 3; ++layer) SprMgr_DrawLayer(layer);
    SprMgr_ClearQueues();
}

void Run(const uint8_t* data, size_t size) {
    static Setup setup;
    if (!setup.ok) return;
    // The input is the scene image, not the archive: it is wrapped in a well-formed archive under
    // the file name that the database gives for the set.
    setup.folder.Write("fs/auth2d/aet_fuzz.farc", BuildAetSetArchive(std::string(reinterpret_cast<const char*>(data), size)));
    {
        fuzz_ui2d_support::InDataFolder inside(setup.folder);
        // The archive keeps its name while its content changes with each input, so the file layer
        // is restarted before the load.
        fuzz_ui2d_support::RestartFileLayer();
        a2d::InitDatabase();
        a2d::LoadSet(kSet);
        for (int i = 0; i < kLoadSteps && a2d::UpdateSetLoad(kSet); ++i) FileManager_Step();
    }
    if (a2d::IsSetLoaded(kSet)) {
        // Ids run from 0x10001 to 0x10004, and all four are played even when the image holds fewer
        // scenes.
        for (uint32_t id = 1; id <= kSceneIds; ++id) PlayScene(static_cast<int32_t>((kSet << 16) | id));
    }
    // The cleanup also runs after a failed load, so the next input starts with empty queues and no
    // animation database.
    SprMgr_ClearQueues();
    a2d::FreeDatabase();
    fuzz_ui2d_support::RestartFileLayer();
}

}  // namespace fuzz_aet_scene

VO_FUZZ_TARGET(aet_scene)
