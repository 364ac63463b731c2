// Effect chunk files (a "FILS" set of a node table and a resource table): the checked add of the
// effect player, which binds the set and makes a tree per top-level record, then frames of the
// player's passes (the trees' cores make their scheduled children: drawables, strands and
// environment nodes) drawn through the runtime's device on the recording device, with the bulk
// node operations and a restart between them.
#include <cstring>
#include <functional>

#include "datakit/chunk_writer.h"
#include "datakit/scene_data_writer.h"
#include "effect/core/draw/qmx_directx_device.h"
#include "effect/core/essence/qmx_essence_types.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_ext_texture.h"
#include "effect/core/qmx_heap.h"
#include "effect/core/qmx_heap_trace.h"
#include "effect/core/qmx_node_record.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/pxq_play_forester.h"
#include "effect/scene/qdt_2d_locus_belt.h"
#include "effect/scene/qdt_2d_particle.h"
#include "effect/scene/qdt_2d_primitive.h"
#include "effect/scene/qdt_counter.h"
#include "effect/scene/qdt_fog.h"
#include "effect/scene/qdt_lens_flare.h"
#include "effect/scene/qdt_light.h"
#include "effect/scene/qdt_line.h"
#include "effect/scene/qdt_locus_belt.h"
#include "effect/scene/qdt_locus_flag.h"
#include "effect/scene/qdt_particle.h"
#include "effect/scene/qdt_particle2_records.h"
#include "effect/scene/qdt_primitive.h"
#include "effect/scene/qdt_root.h"
#include "effect/scene/qdt_solid.h"
#include "effect/scene/qdt_thunder.h"
#include "effect/scene/qmx_cores.h"
#include "effect/scene/qmx_effect_system.h"
#include "effect/scene/qmx_draw_services.h"
#include "framework/memory/arena.h"
#include "fuzz_arena.h"
#include "effect_heap.h"
#include "effect_seed_records.h"
#include "fuzz_target.h"
#include "platform/d3d9/d3d9_device.h"
#include "util/memory/address_sanitizer.h"
#include "xw/device/xw_device.h"
#include "xw/device/xw_dynamic_ring.h"
#include "xw/device/xw_state_cache.h"
#include "xw/prim/xw_prim.h"
#include "recording_device.h"

#if defined(VO_ASAN)
#include <sanitizer/lsan_interface.h>
#endif

