// The scope mask through the stage-script functions over the real 2D animation slots: a written
// animation set holds the scene of slot 141, which the camera mask creates paused at frame 0, moves
// to the frames a script sets, and releases; the spine mask's task plays its ranges there.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/task/ml_task_system.h"
#include "player/snipe/scope_mask.h"
#include "player/snipe/spine_mask.h"
#include "support/framework/task_frame.h"
#include "support/platform/win32/temp_dir.h"
#include "support/script/script_test_state.h"
#include "datakit/aet_writer.h"
#include "support/ui2d/ui2d_data_session.h"
#include "ui2d/anim/a2d_manager.h"
#include "ui2d/anim/a2d_slots.h"
#include "ui2d/anim/aet_database.h"
#include "ui2d/file/file_manager.h"

namespace {

using namespace testsupport;

// Members are destroyed in reverse order, so the task system goes before the session and the
// temporary directory its data came from.
class ScopeMaskSlotTest : public testing::Test {
protected:
    void SetUp() override {
        // The game's own slot table, with the layer each slot shows.
        ASSERT_TRUE(m_Session.Start(m_Dir));
        A2dMgr_InitSlots();
        ASSERT_NE(A2dMgr_GetSlotDef(kScopeMaskSlot)->layerId, 0xFFFFFFFFu) << "the table names the mask's layer";
        const A2dSlotDef* def = A2dMgr_GetSlotDef(kScopeMaskSlot);
        ASSERT_NE(def, nullptr);
        // A scene id packs the set into the upper 16 bits and the scene into the lower 16:
        // 0x00050003 would be scene 3 of set 5.
        const uint32_t set = static_cast<uint32_t>(def->sceneId) >> 16;
        const uint32_t scene = static_cast<uint32_t>(def->sceneId) & 0xFFFF;
        // WriteAnimation numbers its scenes from 1 and is given this value as their count, so the
        // slot's scene is the last one written and 0 would give an empty set.
        ASSERT_GT(scene, 0u);
        WriteAnimation(set, scene, def->layerId);
        TaskA2dManager_Create(new MlTask(&m_Tasks));
    }
    void TearDown() override {
        // Tasks are killed and cleaned up while the session still runs; it stops last.
        m_Tasks.KillRoots();
        m_Tasks.RunCleanUp();
        SpineMask_ResetForTest();
        m_Session.Stop();
    }
    // A set whose scenes run 400 frames, one layer each with the slot's layer id.
    void WriteAnimation(uint32_t set, uint32_t sceneCount, uint32_t layerId) {
        AetSceneSpec scene;
        // Long enough for every frame the tests reach, the highest being 211.
        scene.endFrame = 400;
        AetVideoSpec video;
        video.width = 4, video.height = 4;
        scene.videos = {video};
        AetLayerSpec layer;
        layer.id = layerId;
        layer.source = 0;
        layer.endFrame = 400;
        scene.compositions = {{{layer}}};
        std::vector<AetDbScene> entries;
        for (uint32_t id = 1; id <= sceneCount; ++id) entries.push_back({id, "S" + std::to_string(id)});
        // The archive name in this entry must match the file written next, and the number of
        // entries the number of scenes in it. Both files have to be in place before the database
        // is read.
        m_Dir.Write("fs/auth2d/aetdb.bin", BuildAetDatabase({{set, "SET_MASK", "aet_mask.farc", 0, entries}}));
        m_Dir.Write("fs/auth2d/aet_mask.farc",
                    BuildAetSetArchive(BuildAetBin(std::vector<AetSceneSpec>(sceneCount, scene)).bytes));
        a2d::InitDatabase();
        a2d::LoadSet(set);
        // UpdateSetLoad stays true while the set is loading and each file step moves it on. The
        // limit of 1000 turns a load that does not finish into a failed ASSERT instead of a hang.
        for (int i = 0; i < 1000 && a2d::UpdateSetLoad(set); ++i) FileManager_Step();
        ASSERT_TRUE(a2d::IsSetLoaded(set));
    }
    void Frame() { RunTaskFrame(m_Tasks); }
    // A failed ASSERT here leaves only this helper: the test is marked failed but carries on.
    void Call(ScriptTestState& lua, const std::string& code) {
        const ScriptRun run = lua.Run(code);
        ASSERT_EQ(run.status, 0) << code << ": " << run.message;
    }

