// The camera functions as a stage script calls them, over the camera control manager with short
// linear camera motions in a loaded bank: carried-over frames, speed resets, unloaded banks, the
// answers scripts wait on, shakes, tracing, the binding defaults, the fixed mode and the checking
// mode; and what is left of them without the manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding_test_calls.h"
#include "scene/camera/cam_ctrl_mgr.h"
#include "scene/camera/cam_ctrl_services.h"
#include "script/check/check_stage_script_mgr.h"
#include "support/scene/cam_ctrl_rig.h"
#include "datakit/camera_motion_writer.h"
#include "support/script/recording_checker.h"
#include "support/script/script_test_state.h"

namespace {

using bindingtest::ArgumentDetail;
using bindingtest::Call;
using bindingtest::Eval;
using bindingtest::Failure;
using testsupport::ExpectNear3;
using testsupport::ScriptTestState;

// Bank 54: motion 0 slides x from 0 to 10 over 10 frames, motion 1 from 0 to 20 over 20; bank 72 is
// never loaded.
constexpr int32_t kCameraBank = 54;

TEST(CameraBinding, EveryCameraFunctionIsRegistered) {
    const std::vector<const char*> names = {
        "CameraAddTarget", "CameraClearNextOffsetFrame", "CameraCreateEffect", "CameraGetCameraPosX",
        "CameraGetCameraPosY", "CameraGetCameraPosZ", "CameraGetCameraTgtX", "CameraGetCameraTgtY",
        "CameraGetCameraTgtZ", "CameraGetMaxMotionFrame", "CameraGetMotionFrame", "CameraGetMotionSpeed",
        "CameraIsMotionEnd", "CameraIsOffsetMotionEnd", "CameraResetControlMode", "CameraResetEntireOffset",
        "CameraResetFixedFarPlane", "CameraResetFixedNearPlane", "CameraResetMotion", "CameraResetOffsetMotion",
        "CameraResetOffsetMotionIgnoreGameSpeed", "CameraResetShakeIgnoreGameSpeed", "CameraSetCameraPos",
        "CameraSetControlMode", "CameraSetEntireOffset", "CameraSetFixedFarPlane", "CameraSetFixedNearPlane",
        "CameraSetMotion", "CameraSetMotionFrame", "CameraSetMotionSpeed", "CameraSetOffsetMotion",
        "CameraSetOffsetMotionIgnoreGameSpeed", "CameraSetShake", "CameraSetShakeIgnoreGameSpeed",
        "CameraSetTargetPos", "CameraSetTraceParams", "CameraSetTraceParamsRaw", "CameraSetUpVector",
        "CameraShakeDisable", "CameraShakeEnable", "CameraVibrateDisable", "CameraVibrateEnable",
    };
    // Guards the list itself: a name dropped from it by accident would otherwise just go
    // unchecked.
    EXPECT_EQ(names.size(), 42u);
    ScriptTestState lua;
    bindingtest::ExpectFunctions(lua, names);
}

// Each test gets a new fixture object, and with it a new camera manager and a new Lua state.
// Motions, speeds, shakes and trace settings do not carry over from one test to the next.
class CameraBindingTest : public testing::Test {
protected:
    void SetUp() override {
        // The order in the list gives the motion numbers used by the scripts: 0 is the one of 10
        // frames, 1 the one of 20. Their different lengths let a test tell which one is playing.
        rig.LoadBank(kCameraBank, {testsupport::MakeSlidingCameraMotion(10.0f, 0.0f, 10.0f),
                                   testsupport::MakeSlidingCameraMotion(20.0f, 0.0f, 20.0f)});
    }
    // The checking switch is not part of the rig, so it is turned off here for the tests that
    // follow, even when the one that turned it on has failed.
    void TearDown() override { CheckStageScriptMgr_SetEnabled(false); }
    // Gives the manager's live state, not a snapshot, so fields read through it show what the last
    // script or frame did.
    CamCtrlContext* Context() { return rig.Mgr()->GetContext(); }
    double Number(const std::string& expression) { return Eval(lua, expression); }
    void Run(const std::string& code) { Call(lua, code); }
    // Only the answer is wanted here, so null is passed for each of the four values that
    // CamCtrlMgr_GetShake can hand out.
    bool Shaking() { return CamCtrlMgr_GetShake(nullptr, nullptr, nullptr, nullptr) != 0; }

