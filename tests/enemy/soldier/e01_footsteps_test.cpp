// The soldiers' walk steps: the phase-keeping swap when the speed class changes, the footstep cues
// and the foot dust by the ground's attribute.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/soldier/e01_form.h"
#include "scene/entity/motion_slot.h"
#include "scene/node/scene_node.h"
#include "support/enemy/soldier/soldier_scene.h"
#include "datakit/col_writer.h"
#include "support/platform/win32/temp_dir.h"

using namespace enemy;
using testsupport::SoldierMotion;
using testsupport::SoldierMotionAt;
using testsupport::SoldierScene;

namespace {

// The two cues are expected at different points of the walk cycle: the first between frames 7 and
// 8, the second between 22 and 23.5.
constexpr int32_t kFirstStep = 393416;
constexpr int32_t kSecondStep = 393417;
// Walk (210) lowering foot 0 (node 17) by 2 over 20 frames; run (147) moving node 2 only.
constexpr int32_t kLoweringWalk = 210;
constexpr int32_t kStillFeet = 147;

// The default list is kept and its walk entry replaced. A lowering of 2 over 20 frames is 0.1 a
// frame, which gives foot 0 a steady descent while foot 1 stays still.
std::vector<SoldierMotion> FootMotions() {
    std::vector<SoldierMotion> motions = testsupport::DefaultSoldierMotions();
    for (SoldierMotion& m : motions)
        if (m.index == kLoweringWalk) m = SoldierMotion{kLoweringWalk, 17, 20.0f, -2.0f, 1};
    return motions;
}

TEST(E01Footsteps, ASpeedClassChangeSwapsTheWalkMotionKeepingTheCycleFraction) {
    SoldierScene s(ENEMY_FORM_TYPE_E01);
    ASSERT_NE(s.form, nullptr);
    KaMotion* stand = SoldierMotionAt(192);
    KaMotion* walk = SoldierMotionAt(210);
    ASSERT_EQ(s.form->GetBaseSlot(0).motion, stand);
    // At frame 0 the kept fraction would be 0 whatever the lengths, so the stand loop is first
    // moved on. With a stand of 20 frames and a walk of 30, frame 10 would become 15.
    s.form->SetSlotFrame(0, 10.0f);
    s.SetSpeed(3.0f);
    s.form->SyncMoveMotion();
    EXPECT_EQ(s.form->GetBaseSlot(0).motion, walk);
    EXPECT_NEAR(s.form->GetBaseSlot(0).frame, 10.0f * GetMotionLength(walk) / GetMotionLength(stand), 1e-4f);
    EXPECT_EQ(s.form->GetBaseSlot(0).loop, 1);
    EXPECT_FLOAT_EQ(s.form->GetCrossFadeLength(), 10.0f);
    EXPECT_EQ(s.form->GetBaseSlot(2).motion, stand) << "the stand motion fades out";
    EXPECT_EQ(s.form->GetStoredSpeedClass(), 1);

    // The same class again changes nothing.
    s.form->SetSlotFrame(0, 4.0f);
    s.form->SyncMoveMotion();
    // A repeated swap would rescale this frame, so an unchanged 4 shows that none took place.
    EXPECT_FLOAT_EQ(s.form->GetBaseSlot(0).frame, 4.0f);

    // Attacking swaps among the attacking motions.
    s.form->ForceState(EFS_ATTACKING);
    s.SetSpeed(15.0f);
    s.form->SyncMoveMotion();
    EXPECT_EQ(s.form->GetBaseSlot(0).motion, SoldierMotionAt(150));
    EXPECT_EQ(s.form->GetStoredSpeedClass(), 2);
}

TEST(E01Footsteps, OutsideMovingAndAttackingTheClassIsOnlyRemembered) {
    SoldierScene s(ENEMY_FORM_TYPE_E01);
    ASSERT_NE(s.form, nullptr);
    KaMotion* stand = SoldierMotionAt(192);
    for (int32_t state :
         {EFS_TRANSFORM_IN, EFS_ATTACK_IN, EFS_ATTACK_OUT, EFS_FALLING_DOWN, EFS_TRANSFORM_OUT}) {
        s.form->ForceState(state);
        // Even state values get speed 3, which is class 1, and odd ones speed 15, which is class
        // 2, so the expected class follows from the state.
        s.SetSpeed(state % 2 == 0 ? 3.0f : 15.0f);
        s.form->SyncMoveMotion();
        EXPECT_EQ(s.form->GetBaseSlot(0).motion, stand) << state;
        EXPECT_EQ(s.form->GetStoredSpeedClass(), state % 2 == 0 ? 1 : 2) << state;
    }
    // Back in the moving state at the remembered class: no swap.
    s.form->ForceState(EFS_MOVING);
    s.form->SyncMoveMotion();
    EXPECT_EQ(s.form->GetBaseSlot(0).motion, stand);
}

TEST(E01Footsteps, AZeroLengthCurrentMotionStartsTheNewOneAtItsStart) {
    SoldierScene s(ENEMY_FORM_TYPE_E01);
    ASSERT_NE(s.form, nullptr);
    s.form->SetSlotMotion(0, nullptr);
    // The slot keeps a frame of 12 without a motion. There is no length to take a fraction of, so
    // the walk must start at 0 and not inherit the 12.
    s.form->SetSlotFrame(0, 12.0f);
    s.SetSpeed(3.0f);
    s.form->SyncMoveMotion();
    EXPECT_EQ(s.form->GetBaseSlot(0).motion, SoldierMotionAt(210));
    EXPECT_FLOAT_EQ(s.form->GetBaseSlot(0).frame, 0.0f);
}

TEST(E01Footsteps, CuesPlayOnFrameCrossingsOnePerUpdate) {
    SoldierScene s(ENEMY_FORM_TYPE_E01);
    ASSERT_NE(s.form, nullptr);
    s.SetSpeed(3.0f);
    // Each step is compared with the frame the step before it stored, so the order of the table
    // matters. The wrap from 30 to 1 passes neither step frame and plays nothing.
    struct Step {
        float frame;
        int32_t sound;  // 0: none
    };
    // 7 -> 24 crosses both frames: only the first plays.
    const Step steps[] = {{7.0f, 0},  {8.0f, kFirstStep}, {22.0f, 0}, {23.5f, kSecondStep},
                          {30.0f, 0}, {1.0f, 0},          {7.0f, 0},  {24.0f, kFirstStep}};
    for (const Step& step : steps) {
        s.rig.sounds.plays.clear();
        s.form->SetSlotFrame(0, step.frame);
        s.form->UpdateFootstepSound();
        if (step.sound == 0) {
            EXPECT_TRUE(s.rig.sounds.plays.empty()) << step.frame;
        } else {
            ASSERT_EQ(s.rig.sounds.plays.size(), 1u) << step.frame;
            EXPECT_EQ(s.rig.sounds.plays[0].first, step.sound) << step.frame;
            EXPECT_FLOAT_EQ(s.rig.sounds.plays[0].second, 1.0f);
        }
        EXPECT_FLOAT_EQ(s.form->GetLastWalkFrame(), step.frame);
    }
    // Standing keeps the last frame; moving again compares with it.
    s.SetSpeed(0.0f);
    // Frame 5 must not be stored while standing. If it were, the later move to 25 would cross both
    // step frames and play a cue.
    s.form->SetSlotFrame(0, 5.0f);
    s.form->UpdateFootstepSound();
    EXPECT_FLOAT_EQ(s.form->GetLastWalkFrame(), 24.0f);
    s.SetSpeed(3.0f);
    s.rig.sounds.plays.clear();
    s.form->SetSlotFrame(0, 25.0f);
    s.form->UpdateFootstepSound();
    EXPECT_TRUE(s.rig.sounds.plays.empty()) << "24 -> 25 crosses nothing";
}

class FootDustTest : public ::testing::Test {
protected:
    // A soldier walking over a floor whose triangles (x + z < 0 first) carry the attributes.
    void Make(uint32_t first, uint32_t second) {
        scene = std::make_unique<SoldierScene>(ENEMY_FORM_TYPE_E01, FootMotions());
        ASSERT_NE(scene->form, nullptr);
        {
            testsupport::CurrentDirScope cwd(dir.Path());
            ASSERT_NE(scene->world.StageFloor(first, second), nullptr);
        }
        // A standing soldier counts no descending frames, so a walking speed is set here; a test
        // that needs the soldier standing sets 0 afterwards.
        scene->SetSpeed(3.0f);
    }
    // Stands the soldier at (x, y, z) with its update steps held.
    void StandAt(float x, float y, float z) {
        // One frame carries the new position into the scene. The moving state returns after it, so
        // that frame adds nothing to the foot counters.
        scene->form->ForceState(EFS_NONE);
        scene->enemy->SetPosition(KaVector{x, y, z, 1.0f});
        scene->Frame();
        scene->form->ForceState(EFS_MOVING);
    }
    // Foot 0 moves down for `frames` updates and then stops (no frame runs in between, so the
    // motion stays at its frame); the effects the landing made.
    size_t Land(int32_t frames) {
        EnemyForm_E01* f = scene->form;
        f->SetSlotMotion(0, SoldierMotionAt(kLoweringWalk));
        // Frame 5 lies inside the 20 frames of lowering, so each update sees the foot going down.
        f->SetSlotFrame(0, 5.0f);
        for (int32_t i = 0; i < frames; ++i) f->UpdateFootstepEffects();
        EXPECT_EQ(f->GetFootstepCounter(0), frames);
        EXPECT_EQ(f->GetFootstepCounter(1), 0) << "foot 1 does not move";
        const size_t before = testsupport::EffectsUnder(f->GetNode()).size();
        // The run motion leaves the foot nodes alone, so the next update sees the descent end: it
        // judges the landing and sets the counter back to 0.
        f->SetSlotMotion(0, SoldierMotionAt(kStillFeet));
        f->UpdateFootstepEffects();
        EXPECT_EQ(f->GetFootstepCounter(0), 0);
        return testsupport::EffectsUnder(f->GetNode()).size() - before;
    }
    int32_t Started(int32_t effect) const {
        const std::string line = "start " + std::to_string(effect);
        const auto& lines = scene->rig.Effects().Log().lines;
        return static_cast<int32_t>(std::count(lines.begin(), lines.end(), line));
    }

