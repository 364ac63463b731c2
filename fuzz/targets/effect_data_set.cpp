// Effect data sets as a resource bank hands them to the game's effects: a data container over the
// bytes (a "FILS" set whose size word the bank raised), effects made from it on a node under the
// scene root (a plain effect and one that fades out), and frames of the scene's tasks until they
// are removed and the container released.
#include <cstring>

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "datakit/chunk_writer.h"
#include "datakit/scene_data_writer.h"
#include "effect/core/qmx_heap.h"
#include "effect/core/qmx_heap_trace.h"
#include "effect/core/qmx_node_record.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qdt_particle.h"
#include "effect/scene/qdt_primitive.h"
#include "effect/scene/qdt_root.h"
#include "effect/scene/qdt_solid.h"
#include "effect/scene/qmx_effect_system.h"
#include "framework/memory/arena.h"
#include "framework/memory/vo_memory.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "fuzz_arena.h"
#include "effect_heap.h"
#include "effect_seed_records.h"
#include "fuzz_target.h"
#include "game/data_container.h"
#include "game/data_mgr.h"
#include "game/script_mgr.h"
#include "render/light_mgr.h"
#include "render/render_channel_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/system/ka_system.h"
#include "util/memory/address_sanitizer.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"
#include "vfx/effect/plix_effect_variants.h"

#if defined(VO_ASAN)
#include <sanitizer/lsan_interface.h>
#endif

