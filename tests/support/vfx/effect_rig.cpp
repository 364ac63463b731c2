#include "support/vfx/effect_rig.h"

#include <gtest/gtest.h>

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "effect/core/qmx_node_record.h"
#include "effect/scene/qdt_root.h"
#include "effect/scene/qmx_effect_system.h"
#include "effect/scene/qmx_qdt_dispatcher.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "game/data_mgr.h"
#include "game/job_mgr.h"
#include "game/script_mgr.h"
#include "render/light_mgr.h"
#include "render/render_channel_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/system/ka_system.h"
#include "datakit/chunk_writer.h"
#include "datakit/bank_writer.h"
#include "datakit/sprite_effect_writer.h"
#include "support/game/bank_fixture.h"
#include "support/scenegfx/layer_fixture.h"

namespace testsupport {

namespace {

SceneNode LoggingRecord(int32_t id) {
    SceneNode node;
    node.type = kLoggingNodeType;
    node.base.dataId = id;
    return node;
}

std::vector<uint8_t> SetOf(const std::vector<SceneNode>& nodes) {
    return MakeFils({{"nodes.pfn", NodeTableFile(nodes)},
                     {"res.pfr", ResourceTableFile({{"r", "r.dds", {1, 2, 3, 4}}})}});
}

}  // namespace

std::vector<uint8_t> FinishingEffectSet(int32_t id, float childLife) {
    SceneCoreParams rootParams;
    rootParams.SetEndMode(childLife > 0 ? 2 : 0);
    SceneNode root = LoggingRecord(id);
    root.base.coreType = 4;
    root.base.coreParams = rootParams.Words();
    SceneCoreParams childParams;
    childParams.life = childLife;
    SceneNode child = LoggingRecord(id + 100);
    child.base.coreType = 2;
    child.base.coreParams = childParams.Words();
    child.base.flags |= QMX_NODE_FLAG_SCHEDULED;
    root.children = {child};
    return SetOf({root});
}

std::vector<uint8_t> EndlessEffectSet(int32_t id) {
    return FinishingEffectSet(id, -1.0f);
}

EffectRig::EffectRig(int32_t userParamCount) {
    m_Layer = std::make_unique<LayerSession>(userParamCount, 16);
    EXPECT_TRUE(m_Layer->Started());
    QmxEffectSystem_Start();
    EXPECT_EQ(QmxRegisterNodeTypes(), 1);
    QmxQdtDispatcher::Register(&LoggingNode::Create, &LoggingNode::TypeId);
    LoggingNode::s_Log = &m_Log;
    EXPECT_TRUE(RenderChannels_Create());
    CameraTable_Create();
    EXPECT_TRUE(ScriptMgr_Init());
    g_CPauseMgr.Init();
    FrameTimer_Init({0, 1, 5, 20, 5});
    FrameTimer_Get()->m_DeltaFrames = 1.0f;
    GameSpeed = 1.0f;
    m_Folder = std::make_unique<BankFolder>();
    m_Tasks = std::make_unique<MlTaskSystem>();
    m_Root = new MlTask(m_Tasks.get());
    EXPECT_NE(LightMgr_Create(m_Root), nullptr);
    EXPECT_NE(SceneMgr_Create(m_Root), nullptr);
}

EffectRig::~EffectRig() {
    m_Tasks.reset();
    // Released containers are swept by the folder's teardown, so they go before it.
    CameraTable_Destroy();
    RenderChannels_Destroy();
    m_Folder.reset();
    FrameTimer_Term();
    GameSpeed = 1.0f;
    g_CPauseMgr.Init();
    ScriptMgr_Release();
    LoggingNode::s_Log = nullptr;
    QmxEffectSystem_End();
    m_Layer.reset();
}

bool EffectRig::LoadCommonBank(const std::map<int32_t, std::vector<uint8_t>>& sets) {
    const std::vector<uint8_t> bytes = EffectBankBytes(sets, BankEntry("KHSL", PlainPayload(16)));
    return !bytes.empty() && LoadCommonBankBytes(bytes);
}

bool EffectRig::LoadCommonBankBytes(const std::vector<uint8_t>& bytes) {
    m_Folder->WriteRaw(2, bytes);
    JobMgr_RequestLoadBank(2, 0, 1);
    m_Folder->RunUntilIdle();
    return DataMgr_IsBankLoaded(2);
}

KaContainer* EffectRig::Data(int32_t index) const {
    return DataMgr_GetCameraMotion(2, index);
}

void EffectRig::Frame() {
    RunTaskPhases();
    EndLayerFrame();
}

void EffectRig::RunTaskPhases() {
    m_Tasks->RunPre();
    m_Tasks->RunMain();
    m_Tasks->RunDraw();
    m_Tasks->RunPost();
}

void EffectRig::EndLayerFrame() {
    // As the program's frame ends: every environment's entries go, and with them the layer's frame
    // memory (entry records and primitive vertices), which would otherwise fill up after some
    // dozens of frames and leave later draws without their records.
    for (int32_t c = 0; c < kRenderChannelCount; ++c) {
        if (KaEnv* env = RenderChannel_GetEnv(c)) env->ResetFrame();
    }
    KaEndFrame();
}

void EffectRig::Frames(int32_t count) {
    for (int32_t i = 0; i < count; ++i) Frame();
}

void EffectRig::ShutDownScene() {
    m_Tasks.reset();
    m_Root = nullptr;
}

void EffectRig::SetDelta(float frames) {
    FrameTimer_Get()->m_DeltaFrames = frames;
}

}  // namespace testsupport