    // Declared ahead of lua, so the camera manager exists before the state is built and is
    // destroyed after it.
    testsupport::CamCtrlRig rig;
    ScriptTestState lua;
};

TEST_F(CameraBindingTest, TheFrameRunPastTheEndStartsTheNextMotionUntilCleared) {
    // One frame at speed 1 takes 9.6 to 10.6. The motion is held at its end, 10, and the 0.6 left
    // over is stored for the next one.
    Run("CameraSetMotion(54, 0)\nCameraSetMotionFrame(9.6)");
    rig.Frame();
    EXPECT_FLOAT_EQ(Number("CameraGetMotionFrame()"), 10.0) << "held at the end frame";
    EXPECT_EQ(Number("CameraIsMotionEnd()"), 1);
    Run("CameraSetMotion(54, 1)");
    EXPECT_NEAR(Number("CameraGetMotionFrame()"), 0.6, 1e-5) << "the carried-over frame";
    EXPECT_EQ(Number("CameraGetMaxMotionFrame()"), 20);

    // The same overshoot once more: 19.6 and one frame make 20.6, again 0.6 past the end. This
    // time the script clears it before the next motion starts.
    Run("CameraSetMotionFrame(19.6)");
    rig.Frame();
    Run("CameraClearNextOffsetFrame()\nCameraSetMotion(54, 0)");
    EXPECT_EQ(Number("CameraGetMotionFrame()"), 0) << "cleared";
    // The stored amount is zero as well, so a motion set later would not pick it up either.
    EXPECT_EQ(Context()->motionOvershoot, 0.0f);
}

TEST_F(CameraBindingTest, SetMotionAndSetControlModeResetTheSpeedEvenForTheSameMode) {
    // CameraSetMotion(54, 1) comes while a motion is already playing, so the mode stays the same
    // and the speed must still go back to 1.
    const char* const resets[] = {"CameraSetMotion(54, 1)", "CameraSetControlMode(2)", "CameraSetControlMode(1)",
                                  "CameraResetControlMode()"};
    for (const char* reset : resets) {
        Run("CameraSetMotion(54, 0)\nCameraSetMotionSpeed(0.5)");
        // Confirms that the speed really was 0.5, so that the 1.0 below is the work of the reset.
        EXPECT_EQ(Number("CameraGetMotionSpeed()"), 0.5) << reset;
        Run(reset);
        EXPECT_EQ(Number("CameraGetMotionSpeed()"), 1.0) << reset;
    }
    // The speed must be set after the motion. The other way round, CameraSetMotion would put it
    // back to 1 and the frame below would read 1.
    Run("CameraSetMotion(54, 0)\nCameraSetMotionSpeed(0.5)");
    rig.Frame();
    EXPECT_FLOAT_EQ(Number("CameraGetMotionFrame()"), 0.5) << "the speed scales the advance";
}

TEST_F(CameraBindingTest, AnUnloadedBankChangesNothing) {
    // Two frames at half speed bring the motion to 0.5 + 0.5 = 1.0. Both steps are exact in
    // binary, so the frame can be compared without a tolerance.
    Run("CameraSetMotion(54, 1)\nCameraSetMotionSpeed(0.5)");
    rig.Frame();
    rig.Frame();
    KaCameraMotion* playing = Context()->motion;
    // The second call also asks for a blend and the third for an offset motion. Neither may begin,
    // hence the checks on blendActive and on the offset motion below.
    for (const char* call : {"CameraSetMotion(72, 0)", "CameraSetMotion(72, 1, true)", "CameraSetOffsetMotion(72, 0)"}) {
        Run(call);
        EXPECT_EQ(Context()->motion, playing) << call;
        EXPECT_EQ(Number("CameraGetMotionFrame()"), 1.0) << call;
        EXPECT_EQ(Number("CameraGetMotionSpeed()"), 0.5) << call;
        EXPECT_EQ(CamCtrlMgr_GetControlMode(), kCamCtrlModeMotion) << call;
        EXPECT_EQ(Context()->blendActive, 0) << call;
        EXPECT_EQ(Number("CameraIsOffsetMotionEnd()"), 1) << call;
    }
}

TEST_F(CameraBindingTest, TheWaitedOnQueriesAnswerDoneBeforeAnyMotion) {
    // With nothing playing the answer is "ended", so a script that loops until the end of a motion
    // gets out of its loop.
    EXPECT_EQ(Number("CameraIsMotionEnd()"), 1);
    EXPECT_EQ(Number("CameraIsOffsetMotionEnd()"), 1);
    EXPECT_EQ(Number("CameraGetMotionFrame()"), 0);
    EXPECT_EQ(Number("CameraGetMaxMotionFrame()"), 0);
    // The offset motion counts as running as soon as it is set. The reset below ends it at once,
    // with no frame in between.
    Run("CameraSetOffsetMotion(54, 0, 1, 1, false)");
    EXPECT_EQ(Number("CameraIsOffsetMotionEnd()"), 0);
    Run("CameraResetOffsetMotion()");
    EXPECT_EQ(Number("CameraIsOffsetMotionEnd()"), 1);
}

TEST(CameraBindingWithoutManager, ActionsDoNothingAndTheQueriesAnswerTheirDefaults) {
    // No fixture is used, so there should be no manager. If one were left over, the calls below
    // would act on it and the test would prove nothing.
    ASSERT_EQ(g_CamCtrlMgr, nullptr);
    ScriptTestState lua;
    // One script holds all the actions. An error in any of them would stop the script and give a
    // status other than 0, which Call reports.
    Call(lua, "CameraSetMotion(54, 0, true, 4)\nCameraSetMotionSpeed(2)\nCameraSetControlMode(2)\n"
              "CameraSetShake(1, 1, 0, 10, 0, 0)\nCameraShakeEnable()\nCameraVibrateEnable()\n"
              "CameraSetTraceParams(true)\nCameraAddTarget(1, 2, 3)\nCameraSetEntireOffset(1, 2, 3)\n"
              "CameraSetFixedNearPlane(1)\nCameraSetOffsetMotion(54, 0)\nCameraClearNextOffsetFrame()\n"
              "CameraSetCameraPos(1, 2, 3)\nCameraCreateEffect(2, 5, 0, 0, 0)");
    EXPECT_EQ(Eval(lua, "CameraIsMotionEnd()"), 1);
    EXPECT_EQ(Eval(lua, "CameraIsOffsetMotionEnd()"), 1);
    // The speed answers 0 here, not the 1 that it is reset to when a manager exists.
    for (const char* query : {"CameraGetMotionFrame()", "CameraGetMaxMotionFrame()", "CameraGetMotionSpeed()",
                              "CameraGetCameraPosX()", "CameraGetCameraTgtZ()"}) {
        EXPECT_EQ(Eval(lua, query), 0) << query;
    }
}

TEST_F(CameraBindingTest, ShakesAreRefusedWhileDisabledButAStopIsAccepted) {
    Run("CameraSetShake(2, 3, 0, 30, 0, 0)");
    EXPECT_TRUE(Shaking());
    // A shake of zeros is a request to stop. It has to get through while shakes are disabled,
    // otherwise one that is already running could not be ended by a script.
    Run("CameraShakeDisable()\nCameraSetShake(0, 0, 0, 0, 0, 0)");
    EXPECT_FALSE(Shaking()) << "stopped while disabled";
    Run("CameraSetShake(2, 3, 0, 30, 0, 0)");
    EXPECT_FALSE(Shaking()) << "refused while disabled";
    // The duration is cut to whole frames, not rounded: 30.9 becomes 30.
    Run("CameraShakeEnable()\nCameraSetShake(2, 3, 0, 30.9, 7, 8)");
    float duration = 0.0f;
    ASSERT_EQ(CamCtrlMgr_GetShake(nullptr, &duration, nullptr, nullptr), 1);
    EXPECT_EQ(duration, 30.0f) << "whole frames";

    // Four arguments are given, so the fifth is the first missing one. The last two numbers of
    // CameraSetShake have no defaults.
    const std::string message = Failure(lua, "CameraSetShake(2, 3, 0, 30)");
    EXPECT_NE(message.find("error in function 'CameraSetShake'."), std::string::npos) << message;
    EXPECT_NE(message.find(ArgumentDetail(5, "[no object]", "number")), std::string::npos) << message;
}

TEST_F(CameraBindingTest, ATraceTargetPullsForOneUpdateOnly) {
    rig.EnterGameMode();
    rig.Frame();  // fixed at the origin, looking down -z
    // Seen from the origin, the target at (10, 0, 0) lies along +x. The wanted direction has
    // length 1, which gives (1, 0, 0).
    Run("CameraSetTraceParams(true)\nCameraAddTarget(10, 0, 0)");
    rig.Frame();
    const CamCtrlTrace& trace = Context()->trace;
    ExpectNear3(trace.desired, 1, 0, 0, "towards the target");
    // The update empties the list, so a script that wants the camera to keep following has to name
    // its target again for each update.
    EXPECT_TRUE(trace.targets.empty());
    rig.Frame();
    ExpectNear3(trace.desired, 0, 0, -1, "not named again: the camera's own direction");
}

TEST_F(CameraBindingTest, DefaultsOfTheTraceParametersAndOfSetMotion) {
    // The values expected after a call, in the order in which the call takes them. The deadZone
    // column is compared with the field named tolerance.
    struct TraceCase {
        const char* call;
        float stiffness, damping, deadZone, vertical;
        int32_t enabled;
    };
    // The rows build on one another, because nothing is reset in between. Each refused row expects
    // what the nil row left: 1, 2, 3, 0.25 and disabled. A refusal covers the whole call, so its
    // first argument, true, does not switch tracing on either. In the second refused row, 2^32 + 5
    // cut to 32 bits would be 5 and look acceptable.
    const TraceCase traces[] = {
        {"CameraSetTraceParams(true)", 36, 12, 0, 0.5625f, 1},
        {"CameraSetTraceParams(true, 5)", 5, 12, 0, 0.5625f, 1},
        {"CameraSetTraceParamsRaw(false, 5, 6, 7)", 5, 6, 7, 0.5625f, 0},
        {"CameraSetTraceParams(nil, 1, 2, 3, 0.25)", 1, 2, 3, 0.25f, 0},
        // Outside the ranges the spring stays stable in: refused, the parameters kept.
        {"CameraSetTraceParamsRaw(true, 2^53, 6, 7)", 1, 2, 3, 0.25f, 0},
        {"CameraSetTraceParamsRaw(true, 5, 2^32 + 5, 7)", 1, 2, 3, 0.25f, 0},
        {"CameraSetTraceParams(true, 5, -1)", 1, 2, 3, 0.25f, 0},
        {"CameraSetTraceParams(true, 5, 6, -7)", 1, 2, 3, 0.25f, 0},
        {"CameraSetTraceParams(true, 5, 6, 7, 1e30)", 1, 2, 3, 0.25f, 0},
    };
    const CamCtrlTrace& trace = Context()->trace;
    for (const TraceCase& c : traces) {
        Run(c.call);
        EXPECT_EQ(trace.enabled, c.enabled) << c.call;
        EXPECT_EQ(trace.stiffness, c.stiffness) << c.call;
        EXPECT_EQ(trace.damping, c.damping) << c.call;
        EXPECT_EQ(trace.tolerance, c.deadZone) << c.call;
        EXPECT_EQ(trace.verticalFactor, c.vertical) << c.call;
    }

    struct MotionCase {
        const char* call;
        int32_t blending;
        float length;
    };
    // Asking for a blend without a length gives 10 frames. In the last row nil stands for false,
    // so the length of 4 has no effect.
    const MotionCase motions[] = {
        {"CameraSetMotion(54, 0)", 0, 0},
        {"CameraSetMotion(54, 0, true)", 1, 10},
        {"CameraSetMotion(54, 0, true, 4)", 1, 4},
        {"CameraSetMotion(54, 0, nil, 4)", 0, 0},
    };
    for (const MotionCase& c : motions) {
        // Mode 1 and one frame take the camera out of the motion of the row before, so the mode
        // and the blend checked below come from this row's call.
        Run("CameraSetControlMode(1)");
        rig.Frame();
        Run(c.call);
        EXPECT_EQ(Context()->blendActive, c.blending) << c.call;
        // Without a blend the length has no meaning, so it is compared only in the rows that
        // blend.
        if (c.blending != 0) {
            EXPECT_EQ(Context()->blendLength, c.length) << c.call;
        }
        EXPECT_EQ(CamCtrlMgr_GetControlMode(), kCamCtrlModeMotion) << c.call;
    }
    // The blend argument may be nil or left out, but a number is not taken for a boolean, although
    // 1 might look like true.
    const std::string wrong = Failure(lua, "CameraSetMotion(54, 0, 1)");
    EXPECT_NE(wrong.find(ArgumentDetail(3, "number", "boolean")), std::string::npos) << wrong;
}

TEST_F(CameraBindingTest, APositionSetInFixModeLastsOneFrameButStaysInSleepMode) {
    struct Case {
        int32_t mode;
        bool lasts;
    };
    for (const Case c : {Case{1, false}, Case{0, true}, Case{3, true}}) {
        const std::string label = "mode " + std::to_string(c.mode);
        Run("CameraSetControlMode(" + std::to_string(c.mode) + ")");
        // The frame lets the camera settle in the new mode. The position set afterwards is then
        // judged by what that mode does with it in the next frame.
        rig.Frame();
        // Gives 41, 40 and 43 for the three modes. As no two are equal, a position left behind by
        // an earlier row cannot pass for this one's.
        const double x = 40 + c.mode;
        Run("CameraSetCameraPos(" + std::to_string(x) + ", 5, 6)\nCameraSetTargetPos(1, 2, 3)");
        // The new position can be read back at once. The modes differ only after the next frame,
        // which is checked below.
        EXPECT_EQ(Number("CameraGetCameraPosX()"), x) << label;
        EXPECT_EQ(Number("CameraGetCameraTgtY()"), 2) << label;
        rig.Frame();
        EXPECT_EQ(Number("CameraGetCameraPosX()") == x, c.lasts) << label;
    }
}

TEST_F(CameraBindingTest, CheckingModeReportsTheBankAndTheMotionStillPlays) {
    testsupport::RecordingChecker checker;
    // Unlike the background functions, the camera functions report and then still act: the loaded
    // motion plays, and bank 72 is merely reported.
    CheckStageScriptMgr_SetEnabled(true);
    Run("CameraSetMotion(54, 1)\nCameraSetOffsetMotion(72, 0)");
    // Fatal, because the two reports are read by index just below.
    ASSERT_EQ(checker.Calls().size(), 2u);
    EXPECT_EQ(checker.Calls()[0].hook, "CheckBankLoaded");
    EXPECT_EQ(checker.Calls()[0].arguments, (std::vector<double>{54}));
    EXPECT_EQ(checker.Calls()[1].arguments, (std::vector<double>{72}));
    EXPECT_EQ(Number("CameraGetMaxMotionFrame()"), 20) << "played all the same";
    rig.Frame();
    EXPECT_EQ(Number("CameraGetMotionFrame()"), 1);
}

}  // namespace
