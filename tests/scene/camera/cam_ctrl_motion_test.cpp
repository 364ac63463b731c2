#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/frame_timer.h"
#include "game/data_mgr.h"
#include "scene/camera/cam_ctrl_mgr.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/camera/camera_script.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/camera/ka_camera_motion.h"
#include "support/framework/print_capture.h"
#include "support/scene/cam_ctrl_rig.h"
#include "datakit/camera_motion_writer.h"

namespace {

using testsupport::CamChannel;
using testsupport::ExpectNear3;
using testsupport::MakeCameraMotion;
using testsupport::MakeSlidingCameraMotion;

constexpr int32_t kStageBank = 54;
constexpr int32_t kOtherBank = 62;
constexpr int32_t kEmptyBank = 72;  // never loaded

class CamCtrlMotionTest : public testing::Test {
protected:
    void SetUp() override {
        // Motion 0 slides x from 0 to 30 over 30 frames; motion 1 from 100 to 110 over 10.
        rig.LoadBank(kStageBank, {MakeSlidingCameraMotion(30.0f, 0.0f, 30.0f),
                                  MakeSlidingCameraMotion(10.0f, 100.0f, 110.0f)});
        rig.LoadBank(kOtherBank, {MakeSlidingCameraMotion(10.0f, -10.0f, -20.0f)});
    }
    CamCtrlContext* Context() { return rig.Mgr()->GetContext(); }

