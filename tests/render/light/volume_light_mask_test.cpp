// The volume-light mask: one at a time, fades over game-speed frames within 0 and the maximum
// alpha, ignores fade requests while fading.
#include <gtest/gtest.h>

#include <memory>

#include "app/frame_timer.h"
#include "game/script_globals.h"
#include "render/light/volume_light_mask.h"
#include "scene/node/scene_node.h"
#include "support/ui/slot_recorder.h"
#include "support/vfx/effect_rig.h"

namespace {

constexpr float kMaskMax = 0.8f;

class VolumeLightMaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig = std::make_unique<testsupport::EffectRig>();
        SetScriptGlobalNumber("VOLUME_LIGHT_MASK_MAX_ALPHA", kMaskMax);
    }
    void TearDown() override {
        // The mask goes while the rig still exists; resetting the rig first would leave a mask
        // behind without the frames and scene it was created in.
        VolumeLightMask_Remove();
        rig.reset();
    }
    float Alpha() const { return slots.Slot(kVolumeLightMaskSlot).colour[3]; }

    testsupport::SlotRecorder slots;
    // Built in SetUp and reset in TearDown, so slots is constructed before it and outlives it, and
    // can still record what happens to the mask's slot during teardown.
    std::unique_ptr<testsupport::EffectRig> rig;
};

TEST_F(VolumeLightMaskTest, CreatesItsSlotInvisibleOnceAndFadeRequestsNeedAMask) {
    // No mask exists yet, so both calls must return without creating one; the null check below
    // would catch a fade request that made its own.
    VolumeLightMask_FadeIn(10.0f);
    VolumeLightMask_Destroy();
    EXPECT_EQ(VolumeLightMask_Get(), nullptr);
    VolumeLightMask_Add();
    VolumeLightMask* mask = VolumeLightMask_Get();
    ASSERT_NE(mask, nullptr);
    VolumeLightMask_Create();
    EXPECT_EQ(VolumeLightMask_Get(), mask) << "the second create does nothing";
    EXPECT_EQ(slots.Calls("create").size(), 1u);
    const testsupport::RecordedSlot& s = slots.Slot(kVolumeLightMaskSlot);
    EXPECT_TRUE(s.used);
    EXPECT_EQ(s.flags, kVolumeLightMaskSlotFlags);
    EXPECT_TRUE(s.paused);
    EXPECT_FLOAT_EQ(s.frame, 0.0f);
    EXPECT_FLOAT_EQ(s.position[0], 0.0f);
    EXPECT_FLOAT_EQ(s.scale[1], 1.0f);
    EXPECT_FLOAT_EQ(s.colour[0], 1.0f);
    EXPECT_FLOAT_EQ(Alpha(), 0.0f);
    EXPECT_EQ(mask->GetState(), VOLUME_LIGHT_MASK_IDLE);
    // Frames without a fade request must leave the alpha alone.
    rig->Frames(3);
    EXPECT_FLOAT_EQ(Alpha(), 0.0f) << "idle";
}

TEST_F(VolumeLightMaskTest, AFadeInGrowsByAStepAFrameAndEndsAfterItsLastFrame) {
    VolumeLightMask_Create();
    VolumeLightMask* mask = VolumeLightMask_Get();
    VolumeLightMask_StartFadeIn(60.0f);
    // Each frame adds 1/60 of the maximum, so frame 15 gives 0.8 * 15 / 60 = 0.2. On frame 60 the
    // elapsed time only equals the duration and the state is still fading in; the fade ends on the
    // frame that passes it, number 61.
    for (int32_t frame = 1; frame <= 60; ++frame) {
        rig->Frame();
        ASSERT_NEAR(Alpha(), kMaskMax * float(frame) / 60.0f, 1e-5f) << frame;
        ASSERT_EQ(mask->GetState(), VOLUME_LIGHT_MASK_FADING_IN) << frame;
    }
    VolumeLightMask_FadeOut(60.0f);  // ignored while fading in
    rig->Frame();
    EXPECT_FLOAT_EQ(Alpha(), kMaskMax) << "frame 61 stays at the maximum";
    EXPECT_EQ(mask->GetState(), VOLUME_LIGHT_MASK_IDLE);
    rig->Frames(5);
    EXPECT_FLOAT_EQ(Alpha(), kMaskMax) << "kept while idle";

    VolumeLightMask_StartFadeOut(4.0f);
    EXPECT_EQ(mask->GetState(), VOLUME_LIGHT_MASK_FADING_OUT);
    // Must be ignored while fading out; if it were taken, the falling sequence below would break
    // off.
    VolumeLightMask_FadeIn(100.0f);
    // Four frames take 0.2 each off 0.8. The fifth passes the duration, holds at 0 instead of
    // going negative, and brings the mask back to idle.
    const float expected[] = {0.6f, 0.4f, 0.2f, 0.0f, 0.0f};
    for (float alpha : expected) {
        rig->Frame();
        EXPECT_NEAR(Alpha(), alpha, 1e-5f);
    }
    EXPECT_EQ(mask->GetState(), VOLUME_LIGHT_MASK_IDLE);
}