    TempDir m_Dir;
    Ui2dDataSession m_Session;
    MlTaskSystem m_Tasks;
};

TEST_F(ScopeMaskSlotTest, TheCameraMaskHoldsTheFramesTheScriptSetsUntilReleased) {
    ScriptTestState lua;
    Call(lua, "UICreateCameraMask()");
    ASSERT_TRUE(A2dMgr_IsSlotUsed(kScopeMaskSlot));
    EXPECT_TRUE(A2dMgr_IsPaused(kScopeMaskSlot));
    EXPECT_EQ(A2dMgr_GetFrame(kScopeMaskSlot), 0.0f);
    // Filled with -1 so that the zeros checked below must have been written by the call.
    float position[3] = {-1.0f, -1.0f, -1.0f};
    A2dMgr_GetPosition(kScopeMaskSlot, position);
    EXPECT_EQ(position[0], 0.0f);
    EXPECT_EQ(position[1], 0.0f);
    // A playing animation would have moved on by five frames; the same wait after the script sets
    // 24 shows that the slot is still paused.
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(A2dMgr_GetFrame(kScopeMaskSlot), 0.0f) << "paused";

    Call(lua, "UICameraMaskSetFrame(24)");
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(A2dMgr_GetFrame(kScopeMaskSlot), 24.0f);

    Call(lua, "UIDestroyCameraMask()");
    EXPECT_FALSE(A2dMgr_IsSlotUsed(kScopeMaskSlot));
    Call(lua, "UIDestroyCameraMask()\nUICameraMaskSetFrame(3)");  // an empty slot: nothing
    EXPECT_FALSE(A2dMgr_IsSlotUsed(kScopeMaskSlot));
}

TEST_F(ScopeMaskSlotTest, TheSpineMaskTakesTheSlotOverAndReleasesItAfterTheFadeOut) {
    ScriptTestState lua;
    Call(lua, "UISpineZoomOut()\nUIUnuseSpineMask()");
    EXPECT_FALSE(A2dMgr_IsSlotUsed(kScopeMaskSlot)) << "no spine-mask task";
    // Gives the mask's task a parent to be created under. Before this, the calls above have no
    // task to act on and leave the slot empty.
    SpineMask_SetParentForTest(new MlTask(&m_Tasks));
    Call(lua, "UIUseSpineMask()");
    ASSERT_TRUE(A2dMgr_IsSlotUsed(kScopeMaskSlot));
    EXPECT_FALSE(A2dMgr_IsPaused(kScopeMaskSlot));
    // The task sets the frame; the playing animation then advances one frame.
    Frame();
    EXPECT_EQ(A2dMgr_GetFrame(kScopeMaskSlot), 150.0f + 1.0f) << "the zoomed loop";
    Call(lua, "UISpineZoomOut()");
    // The new range starts on the very next frame, at 210, without waiting for the zoomed loop to
    // end.
    Frame();
    EXPECT_EQ(A2dMgr_GetFrame(kScopeMaskSlot), 210.0f + 1.0f);
    Call(lua, "UIUnuseSpineMask()");
    Frame();
    EXPECT_EQ(A2dMgr_GetFrame(kScopeMaskSlot), 30.0f + 1.0f) << "the fade-out reads the fade-in backwards";
    // With the frame already run this makes 30, the length of a fade that starts at frame 30 and
    // counts down, after which the slot is free.
    for (int i = 0; i < 29; ++i) Frame();
    EXPECT_FALSE(A2dMgr_IsSlotUsed(kScopeMaskSlot));
    Call(lua, "UIUseSpineMask()");
    EXPECT_TRUE(A2dMgr_IsSlotUsed(kScopeMaskSlot)) << "the task is used again";
}

}  // namespace