    testsupport::CamCtrlRig rig;
};

TEST_F(CamCtrlMotionTest, ModesPoseTheGameCamera) {
    // The contexts start fixed at the origin with the identity rotation: looking down -z.
    rig.Frame();
    ExpectNear3(rig.Position(), 0, 0, 0, "fixed start");
    ExpectNear3(rig.Target(), 0, 0, -50, "fixed start");
    ExpectNear3(rig.Up(), 0, 1, 0, "fixed start");

    for (int32_t mode : {kCamCtrlModeFree, kCamCtrlModeExternal}) {
        const std::string label = "mode " + std::to_string(mode);
        CamCtrlMgr_SetControlMode(mode, 0, 0.0f);
        rig.Camera()->SetPositionXYZ(3.0f, 4.0f, 5.0f);
        rig.Frame();
        ExpectNear3(rig.Position(), 3, 4, 5, label);
        EXPECT_EQ(CamCtrlMgr_GetControlMode(), mode) << label;
    }

    ASSERT_EQ(CamCtrlMgr_SetMotion(kStageBank, 0, 0, 0.0f, nullptr), 1);
    EXPECT_EQ(CamCtrlMgr_GetControlMode(), kCamCtrlModeMotion);
    rig.Frame();  // advanced to frame 1, then evaluated
    EXPECT_FLOAT_EQ(CamCtrlMgr_GetMotionFrame(), 1.0f);
    ExpectNear3(rig.Position(), 1, 0, 10, "motion");
}

TEST_F(CamCtrlMotionTest, SetControlModeCapturesThePoseAndResetsTheSpeed) {
    CamCtrlMgr_SetMotionSpeed(3.0f);
    EXPECT_EQ(CamCtrlMgr_SetControlMode(kCamCtrlModeFixed, 0, 0.0f), 0);  // already fixed
    EXPECT_FLOAT_EQ(CamCtrlMgr_GetMotionSpeed(), 1.0f);

    struct Case {
        const char* name;
        int32_t from, to;
        bool captures;
    };
    const Case cases[] = {
        {"leaving motion", kCamCtrlModeMotion, kCamCtrlModeFree, true},
        {"leaving motion for external", kCamCtrlModeMotion, kCamCtrlModeExternal, true},
        {"entering fixed", kCamCtrlModeFree, kCamCtrlModeFixed, true},
        {"free to external", kCamCtrlModeFree, kCamCtrlModeExternal, false},
        {"external to free", kCamCtrlModeExternal, kCamCtrlModeFree, false},
    };
    for (const Case& c : cases) {
        if (c.from == kCamCtrlModeMotion) {
            ASSERT_EQ(CamCtrlMgr_SetMotion(kStageBank, 0, 0, 0.0f, nullptr), 1) << c.name;
        } else {
            CamCtrlMgr_SetControlMode(c.from, 0, 0.0f);
        }
        Context()->fixedPosition = {-1.0f, -1.0f, -1.0f, 1.0f};
        rig.Camera()->SetPositionXYZ(7.0f, 8.0f, 9.0f);
        rig.Camera()->SetTargetXYZ(7.0f, 8.0f, 0.0f);
        EXPECT_EQ(CamCtrlMgr_SetControlMode(c.to, 0, 0.0f), 1) << c.name;
        EXPECT_EQ(Context()->previousMode, c.from) << c.name;
        const KaVector& fixed = Context()->fixedPosition;
        if (c.captures) {
            ExpectNear3(fixed, 7, 8, 9, c.name);
        } else {
            ExpectNear3(fixed, -1, -1, -1, c.name);
        }
    }

    // Entering fixed: the captured pose holds the view direction, 50 units ahead.
    CamCtrlMgr_SetControlMode(kCamCtrlModeFree, 0, 0.0f);
    rig.Camera()->SetPositionXYZ(5.0f, 2.0f, 3.0f);
    rig.Camera()->SetTargetXYZ(5.0f, 2.0f, -7.0f);
    CamCtrlMgr_SetControlMode(kCamCtrlModeFixed, 0, 0.0f);
    rig.Camera()->SetPositionXYZ(0.0f, 0.0f, 0.0f);
    rig.Frame();
    ExpectNear3(rig.Position(), 5, 2, 3, "re-posed");
    ExpectNear3(rig.Target(), 5, 2, -47, "re-posed");
    EXPECT_EQ(CamCtrlMgr_RestoreControlMode(0, 0.0f), 1);
    EXPECT_EQ(CamCtrlMgr_GetControlMode(), kCamCtrlModeFree);
}

TEST_F(CamCtrlMotionTest, FreeModeDropsTheOffsetMotion) {
    ASSERT_EQ(CamCtrlMgr_SetOffsetMotion(kOtherBank, 0, 1.0f, 1.0f, 1), 1);
    CamCtrlMgr_SetControlMode(kCamCtrlModeExternal, 0, 0.0f);
    EXPECT_NE(CamCtrlMgr_GetOffsetMotion(), nullptr);
    CamCtrlMgr_SetControlMode(kCamCtrlModeFree, 0, 0.0f);
    EXPECT_EQ(CamCtrlMgr_GetOffsetMotion(), nullptr);
}

TEST_F(CamCtrlMotionTest, ALoopWithoutASpanEndsAndBadFrameRangesAreRefusedAtLoad) {
    const CamChannel still{testsupport::kCamChannelPositionX, {{5.0f, 1.0f}}};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One bank per motion: a bank with a damaged entry loads none of them.
    constexpr int32_t kStillBank = 73, kFirstBadBank = 74;
    rig.LoadBank(kStillBank, {MakeCameraMotion(5.0f, {still}, {}, 5.0f)});
    const std::vector<uint8_t> bad[] = {MakeCameraMotion(nan, {still}), MakeCameraMotion(2.0f, {still}, {}, 8.0f),
                                        MakeCameraMotion(std::numeric_limits<float>::infinity(), {still})};
    for (int32_t i = 0; i < 3; ++i) rig.LoadBank(kFirstBadBank + i, {bad[i]});
    // One frame long and looping: there is no span to wrap over, so it ends.
    ASSERT_EQ(CamCtrlMgr_SetOffsetMotion(kStillBank, 0, 1.0f, 1.0f, 1), 1);
    // Its frame starts at 0 and reaches the end (5) after five frames.
    for (int i = 0; i < 8; ++i) rig.Tick();
    EXPECT_TRUE(std::isfinite(CamCtrlMgr_GetOffsetMotionFrame()));
    EXPECT_EQ(CamCtrlMgr_GetOffsetMotion(), nullptr);
    EXPECT_TRUE(Camera_IsOffsetMotionEnd());
    // A NaN speed would make the frame NaN for good: the motion ends instead.
    ASSERT_EQ(CamCtrlMgr_SetOffsetMotion(kOtherBank, 0, 1.0f, nan, 1), 1);
    rig.Tick();
    EXPECT_EQ(CamCtrlMgr_GetOffsetMotion(), nullptr);
    // NaN end, reversed and infinite ranges never load as camera motions.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(CamCtrlMgr_SetOffsetMotion(kFirstBadBank + i, 0, 1.0f, 1.0f, 1), 0) << i;
}

TEST_F(CamCtrlMotionTest, MotionAdvancesByTheGameSpeedDeltaTimesItsSpeed) {
    ASSERT_EQ(CamCtrlMgr_SetMotion(kStageBank, 0, 0, 0.0f, nullptr), 1);
    for (int i = 0; i < 3; ++i) rig.Tick();
    EXPECT_FLOAT_EQ(CamCtrlMgr_GetMotionFrame(), 3.0f);
    CamCtrlMgr_SetMotionSpeed(2.0f);
    GameSpeed = 0.5f;
    rig.Tick();
    EXPECT_FLOAT_EQ(CamCtrlMgr_GetMotionFrame(), 4.0f);
    GameSpeed = 0.25f;
    rig.Tick();
    EXPECT_FLOAT_EQ(CamCtrlMgr_GetMotionFrame(), 4.5f);
    EXPECT_FLOAT_EQ(CamCtrlMgr_GetMotionLastFrame(), 30.0f);
    // Held at the end frame.
    CamCtrlMgr_SetMotionFrame(29.9f, 0, 0.0f);
    GameSpeed = 1.0f;
    rig.Tick();
    rig.Tick();
    EXPECT_FLOAT_EQ(CamCtrlMgr_GetMotionFrame(), 30.0f);
}

// The main motion (30 frames) with a NaN or infinite speed, frame or blend length: the number is
// refused with a line naming the function and the motion still ends, so a script waiting on
// CameraIsMotionEnd goes on. A frame that became NaN some other way ends the motion as well.
TEST_F(CamCtrlMotionTest, MainMotionWithHostileNumbersEnds) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        void (*start)(float);
        float value;
        const char* named;
    };
    const Case cases[] = {
        {"NaN speed", [](float v) { CamCtrlMgr_SetMotionSpeed(v); }, nan, "CameraSetMotionSpeed speed: nan refused"},
        {"infinite speed", [](float v) { CamCtrlMgr_SetMotionSpeed(v); }, inf, "CameraSetMotionSpeed speed: inf refused"},
        {"NaN frame", [](float v) { CamCtrlMgr_SetMotionFrame(v, 0, 0.0f); }, nan, "CameraSetMotionFrame frame: nan refused"},
        {"NaN frame, blended", [](float v) { CamCtrlMgr_SetMotionFrame(v, 1, v); }, nan, "camera blend frames: nan refused"},
        {"NaN blend length", [](float v) { CamCtrlMgr_SetMotion(kStageBank, 0, 1, v, nullptr); }, nan,
         "camera blend frames: nan refused"},
        {"frame turned NaN", [](float v) { g_CamCtrlMgr->GetContext()->motion->SetFrame(v); }, nan, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(CamCtrlMgr_SetMotion(kStageBank, 0, 0, 0.0f, nullptr), 1);
        testsupport::PrintCapture capture;
        c.start(c.value);
        if (c.named != nullptr) {
            EXPECT_NE(capture.Text().find(c.named), std::string::npos) << capture.Text();
        }
        for (int i = 0; i < 40 && !Camera_IsMotionEnd(); ++i) rig.Tick();
        EXPECT_TRUE(Camera_IsMotionEnd());
        EXPECT_FLOAT_EQ(CamCtrlMgr_GetMotionFrame(), 30.0f);
        EXPECT_EQ(CamCtrlMgr_IsBlending(), 0);
        EXPECT_TRUE(std::isfinite(CamCtrlMgr_GetMotionSpeed()));
        EXPECT_TRUE(std::isfinite(Context()->motionOvershoot));
        CamCtrlMgr_SetMotionSpeed(1.0f);
    }
}