namespace fuzz_effect_chunk_file {

using testsupport::ChunkBody;
using testsupport::SceneCoreParams;
using testsupport::SceneEssence;
using testsupport::SceneNode;

// Gives the bit pattern of a float, so that floats can stand in a list of words: 0.5 becomes
// 0x3F000000. The copy avoids reading a float through a pointer to another type.
uint32_t Bits(float value) {
    uint32_t word;
    std::memcpy(&word, &value, 4);
    return word;
}

// A child its parent's core makes in the first frame, living a few frames, with a material and a
// texture essence (parameter blocks "mat" and "tex").
SceneNode Child(uint32_t type, std::vector<uint32_t> words, int32_t dataId,
                std::vector<std::pair<size_t, std::string>> pointers = {}, std::vector<SceneEssence> more = {}) {
    SceneNode node;
    node.type = type;
    // The names are labels of blocks that Set writes into the same table, so a child made here
    // only works inside a file built by Set.
    node.essences = {{101, {}, "mat"}, {300, {}, "tex"}};
    // Extra essences follow the two fixed ones, whose positions therefore do not move.
    node.essences.insert(node.essences.end(), more.begin(), more.end());
    node.typeData = std::move(words);
    node.typePointers = std::move(pointers);
    node.base.dataId = dataId;
    SceneCoreParams params;
    params.life = 6.0f;
    node.base.coreType = 2;
    node.base.coreParams = params.Words();
    // Added with an OR, so the flags the node has by default stay set.
    node.base.flags |= QMX_NODE_FLAG_SCHEDULED;
    return node;
}

// One tree: a null root whose core makes the children and ends the effect after them.
std::vector<uint8_t> Set(std::vector<SceneNode> children, const std::function<void(ChunkBody&)>& blocks = {}) {
    SceneNode root;
    root.type = 3;
    root.base.dataId = 1;
    SceneCoreParams params;
    params.SetEndMode(2);
    root.base.coreType = 4;
    root.base.coreParams = params.Words();
    root.children = std::move(children);
    root.treeName = "tree";
    testsupport::ChunkFileWriter writer(16);
    // A reference to the table held by the writer. All blocks have to be appended through it
    // before writer.Bytes() is called below.
    testsupport::ChunkSpec& table = testsupport::AddNodeTable(writer, {root});
    ChunkBody& b = table.body;
    b.Align(4);  // after the tree name's text
    // A label marks the current position in the body under a name; the pointers and essences of
    // the nodes refer to these names.
    b.Label("mat");
    b.Word(0xFF8040C0u);
    b.Label("tex");
    // Thirteen zero words make up the whole texture block.
    for (int i = 0; i < 13; ++i) b.Word(0);
    // The two colour blocks are written into every set, though only the environment nodes refer to
    // them.
    b.Label("colour1");
    b.Word(0xFF00FF00u);
    b.Label("colour2");
    b.Word(0xFFFF0000u);
    // A default-constructed std::function tests false, so a set without blocks of its own adds
    // nothing here.
    if (blocks) blocks(b);
    return testsupport::MakeFils({{"nodes.pfn", writer.Bytes()},
                                  {"res.pfr", testsupport::ResourceTableFile({{"r", "r.dds", {1, 2, 3, 4}}})}});
}

// Writes the lists that ParticleSet's keyed particles point to. The number of entries under each
// label has to agree with the counts in OneParticleInfo: two for "ck", one for "sk" and two each
// for "ch", "pk" and "spk". "pp" is a single entry, matched by partPairCount.
void KeyedListBlocks(ChunkBody& b) {
    b.Label("ck");
    for (const float t : {5.0f, 10.0f}) {
        // Seven words per entry; the two entries differ only in the fifth, 5 and then 10.
        b.Word(4), b.Word(0xFFFF0000u), b.Word(0xFF00FF00u), b.Word(1), b.Float(t), b.Float(20.0f), b.Float(0.0f);
    }
    b.Label("sk");
    b.Word(4), b.Float(2), b.Float(2), b.Float(0), b.Float(0), b.Float(8), b.Float(16), b.Float(0);
    b.Label("ch");
    for (const uint32_t mode : {0u, 3u}) {
        // Gives 1, 1, 1, 0 twice over. With the five words of the next line an entry is thirteen
        // words long, and the two entries differ in their mode, 0 and 3.
        for (int i = 0; i < 8; ++i) b.Float(i < 3 || (i >= 4 && i < 7) ? 1.0f : 0.0f);
        b.Word(mode), b.Float(0), b.Word(0), b.Word(2), b.Float(12);
    }
    b.Label("pk");
    for (const uint32_t pause : {0u, 1u}) {
        // Every fourth value is zero, so the eight floats are two groups of 0.5, 0.5, 0.5, 0.
        for (int i = 0; i < 8; ++i) b.Float(i % 4 == 3 ? 0.0f : 0.5f);
        b.Float(3), b.Word(pause);
    }
    b.Label("spk");
    // Two entries of two floats each: 1 and 0, then 0.5 and 10.
    b.Float(1), b.Float(0), b.Float(0.5f), b.Float(10);
    b.Label("pp");
    b.Word(0);
    for (int i = 0; i < 4; ++i) b.Float(i == 3 ? 0.0f : 1.0f);
    // The conversion gives 0xFFFFFFFF, the bits of a signed -1.
    b.Word(uint32_t(-1));
    for (int i = 0; i < 4; ++i) b.Float(i == 3 ? 0.0f : 4.0f);
    b.Float(0.5f);
}

// A template because the 3D and the 2D keyed record are separate types that share these member
// names. The callers then change what differs.
template <class Info>
Info OneParticleInfo(float width, float height) {
    // Starts from zeroes, so a member not named below is 0 and not left undefined.
    Info i{};
    // A starting value only: both callers replace it, with 7 and with 3.
    i.emissionShape = 99;
    i.maximumParticles = 16;
    i.initialEmission = 1;
    i.intervalStart = -1.0f;
    i.burstCount = 3;
    i.burstCountStart = -1;
    i.deathMode = 1;
    i.deathLimit = 5.0f;
    i.width = width;
    i.widthStart = -1.0f;
    i.height = height;
    i.heightStart = -1.0f;
    i.cellColumns = 2, i.lastCell = -1, i.framesPerCell = -1.0f;
    i.prewarmUpdates = 2;
    i.companionCount = 1;
    // Counts alternate with empty pointers. The pointers are filled in through the label lists of
    // ParticleSet, so a changed count needs a change in KeyedListBlocks too.
    i.keys = {2, {}, 1, {}, 2, {}, 2, {}, 2, {}};
    return i;
}

// One child for each kind of drawable, with variants where a field chooses another path. The data
// ids 10 to 18 are distinct, so that Run can address a single node by its id.
std::vector<uint8_t> DrawableSet() {
    _qdtPrimitiveInfo primitive{2, 5.0f, 1.0f, 4, 2.0f, 1.0f, 2.0f, -1.0f, 0, 100, 0, 0.0f, 1};
    // The same primitive with the draw manager switched off, so that both settings are drawn in
    // the same frames.
    _qdtPrimitiveInfo fixed = primitive;
    fixed.useDrawManager = 0;
    _qdtSolidInfo cylinder{6, QDT_SOLID_CYLINDER, 1.0f, {2.0f}, {5.0f}, 0, 0, 128, 32, 0, 0, 1, 2};
    // The size members can hold a float or an integer. The cylinder sets floats, the sphere
    // integers through .i, and the ring one of each.
    _qdtSolidInfo ring{0, QDT_SOLID_RING, 1.0f, {2.0f}, {.i = 6}, 3, 0, 0, 0, 1, 0, 0, 0};
    _qdtSolidInfo sphere{0, QDT_SOLID_SPHERE, 1.0f, {.i = 4}, {.i = 5}, 0, 0, 0, 0, 0, 0, 0, 0};
    _qdt2DPrimitiveInfo quad{3, 10, 20, -5.0f, 40, 30, 0.0f, 0.0f, 1.0f, 1.0f, 50, 60, 70, 80, 0x10, 1, 1};
    _qdt2DLocusBeltInfo belt{1, 6, 4, 8.0f, 2.0f, 255, 10, 1.0f, -0.5f};
    _qdtCounterInfo counter{};
    // Starts at 12.5 inside a range of -1000 to 1000; the fractional speed gives the two decimals
    // something to show.
    counter.initial = 12.5f, counter.maximum = 1000.0f, counter.minimum = -1000.0f, counter.speed = 37.25f;
    counter.decimals = 2;
    counter.glyphWidth = 8.0f, counter.glyphHeight = 12.0f, counter.decimalScale = 0.5f;
    counter.digitMode = 2;
    counter.grouping = 1;
    counter.over = {2, 3, 4, 1, {1, 2, 3}};
    counter.under = {1, -1, -1, 0, {0, 0, 0}};
    _qdtLensFlareInfo flare{};
    // Has to agree with the number of entries written under "flare_el" at the end of this
    // function.
    flare.elementCount = 2;
    flare.highestAlpha = 255;
    flare.lowestAlpha = 100;
    flare.margin = 30.0f;
    flare.innerRadius = 100.0f;
    flare.innerAlpha = 255;
    flare.outerRadius = 200.0f;
    flare.outerAlpha = 10;
    return Set({Child(QMX_NODE_TYPE_PRIMITIVE, WordsOf(primitive), 10), Child(QMX_NODE_TYPE_PRIMITIVE, WordsOf(fixed), 11),
                Child(QMX_NODE_TYPE_SOLID, WordsOf(cylinder), 12), Child(QMX_NODE_TYPE_SOLID, WordsOf(ring), 13),
                Child(QMX_NODE_TYPE_SOLID, WordsOf(sphere), 14), Child(QMX_NODE_TYPE_2D_PRIMITIVE, WordsOf(quad), 15),
                Child(QMX_NODE_TYPE_2D_LOCUS_BELT, WordsOf(belt), 16), Child(QMX_NODE_TYPE_COUNTER, WordsOf(counter), 17),
                Child(QMX_NODE_TYPE_LENS_FLARE, WordsOf(flare), 18, {{1, "flare_el"}})},
               [](ChunkBody& b) {
                   b.Label("flare_el");
                   // Each element is seven words. The first float is 0 for the first element and
                   // 0.5 for the second; the rest is the same in both.
                   for (int e = 0; e < 2; ++e) {
                       b.Float(0.5f * float(e)), b.Float(16.0f), b.Word(0xFF8040C0u);
                       b.Float(0.0f), b.Float(0.0f), b.Float(1.0f), b.Float(1.0f);
                   }
               });
}

// Four emitters: the plain and the keyed record, each in 3D and in 2D. The plain ones carry all
// their values in the record, while the keyed ones also point to the lists of KeyedListBlocks.
std::vector<uint8_t> ParticleSet() {
    _qdtParticleInfo particle = FuzzParticleRecord();
    particle.companionCount = 1;
    _qdt2DParticleInfo flat{};
    flat.maximumParticles = 16;
    flat.burstCount = 3;
    flat.burstCountStart = -1;
    flat.intervalStart = -1.0f;
    flat.width = 4.0f;
    flat.height = -1.0f;
    flat.deathMode = 1;
    flat.limit = 5.0f;
    flat.limitStart = -200000.0f;
    flat.prewarmSteps = 2;
    _qdtParticle2Info keyed = OneParticleInfo<_qdtParticle2Info>(1.0f, -1.0f);
    // Announces the one entry under "pp". The flat keyed record leaves this count at zero and so
    // gets no such pointer.
    keyed.partPairCount = 1;
    keyed.emissionShape = 7;
    keyed.shape1 = 0.5f;
    keyed.drawMode = 5;
    keyed.localSpace = 1;
    keyed.depthSort = 1;
    keyed.cellMode = 10;
    _qdt2DParticle2Info keyedFlat = OneParticleInfo<_qdt2DParticle2Info>(4.0f, -1.0f);
    keyedFlat.emissionShape = 3;
    keyedFlat.shape1 = 4.0f;
    // The number is the position in the record's words that receives the address of the labelled
    // block. Positions 1, 3, 5, 7 and 9 are the pointers that alternate with the counts in keys.
    const std::vector<std::pair<size_t, std::string>> lists = {{1, "ck"}, {3, "sk"}, {5, "ch"}, {7, "pk"}, {9, "spk"}};
    std::vector<std::pair<size_t, std::string>> withPairs = lists;
    withPairs.push_back({11, "pp"});
    return Set({Child(QMX_NODE_TYPE_PARTICLE, WordsOf(particle), 20), Child(QMX_NODE_TYPE_2D_PARTICLE, WordsOf(flat), 21),
                Child(QMX_NODE_TYPE_PARTICLE2, WordsOf(keyed), 22, withPairs),
                Child(QMX_NODE_TYPE_2D_PARTICLE2, WordsOf(keyedFlat), 23, lists)},
               KeyedListBlocks);
}

// Nodes that draw strips: a line, a locus belt, a locus flag and thunder. The line and the thunder
// point to key lists, whose lengths must match colorKeyCount and keyCount.
std::vector<uint8_t> StrandSet() {
    _qdtLineInfo line{};
    line.colorKeyCount = 2;
    line.points = 4;
    line.emitterShape = 3;
    line.box[0] = line.box[1] = line.box[2] = 1.0f;
    line.width = 1.0f;
    line.emissionTime = -1.0f;
    line.strandsPerEmission = 2;
    line.life = 2.0f;
    line.velocityMax[0] = 1.0f;
    line.colorLoop = 1;
    _qdtLocusBeltInfo belt{1, 1, 6, 4, 2.0f, 0.5f, 255, 0, 1.0f, 0.5f, 1, 1};
    _qdtLocusFlagInfo flag{};
    flag.interpolation = 1;
    flag.historyLength = 5;
    flag.segments = 4;
    flag.headAlpha = 255;
    flag.textureLength = 1.0f;
    // The two edges mirror each other, one along +y in red and the other along -y in blue, so that
    // the flag has a width between them.
    flag.edgeA = {2, 0, 0, -1, 2, 1.0f, {0.0f, 1.0f, 0.0f}, 0, 0xFFFF0000u};
    flag.edgeB = {0, 0, 0, -1, 1, 1.0f, {0.0f, -1.0f, 0.0f}, 0, 0xFF0000FFu};
    _qdtThunderInfo thunder{};
    thunder.keyCount = 3;
    thunder.segments = 6;
    thunder.flickerInterval = 1.0f;
    thunder.width = 2.0f;
    thunder.jitter = 1.0f;
    thunder.textureRepeat = 1.0f;
    thunder.growTime = 2.0f;
    thunder.holdTime = 1.0f;
    thunder.shrinkTime = 1.0f;
    thunder.interpolation = 1;
    return Set({Child(QMX_NODE_TYPE_LINE, WordsOf(line), 30, {{1, "line_keys"}}),
                Child(QMX_NODE_TYPE_LOCUS_BELT, WordsOf(belt), 31), Child(QMX_NODE_TYPE_LOCUS_FLAG, WordsOf(flag), 32),
                Child(QMX_NODE_TYPE_THUNDER, WordsOf(thunder), 33, {{1, "thunder_keys"}})},
               [](ChunkBody& b) {
                   b.Label("line_keys");
                   // Two keys of a float and a colour: 0.5 with black, then 0.5 with white. Bits
                   // lets the floats stand in the list of words.
                   for (uint32_t w : {Bits(0.5f), 0xFF000000u, Bits(0.5f), 0xFFFFFFFFu}) b.Word(w);
                   b.Label("thunder_keys");
                   for (int k = 0; k < 3; ++k) {
                       _qdtThunderKey key{};
                       // The keys lie at 0, 5 and 10 in the first coordinate.
                       key.boundA[0] = float(k) * 5.0f;
                       key.boundB[1] = 1.0f;
                       // Only the middle key refers to id 0; the outer two hold -1.
                       key.referenceId = k == 1 ? 0 : -1;
                       key.partIndex = -1;
                       key.colourA = 0xFFFFFFFFu;
                       key.widthFactor = 1.0f;
                       key.widthFactorMin = 0.5f;
                       for (uint32_t w : WordsOf(key)) b.Word(w);
                   }
               });
}

std::vector<uint8_t> EnvironmentSet() {
    // Two coloured essences followed by three of type 100 without a block. The list replaces the
    // material and texture that Child gives, since the lights take their colours from these
    // positions.
    const std::vector<SceneEssence> colours = {{101, {}, "colour1"}, {101, {}, "colour2"}, {100, {}}, {100, {}}, {100, {}}};
    SceneNode light = Child(QMX_NODE_TYPE_LIGHT, WordsOf(_qdtLightInfo{1, 0, 2, 1.0f, 5.0f, 9.0f}), 40);
    light.essences = colours;
    SceneNode point = Child(QMX_NODE_TYPE_LIGHT, WordsOf(_qdtLightInfo{-1, 1, 1, 1.0f, 5.0f, 9.0f}), 41);
    point.essences = colours;
    SceneNode fog = Child(QMX_NODE_TYPE_FOG, WordsOf(_qdtFogInfo{1, {1, 2, 3, 4}, 1, 0, 1}), 42);
    fog.essences = {{101, {}, "colour1"}};
    // A node of the same type as the root in Set, with a single zero word and no essences, for the
    // path on which a child has nothing to draw.
    SceneNode empty = Child(3, {0}, 43);
    empty.essences = {};
    return Set({light, point, fog, empty});
}

std::vector<FuzzSeed> Seeds() {
    return {{"drawables.fils", DrawableSet()},
            {"particles.fils", ParticleSet()},
            {"strands.fils", StrandSet()},
            {"environment.fils", EnvironmentSet()}};
}

// What the inputs share: the device and vertex buffer the frames draw with, and the traced heap
// whose byte count Run compares.
struct Runtime {
    IDirect3DDevice9* device = nullptr;
    IDirect3DVertexBuffer9* ring = nullptr;
    QmxHeapTrace* heap = nullptr;
};

// Takes the place of the runtime's message output, so that a damaged input does not flood the log.
void QuietMessages(int32_t, const char*) {}

// Builds the runtime on the first call and keeps it for the process; the static pointer is never
// deleted. The order matters: heap and device come first, then the effect system, and after it the
// managers and type tables that belong to it.
Runtime& Setup() {
    static Runtime* runtime = [] {
#if defined(VO_ASAN)
        // The runtime lives for the process; its objects are reachable only through arena memory,
        // which the leak checker does not scan.
        __lsan_disable();
#endif
        auto* r = new Runtime;
        FuzzQuietEngineOutput();
        // 128 << 20 is 134217728 bytes, 128 MiB. Installed before the effect system starts, so
        // that its allocations come from this heap and are counted.
        r->heap = FuzzInstallEffectHeap(128u << 20);
        r->device = FuzzRecordingDevice();
        xwPrimResetState();
        r->device->CreateVertexBuffer(1 << 20, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &r->ring,
                                      nullptr);
        // The size has to be that of the buffer created above, since the ring hands out positions
        // inside it.
        xwSetDynamicVertexBuffer(r->ring, 1 << 20);
        QmxEffectSystem_Start();
        // g_QmxEnv is used without a test, so this has to follow QmxEffectSystem_Start.
        g_QmxEnv->SetMessageCallback(QuietMessages);
        QmxCreateExtTextureManager();
        QmxCreateDirectXDevice(r->device, 640, 480);
        QmxRegisterNodeTypes();
        QmxRegisterEssenceTypes();
        QmxQuimbelDrawManager_CreateGlobal(512);
#if defined(VO_ASAN)
        // Pairs with the disable above, so only the set-up is exempt and leaks made by an input
        // are still reported.
        __lsan_enable();
#endif
        return r;
    }();
    return *runtime;
}

// One frame in a fixed order: finished trees go first, then the rest are updated and drawn. The
// flush comes after the player's passes because draws can be queued in the global draw manager.
void Frame(PxqPlayForester& player) {
    player.EraseFinished();
    player.Update();
    player.Draw(nullptr);
    player.EndFrame();
    QmxQuimbelDrawManager_FlushGlobal();
    if (g_QmxEnv != nullptr) g_QmxEnv->ReadRemoteInput(0);
}

// Adds the input as a set to a new player, runs frames with operations on single nodes and on all
// trees between them, and removes everything again. The heap must end where it began.
void Run(const uint8_t* data, size_t size) {
    Runtime& runtime = Setup();
    // Taken after Setup, so the runtime's own memory is part of the baseline and only what this
    // input leaves behind shows up as a difference.
    const int32_t before = runtime.heap->GetBytesInUse();
    // The same seed for every input, so that a failing one takes the same path when it is run
    // again.
    QmxSetRandSeed(1);
    {
        auto* player = new PxqPlayForester(nullptr);
        // The player copies what it accepts: libFuzzer's own buffer, so reads past it are seen.
        const int32_t id = player->AddData(data, uint64_t{size}, 1);
        // A negative id means that the set was refused; the player is then deleted without having
        // run a frame.
        if (id >= 0) {
            // The children are made by their parent's core during the frames, so the operations
            // below would find only the root without these.
            for (int32_t frame = 0; frame < 2; ++frame) Frame(*player);
            // The root and some children of the drawable, particle and strand seeds. No seed holds
            // them all, so each input also tries ids that match no node.
            for (int32_t dataId : {1, 10, 20, 22, 30, 33}) {
                player->SetColor(dataId, 0x80FF8040u, id);
                player->MakeChildrenNow(dataId, 0);
                player->SetEmission(dataId, 1, id);
            }
            player->ApplyColor();
            Frame(*player);
            // Restarts the set after its nodes were recoloured and given extra children, so that
            // the frame after it begins from a used state.
            player->Restart(id);
            Frame(*player);
            // Makes and at once erases children with no frame between, then removes the set. The
            // last frame runs on a player whose data is gone.
            player->MakeChildrenAll(1);
            player->EraseChildrenAll(1);
            player->RemoveData(id);
            Frame(*player);
        }
        delete player;
        // The draw manager is global and outlives the player, so it is emptied once more before
        // the heap is measured.
        QmxQuimbelDrawManager_FlushGlobal();
    }
    // Traps on a difference in either direction, which turns a leak inside the effect heap into a
    // crash the fuzzer can see. The leak checker does not scan that memory by itself.
    if (runtime.heap->GetBytesInUse() != before) __builtin_trap();
}

}  // namespace fuzz_effect_chunk_file

VO_FUZZ_TARGET(effect_chunk_file)