    // Declared before the scene, so the directory outlives the scene that was staged in it.
    testsupport::TempDir dir;
    std::unique_ptr<SoldierScene> scene;
};

TEST_F(FootDustTest, DustNeedsFiveDescendingFramesAndGroundCloseBelow) {
    Make(0x00800070u, 0x00800070u);
    StandAt(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(Land(4), 0u) << "four frames are no landing";
    EXPECT_EQ(Land(5), 1u);
    StandAt(0.0f, 0.5f, 0.0f);
    // Six frames are enough for a landing, so it is the height of 0.5 alone that keeps the dust
    // away.
    EXPECT_EQ(Land(6), 0u) << "the ground is beyond the probe";
}

TEST_F(FootDustTest, TheGroundAttributeChoosesTheEffect) {
    struct Case {
        uint32_t first, second;
        int32_t effectFirst, effectSecond;  // -1: none
    };
    const Case cases[] = {{0x00800030u, 0x00800050u, 327, 328}, {0x00800010u, 0x00800000u, -1, 329}};
    for (const Case& c : cases) {
        Make(c.first, c.second);
        for (int32_t side = 0; side < 2; ++side) {
            // At (-4, -4) x + z is -8, which is on the first triangle, and at (4, 4) it is 8, on
            // the second.
            const float at = side == 0 ? -4.0f : 4.0f;
            StandAt(at, 0.0f, at);
            const int32_t effect = side == 0 ? c.effectFirst : c.effectSecond;
            scene->rig.Effects().Log().Clear();
            EXPECT_EQ(Land(5), effect >= 0 ? 1u : 0u) << std::hex << (side == 0 ? c.first : c.second);
            // With the state held, this frame lets the new emitter start its effect without
            // another footstep.
            scene->form->ForceState(EFS_NONE);
            scene->Frame();
            // An emitter starts trees every frame it lives, so only the new one's presence counts.
            if (effect >= 0) {
                EXPECT_GT(Started(effect), 0) << effect;
            }
        }
        // Assigning a new scene would build it while the old one still lives, so the old one goes
        // first.
        scene.reset();
    }
}

// The choice rests on bits 4 to 7 alone: 0x00800035 gives 0x30 and so 327, 0xFFFFFF0F gives 0x00
// and so 329, and 0xFFFFFFFF gives 0xF0, which has no dust.
TEST(E01FootDust, EffectsByTheAttributesSurfaceBits) {
    struct Case {
        uint32_t attribute;
        int32_t effect;
    };
    const Case cases[] = {{0x00u, 329},       {0x30u, 327},       {0x50u, 328},     {0x70u, 329}, {0x10u, -1},
                          {0x20u, -1},        {0x40u, -1},        {0x60u, -1},      {0x80u, -1},  {0xF0u, -1},
                          {0x00800035u, 327}, {0xFFFFFF0Fu, 329}, {0xFFFFFFFFu, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(E01FootDustEffect(c.attribute), c.effect) << std::hex << c.attribute;
}

TEST_F(FootDustTest, NoDustWhileStandingOrOutsideTheWalkingStates) {
    Make(0x00800070u, 0x00800070u);
    StandAt(0.0f, 0.0f, 0.0f);
    scene->SetSpeed(0.0f);
    EXPECT_EQ(Land(0), 0u);
    scene->form->SetSlotMotion(0, SoldierMotionAt(kLoweringWalk));
    scene->form->UpdateFootstepEffects();
    EXPECT_EQ(scene->form->GetFootstepCounter(0), 0) << "a standing soldier counts nothing";
    scene->SetSpeed(3.0f);
    // The speed is a walking one here, so the state is what stops the count.
    scene->form->ForceState(EFS_ATTACK_IN);
    scene->form->UpdateFootstepEffects();
    EXPECT_EQ(scene->form->GetFootstepCounter(0), 0);
    scene->form->ForceState(EFS_ATTACKING);
    scene->form->UpdateFootstepEffects();
    EXPECT_EQ(scene->form->GetFootstepCounter(0), 1);
}

}  // namespace