TEST_F(CamCtrlMotionTest, OvershootStartsTheNextMotionInTheSameFrameOnly) {
    struct Case {
        const char* name;
        void (*between)(testsupport::CamCtrlRig&);
        float startFrame;
    };
    const Case cases[] = {
        {"same frame", [](testsupport::CamCtrlRig&) {}, 0.5f},
        {"cleared", [](testsupport::CamCtrlRig&) { CamCtrlMgr_ClearNextOffsetFrame(); }, 0.0f},
        {"a frame later", [](testsupport::CamCtrlRig& r) { r.Tick(); }, 0.0f},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(CamCtrlMgr_SetMotion(kStageBank, 1, 0, 0.0f, nullptr), 1) << c.name;
        CamCtrlMgr_SetMotionFrame(9.5f, 0, 0.0f);
        rig.Tick();  // 10.5: held at 10, 0.5 over
        EXPECT_FLOAT_EQ(CamCtrlMgr_GetMotionFrame(), 10.0f) << c.name;
        EXPECT_FLOAT_EQ(Context()->motionOvershoot, 0.5f) << c.name;
        c.between(rig);
        ASSERT_EQ(CamCtrlMgr_SetMotion(kStageBank, 0, 0, 0.0f, nullptr), 1) << c.name;
        EXPECT_FLOAT_EQ(CamCtrlMgr_GetMotionFrame(), c.startFrame) << c.name;
        EXPECT_FLOAT_EQ(Context()->motionOvershoot, 0.0f) << c.name;
    }
    // Outside motion mode the overshoot is not used.
    ASSERT_EQ(CamCtrlMgr_SetMotion(kStageBank, 1, 0, 0.0f, nullptr), 1);
    CamCtrlMgr_SetMotionFrame(9.5f, 0, 0.0f);
    rig.Tick();
    CamCtrlMgr_SetControlMode(kCamCtrlModeFree, 0, 0.0f);
    ASSERT_EQ(CamCtrlMgr_SetMotion(kStageBank, 0, 0, 0.0f, nullptr), 1);
    EXPECT_FLOAT_EQ(CamCtrlMgr_GetMotionFrame(), 0.0f);
}

