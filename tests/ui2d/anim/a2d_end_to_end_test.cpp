/*
 * Carries one slot's animation from files on disk to a recorded draw batch. The sprite set,
 * animation database, set archive and slot table are written to a temporary folder and loaded, and
 * the manager task then plays the slot. The draw phase queues a sprite, drawing layer 0 turns the
 * queue into primitives, and their corners and texture coordinates are measured. The slot table
 * must be written before the slots are initialised, and the set loaded before a slot is created.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "../sprite/sprite_draw_fixture.h"
#include "anim_fixture.h"
#include "framework/memory/arena.h"
#include "framework/task/ml_task_system.h"
#include "platform/cri/cri_kit.h"
#include "support/platform/win32/temp_dir.h"
#include "ui2d/anim/a2d_manager.h"
#include "ui2d/anim/a2d_slots.h"
#include "ui2d/anim/aet_database.h"
#include "ui2d/file/file_manager.h"
#include "ui2d/sprite/spr_draw_queue.h"
#include "ui2d/sprite/spr_mgr.h"

using namespace testsupport;

namespace {

// The game's frame order for 2D animation: the manager's Draw phase queues, the layer step draws.
class A2dEndToEndTest : public spritetest::SpriteDrawTest {
protected:
    void SetUp() override {
        SpriteDrawTest::SetUp();
        ASSERT_TRUE(arena::Init());
        // The working directory belongs to the whole process, so it is kept here and put back in
        // TearDown; later tests would otherwise run in this test's folder.
        m_SavedFolder = std::filesystem::current_path();
        std::filesystem::current_path(m_Dir.Path());
        FileManager_RestartForTest();
        ADXPC_SetupFileSystem(nullptr);
        animtest::LoadAnimSprites(m_Dir);
        ASSERT_TRUE(SprMgr_IsSetLoaded(animtest::kSpriteSet));
        AetLayerSpec layer;
        layer.transform.positionX = Const(100);
        layer.transform.positionY = Const(50);
        m_Dir.Write("fs/auth2d/aetdb.bin", BuildAetDatabase({{3, "SET_HUD", "aet_hud.farc", 0, {{20, "HUD"}}}}));
        m_Dir.Write("fs/auth2d/aet_hud.farc", BuildAetSetArchive(BuildAetBin({animtest::OneVideoScene(layer)}).bytes));
        std::string table;
        // One "slot layer" line for each slot from 0 up; a table that misses a slot would be
        // refused and slot 40 would not play layer 10.
        for (int32_t slot = 0; slot < kA2dSlotCount; ++slot) table += std::to_string(slot) + " 10\n";
        m_Dir.Write("fs/auth2d/slot_layers.txt", table);
        a2d::InitDatabase();
        a2d::LoadSet(3);
        // UpdateSetLoad answers true while work remains. The bound of 1000 turns a stuck load into
        // a failed assertion below instead of a hang.
        for (int i = 0; i < 1000 && a2d::UpdateSetLoad(3); ++i) FileManager_Step();
        ASSERT_TRUE(a2d::IsSetLoaded(3));
        A2dMgr_InitSlots();
        TaskA2dManager_Create(new MlTask(&m_Tasks));
    }
    void TearDown() override {
        A2dMgr_ResetAllSlots();
        a2d::FreeDatabase();
        SprMgr_ClearQueues();
        SprMgr_UnloadAll();
        FileManager_RestartForTest();
        ADXPC_ShutdownFileSystem();
        std::filesystem::current_path(m_SavedFolder);
        SpriteDrawTest::TearDown();
    }

    TempDir m_Dir;
    std::filesystem::path m_SavedFolder;
    MlTaskSystem m_Tasks;
};

TEST_F(A2dEndToEndTest, ASlotsAnimationReachesTheRecordedBatch) {
    A2dMgr_CreateSlot(40, 0x20000, 7, 0);  // set 3 scene 20, layer 10
    A2dMgr_SetFrame(40, 1);                 // source 1
    m_Tasks.RunDraw();
    SprMgr_DrawLayer(0);
    const std::vector<const KaPrimRun*> runs = Runs(m_OtherEnv);
    ASSERT_EQ(runs.size(), 1u);
    const KaPrimStoredPCT* v = Vertices(runs[0]);
    ASSERT_GE(runs[0]->count, 4);
    // Extremes over the whole run make the check independent of the order in which the corners are
    // stored.
    float minX = v[0].x, maxX = v[0].x, minY = v[0].y, maxY = v[0].y, minU = v[0].u;
    for (int32_t i = 1; i < runs[0]->count; ++i) {
        minX = std::min(minX, v[i].x), maxX = std::max(maxX, v[i].x);
        minY = std::min(minY, v[i].y), maxY = std::max(maxY, v[i].y);
        minU = std::min(minU, v[i].u);
    }
    // The 8 x 8 sprite at the layer's position; its texture rectangle starts at x = 10 of 64.
    EXPECT_NEAR(minX, 100.0f, 1e-3);
    EXPECT_NEAR(maxX, 108.0f, 1e-3);
    EXPECT_NEAR(minY, 50.0f, 1e-3);
    EXPECT_NEAR(maxY, 58.0f, 1e-3);
    EXPECT_NEAR(minU, 10.0f / 64.0f, 1e-4);
    // Released, the slot queues nothing in the next frame.
    A2dMgr_ReleaseSlot(40);
    // The bucket is read before any layer step: 0 is the layer drawn above, 7 the priority given
    // to CreateSlot.
    m_Tasks.RunDraw();
    EXPECT_TRUE(SprMgr_GetBucket(0, 7)->empty());
}

}  // namespace