TEST_F(VolumeLightMaskTest, AtGameSpeedZeroTheFadeStandsStill) {
    VolumeLightMask_Create();
    VolumeLightMask_FadeIn(10.0f);
    rig->Frames(2);
    const float alpha = Alpha();
    // Elapsed time grows by GameSpeed per frame: two frames gave 2.0, twenty at speed 0 add
    // nothing, and one at 0.5 makes 2.5, so the alpha ends at 0.8 * 2.5 / 10 = 0.2.
    GameSpeed = 0.0f;
    rig->Frames(20);
    EXPECT_FLOAT_EQ(Alpha(), alpha);
    EXPECT_FLOAT_EQ(VolumeLightMask_Get()->GetElapsed(), 2.0f);
    GameSpeed = 0.5f;
    rig->Frame();
    EXPECT_NEAR(Alpha(), kMaskMax * 2.5f / 10.0f, 1e-5f);
}

TEST(VolumeLightMaskAlpha, StaysWithinZeroAndTheMaximumAndAZeroLengthFadeEndsAtOnce) {
    struct Case {
        int32_t state;
        float elapsed, duration, expected;
    };
    // At 15 of 60 a fade in has 0.8 * 0.25 = 0.2 and a fade out the remaining 0.6. An elapsed time
    // of 61 must not overshoot either end. Durations of zero or less give the end alpha directly,
    // including 0 over 0, where a plain ratio would be NaN.
    const Case cases[] = {
        {VOLUME_LIGHT_MASK_FADING_IN, 61.0f, 60.0f, 0.8f},
        {VOLUME_LIGHT_MASK_FADING_OUT, 61.0f, 60.0f, 0.0f},
        {VOLUME_LIGHT_MASK_FADING_IN, 1.0f, 0.0f, 0.8f},
        {VOLUME_LIGHT_MASK_FADING_OUT, 1.0f, 0.0f, 0.0f},
        {VOLUME_LIGHT_MASK_FADING_IN, 0.0f, 0.0f, 0.8f},
        {VOLUME_LIGHT_MASK_FADING_IN, 15.0f, 60.0f, 0.2f},
        {VOLUME_LIGHT_MASK_FADING_OUT, 15.0f, 60.0f, 0.6f},
        {VOLUME_LIGHT_MASK_FADING_IN, 5.0f, -2.0f, 0.8f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(VolumeLightMask_FadeAlpha(c.state, c.elapsed, c.duration, 0.8f), c.expected, 1e-6f)
            << c.state << " " << c.elapsed << "/" << c.duration;
    }
}

TEST_F(VolumeLightMaskTest, AZeroLengthFadeTakesItsEndAlphaAtItsFirstUpdate) {
    VolumeLightMask_Create();
    VolumeLightMask_FadeIn(0.0f);
    rig->Frame();
    EXPECT_FLOAT_EQ(Alpha(), kMaskMax);
    EXPECT_EQ(VolumeLightMask_Get()->GetState(), VOLUME_LIGHT_MASK_IDLE);
    // With time stopped the elapsed time stays at 0 against a duration of 0, so the end alpha
    // can't depend on time having moved.
    GameSpeed = 0.0f;
    VolumeLightMask_FadeOut(0.0f);
    rig->Frame();
    EXPECT_FLOAT_EQ(Alpha(), 0.0f) << "defined even without time passing";
}

TEST_F(VolumeLightMaskTest, DestroyThenCreateStartsAFreshIdleInvisibleMask) {
    VolumeLightMask_Create();
    VolumeLightMask_FadeIn(2.0f);
    // The third frame passes the duration of 2, so the mask is at full alpha before it is
    // destroyed and a leftover alpha would show in the new one.
    rig->Frames(3);
    ASSERT_FLOAT_EQ(Alpha(), kMaskMax);
    SceneNode* node = VolumeLightMask_Get()->GetNode();
    // The extra reference keeps the node's memory valid after Destroy, so IsDead can still be
    // asked; the Release below gives it back.
    node->Grab();
    VolumeLightMask_Destroy();
    EXPECT_EQ(VolumeLightMask_Get(), nullptr);
    EXPECT_TRUE(node->IsDead());
    node->Release();
    rig->Frame();
    EXPECT_FALSE(slots.Slot(kVolumeLightMaskSlot).used) << "released with the mask";
    VolumeLightMask_Create();
    ASSERT_NE(VolumeLightMask_Get(), nullptr);
    EXPECT_EQ(VolumeLightMask_Get()->GetState(), VOLUME_LIGHT_MASK_IDLE);
    EXPECT_TRUE(slots.Slot(kVolumeLightMaskSlot).used);
    EXPECT_FLOAT_EQ(Alpha(), 0.0f);
}

}  // namespace