namespace fuzz_effect_data_set {

using testsupport::ChunkBody;
using testsupport::SceneCoreParams;
using testsupport::SceneNode;

SceneNode Child(uint32_t type, std::vector<uint32_t> words, int32_t dataId, float life) {
    SceneNode node;
    node.type = type;
    node.essences = {{101, {}, "mat"}, {300, {}, "tex"}};
    node.typeData = std::move(words);
    node.base.dataId = dataId;
    SceneCoreParams params;
    params.life = life;
    node.base.coreType = 2;
    node.base.coreParams = params.Words();
    node.base.flags |= QMX_NODE_FLAG_SCHEDULED;
    return node;
}

// A set of one tree (a null root whose core makes the children) as the bank hands it over: the
// file list's size word raised by the bank's extra.
std::vector<uint8_t> BankSet(std::vector<SceneNode> children, int32_t endMode, std::string treeName) {
    SceneNode root;
    root.type = 3;
    root.base.dataId = 1;
    SceneCoreParams params;
    params.SetEndMode(endMode);
    root.base.coreType = 4;
    root.base.coreParams = params.Words();
    root.children = std::move(children);
    root.treeName = std::move(treeName);
    testsupport::ChunkFileWriter writer(16);
    ChunkBody& b = testsupport::AddNodeTable(writer, {root}).body;
    b.Align(4);
    b.Label("mat");
    b.Word(0xFF8040C0u);
    b.Label("tex");
    for (int i = 0; i < 13; ++i) b.Word(0);
    std::vector<uint8_t> bytes = testsupport::MakeFils(
        {{"nodes.pfn", writer.Bytes()}, {"res.pfr", testsupport::ResourceTableFile({{"r", "r.dds", {1, 2, 3, 4}}})}});
    testsupport::WriteWord(bytes, 4, testsupport::ReadWord(bytes, 4) + DATA_MGR_FILE_LIST_EXTRA);
    return bytes;
}

std::vector<FuzzSeed> Seeds() {
    _qdtPrimitiveInfo primitive{2, 5.0f, 1.0f, 4, 2.0f, 1.0f, 2.0f, -1.0f, 0, 100, 0, 0.0f, 1};
    _qdtSolidInfo cylinder{6, QDT_SOLID_CYLINDER, 1.0f, {2.0f}, {5.0f}, 0, 0, 128, 32, 0, 0, 1, 2};
    const _qdtParticleInfo particle = FuzzParticleRecord();
    return {
        {"finishing.bin", BankSet({Child(QMX_NODE_TYPE_PRIMITIVE, WordsOf(primitive), 10, 2.0f)}, 2, "")},
        {"endless.bin", BankSet({Child(QMX_NODE_TYPE_PARTICLE, WordsOf(particle), 20, -1.0f),
                                 Child(QMX_NODE_TYPE_SOLID, WordsOf(cylinder), 21, 3.0f)},
                                0, "named")},
        {"empty_root.bin", BankSet({}, 0, "")},
    };
}

struct Scene {
    MlTaskSystem* tasks = nullptr;
    MlTask* root = nullptr;
};

// The scene of the effect tests' rig: the layer over a work area of its own, the effect runtime
// on an arena heap, the render channels, the camera table, the script and pause managers, a
// stepping frame clock, and the light and scene managers under a task root.
Scene& Setup() {
    static Scene* scene = [] {
#if defined(VO_ASAN)
        // The scene lives for the process; much of it is reachable only through arena memory,
        // which the leak checker does not scan.
        __lsan_disable();
#endif
        FuzzQuietEngineOutput();
        FuzzInstallEffectHeap(64u << 20);
        KaInitBlock block{};
        block.frameRate = 60.0f;
        block.displayMode = 1;
        block.screenWidth = block.backBufferWidth = 1280;
        block.screenHeight = block.backBufferHeight = 720;
        block.userParamCount = 4;
        block.objectHeapSize = 16u << 20;
        block.textureHeapSize = 64 * 1024;
        block.entryWorkSize = 1024 * 1024;
        block.generalHeapSize = 16u << 20;
        block.debugTextCharCapacity = 16;
        block.debugTextFormatSize = 64;
        block.tempAreaSize = 64 * 1024;
        void* area = VoMemAllocAligned(static_cast<size_t>(KaGetWorkAreaSize(&block)), 64);
        KaInit(0, 0, 0, &block, area);
        QmxEffectSystem_Start();
        QmxRegisterNodeTypes();
        RenderChannels_Create();
        CameraTable_Create();
        ScriptMgr_Init();
        g_CPauseMgr.Init();
        FrameTimer_Init({0, 1, 5, 20, 5});
        FrameTimer_Get()->m_DeltaFrames = 1.0f;
        GameSpeed = 1.0f;
        auto* s = new Scene;
        s->tasks = new MlTaskSystem();
        s->root = new MlTask(s->tasks);
        LightMgr_Create(s->root);
        SceneMgr_Create(s->root);
#if defined(VO_ASAN)
        __lsan_enable();
#endif
        return s;
    }();
    return *scene;
}

void Frame(Scene& scene) {
    scene.tasks->RunPre();
    scene.tasks->RunMain();
    scene.tasks->RunDraw();
    scene.tasks->RunPost();
    for (int32_t c = 0; c < kRenderChannelCount; ++c) {
        if (KaEnv* env = RenderChannel_GetEnv(c)) env->ResetFrame();
    }
    KaEndFrame();
}

void Run(const uint8_t* data, size_t size) {
    Scene& scene = Setup();
    if (size > UINT32_MAX) return;
    QmxSetRandSeed(1);
    // The container keeps a copy of exactly the bytes the bank entry holds.
    auto* container = new CDataContainer(data, static_cast<uint32_t>(size));
    const KaVector scale{1.0f, 1.0f, 1.0f, 1.0f};
    auto* node = new ::SceneNode(SceneMgr_GetRootNode(), KaVector{0.0f, 0.0f, 5.0f, 1.0f}, SceneNodeRotation{});
    PlixEffect* effect = nullptr;
    PlixEffect_Create(&effect, 0, container, node, 11, scale, 0.0f);
    PlixEffectWithFade* fading = nullptr;
    PlixEffectWithFade_Create(&fading, 0, container, node, 3.0f, 1.0f, 12, scale, 0.0f);
    node->Release();
    for (int32_t frame = 0; frame < 4; ++frame) Frame(scene);
    effect->Stop();
    Frame(scene);
    for (PlixEffect* e : {static_cast<PlixEffect*>(effect), static_cast<PlixEffect*>(fading)}) {
        e->RemoveFromScene();
        e->Release();
    }
    Frame(scene);
    container->Release();
    Frame(scene);
}

}  // namespace fuzz_effect_data_set

VO_FUZZ_TARGET(effect_data_set)