TEST_F(CamCtrlMotionTest, FailedSetMotionKeepsOrDropsTheOldMotion) {
    ASSERT_EQ(CamCtrlMgr_SetMotion(kStageBank, 1, 0, 0.0f, nullptr), 1);
    KaCameraMotion* old = Context()->motion;
    int32_t bank = 0, data = 0;

    EXPECT_EQ(CamCtrlMgr_SetMotion(kEmptyBank, 0, 0, 0.0f, nullptr), 0);  // bank not loaded
    EXPECT_EQ(Context()->motion, old);
    EXPECT_EQ(CamCtrlMgr_GetMotionId(&bank, &data), 1);
    EXPECT_EQ(bank, kStageBank);
    EXPECT_EQ(data, 1);

    EXPECT_EQ(CamCtrlMgr_SetMotion(kStageBank, 5, 0, 0.0f, nullptr), 0);  // no such entry
    EXPECT_EQ(Context()->motion, nullptr);
    EXPECT_FLOAT_EQ(CamCtrlMgr_GetMotionLastFrame(), 0.0f);
    EXPECT_EQ(CamCtrlMgr_SetMotionFrame(1.0f, 0, 0.0f), 0);
    EXPECT_EQ(CamCtrlMgr_AddCutFrame(3.0f), 0);
    rig.Frame();  // motion mode without a motion leaves the camera

    // An entry of another kind is no camera motion.
    rig.LoadEntries(kEmptyBank, {{testsupport::BankEntry("KMOT", testsupport::PlainPayload(64))}});
    EXPECT_EQ(CamCtrlMgr_SetMotion(kEmptyBank, 0, 0, 0.0f, nullptr), 0);
    EXPECT_EQ(CamCtrlMgr_SetOffsetMotion(kEmptyBank, 0, 1.0f, 1.0f, 0), 0);
}

