// The Tuskfang's eyes (occlusion against the game camera, the blinking change to red eyes), its
// injuries (motion choice, the shared alternation, the two clocks, voices) and its breath.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/eye_effect.h"
#include "enemy/named/tuskfang_form.h"
#include "enemy/named/tuskfang_script.h"
#include "game/data_mgr.h"
#include "scene/entity/motion_slot.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/enemy/named_bench.h"
#include "vfx/effect/plix_effect.h"

using testsupport::EffectsUnder;
using testsupport::NamedBench;
using testsupport::NamedBenchOptions;
using testsupport::SplitClocks;

namespace {

// Script globals handed to the bench when it is built. Base 30, step 5 and end 10 give the eye
// change its blink gaps of 30, 25, 20 and 15 frames, and the tail speed of 40 comes back as the
// speed threshold of the mounted eyes.
NamedBenchOptions EyeOptions() {
    NamedBenchOptions options;
    options.script =
        "TUSKFANG_CHANGE_EYE_BASE_TIMER = 30 TUSKFANG_CHANGE_EYE_STEP_TIMER = 5 TUSKFANG_CHANGE_EYE_END_TIMER = 10 "
        "TUSKFANG_EYE_EFFECT_TAIL_HIDE_SPEED = 40";
    return options;
}

// Gives a test a form to drive through the script entries and helpers to read back what happened:
// eyes by mount id, overlay motions by slot, and effects by their place under the scene root.
class TuskfangEffectsTest : public ::testing::Test {
protected:
    // A fatal failure here keeps gtest from running the test body, so the tests can use Form()
    // without a null check.
    void SetUp() override { ASSERT_NE(Form(), nullptr); }
    EnemyForm_TUSKFANG* Form() { return dynamic_cast<EnemyForm_TUSKFANG*>(bench.form); }
    // Looks the id up anew at each call, so it gives null once the effect has been unmounted; the
    // ids change hands when the red eyes take over.
    PlixEffect* Eye(int32_t id) { return dynamic_cast<PlixEffect*>(Form()->GetMountedObject(id)); }
    // Returns -1 for a missing eye, so a comparison with 0 or 1 fails instead of taking an
    // unmounted eye for a hidden one.
    int32_t Visible(int32_t id) {
        PlixEffect* eye = Eye(id);
        return eye != nullptr ? eye->m_Visible : -1;
    }
    // The sweep target of an eye part: (1.5, 0, 0) in the posed node, in the world.
    KaVector EyeTarget(int32_t part) {
        KaMatrix node, world, placed;
        Form()->GetBodyPartWorldMatrix(part, &node);
        bench.enemy->GetWorldMatrix(&world);
        // The node is posed in the form's space, so it has to be multiplied by the enemy's world
        // matrix before the offset is applied. The offset then runs along the placed node's own
        // axes, and elements 12 to 14 hold the resulting world point.
        KaMatrixMultiplyAffine(&placed, &node, &world);
        const KaVector ahead{1.5f, 0.0f, 0.0f, 1.0f};
        KaMatrixTranslateSelf(&placed, &ahead);
        return KaVector{placed.m[12], placed.m[13], placed.m[14], 1.0f};
    }
    // The motion of bank 144 in an overlay slot, -1 when none plays.
    int32_t OverlayMotion() {
        // Motions are recognised by comparing the slot's pointer with what the data manager
        // returns for motions 3 to 7. The lowest matching slot wins, and a slot that plays
        // something else is passed over.
        for (int32_t slot = 0; slot < 4; ++slot) {
            const MotionSlot& record = Form()->GetOverlaySlot(slot);
            if (record.motion == nullptr) continue;
            for (int32_t m = 3; m <= 7; ++m)
                if (record.motion == DataMgr_GetNodeMotion(kTuskfangBank, m)) return m;
        }
        return -1;
    }
    // Returns a pointer to the first occupied slot whatever its motion, or null when the four
    // slots are empty. It points into the form's own slot, so fetch it again after another injury
    // or reset.
    const MotionSlot* OverlayRecord() {
        for (int32_t slot = 0; slot < 4; ++slot)
            if (Form()->GetOverlaySlot(slot).motion != nullptr) return &Form()->GetOverlaySlot(slot);
        return nullptr;
    }
    // A fresh injury call once any earlier window and voice cool-down have passed.
    int32_t InjureAfterPause(int32_t code, int32_t part) {
        // The reset stops the motions but leaves the injury window open, so the 1000 frames must
        // outlast that window. With the slots cleared first, the motion returned can come only
        // from the call below, and -1 means that it played nothing.
        TuskfangForm_ResetInjure();
        bench.bench.AdvanceGameTime(1000);
        TuskfangForm_Injured(code, part);
        return OverlayMotion();
    }
    // World positions in the order in which EffectsUnder lists the effects. The nose and smoke
    // tests count before a call and take the entries added at the end, so they depend on new
    // effects being listed last.
    std::vector<KaVector> RootEffectPositions() {
        std::vector<KaVector> out;
        for (PlixEffect* effect : EffectsUnder(SceneMgr_GetRootNode())) {
            const KaMatrix& world = effect->GetNode()->GetWorldMatrix();
            out.push_back(KaVector{world.m[12], world.m[13], world.m[14], 1.0f});
        }
        return out;
    }

