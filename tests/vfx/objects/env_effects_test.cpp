// The lightning set at its far point, the sea-jump splashes in front of the camera, the paper at
// the eye, the lens-flare line and the eye-trail effect's extra steps.
#include <cmath>

#include "app/display_mode.h"
#include "enemy/eye_effect.h"
#include "game/script_globals.h"
#include "scene/camera/cam_ctrl_mgr.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene_effect_fixture.h"
#include "support/ui/slot_recorder.h"
#include "vfx/objects/env_lightning_effect.h"
#include "vfx/objects/jump_sea_effect.h"
#include "vfx/objects/lens_flare_effect.h"
#include "vfx/objects/paper_effect.h"

namespace vfxtest {
namespace {

// Drives five kinds of scene effect through their free create and destroy functions on a test rig,
// then checks where they stand and what they log after one or more frames. SetUp writes the script
// globals before an effect exists, because the paper reads its offset only when it is built.
// Creation and placement are checked apart: a test creates, runs a frame, then reads the matrices.
// The sea jump, paper and lens flare exist once at a time, so TearDown destroys them before the
// base fixture takes the rig down, and those calls also run when a test made none.
class EnvEffectsTest : public SceneEffectTest {
protected:
    // The numbers are data entries. Those a test looks for come back in the log as "start N", so
    // an effect that starts another entry needs its number added here.
    EnvEffectsTest() : SceneEffectTest({11, 12, 13, 141, 180, 185, 228}) {}
    void SetUp() override {
        SceneEffectTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so the failure has to be
        // asked for here before going on.
        if (HasFatalFailure()) return;
        SetScriptGlobalNumber("JUMP_SEA_EFFECT_DELTA_01", 3.0);
        SetScriptGlobalNumber("JUMP_SEA_EFFECT_DELTA_02", 5.0);
        SetScriptGlobalNumber("JUMP_SEA_EFFECT_DISTANCE_TO_CAMERA_01", 10.0);
        SetScriptGlobalNumber("JUMP_SEA_EFFECT_DISTANCE_TO_CAMERA_02", 20.0);
        SetScriptGlobalNumber("JUMP_SEA_EFFECT_HEIGHT_OFFSET", 2.0);
        SetScriptGlobalNumber("PAPER_EFFECT_OFFSET_Y", 4.0);
        SetScriptGlobalNumber("PAPER_EFFECT_SIZE", 2.0);
    }
    void TearDown() override {
        JumpSea_Destroy();
        PaperEffect_Remove();
        LensFlare_Destroy();
        SceneEffectTest::TearDown();
    }
    // Elements 12 to 14 of the matrix hold the translation. It is the node's local matrix, which
    // equals the world place only while the parent adds no transform.
    static KaVector At(PlixEffect* effect) {
        const KaMatrix& local = effect->GetNode()->GetLocalMatrix();
        return KaVector{local.m[12], local.m[13], local.m[14], 1.0f};
    }
};

// The two entry points are interchangeable and neither looks for an existing set, unlike the other
// creators tested here, so two calls leave two sets under the root.
TEST_F(EnvEffectsTest, TwoLightningCreatesMakeTwoSetsAtTheFixedPoint) {
    EnvLightningEffect_Add();
    EnvLightningEffect_Create();
    const std::vector<EnvLightningEffect*> sets = UnderRoot<EnvLightningEffect>();
    ASSERT_EQ(sets.size(), 2u);
    rig->Frame();
    for (EnvLightningEffect* set : sets) {
        for (int32_t i = 0; i < kEnvLightningEffectCount; ++i) {
            PlixEffect* effect = set->GetEffect(i);
            ASSERT_NE(effect, nullptr);
            EXPECT_EQ(effect->GetForester()->IsPlaying(-1), 1);
            ExpectAt(At(effect), 2160, -30, 392, "lightning " + std::to_string(i));
        }
    }
    for (const char* entry : {"start 228", "start 185", "start 180"}) EXPECT_GT(Count(entry), 0) << entry;
}

TEST_F(EnvEffectsTest, JumpSeaEffectsJoinAtTheirThresholdsAndArePlacedAroundTheView) {
    Look({1, 2, 3, 1}, {1, 2, -7, 1});
    JumpSea_Create();
    JumpSeaEffect* jump = JumpSeaEffect_Get();
    ASSERT_NE(jump, nullptr);
    JumpSeaCreate();
    EXPECT_EQ(JumpSeaEffect_Get(), jump) << "one at most";
    // The globals 3 and 5 are counted in updates: front effects 4 and 5 appear on the third frame
    // and the second eye effect on the fifth, not one frame later.
    for (int32_t frame = 1; frame <= 5; ++frame) {
        rig->Frame();
        EXPECT_EQ(jump->GetFrontEffect(3) != nullptr, frame >= 3) << frame;
        EXPECT_EQ(jump->GetFrontEffect(4) != nullptr, frame >= 3) << frame;
        EXPECT_EQ(jump->GetEyeEffect2() != nullptr, frame >= 5) << frame;
    }
    // Forward (0, 0, -1), side (-1, 0, 0); the rows lowered by 2.
    ExpectAt(At(jump->GetFrontEffect(0)), 0.65f, 0, -7, "front 1");
    // Worked out for front 2: the eye (1, 2, 3) plus 10 times forward gives (1, 2, -7), and
    // lowering by 2 gives (1, 0, -7). Its neighbours in the row stand 0.35 to either side.
    ExpectAt(At(jump->GetFrontEffect(1)), 1, 0, -7, "front 2");
    ExpectAt(At(jump->GetFrontEffect(2)), 1.35f, 0, -7, "front 3");
    // The second row uses the distance 20, so z is 3 - 20 = -17. This effect sits 0.55 against the
    // side vector, x = 1 + 0.55.
    ExpectAt(At(jump->GetFrontEffect(3)), 1.55f, 0, -17, "front 4");
    ExpectAt(At(jump->GetFrontEffect(4)), 1, 0, -17, "front 5");
    // The eye effects take the eye position itself: neither the distances nor the height offset
    // touch them, so y stays 2.
    ExpectAt(At(jump->GetEyeEffect1()), 1, 2, 3, "eye 1");
    ExpectAt(At(jump->GetEyeEffect2()), 1, 2, 3, "eye 2");
    for (int32_t i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(jump->GetFrontEffect(i)->m_TimeScale, 3.0f) << i;
    EXPECT_FLOAT_EQ(jump->GetEyeEffect1()->m_TimeScale, 1.0f);
    for (const char* entry : {"start 11", "start 12", "start 13"}) EXPECT_GT(Count(entry), 0) << entry;

    SceneNode* node = jump->GetNode();
    // The extra reference keeps the node's memory valid, so that IsDead can still be asked after
    // the destroy.
    node->Grab();
    JumpSea_Destroy();
    EXPECT_EQ(JumpSeaEffect_Get(), nullptr);
    EXPECT_TRUE(node->IsDead());
    node->Release();
    // Destroying clears the getter and marks the node dead at once; the check that no effects are
    // left under the root comes after one more frame.
    rig->Frame();
    EXPECT_TRUE(UnderRoot<PlixEffect>().empty()) << "its effects leave with it";
    JumpSea_Create();
    EXPECT_NE(JumpSeaEffect_Get(), nullptr) << "a new one after the remove";
}

TEST_F(EnvEffectsTest, WithThresholdsAtZeroEverySeaJumpEffectIsThereOnTheFirstUpdate) {
    SetScriptGlobalNumber("JUMP_SEA_EFFECT_DELTA_01", 0.0);
    SetScriptGlobalNumber("JUMP_SEA_EFFECT_DELTA_02", 0.0);
    JumpSeaCreate();
    JumpSeaEffect* jump = JumpSeaEffect_Get();
    // Thresholds are compared in the update and not at creation, so even a threshold of 0 leaves
    // these effects missing until a frame has run.
    EXPECT_EQ(jump->GetFrontEffect(3), nullptr);
    rig->Frame();
    EXPECT_NE(jump->GetFrontEffect(3), nullptr);
    EXPECT_NE(jump->GetFrontEffect(4), nullptr);
    EXPECT_NE(jump->GetEyeEffect2(), nullptr);
}

TEST_F(EnvEffectsTest, PaperSitsAtTheEyeLoweredByItsOffsetAndScaledBySize) {
    PaperEffect_Add();
    PaperEffect* paper = PaperEffect_Get();
    ASSERT_NE(paper, nullptr);
    EXPECT_EQ(paper->GetForester()->IsPlaying(-1), 1);
    PaperEffect_Create();
    EXPECT_EQ(PaperEffect_Get(), paper);
    SetScriptGlobalNumber("PAPER_EFFECT_OFFSET_Y", 100.0);  // read once, at construction
    Look({1, 2, 3, 1}, {1, 2, -7, 1});
    // Look has already moved the view to (1, 2, 3), yet without a camera manager the paper takes
    // the origin as its eye, and only the offset of 4 shows.
    rig->Frame();
    // The matrix the effect is drawn with (the node's own keeps no scale once the effect's
    // motion step has moved it).
    const KaMatrix& world = paper->GetWorldMatrix();
    // The diagonal carries PAPER_EFFECT_SIZE, and the zero in element 1 shows that no rotation is
    // mixed in. The variable is a reference, so the checks after the next frame read the updated
    // matrix.
    EXPECT_FLOAT_EQ(world.m[0], 2.0f);
    EXPECT_FLOAT_EQ(world.m[5], 2.0f);
    EXPECT_FLOAT_EQ(world.m[10], 2.0f);
    EXPECT_FLOAT_EQ(world.m[1], 0.0f);
    ExpectAt(KaVector{world.m[12], world.m[13], world.m[14], 1}, 0, -4, 0,
             "the origin without a camera manager");

    // A camera manager on the game camera, its own Main never run, so the pose stays as set.
    auto* cameras = new CCamCtrlMgr(nullptr);
    KaVector eye{};
    ASSERT_EQ(CamCtrlMgr_GetCameraPos(&eye), 1);
    rig->Frame();
    // Eye height 2 minus the offset 4 gives -2. The 100 written to the global after construction
    // would have given -98.
    ExpectAt(KaVector{world.m[12], world.m[13], world.m[14], 1}, 1, -2, 3, "the eye lowered");
    EXPECT_FLOAT_EQ(world.m[0], 2.0f);
    delete cameras;

    SceneNode* node = paper->GetNode();
    node->Grab();
    PaperEffect_Destroy();
    EXPECT_EQ(PaperEffect_Get(), nullptr);
    EXPECT_TRUE(node->IsDead());
    node->Release();
}

TEST(LensFlareLine, ElementsLieOnTheLineFromTheLightThroughTheCentre) {
    // The light point is (200, 200) and the centre of a 1280 x 720 screen is (640, 360), so the
    // line runs along (440, 160), normalised here to about (0.94, 0.34).
    const float dx = 440.0f / std::sqrt(440.0f * 440.0f + 160.0f * 160.0f);
    const float dy = 160.0f / std::sqrt(440.0f * 440.0f + 160.0f * 160.0f);
    for (int32_t i = 0; i < kLensFlareElementCount; ++i) {
        const LensFlarePoint at = LensFlareEffect::ElementPosition(i, 1280.0f, 720.0f);
        // The table holds distances in units of 100 pixels, measured from the light point and not
        // from the centre.
        const float k = kLensFlareElementDistances[i] * 100.0f;
        EXPECT_NEAR(at.x, 200.0f + dx * k, 1e-3f) << i;
        EXPECT_NEAR(at.y, 200.0f + dy * k, 1e-3f) << i;
    }
    const LensFlarePoint last = LensFlareEffect::ElementPosition(9, 1280.0f, 720.0f);
    EXPECT_NEAR(std::hypot(last.x - 200.0f, last.y - 200.0f), 1738.0f, 1e-2f);
    // A negative table distance puts an element on the far side of the light, away from the
    // centre.
    EXPECT_LT(LensFlareEffect::ElementPosition(2, 1280.0f, 720.0f).x, 200.0f) << "beyond the light point";
    // A 400 x 400 screen has its centre at (200, 200), exactly on the light. The direction then
    // has length zero, and the element must stay at the light point instead of dividing by that
    // length.
    const LensFlarePoint centred = LensFlareEffect::ElementPosition(9, 400.0f, 400.0f);
    EXPECT_FLOAT_EQ(centred.x, 200.0f) << "no direction when the light is the centre";
}

TEST_F(EnvEffectsTest, TheLensFlareDrivesItsTenSlotsAndReleasesThem) {
    // The recorder has to exist before the flare so that it sees the slots being created, and the
    // flare is destroyed inside the test so that it also sees them released.
    testsupport::SlotRecorder slots;
    LensFlare_Create();
    ASSERT_NE(LensFlareEffect_Get(), nullptr);
    LensFlareCreate();
    EXPECT_EQ(slots.Calls("create").size(), 10u) << "one lens flare";
    for (int32_t i = 0; i < kLensFlareElementCount; ++i) {
        const testsupport::RecordedSlot& s = slots.Slot(kLensFlareFirstSlot + i);
        EXPECT_TRUE(s.used);
        EXPECT_EQ(s.flags, kLensFlareSlotFlags);
        EXPECT_TRUE(s.paused);
        EXPECT_FLOAT_EQ(s.frame, 0.0f);
        EXPECT_FLOAT_EQ(s.scale[0], 1.0f);
    }
    rig->Frame();
    uint32_t width = 0, height = 0;
    // Asking for the current size keeps the expected positions right whatever display mode the rig
    // runs in.
    App_GetDisplayModeSize(&width, &height);
    for (int32_t i = 0; i < kLensFlareElementCount; ++i) {
        const LensFlarePoint want = LensFlareEffect::ElementPosition(i, float(width), float(height));
        EXPECT_FLOAT_EQ(slots.Slot(kLensFlareFirstSlot + i).position[0], want.x) << i;
        EXPECT_FLOAT_EQ(slots.Slot(kLensFlareFirstSlot + i).position[1], want.y) << i;
    }
    LensFlareDestroy();
    EXPECT_EQ(LensFlareEffect_Get(), nullptr);
    rig->Frame();
    for (int32_t i = 0; i < kLensFlareElementCount; ++i)
        EXPECT_FALSE(slots.Slot(kLensFlareFirstSlot + i).used) << i;
}

TEST_F(EnvEffectsTest, AnEyeEffectMovingFasterThanItsThresholdGetsItsExtraStepsOnce) {
    SetScriptGlobalNumber("ENEMY_EYE_EFFECT_TAIL_HIDE_SPEED", 90.0);
    SceneNode* node = NewNode();
    // Built without the last two arguments, the effect takes 3 extra steps and reads its threshold
    // from the script global.
    auto* tuned = new EyeEffect(0, rig->Data(kEndless));
    EXPECT_EQ(tuned->GetExtraSteps(), 3);
    EXPECT_FLOAT_EQ(tuned->GetSpeedThreshold(), 90.0f);
    tuned->Release();
    // 36 km/h: 1/6 of a unit a frame.
    auto* eye = new EyeEffect(0, rig->Data(kEndless), 3, 36.0f);
    eye->Start();
    node->Attach(eye);
    rig->Frame();
    struct Step {
        float x;
        int32_t updates;
    };
    // An update count of 4 is the normal one plus 3 extra. From 5.0 to 5.1 is 0.1, under the
    // threshold of about 0.167, so 1 update; from 5.1 to 5.3 is 0.2, so 4. Repeating a position
    // gives 1 again, because the previous matrix has caught up.
    const Step steps[] = {{0.0f, 1}, {5.0f, 4}, {5.0f, 1}, {5.1f, 1}, {5.3f, 4}, {5.3f, 1}};
    for (const Step& s : steps) {
        // Clearing the log first makes the count cover this one frame only.
        rig->Log().Clear();
        node->SetPosition(KaVector{s.x, 0, 0, 1});
        rig->Frame();
        EXPECT_EQ(Count("update 5"), s.updates) << s.x;
        EXPECT_FLOAT_EQ(eye->GetPreviousWorldMatrix().m[12], s.x);
    }
    eye->Release();
    node->Release();
}

}  // namespace
}  // namespace vfxtest