TEST_F(CamCtrlMotionTest, MotionSetAsAnObjectHasNoIdentity) {
    auto* motion = static_cast<KaCameraMotion*>(DataMgr_GetCameraMotion(kOtherBank, 0));
    ASSERT_NE(motion, nullptr);
    CamCtrlMgr_SetControlMode(kCamCtrlModeFree, 0, 0.0f);
    EXPECT_EQ(CamCtrlMgr_PlayMotion(motion), 1);
    EXPECT_EQ(CamCtrlMgr_GetControlMode(), kCamCtrlModeMotion);
    int32_t bank = -1, data = -1;
    EXPECT_EQ(CamCtrlMgr_GetMotionId(&bank, &data), 1);
    EXPECT_EQ(bank, 0);
    EXPECT_EQ(data, 0);
    rig.Frame();
    ExpectNear3(rig.Position(), -11, 0, 10, "instance");
    // Bank 0 is not loaded here, so the frame reads 0.
    EXPECT_FLOAT_EQ(CamCtrlMgr_GetMotionFrame(), 0.0f);
    EXPECT_FLOAT_EQ(motion->GetFrame(), 1.0f);
    // Null drops the motion and keeps the mode.
    EXPECT_EQ(CamCtrlMgr_SetMotionInstance(nullptr), 0);
    EXPECT_EQ(Context()->motion, nullptr);
    EXPECT_EQ(CamCtrlMgr_GetControlMode(), kCamCtrlModeMotion);
}

TEST_F(CamCtrlMotionTest, CutFramesHoldThePoseOneFrameBeforeTheCut) {
    ASSERT_EQ(CamCtrlMgr_SetMotion(kStageBank, 0, 0, 0.0f, nullptr), 1);
    ASSERT_EQ(CamCtrlMgr_AddCutFrame(5.0f), 1);
    ASSERT_EQ(CamCtrlMgr_AddCutFrame(12.0f), 1);
    struct Case {
        float frame, x;
    };
    const Case cases[] = {{3.5f, 3.5f}, {4.0f, 4.0f},    {4.5f, 4.0f},  {4.99f, 4.0f},
                          {5.0f, 5.0f}, {11.25f, 11.0f}, {12.5f, 12.5f}};
    for (const Case& c : cases) {
        CamCtrlMgr_SetMotionFrame(c.frame, 0, 0.0f);
        rig.Mgr()->Main();
        ExpectNear3(rig.Position(), c.x, 0, 10, "frame " + std::to_string(c.frame));
        EXPECT_FLOAT_EQ(CamCtrlMgr_GetMotionFrame(), c.frame);  // the hold leaves the frame
    }
    for (int32_t i = 2; i < kCamCtrlCutFrameCapacity; ++i) ASSERT_EQ(CamCtrlMgr_AddCutFrame(100.0f + i), 1);
    EXPECT_EQ(CamCtrlMgr_AddCutFrame(200.0f), 0);
    // A new motion starts with no cuts.
    ASSERT_EQ(CamCtrlMgr_SetMotion(kStageBank, 0, 0, 0.0f, nullptr), 1);
    EXPECT_EQ(Context()->cutFrameCount, 0);
}