    // Built anew for each test, because gtest makes a new fixture object per test; eye ids, blink
    // state and injury window do not carry over through the form.
    NamedBench bench{EyeOptions()};
};

TEST_F(TuskfangEffectsTest, NormalEyesMountedOnRealTimeWithTheFormsTailSpeed) {
    for (const int32_t id : {Form()->GetLeftEye(), Form()->GetRightEye()}) {
        // The cast to EyeEffect, not just PlixEffect, is needed to reach the step count and the
        // threshold, and it fails if another kind of effect is mounted.
        auto* eye = dynamic_cast<EyeEffect*>(Form()->GetMountedObject(id));
        ASSERT_NE(eye, nullptr) << id;
        EXPECT_EQ(eye->GetExtraSteps(), 3);
        EXPECT_FLOAT_EQ(eye->GetSpeedThreshold(), 40.0f);
        EXPECT_EQ(eye->m_TimeScaler, SpeederNOGS::GetInstance());
    }
    EXPECT_NE(Form()->GetLeftEye(), Form()->GetRightEye());
    // -1 marks the red eye ids as unset; they are filled when a change starts and return to -1
    // when it ends.
    EXPECT_EQ(Form()->GetNewLeftEye(), -1);
    EXPECT_EQ(Form()->GetNewRightEye(), -1);
}

TEST_F(TuskfangEffectsTest, OccludedEyeHiddenAndShownInTheFirstClearFrame) {
    // Visibility is settled during the frame update, so a frame has to run after each change of
    // wall, camera or setting before the eyes are read.
    bench.Frame();
    EXPECT_EQ(Visible(Form()->GetLeftEye()), 1);
    EXPECT_EQ(Visible(Form()->GetRightEye()), 1);
    KaVector eye;
    CameraTable_GetCamera(9)->GetPosition(&eye);
    const KaVector target = EyeTarget(3);
    // Halfway between the camera and the left eye's target, the small box blocks that line of
    // sight while the line to the right eye stays free.
    const D3DXVECTOR3 middle((eye.x + target.x) / 2, (eye.y + target.y) / 2, (eye.z + target.z) / 2);
    RigidBody* wall = bench.bench.world.Box(0.0f, 0.3f, middle, 0x8000u, 0xFFFFFFFFu);
    ASSERT_NE(wall, nullptr);
    bench.Frame();
    EXPECT_EQ(Visible(Form()->GetLeftEye()), 0) << "the wall hides the left eye";
    EXPECT_EQ(Visible(Form()->GetRightEye()), 1);
    // Zero categories take the wall out of the occlusion test without destroying the body, so the
    // next frame has a clear view.
    wall->SetCollisionCategories(0, 0);
    bench.Frame();
    EXPECT_EQ(Visible(Form()->GetLeftEye()), 1) << "visible in the first clear frame";

    // The form's own bodies count: a camera behind the body looks through the pelvis and spine.
    bench.bench.rig.PoseCamera(KaVector{-20.0f, 0.0f, 0.0f, 1.0f}, target);
    bench.Frame();
    EXPECT_EQ(Visible(Form()->GetLeftEye()), 0);
    EXPECT_EQ(Visible(Form()->GetRightEye()), 0);

    // Starting with both eyes hidden is what tells the two sides apart: the left keeps its 0,
    // while the right is set to 1.
    TuskfangForm_SetEnableAutoHideEye(false);
    bench.Frame();
    EXPECT_EQ(Visible(Form()->GetLeftEye()), 0) << "left untouched without auto-hide";
    EXPECT_EQ(Visible(Form()->GetRightEye()), 1) << "the right eye forced visible";
}

TEST_F(TuskfangEffectsTest, EyeChangeBlinksInShrinkingStepsAndTheRedSetTakesOver) {
    // With auto-hide off, occlusion cannot alter the left eyes, so the visibility read below comes
    // from the blink alone.
    TuskfangForm_SetEnableAutoHideEye(false);
    // Kept from before the change, because GetLeftEye() and GetRightEye() return the red eyes once
    // it is over.
    const int32_t normalLeft = Form()->GetLeftEye();
    const int32_t normalRight = Form()->GetRightEye();
    TuskfangForm_ChangeEye();
    ASSERT_TRUE(Form()->IsEyeChanging());
    const int32_t redLeft = Form()->GetNewLeftEye();
    const int32_t redRight = Form()->GetNewRightEye();
    ASSERT_NE(Eye(redLeft), nullptr);
    EXPECT_EQ(Visible(redLeft), 1) << "the red eyes start visible";
    TuskfangForm_ChangeEye();
    EXPECT_EQ(Form()->GetNewLeftEye(), redLeft) << "a change while one runs is ignored";

    std::vector<int32_t> gaps;
    std::vector<int32_t> redLeftAfterStep;
    int32_t frames = 0;
    int32_t phase = Form()->GetBlinkPhase();
    // The limit turns a change that never ends into a failed comparison instead of a hang; the
    // expected run takes 30 + 25 + 20 + 15 = 90 frames.
    while (Form()->IsEyeChanging() && frames < 500) {
        bench.Frame();
        ++frames;
        // A step shows as a new blink phase. The end of the change is tested as well, so that the
        // last gap is recorded whatever the phase does then.
        if (Form()->GetBlinkPhase() != phase || !Form()->IsEyeChanging()) {
            phase = Form()->GetBlinkPhase();
            gaps.push_back(frames);
            frames = 0;
            // When the change ends, the red ids move from the new-eye fields to the ordinary ones,
            // so the same left eye must be read through the other getter.
            const int32_t shownRed = Form()->IsEyeChanging() ? Form()->GetNewLeftEye() : Form()->GetLeftEye();
            redLeftAfterStep.push_back(Visible(shownRed));
            if (Form()->IsEyeChanging()) {
                // The left eyes take turns: phase 1 hides the normal one while the red one shows,
                // and the other phase does the reverse.
                EXPECT_EQ(Visible(normalLeft), phase == 1 ? 0 : 1);
                EXPECT_EQ(Visible(redRight), 0) << "both right eyes hidden at each step";
            }
        }
    }
    // The gap starts at the base of 30 and loses 5 per step. After the 15 frame gap the step has
    // come down to the end value of 10, and the change finishes there.
    EXPECT_EQ(gaps, (std::vector<int32_t>{30, 25, 20, 15}));
    EXPECT_EQ(redLeftAfterStep, (std::vector<int32_t>{1, 0, 1, 0}));
    EXPECT_EQ(Form()->GetLeftEye(), redLeft);
    EXPECT_EQ(Form()->GetRightEye(), redRight);
    EXPECT_EQ(Form()->GetNewLeftEye(), -1);
    EXPECT_EQ(Form()->GetMountedObject(normalLeft), nullptr) << "the normal eyes are gone";
    EXPECT_EQ(Form()->GetMountedObject(normalRight), nullptr);
    EXPECT_FLOAT_EQ(Form()->GetEyeChangeStep(), 10.0f) << "the step is kept";
    EXPECT_EQ(Visible(redLeft), 0) << "with auto-hide off the new left eye stays hidden";
    // The right eye is forced visible by the frame update, not by the end of the change, so it
    // takes one more frame to reappear.
    bench.Frame();
    EXPECT_EQ(Visible(redRight), 1) << "the right eye is forced visible again";

    // The next change starts from the kept step and phase: one step after 10 frames.
    TuskfangForm_ChangeEye();
    // The kept step of 10 already equals the end value, so a single gap finishes this change: it
    // still runs after nine frames and is over after the tenth.
    bench.Frames(9);
    EXPECT_TRUE(Form()->IsEyeChanging());
    bench.Frame();
    EXPECT_FALSE(Form()->IsEyeChanging());
    EXPECT_EQ(Form()->GetBlinkPhase(), 1);
}

// For code 20, parts 49, 51 and 53 give motion 4 and parts 50, 52 and 54 give motion 3. Three
// equal results in a row show that the part decides here, not the alternation used for the head.
// An expected -1 means that the pair plays no motion.
TEST_F(TuskfangEffectsTest, InjuryMotionByCodeAndPart) {
    struct Case {
        int32_t code, part, motion;
    } cases[] = {
        {20, 49, 4}, {20, 51, 4}, {20, 53, 4}, {20, 50, 3}, {20, 52, 3}, {20, 54, 3},
        {20, 5, -1}, {50, 17, 5}, {60, 2, -1}, {40, 2, -1}, {10, 50, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(InjureAfterPause(c.code, c.part), c.motion) << c.code << "/" << c.part;
}

TEST_F(TuskfangEffectsTest, HeadAndTailShareOneAlternation) {
    std::vector<int32_t> played;
    played.push_back(InjureAfterPause(20, 2));
    played.push_back(InjureAfterPause(20, 2));
    played.push_back(InjureAfterPause(30, 31));
    played.push_back(InjureAfterPause(20, 2));
    played.push_back(InjureAfterPause(30, 36));
    // One toggle serves both regions. The head plays 4 then 3, the tail then takes the first side
    // with 6, the head the second with 3, and the tail the first again with 6. With separate
    // toggles the head's third call would give 4, and the tail's second would not repeat 6.
    EXPECT_EQ(played, (std::vector<int32_t>{4, 3, 6, 3, 6}));
    const MotionSlot* tail = OverlayRecord();
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(tail->allChannelsFilter, &IsTuskfangTailNode);
    InjureAfterPause(50, 2);
    ASSERT_NE(OverlayRecord(), nullptr);
    EXPECT_EQ(OverlayRecord()->allChannelsFilter, &IsTuskfangFaceNode);
    // Adds up the answers at both edges of the range: nodes 2 and 42 belong to the face, their
    // neighbours 1 and 43 do not, which makes 2. The tail line does the same for 58 and 66 against
    // 57 and 67.
    EXPECT_EQ(IsTuskfangFaceNode(2) + IsTuskfangFaceNode(42) + IsTuskfangFaceNode(1) + IsTuskfangFaceNode(43), 2);
    EXPECT_EQ(IsTuskfangTailNode(58) + IsTuskfangTailNode(66) + IsTuskfangTailNode(57) + IsTuskfangTailNode(67), 2);
}

TEST_F(TuskfangEffectsTest, InjuryRecordAndWindowFromTheHurtTable) {
    // The entry is keyed by motion 5, the one that code 50 plays. Its values come back below as
    // fade-in 4, fade-out 6 and 7 extra frames of window.
    bench.Script("TUSKFANG_HURT_MOTION_PARAM = { [5] = { [1] = {4, 6, 7} } }");
    bench.bench.AdvanceGameTime(100);
    // The clocks are set 50 apart so that each result shows which one was read; a window opened on
    // the game clock would end at 107, not 157.
    SplitClocks clocks;
    clocks.realTime = 100.0;
    clocks.gameTime = 50.0;
    TuskfangForm_Injured(50, 2);
    const MotionSlot* record = OverlayRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_FLOAT_EQ(record->speed, 0.7f);
    EXPECT_EQ(record->timeSource, SpeederNOGS::GetInstance());
    EXPECT_FLOAT_EQ(record->fadeIn, 4.0f);
    EXPECT_FLOAT_EQ(record->fadeOut, 6.0f);
    // Opened on the real clock: 100 + 50 frames of motion 5 + 7.
    EXPECT_FLOAT_EQ(Form()->GetInjuryEndTime(), 157.0f);
    // Tested on the game clock.
    clocks.gameTime = 156.5;
    // The end is exclusive: 156.5 still counts as injuring, 157.0 no longer does. The motion's 50
    // frames enter the window as they are, not stretched by the 0.7 playing speed.
    EXPECT_TRUE(TuskfangForm_IsInjuring());
    clocks.gameTime = 157.0;
    EXPECT_FALSE(TuskfangForm_IsInjuring());
    // Put back inside the window, so that IsInjuring() can show that the reset leaves the window
    // alone.
    clocks.gameTime = 50.0;

    TuskfangForm_ResetInjure();
    EXPECT_EQ(OverlayRecord(), nullptr) << "the motions stop";
    EXPECT_TRUE(TuskfangForm_IsInjuring()) << "the window stays";
    clocks.realTime = 156.0;
    TuskfangForm_Injured(50, 2);
    EXPECT_EQ(OverlayRecord(), nullptr) << "refused inside the window";
    // The game clock still stands at 50, where IsInjuring() would answer true, yet the injury is
    // accepted: the refusal looks at the real clock, and 157 is the first time let through.
    clocks.realTime = 157.0;
    TuskfangForm_Injured(50, 2);
    EXPECT_NE(OverlayRecord(), nullptr);
}

TEST_F(TuskfangEffectsTest, VoicesCycleWithTheirCoolDown) {
    // Picks the three injury voices out of the recorded sounds and checks their volume on the way,
    // so other sounds do not disturb the count or the order.
    auto voices = [&] {
        std::vector<int32_t> out;
        for (const auto& [sound, volume] : bench.bench.rig.sounds.plays)
            if (sound == 0x1001F || sound == 0x10020 || sound == 0x10021) {
                out.push_back(sound);
                EXPECT_FLOAT_EQ(volume, 1.3f);
            }
        return out;
    };
    bench.bench.rig.sounds.plays.clear();
    bench.bench.AdvanceGameTime(1000);
    TuskfangForm_Injured(20, 5);  // no motion, still a voice
    bench.bench.AdvanceGameTime(60);
    TuskfangForm_Injured(60, 0);
    EXPECT_EQ(voices().size(), 1u) << "60 frames apart: one voice";
    // Now 90 frames after the first voice but only 30 after the refused call. The voice plays, so
    // a refused call does not restart the cool-down.
    bench.bench.AdvanceGameTime(30);
    TuskfangForm_Injured(60, 0);
    bench.bench.AdvanceGameTime(90);
    TuskfangForm_Injured(40, 0);  // no voice for code 40
    bench.bench.AdvanceGameTime(90);
    TuskfangForm_Injured(30, 31);
    bench.bench.AdvanceGameTime(90);
    TuskfangForm_Injured(50, 2);
    // The cycle begins at 0x10020 and wraps from 0x10021 to 0x1001F. Code 40 neither plays a voice
    // nor uses up a place in the cycle.
    EXPECT_EQ(voices(), (std::vector<int32_t>{0x10020, 0x10021, 0x1001F, 0x10020}));
}

TEST_F(TuskfangEffectsTest, NosePuffsAtBothNostrilsOfTheHead) {
    const size_t before = RootEffectPositions().size();
    TuskfangForm_CreateNoseEffect();
    const std::vector<KaVector> all = RootEffectPositions();
    ASSERT_EQ(all.size(), before + 2);
    KaMatrix head;
    Form()->GetBodyPartWorldMatrix(2, &head);
    // The two new puffs are the last entries; sorting them by z makes the checks independent of
    // which nostril is created first.
    std::vector<KaVector> puffs(all.end() - 2, all.end());
    std::sort(puffs.begin(), puffs.end(), [](const KaVector& a, const KaVector& b) { return a.z < b.z; });
    // The head node of the bench model is a pure translation at the form's origin.
    EXPECT_NEAR(puffs[0].x, head.m[12] + 3.55f, 1e-3f);
    EXPECT_NEAR(puffs[0].y, head.m[13] + 5.55f, 1e-3f);
    EXPECT_NEAR(puffs[0].z, head.m[14] - 0.8f, 1e-3f);
    EXPECT_NEAR(puffs[1].z, head.m[14] + 0.8f, 1e-3f);
}

TEST_F(TuskfangEffectsTest, BodySmokeAtDistinctPointsWithinTheCount) {
    KaMatrix spine;
    Form()->GetBodyPartWorldMatrix(1, &spine);
    const float points[3][3] = {{5.75f, 3.35f, -1.45f}, {6.55f, 3.35f, 0.7f}, {4.35f, 2.6f, 1.5f}};
    // Turns a world position into the index of its smoke point, or -1 when none is within 0.001 on
    // every axis. It subtracts just the translation of part 1, so it holds only while that part is
    // not rotated.
    auto pointOf = [&](const KaVector& at) {
        for (int32_t i = 0; i < 3; ++i)
            if (std::fabs(at.x - spine.m[12] - points[i][0]) < 1e-3f && std::fabs(at.y - spine.m[13] - points[i][1]) < 1e-3f &&
                std::fabs(at.z - spine.m[14] - points[i][2]) < 1e-3f)
                return i;
        return -1;
    };
    // Sets the two count globals, makes one call and returns the point indices of the effects that
    // this call added.
    auto smoke = [&](const char* script) {
        bench.Script(script);
        const size_t before = RootEffectPositions().size();
        TuskfangForm_CreateRandomBodySmokeEffect();
        const std::vector<KaVector> all = RootEffectPositions();
        std::vector<int32_t> used;
        for (size_t i = before; i < all.size(); ++i) used.push_back(pointOf(all[i]));
        return used;
    };
    std::set<size_t> counts;
    // The count is random, so the call is repeated until 1, 2 and 3 have surely all turned up;
    // were they equally likely, missing one in 60 calls would have a chance below one in a
    // billion.
    for (int32_t call = 0; call < 60; ++call) {
        const std::vector<int32_t> used = smoke("TUSKFNAG_BODY_EFFECT_MIN_NUM = 1 TUSKFANG_BODY_EFFECT_MAX_NUM = 4");
        counts.insert(used.size());
        EXPECT_EQ(std::set<int32_t>(used.begin(), used.end()).size(), used.size()) << "distinct points";
        EXPECT_EQ(std::count(used.begin(), used.end(), -1), 0) << "only the three points";
    }
    EXPECT_EQ(counts, (std::set<size_t>{1, 2, 3}));
    // Equal bounds leave nothing to draw, so the minimum is the count. The next two lines do the
    // same with a maximum below the minimum: 9 is cut to the three points, and -4 is raised to 0.
    EXPECT_EQ(smoke("TUSKFNAG_BODY_EFFECT_MIN_NUM = 2 TUSKFANG_BODY_EFFECT_MAX_NUM = 2").size(), 2u) << "an empty range draws nothing";
    EXPECT_EQ(smoke("TUSKFNAG_BODY_EFFECT_MIN_NUM = 9 TUSKFANG_BODY_EFFECT_MAX_NUM = 1").size(), 3u) << "at most the three";
    EXPECT_EQ(smoke("TUSKFNAG_BODY_EFFECT_MIN_NUM = -4 TUSKFANG_BODY_EFFECT_MAX_NUM = -9").size(), 0u);
    // The span here is 4294967295, too large for a signed 32-bit difference, so the count must be
    // worked out in a wider type to stay between 0 and 3.
    EXPECT_LE(smoke("TUSKFNAG_BODY_EFFECT_MIN_NUM = -2147483648 TUSKFANG_BODY_EFFECT_MAX_NUM = 2147483647").size(), 3u)
        << "a range beyond 32 bits stays a bounded draw";
}

TEST(TuskfangScriptTest, EntriesDoNothingWithoutTheForm) {
    // No fixture is used, so no form exists here. The pointer is process-wide, and this also
    // requires that forms made by earlier tests have cleared it when destroyed.
    ASSERT_EQ(g_TuskfangForm, nullptr);
    TuskfangForm_ChangeEye();
    TuskfangForm_CreateHpGauge();
    TuskfangForm_DestroyHpGauge();
    TuskfangForm_Hide();
    TuskfangForm_Show();
    TuskfangForm_CreateNoseEffect();
    TuskfangForm_CreateRandomBodySmokeEffect();
    TuskfangForm_Injured(20, 2);
    TuskfangForm_ResetInjure();
    TuskfangForm_SetEnableAutoHideEye(false);
    EXPECT_FALSE(TuskfangForm_IsInjuring());
}

}  // namespace
