/*
 * Calls the Camera_ script functions and reads their effect back from the camera manager, its
 * context and the camera. The fixture's rig supplies the manager and one loaded bank. Setters
 * change the manager or camera at once, but what the control mode, the offset or the fixed planes
 * make of the view shows after the next rig frame. The last test runs without a rig and expects
 * default answers and calls that simply return.
 */
#include "scene/camera/camera_script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "scene/camera/cam_ctrl_mgr.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "script/check/check_stage_script_mgr.h"
#include "support/framework/print_capture.h"
#include "support/scene/cam_ctrl_rig.h"
#include "datakit/camera_motion_writer.h"

namespace {

using testsupport::ExpectNear3;

constexpr int32_t kScriptBank = 54;

// Gives each test its own rig with motion 0 of bank 54 loaded. That motion ends at frame 10, which
// the end and blend checks below rely on.
class CameraScriptTest : public testing::Test {
protected:
    void SetUp() override {
        rig.LoadBank(kScriptBank, {testsupport::MakeSlidingCameraMotion(10.0f, 0.0f, 10.0f)});
    }
    // The pointer leads to the manager's live state, so a reference taken from it shows later
    // changes without being fetched again.
    CamCtrlContext* Context() { return rig.Mgr()->GetContext(); }

    testsupport::CamCtrlRig rig;
};

TEST_F(CameraScriptTest, ShakeIsAnAngularShakeOfWholeFrames) {
    // The cast cuts 30.9 down to 30 before the call, and the duration comes back as 30. The last
    // two arguments do not come back: the parameter reads 512 and the kind 6, not 7 and 8.
    Camera_SetShake(1.0f, 2.0f, 0.25f, static_cast<int32_t>(30.9), 7, 8);
    KaVector amplitude{};
    float duration = 0.0f;
    int32_t parameter = 0, kind = 0;
    EXPECT_EQ(CamCtrlMgr_GetShake(&amplitude, &duration, &parameter, &kind), 1);
    EXPECT_FLOAT_EQ(duration, 30.0f);
    EXPECT_EQ(parameter, 512);
    EXPECT_EQ(kind, 6);
    ExpectNear3(amplitude, 1.0f, 2.0f, 0.25f, "amplitude");
    EXPECT_FLOAT_EQ(amplitude.w, 1.0f);
    EXPECT_FLOAT_EQ(Context()->shake.delay, 0.0f);
    // With zero amplitudes and duration there is no shake to report, so the query answers 0. The
    // outputs are null because just the answer matters here.
    Camera_SetShake(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(CamCtrlMgr_GetShake(nullptr, nullptr, nullptr, nullptr), 0);

    // While shaking is disabled, a request with usable numbers must not start a shake.
    Camera_ShakeDisable();
    Camera_SetShake(1, 1, 1, 10, 0, 0);
    EXPECT_EQ(CamCtrlMgr_GetShake(nullptr, nullptr, nullptr, nullptr), 0);
    Camera_ShakeEnable();
    Camera_SetShakeIgnoreGameSpeed();
    EXPECT_EQ(rig.Mgr()->m_ShakeIgnoresGameSpeed, 1);
    Camera_ResetShakeIgnoreGameSpeed();
    EXPECT_EQ(rig.Mgr()->m_ShakeIgnoresGameSpeed, 0);
    Camera_VibrateEnable();
    EXPECT_EQ(rig.Mgr()->m_Vibrate.enabled, 1);
    Camera_VibrateDisable();
    EXPECT_EQ(rig.Mgr()->m_Vibrate.enabled, 0);
}

// Follows one motion from start to reset, then does the same for the offset motion. The order
// matters, since several checks depend on the state the previous call left.
TEST_F(CameraScriptTest, MotionFunctionsForwardWithTheScriptDefaults) {
    EXPECT_TRUE(Camera_IsMotionEnd());  // no motion: 0 against 0
    ASSERT_EQ(Camera_SetMotion(kScriptBank, 0), 1);
    // Without the third argument the motion starts with no blend from the old view.
    EXPECT_EQ(Context()->blendActive, 0);
    EXPECT_FALSE(Camera_IsMotionEnd());
    EXPECT_FLOAT_EQ(Camera_GetMaxMotionFrame(), 10.0f);
    Camera_SetMotionSpeed(3.0f);
    Camera_SetControlMode(kCamCtrlModeMotion);  // already in motion mode: only the speed resets
    EXPECT_FLOAT_EQ(Camera_GetMotionSpeed(), 1.0f);
    EXPECT_EQ(CamCtrlMgr_GetControlMode(), kCamCtrlModeMotion);

    // Remembered so that the failed call below can be shown to leave the same motion object in
    // place.
    KaCameraMotion* playing = Context()->motion;
    EXPECT_EQ(Camera_SetMotion(72, 0, true), 0);  // bank not loaded: the motion plays on
    EXPECT_EQ(Context()->motion, playing);
    ASSERT_EQ(Camera_SetMotion(kScriptBank, 0, true), 1);
    EXPECT_FLOAT_EQ(Context()->blendLength, 10.0f);
    // Frame 10 is both the blend length and the end of the motion, so this single jump finishes
    // the two together.
    ASSERT_EQ(Camera_SetMotionFrame(10.0f), 1);
    EXPECT_EQ(Context()->blendActive, 0);
    EXPECT_TRUE(Camera_IsMotionEnd());
    Camera_ResetMotion();
    EXPECT_EQ(Context()->motion, nullptr);
    // Resetting the motion drops the object but not the mode; leaving motion mode takes the
    // separate mode reset at the end of this test.
    EXPECT_EQ(CamCtrlMgr_GetControlMode(), kCamCtrlModeMotion);
    Camera_DebugSetMotion("ZEZ2_C_St1_YM_a01_Game_01");
    EXPECT_EQ(Context()->motion, nullptr);

    EXPECT_TRUE(Camera_IsOffsetMotionEnd());
    ASSERT_EQ(Camera_SetOffsetMotion(kScriptBank, 0), 1);
    // The script call passes just bank and number, so scale 1, speed 1 and looping are the
    // defaults it fills in.
    EXPECT_FLOAT_EQ(Context()->offsetMotionScale, 1.0f);
    EXPECT_FLOAT_EQ(Context()->offsetMotionSpeed, 1.0f);
    EXPECT_EQ(Context()->offsetMotionLoop, 1);
    EXPECT_FALSE(Camera_IsOffsetMotionEnd());
    EXPECT_EQ(Camera_SetOffsetMotionIgnoreGameSpeed(), 1);
    EXPECT_EQ(Context()->offsetMotionIgnoresGameSpeed, 1);
    Camera_ResetOffsetMotionIgnoreGameSpeed();
    EXPECT_EQ(Context()->offsetMotionIgnoresGameSpeed, 0);
    Camera_ResetOffsetMotion();
    EXPECT_TRUE(Camera_IsOffsetMotionEnd());
    Camera_ResetControlMode();
    EXPECT_EQ(CamCtrlMgr_GetControlMode(), kCamCtrlModeFree);
}

// The setters write the camera directly in every mode listed. In fixed and motion mode the next
// frame puts the mode's own pose over it, so the written position is lost.
TEST_F(CameraScriptTest, DirectSettersLastOnlyInFreeAndExternalModes) {
    struct Case {
        int32_t mode;
        bool lasts;
    };
    const Case cases[] = {{kCamCtrlModeFree, true},
                          {kCamCtrlModeExternal, true},
                          {kCamCtrlModeFixed, false},
                          {kCamCtrlModeMotion, false}};
    for (const Case& c : cases) {
        const std::string label = "mode " + std::to_string(c.mode);
        if (c.mode == kCamCtrlModeMotion) {
            // Setting a motion also switches to motion mode, and it gives that mode a pose to
            // write.
            ASSERT_EQ(Camera_SetMotion(kScriptBank, 0), 1);
        } else {
            Camera_SetControlMode(c.mode);
        }
        // Runs a frame in the new mode before the setters, so that what they write is tested
        // against a mode already in force.
        rig.Frame();
        // A place no earlier case left the camera or its fixed pose at.
        const float x = 40.0f + static_cast<float>(c.mode);
        Camera_SetCameraPos(x, 5.0f, 6.0f);
        Camera_SetTargetPos(x, 5.0f, -6.0f);
        Camera_SetUpVector(0.0f, 1.0f, 0.0f);
        // Read before the next frame, the values are there in each mode, even where they will not
        // last.
        EXPECT_FLOAT_EQ(Camera_GetCameraPosX(), x) << label;
        EXPECT_FLOAT_EQ(Camera_GetCameraTgtZ(), -6.0f) << label;
        rig.Frame();
        // The three exact comparisons form one truth value, which must equal the expected one. For
        // fixed and motion mode it is enough that one coordinate has changed.
        EXPECT_EQ(
            Camera_GetCameraPosX() == x && Camera_GetCameraPosY() == 5.0f && Camera_GetCameraPosZ() == 6.0f,
            c.lasts)
            << label;
    }
}

TEST_F(CameraScriptTest, TraceOffsetAndPlaneFunctions) {
    // Set by hand so that both outcomes can be seen: enabling the trace leaves the flag at 1, and
    // the raw call with false clears it.
    Context()->trace.moving = 1;
    Camera_SetTraceParams(true);
    const CamCtrlTrace& t = Context()->trace;
    EXPECT_EQ(t.enabled, 1);
    EXPECT_FLOAT_EQ(t.stiffness, 36.0f);
    EXPECT_FLOAT_EQ(t.damping, 12.0f);
    EXPECT_FLOAT_EQ(t.tolerance, 0.0f);
    EXPECT_FLOAT_EQ(t.verticalFactor, 0.5625f);
    EXPECT_EQ(t.moving, 1);
    Camera_SetTraceParamsRaw(false, 1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ(t.moving, 0);
    EXPECT_FLOAT_EQ(t.verticalFactor, 4.0f);
    Camera_AddTarget(1.0f, 2.0f, 3.0f);
    ASSERT_EQ(t.targets.size(), 1u);
    // The script passes three coordinates; the weight-like fourth value and the priority are both
    // filled in as 1.
    EXPECT_FLOAT_EQ(t.targets[0].w, 1.0f);
    EXPECT_EQ(t.targets[0].priority, 1);

    Camera_SetEntireOffset(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(rig.Mgr()->m_EntireOffsetEnabled, 1);
    // The enable flag is set by the call itself, but the camera position takes the offset in the
    // frame.
    rig.Frame();
    ExpectNear3(rig.Position(), 1, 2, 3, "entire offset");
    Camera_ResetEntireOffset();
    EXPECT_EQ(rig.Mgr()->m_EntireOffsetEnabled, 0);
    EXPECT_FLOAT_EQ(rig.Mgr()->m_EntireOffset[2], 0.0f);

    // The distances are held in the manager and reach the camera in the next frame. Resetting puts
    // the held values back to 0.
    Camera_SetFixedNearPlane(0.5f);
    Camera_SetFixedFarPlane(900.0f);
    rig.Frame();
    EXPECT_FLOAT_EQ(rig.Camera()->GetNear(), 0.5f);
    EXPECT_FLOAT_EQ(rig.Camera()->GetFar(), 900.0f);
    Camera_ResetFixedNearPlane();
    Camera_ResetFixedFarPlane();
    EXPECT_FLOAT_EQ(rig.Mgr()->m_FixedNear, 0.0f);
    EXPECT_FLOAT_EQ(rig.Mgr()->m_FixedFar, 0.0f);
}

// A camera call with a number that is not finite is refused with a line naming it: the view, the
// trace, the offset, the planes and the shake keep what they had, and every frame stays finite.
TEST_F(CameraScriptTest, CallsWithNumbersThatAreNotFiniteAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Sets up a known view and trace: x 4, target z -6 and stiffness 36. The loop compares against
    // these after each refused call.
    Camera_SetControlMode(kCamCtrlModeFree);
    rig.Frame();
    Camera_SetCameraPos(4.0f, 5.0f, 6.0f);
    Camera_SetTargetPos(4.0f, 5.0f, -6.0f);
    Camera_SetTraceParams(true);
    const struct {
        // The lambdas capture by value, so each holds its own copy of the bad number.
        std::function<void()> call;
        // Text to find in the output: the function name without its underscore, the argument and
        // the refused value.
        const char* named;
    } cases[] = {
        {[=] { Camera_SetCameraPos(nan, 0, 0); }, "CameraSetCameraPos x: nan refused"},
        {[=] { Camera_SetTargetPos(0, inf, 0); }, "CameraSetTargetPos y: inf refused"},
        {[=] { Camera_SetUpVector(0, 0, -inf); }, "CameraSetUpVector z: -inf refused"},
        {[=] { Camera_AddTarget(nan, 0, 0); }, "CameraAddTarget x: nan refused"},
        {[=] { Camera_SetEntireOffset(0, nan, 0); }, "CameraSetEntireOffset y: nan refused"},
        {[=] { Camera_SetFixedNearPlane(nan); }, "CameraSetFixedNearPlane distance: nan refused"},
        {[=] { Camera_SetFixedFarPlane(inf); }, "CameraSetFixedFarPlane distance: inf refused"},
        {[=] { Camera_SetTraceParams(true, nan); }, "CameraSetTraceParams stiffness: nan refused"},
        {[=] { Camera_SetTraceParamsRaw(true, 1, 2, 3, inf); }, "CameraSetTraceParamsRaw verticalFactor: inf refused"},
        {[=] { Camera_SetShake(nan, 1, 1, 10, 0, 0); }, "CameraSetShake yawAmplitude: nan refused"},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so a message printed by an earlier case cannot satisfy this
        // one.
        testsupport::PrintCapture capture;
        c.call();
        // The frame runs before the checks so that a bad number that had been stored would spread
        // to the position and fail the finite test.
        rig.Frame();
        EXPECT_NE(capture.Text().find(c.named), std::string::npos) << capture.Text();
        EXPECT_FLOAT_EQ(Camera_GetCameraPosX(), 4.0f) << c.named;
        EXPECT_FLOAT_EQ(Camera_GetCameraTgtZ(), -6.0f) << c.named;
        EXPECT_TRUE(Context()->trace.targets.empty()) << c.named;
        EXPECT_FLOAT_EQ(Context()->trace.stiffness, 36.0f) << c.named;
        EXPECT_EQ(rig.Mgr()->m_EntireOffsetEnabled, 0) << c.named;
        EXPECT_FLOAT_EQ(rig.Mgr()->m_FixedNear, 0.0f) << c.named;
        EXPECT_FLOAT_EQ(rig.Mgr()->m_FixedFar, 0.0f) << c.named;
        const KaVector position = rig.Position();
        EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z)) << c.named;
    }
}

TEST_F(CameraScriptTest, CheckerHidesTheTargetHeight) {
    rig.Frame();
    Camera_SetTargetPos(1.0f, 7.0f, 2.0f);
    EXPECT_FLOAT_EQ(Camera_GetCameraTgtY(), 7.0f);
    CheckStageScriptMgr_SetEnabled(true);
    // With the checker on, the height reads 0 although 7 is stored, while x still reads 1.
    EXPECT_FLOAT_EQ(Camera_GetCameraTgtY(), 0.0f);
    EXPECT_FLOAT_EQ(Camera_GetCameraTgtX(), 1.0f);
    // The switch is a global one and not part of the rig, so leaving it on would make later tests
    // read a target height of 0. The checks above do not return early, so this line is reached.
    CheckStageScriptMgr_SetEnabled(false);
}

TEST(CameraScriptWithoutManager, GettersAnswerTheirDefaults) {
    // A manager left over from another test would make the answers below meaningless, so the test
    // stops here if there is one.
    ASSERT_EQ(g_CamCtrlMgr, nullptr);
    EXPECT_FLOAT_EQ(Camera_GetMotionFrame(), 0.0f);
    EXPECT_FLOAT_EQ(Camera_GetMaxMotionFrame(), 0.0f);
    EXPECT_FLOAT_EQ(Camera_GetMotionSpeed(), 0.0f);
    // Both end queries answer true when there is nothing to play, so a loop that waits for the end
    // does not hang.
    EXPECT_TRUE(Camera_IsMotionEnd());
    EXPECT_TRUE(Camera_IsOffsetMotionEnd());
    EXPECT_EQ(Camera_SetMotion(1, 0), 0);
    EXPECT_EQ(Camera_SetMotionSpeed(2.0f), 0);
    EXPECT_EQ(Camera_SetOffsetMotionIgnoreGameSpeed(), 0);
    EXPECT_FLOAT_EQ(Camera_GetCameraPosX(), 0.0f);  // no camera table either
    // These calls have no result to compare; the test is that they return with neither a manager
    // nor a camera table present.
    Camera_SetCameraPos(1, 2, 3);
    Camera_SetShake(1, 1, 1, 10, 0, 0);
    Camera_ShakeEnable();
    Camera_VibrateEnable();
    Camera_SetEntireOffset(1, 2, 3);
    Camera_AddTarget(1, 2, 3);
}

}  // namespace