TEST_F(CamCtrlMotionTest, UpFlipAfterTheFirstFrameIsUndone) {
    // The up vector turns over between frames 2 and 3, and between 0 and 1 in the second motion.
    const CamChannel lateFlip = {testsupport::kCamChannelUpY,
                                 {{0.0f, 1.0f}, {2.0f, 1.0f}, {3.0f, -1.0f}, {10.0f, -1.0f}}};
    const CamChannel earlyFlip = {testsupport::kCamChannelUpY,
                                  {{0.0f, 1.0f}, {0.5f, 1.0f}, {1.0f, -1.0f}, {10.0f, -1.0f}}};
    const CamChannel slide = {testsupport::kCamChannelPositionX, {{0.0f, 0.0f}, {10.0f, 10.0f}}};
    rig.LoadBank(kEmptyBank,
                 {MakeCameraMotion(10.0f, {slide, lateFlip}), MakeCameraMotion(10.0f, {slide, earlyFlip})});

    struct Case {
        int32_t motion;
        float before, after;
        float upY;
    };
    const Case cases[] = {{0, 2.0f, 3.0f, 1.0f}, {1, 0.0f, 1.0f, -1.0f}};
    for (const Case& c : cases) {
        const std::string label = "motion " + std::to_string(c.motion);
        ASSERT_EQ(CamCtrlMgr_SetMotion(kEmptyBank, c.motion, 0, 0.0f, nullptr), 1);
        CamCtrlMgr_SetMotionFrame(c.before, 0, 0.0f);
        rig.Mgr()->Main();
        EXPECT_GT(rig.Up().y, 0.9f) << label;
        rig.Frame();  // advanced by one frame: setting the frame would pose it unguarded
        ASSERT_FLOAT_EQ(CamCtrlMgr_GetMotionFrame(), c.after) << label;
        EXPECT_NEAR(rig.Up().y, c.upY, 1e-4f) << label;
        EXPECT_NEAR(rig.Mgr()->m_PreviousUp.y, c.upY, 1e-4f) << label;
    }
}

// Frames of a blend of 8: the camera moves from the start pose to the motion's pose along the
// easing curve, whose halves meet at 0.5 at frame 4.
TEST_F(CamCtrlMotionTest, BlendEasesFromTheStartPoseToTheHeldMotion) {
    rig.Frame();  // fixed at the origin
    ASSERT_EQ(CamCtrlMgr_SetMotion(kStageBank, 1, 1, 8.0f, nullptr), 1);
    EXPECT_EQ(CamCtrlMgr_IsBlending(), 1);
    ExpectNear3(rig.Position(), 0, 0, 0, "start pose at once");
    const float eased[] = {0.0f, 0.0380602f, 0.1464466f, 0.3086583f,
                           0.5f, 0.6913417f, 0.8535534f, 0.9619398f};
    for (int t = 0; t < 8; ++t) {
        const std::string label = "blend frame " + std::to_string(t);
        EXPECT_EQ(CamCtrlMgr_IsBlending(), 1) << label;
        rig.Frame();
        // The motion holds at frame 0 (x 100, z 10) while the blend runs.
        EXPECT_FLOAT_EQ(Context()->motion->GetFrame(), 0.0f) << label;
        ExpectNear3(rig.Position(), 100.0f * eased[t], 0, 10.0f * eased[t], label, 2e-3f);
    }
    EXPECT_EQ(CamCtrlMgr_IsBlending(), 0);
    rig.Frame();
    EXPECT_FLOAT_EQ(CamCtrlMgr_GetMotionFrame(), 1.0f);
    ExpectNear3(rig.Position(), 101, 0, 10, "after the blend");
    ExpectNear3(rig.Target(), 0, 0, 0, "after the blend");
}

