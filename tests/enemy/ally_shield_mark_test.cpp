/*
 * Tests the shield mark shown over an ally: its animation phases, its warning sound, the scenes
 * that suppress it, its screen position and scale, and what happens when slots run out. On Show a
 * mark takes a pair of 2D animation slots, ten apart; it follows body part 2 of its form while its
 * owner calls Tick and then Update, and gives the pair back when it goes idle or is destroyed. The
 * fixture supplies loaded slots, camera 9, a script variable for the scale and a settable game
 * clock.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "enemy/ally_shield_mark.h"
#include "enemy/enemy_form.h"
#include "app/frame_timer.h"
#include "game/game_mgr_services.h"
#include "game/script_mgr.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/screen/ka_screen.h"
#include "support/enemy/weapon_rig.h"
#include "support/platform/win32/temp_dir.h"
#include "support/ui2d/a2d_scene_loader.h"
#include "ui2d/anim/a2d_manager.h"
#include "ui2d/anim/a2d_slots.h"

namespace {

// A form whose body part 2 stands at a chosen world point (no enemy record).
class AllyForm : public EnemyForm {
public:
    AllyForm() : EnemyForm(nullptr) {}
    int32_t GetTypeId() const override { return 41; }
    // Other body parts sit at the origin, so using the wrong one would show up in the position
    // test.
    void GetBodyPartWorldMatrix(int32_t bodyPart, KaMatrix* out) override {
        KaMatrixIdentity(out);
        if (bodyPart != 2) return;
        out->m[12] = at.x, out->m[13] = at.y, out->m[14] = at.z;
    }
    KaVector at{0.0f, 0.0f, -20.0f, 1.0f};
};

class ClockedGame : public GmMgrQueries {
public:
    // Installs itself as the global source of game queries for as long as it lives, so Show reads
    // the stage, scene and frame set here.
    ClockedGame() { GmMgr_SetQueries(this); }
    ~ClockedGame() override { GmMgr_SetQueries(nullptr); }
    int32_t GetChapterNo() override { return 0; }
    int32_t GetSceneNo() override { return scene; }
    int32_t GetStageNo() override { return stage; }
    uint64_t GetFrameCount() override { return frame; }
    int32_t stage = 0;
    int32_t scene = 1;
    uint64_t frame = 1000;
};

class AllyShieldMarkTest : public testing::Test {
protected:
    void SetUp() override {
        std::vector<int32_t> markSlots;
        for (int32_t slot = kAllyShieldFirstSlot; slot < kA2dSlotCount; ++slot) markSlots.push_back(slot);
        ASSERT_TRUE(m_Slots.Start(m_Dir, markSlots, 3000.0f));
        CameraTable_Create();
        ASSERT_TRUE(ScriptMgr_Init());
        ASSERT_TRUE(RunScriptString("ENEMY_SHIELD_SCALE_RATIO = 0.01"));
        KaCamera* camera = CameraTable_GetCamera(9);
        camera->SetFovy(10923);
        camera->SetNear(0.1f);
        camera->SetFar(1000.0f);
        const KaVector eye{0, 0, 0, 1}, target{0, 0, -10, 1};
        camera->SetPositionTarget(&eye, &target);
        // The warning window is shared by all marks and outlives them, so without this reset one
        // test could silence the next.
        AllyShieldMark::ResetWarning();
    }
    void TearDown() override {
        ScriptMgr_Release();
        CameraTable_Destroy();
        m_Slots.Stop();
    }
    // A real-time frame of the owner: its update then its draw.
    void OwnerFrame(AllyShieldMark& mark) {
        mark.Tick();
        mark.Update();
    }

    testsupport::TempDir m_Dir;
    testsupport::A2dSlotData m_Slots;
    ClockedGame m_Game;
    testsupport::RecordingSounds m_Sounds;
};

TEST_F(AllyShieldMarkTest, AppearLoopFadeAndIdle) {
    AllyForm form;
    {
        AllyShieldMark mark(&form);
        mark.Show();
        const int32_t slot = mark.GetSlot();
        ASSERT_EQ(slot, kAllyShieldFirstSlot);
        ASSERT_TRUE(A2dMgr_IsSlotUsed(slot));
        ASSERT_TRUE(A2dMgr_IsSlotUsed(slot + 10));
        EXPECT_EQ(A2dMgr_GetFrame(slot), 0.0f);
        EXPECT_FALSE(A2dMgr_IsLoop(slot)) << "appearing";
        // The appearing part has played: the loop takes over on both slots.
        A2dMgr_SetFrame(slot, 70.0f);
        // Only the first slot was moved to 70, yet both slots switch to the loop together.
        OwnerFrame(mark);
        for (int32_t s : {slot, slot + 10}) {
            EXPECT_TRUE(A2dMgr_IsLoop(s)) << s;
            EXPECT_EQ(A2dMgr_GetStartFrame(s), 70.0f) << s;
        }
        // 30 real-time frames after the last shot the mark fades out.
        for (int32_t i = 0; i < 28; ++i) OwnerFrame(mark);
        EXPECT_TRUE(A2dMgr_IsLoop(slot));
        OwnerFrame(mark);
        EXPECT_FALSE(A2dMgr_IsLoop(slot)) << "fading";
        EXPECT_EQ(A2dMgr_GetFrame(slot), 120.0f);
        // A shot while fading returns it to the loop.
        A2dMgr_SetFrame(slot, 130.0f);
        mark.Show();
        EXPECT_TRUE(A2dMgr_IsLoop(slot));
        EXPECT_EQ(A2dMgr_GetFrame(slot), 70.0f);
        // The second Show restarted the count, so 30 frames are again needed to begin fading;
        // frame 149 then brings the fade to its end.
        for (int32_t i = 0; i < 30; ++i) OwnerFrame(mark);
        A2dMgr_SetFrame(slot, 149.0f);
        OwnerFrame(mark);
        EXPECT_EQ(mark.GetSlot(), 0) << "idle";
        EXPECT_FALSE(A2dMgr_IsSlotUsed(slot));
        EXPECT_FALSE(A2dMgr_IsSlotUsed(slot + 10));
        mark.Show();
        EXPECT_EQ(mark.GetSlot(), slot);
    }
    EXPECT_FALSE(A2dMgr_IsSlotUsed(kAllyShieldFirstSlot)) << "the mark's end releases its slots";
    EXPECT_FALSE(A2dMgr_IsSlotUsed(kAllyShieldFirstSlot + 10));
}

TEST_F(AllyShieldMarkTest, WarningCueOncePerWindowAcrossAllies) {
    AllyForm first, second;
    AllyShieldMark a(&first), b(&second);
    struct Step {
        AllyShieldMark* mark;
        uint64_t frame;
        int32_t cues;
    };
    // The window runs from the last cue, not from the last Show: 1119 is 119 frames after the cue
    // at 1000 and stays silent, 1121 is 121 after it and sounds. From there 1200 is 79 later and
    // silent, 1242 is 121 later and sounds.
    const Step steps[] = {{&a, 1000, 1}, {&b, 1060, 1}, {&a, 1119, 1}, {&b, 1121, 2}, {&b, 1200, 2}, {&a, 1242, 3}};
    for (const Step& step : steps) {
        m_Game.frame = step.frame;
        step.mark->Show();
        EXPECT_EQ(m_Sounds.Count(kAllyShieldWarningSound), step.cues) << step.frame;
    }
    EXPECT_EQ(m_Sounds.plays[0].second, 1.5f) << "the volume as given";
}

TEST_F(AllyShieldMarkTest, NoMarkInTheQuietScenes) {
    struct Case {
        int32_t stage, scene;
        bool shows;
    };
    // Quiet scenes differ by stage: scene 6 shows in stage 0 but not in stage 2, and scene 5 the
    // other way round.
    const Case cases[] = {{0, 3, false}, {0, 5, false}, {0, 6, true}, {1, 3, false}, {2, 6, false},
                          {2, 5, true},  {3, 2, false}, {3, 4, false}, {3, 3, true}};
    for (const Case& c : cases) {
        AllyForm form;
        AllyShieldMark mark(&form);
        m_Game.stage = c.stage, m_Game.scene = c.scene;
        mark.Show();
        EXPECT_EQ(mark.GetSlot() != 0, c.shows) << c.stage << " " << c.scene;
    }
}

TEST_F(AllyShieldMarkTest, PositionOffScreenAndScaleFloor) {
    struct Case {
        KaVector at;
        bool onScreen;
        float scale;
    };
    // The scales fit 1 - distance * 0.01: 20 away gives 0.8, while 100 would give 0 and is held at
    // 0.2. The third point lies behind the camera, at the same distance as the first.
    const Case cases[] = {{{0, 0, -20, 1}, true, 0.8f}, {{0, 0, -100, 1}, true, 0.2f}, {{0, 0, 20, 1}, false, 0.8f}};
    for (const Case& c : cases) {
        AllyForm form;
        form.at = c.at;
        AllyShieldMark mark(&form);
        mark.Show();
        OwnerFrame(mark);
        const int32_t slot = mark.GetSlot();
        for (int32_t s : {slot, slot + 10}) {
            const float* scale = a2d::EntityGetScale(static_cast<uint32_t>(s));
            ASSERT_NE(scale, nullptr);
            EXPECT_NEAR(scale[0], c.scale, 1e-4f) << c.at.z;
            EXPECT_NEAR(scale[1], c.scale, 1e-4f) << c.at.z;
            float position[3];
            A2dMgr_GetPosition(s, position);
            if (c.onScreen) {
                float ox = 0, oy = 0;
                // Both visible points lie on the view axis, so they project to the screen centre.
                CameraTable_GetScreen(9)->GetOffset(&ox, &oy);
                EXPECT_NEAR(position[0], ox, 1e-2f) << c.at.z << ": the screen centre";
                EXPECT_NEAR(position[1], oy, 1e-2f) << c.at.z;
            } else {
                EXPECT_EQ(position[0], -1000.0f);
                EXPECT_EQ(position[1], -1000.0f);
            }
        }
    }
}

TEST_F(AllyShieldMarkTest, NoFreeSlotLeavesEveryOtherSlotUntouched) {
    std::vector<AllyForm> forms(11);
    std::vector<std::unique_ptr<AllyShieldMark>> marks;
    for (int32_t i = 0; i < 10; ++i) {
        marks.push_back(std::make_unique<AllyShieldMark>(&forms[i]));
        marks.back()->Show();
        // Ten marks use up all twenty slots, the first ten and their partners ten higher.
        EXPECT_EQ(marks.back()->GetSlot(), kAllyShieldFirstSlot + i);
    }
    std::vector<float> frames;
    for (int32_t s = 0; s < kA2dSlotCount; ++s) frames.push_back(A2dMgr_GetFrame(s));
    // Frame 130 differs from 0, 70 and 120, the frames where a phase begins, so a stray restart
    // would be noticed.
    for (int32_t s = kAllyShieldFirstSlot; s < kAllyShieldFirstSlot + 20; ++s) A2dMgr_SetFrame(s, 130.0f);
    std::vector<float> before;
    for (int32_t s = 0; s < kA2dSlotCount; ++s) before.push_back(A2dMgr_GetFrame(s));
    AllyShieldMark extra(&forms[10]);
    extra.Show();
    extra.Tick();
    extra.Update();
    EXPECT_EQ(extra.GetSlot(), 0);
    // Starts at slot 0, the value of a mark without a slot, to catch writes made through it. None
    // loops, because the ten marks were shown but never updated.
    for (int32_t s = 0; s < kA2dSlotCount; ++s) {
        EXPECT_EQ(A2dMgr_GetFrame(s), before[s]) << s;
        EXPECT_EQ(A2dMgr_IsLoop(s), false) << s;
    }
}

}  // namespace
