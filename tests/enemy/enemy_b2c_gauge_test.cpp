/*
 * Takes an enemy's hit point gauge through creation, drawing, damage and removal, and reads the
 * outcome back from real 2D animation slots. The fixture registers a test form, loads the gauge
 * scene from a temporary folder and scripts the gauge parameters, from which the numbers expected
 * in the tests follow. Make records the enemies it creates, so that TearDown can release them
 * before the slots, the database and the form type go away. No frame loop runs here: the tests
 * call DrawHpGauge themselves, so a delay is counted in draws.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "enemy/enemy.h"
#include "enemy/enemy_form.h"
#include "scene/mgr/scene_mgr_services.h"
#include "support/platform/win32/temp_dir.h"
#include "support/ui2d/a2d_scene_loader.h"
#include "support/enemy/test_form.h"
#include "support/enemy/weapon_rig.h"
#include "support/framework/print_capture.h"
#include "ui2d/anim/a2d_manager.h"
#include "ui2d/anim/a2d_slots.h"
#include "ui2d/anim/aet_database.h"
#include "ui2d/file/file_manager.h"
#include "platform/cri/cri_kit.h"

using testsupport::RegisterTestForm;
using testsupport::UnregisterTestForm;

namespace {

constexpr int32_t kGaugeType = 56;
// An enemy with this id shows its gauge on the first draw although no visibility ray can hit here,
// while id 12 stays hidden through three draws.
constexpr int32_t kShownGaugeId = 411;

class EnemyB2CGaugeTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestForm(kGaugeType);
        {
            testsupport::PrintCapture quiet;  // no layer table in the test folder
            A2dMgr_InitSlots();
        }
        // The gauge slots' scene (set 3, scene 23), read from a folder of its own.
        const std::filesystem::path workingFolder = std::filesystem::current_path();
        std::filesystem::current_path(m_Dir.Path());
        FileManager_RestartForTest();
        ADXPC_SetupFileSystem(nullptr);
        const testing::AssertionResult loaded = testsupport::LoadA2dScenes(m_Dir, {{3, {23}}}, 3000.0f);
        // The working folder belongs to the whole process, so it is put back before the assertion,
        // which would otherwise leave SetUp with the temporary folder still current.
        std::filesystem::current_path(workingFolder);
        ASSERT_TRUE(loaded);
        m_Rig.Script(
            "ENEMY_B2C_HP_ANIM_DELAY = 3 ENEMY_B2C_HP_MAX_SCALE = 2 ENEMY_B2C_HP_MIN_SCALE = 1 "
            "ENEMY_B2C_HP_MAX_DISTANCE = 100 ENEMY_B2C_HP_Y_OFFSET = 1.5 ENEMY_B2C_HP_ANIM_SPEED = 0.5 "
            "ENEMY_HP_FACTOR_TWO_PLAYER = 1 ENEMY_B2C_HP = 100");
    }
    void TearDown() override {
        // The enemies go first, while the slots of their gauges and their form type still exist.
        for (Enemy* enemy : m_Enemies) enemy->Grabable::Release();
        A2dMgr_ReleaseAllSlots();
        a2d::FreeDatabase();
        FileManager_RestartForTest();
        ADXPC_ShutdownFileSystem();
        UnregisterTestForm(kGaugeType);
    }
    Enemy* Make(int32_t id) {
        Enemy* enemy = Enemy::Create(id, kGaugeType, SceneMgr_GetRootNode(), KaVector{0, 0, 0, 1},
                                     SceneNodeRotation{}, -1);
        EXPECT_NE(enemy, nullptr);
        m_Enemies.push_back(enemy);
        return enemy;
    }
    static bool Hidden(int32_t slot) { return a2d::EntityIsHidden(static_cast<uint32_t>(slot)); }

    testsupport::TempDir m_Dir;
    testsupport::WeaponRig m_Rig{KaVector{0.0f, 0.0f, 10.0f, 1.0f}};
    std::vector<Enemy*> m_Enemies;
};

TEST_F(EnemyB2CGaugeTest, GaugesTakeTheFirstFreeFrontSlotWithItsBackSlotTwentyBelow) {
    Enemy* first = Make(kShownGaugeId);
    first->CreateB2CHpGauge();
    EXPECT_EQ(first->GetGaugeFrontSlot(), 340);
    EXPECT_EQ(first->GetGaugeBackSlot(), 320);
    EXPECT_TRUE(A2dMgr_IsSlotUsed(340) && A2dMgr_IsSlotUsed(320));
    EXPECT_TRUE(Hidden(340) && Hidden(320));
    EXPECT_FLOAT_EQ(A2dMgr_GetSpeed(320), 0.5f);
    first->CreateB2CHpGauge();
    EXPECT_EQ(first->GetGaugeFrontSlot(), 340) << "a second call keeps the gauge";

    // The second enemy must step over 341. Its back slot is then 322, not the free 321, because
    // the back slot is tied to the front one by the fixed distance of 20.
    A2dMgr_CreateSlot(341, 0x20000, 7, 0);  // taken by someone else
    Enemy* second = Make(7);
    second->CreateB2CHpGauge();
    EXPECT_EQ(second->GetGaugeFrontSlot(), 342);
    EXPECT_EQ(second->GetGaugeBackSlot(), 322);

    // With 340 and 342 held by gauges and 341 by the slot above, this fills the front slots up to
    // 349, and the third enemy finds none.
    for (int32_t slot = 343; slot <= 349; ++slot) A2dMgr_CreateSlot(slot, 0x20000, 7, 0);
    Enemy* third = Make(8);
    third->CreateB2CHpGauge();
    EXPECT_EQ(third->GetGaugeFrontSlot(), -1) << "no free slot: no gauge";
    // Drawing an enemy without a gauge must simply return.
    third->DrawHpGauge();

    first->RemoveB2CHpGauge();
    EXPECT_FALSE(A2dMgr_IsSlotUsed(340));
    EXPECT_FALSE(A2dMgr_IsSlotUsed(320));
}

TEST_F(EnemyB2CGaugeTest, TheGaugeStaysHiddenUntilTheTankHasBeenSeen) {
    Enemy* unseen = Make(12);  // no physics world: the visibility ray never hits
    unseen->CreateB2CHpGauge();
    for (int i = 0; i < 3; ++i) unseen->DrawHpGauge();
    EXPECT_FALSE(unseen->IsGaugeShown());
    EXPECT_TRUE(Hidden(unseen->GetGaugeFrontSlot()));
    EXPECT_TRUE(Hidden(unseen->GetGaugeBackSlot()));

    Enemy* shown = Make(kShownGaugeId);
    shown->CreateB2CHpGauge();
    shown->DrawHpGauge();
    EXPECT_TRUE(shown->IsGaugeShown());
    EXPECT_FALSE(Hidden(shown->GetGaugeFrontSlot())) << "in the middle of the screen";
    EXPECT_FALSE(Hidden(shown->GetGaugeBackSlot()));
    // The anchor, raised by 1.5, is sqrt(10 * 10 + 1.5 * 1.5) from the eye, of a range of 100.
    const float* scale = a2d::EntityGetScale(static_cast<uint32_t>(shown->GetGaugeFrontSlot()));
    // The scale falls linearly with distance from the scripted maximum 2 to the minimum 1: (1 -
    // 0.1011) * (2 - 1) + 1 is about 1.899.
    EXPECT_NEAR(scale[0], (1.0f - 10.1118746f / 100.0f) * 1.0f + 1.0f, 1e-4f);
}

TEST_F(EnemyB2CGaugeTest, TheBackBarTrailsAHitByTheDelayAndTheBarBreaksUpAtZero) {
    Enemy* tank = Make(kShownGaugeId);
    tank->CreateB2CHpGauge();
    const int32_t front = tank->GetGaugeFrontSlot(), back = tank->GetGaugeBackSlot();
    tank->DrawHpGauge();
    EXPECT_FLOAT_EQ(A2dMgr_GetEndFrame(front), 0.0f) << "full";
    tank->ApplyDamage(50.0f);
    for (int draw = 1; draw <= 3; ++draw) {
        tank->DrawHpGauge();
        // The end frame is the lost share of the hit points times 99, so 50 of 100 gives 49.5. The
        // front bar takes it on the first draw after the hit.
        EXPECT_FLOAT_EQ(A2dMgr_GetEndFrame(front), 49.5f) << draw;
        EXPECT_FLOAT_EQ(A2dMgr_GetEndFrame(back), 0.0f) << "the back bar waits, draw " << draw;
    }
    tank->DrawHpGauge();
    EXPECT_FLOAT_EQ(A2dMgr_GetEndFrame(back), 49.5f) << "and catches up after the delay";

    tank->ForceReduceHpToPercent(0.0f);
    ASSERT_LE(tank->GetHitPoints(), 0.0f);
    tank->DrawHpGauge();
    // At zero hit points both bars are sent to frame 99 on the very next draw, without the wait of
    // three draws seen above.
    EXPECT_FLOAT_EQ(A2dMgr_GetEndFrame(back), 99.0f);
    EXPECT_FLOAT_EQ(A2dMgr_GetEndFrame(front), 99.0f);
    // Nothing plays the animation in this test, so the back bar is put on its last frame by hand.
    // That arrival is what lets the next draw extend the front bar from 99 to 119.
    A2dMgr_SetFrame(back, 99.0f);
    tank->DrawHpGauge();
    EXPECT_FLOAT_EQ(A2dMgr_GetEndFrame(front), 119.0f) << "the break-up once the back bar is empty";
}

}  // namespace