TEST_F(CamCtrlMotionTest, BlendRotatesTowardsTheFixedPose) {
    // From the fixed pose at the origin looking down -z to one at (0, 0, 10) looking down +x.
    rig.Frame();
    CamCtrlContext* c = Context();
    CamCtrlMgr_SetControlMode(kCamCtrlModeFree, 0, 0.0f);
    rig.Camera()->SetPositionXYZ(0.0f, 0.0f, 10.0f);
    rig.Camera()->SetTargetXYZ(50.0f, 0.0f, 10.0f);
    rig.Camera()->SetUpVectorXYZ(0.0f, 1.0f, 0.0f);
    rig.Mgr()->CaptureCameraPose(&c->fixedPosition, &c->fixedRotation);
    rig.Camera()->SetPositionXYZ(0.0f, 0.0f, 0.0f);
    rig.Camera()->SetTargetXYZ(0.0f, 0.0f, -50.0f);
    c->mode = kCamCtrlModeExternal;
    ASSERT_EQ(CamCtrlMgr_SetControlMode(kCamCtrlModeFixed, 1, 2.0f), 1);
    // Entering fixed captured the current pose; put the wanted one back as the blend's target.
    rig.Camera()->SetPositionXYZ(0.0f, 0.0f, 10.0f);
    rig.Camera()->SetTargetXYZ(50.0f, 0.0f, 10.0f);
    rig.Mgr()->CaptureCameraPose(&c->fixedPosition, &c->fixedRotation);
    rig.Frame();  // t = 0
    rig.Frame();  // t = 1: half way, a quarter turn halved
    ExpectNear3(rig.Position(), 0, 0, 5, "half way");
    const KaVector p = rig.Position(), t = rig.Target();
    EXPECT_NEAR(t.x - p.x, 50.0f * 0.70710678f, 1e-2f);
    EXPECT_NEAR(t.z - p.z, -50.0f * 0.70710678f, 1e-2f);
    rig.Frame();
    EXPECT_EQ(CamCtrlMgr_IsBlending(), 0);
    rig.Frame();
    ExpectNear3(rig.Target(), 50, 0, 10, "fixed pose reached");
}

TEST_F(CamCtrlMotionTest, EmptyBlendPosesTheTargetAtOnce) {
    rig.Frame();
    for (float length : {0.0f, -3.0f}) {
        const std::string label = "length " + std::to_string(length);
        ASSERT_EQ(CamCtrlMgr_SetMotion(kStageBank, 1, 1, length, nullptr), 1) << label;
        EXPECT_EQ(CamCtrlMgr_IsBlending(), 0) << label;
        ExpectNear3(rig.Position(), 100, 0, 10, label);
        // The pose puts the target 50 units ahead, towards the motion's target at the origin.
        ExpectNear3(rig.Target(), 100.0f - 50.0f * 0.99503719f, 0, 10.0f - 50.0f * 0.099503719f, label,
                    2e-3f);
        CamCtrlMgr_SetControlMode(kCamCtrlModeFree, 0, 0.0f);
    }
}

TEST_F(CamCtrlMotionTest, MotionFrameWithBlendStartsFromThePresentPose) {
    ASSERT_EQ(CamCtrlMgr_SetMotion(kStageBank, 0, 0, 0.0f, nullptr), 1);
    rig.Frame();
    ExpectNear3(rig.Position(), 1, 0, 10, "frame 1");
    ASSERT_EQ(CamCtrlMgr_SetMotionFrame(21.0f, 1, 4.0f), 1);
    ExpectNear3(rig.Position(), 1, 0, 10, "blend start");
    for (int i = 0; i < 3; ++i) rig.Frame();
    ExpectNear3(rig.Position(), 11, 0, 10, "half way at frame 2 of 4", 2e-3f);
    // Without a blend the frame shows at once.
    ASSERT_EQ(CamCtrlMgr_SetMotionFrame(7.0f, 0, 0.0f), 1);
    EXPECT_EQ(CamCtrlMgr_IsBlending(), 0);
    ExpectNear3(rig.Position(), 7, 0, 10, "direct");
}

}  // namespace
