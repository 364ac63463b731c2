// The Thudd functions as a stage script calls them: the answers without a robot, the hit points
// taken over truncated, the launcher sides, the injured functions that still test their argument
// types, the missing motion's message and the fall question through a fall.
#include <gtest/gtest.h>

#include <string>

#include "boss_bench.h"
#include "enemy/boss/thudd_form.h"
#include "enemy/enemy.h"
#include "script/binding_test_calls.h"
#include "support/framework/print_capture.h"
#include "support/script/script_test_state.h"

namespace thudd_binding_test {

using bindingtest::Call;
using bindingtest::Eval;
using testsupport::ScriptTestState;

// Bank 42's one motion: node 1 standing at (0, 20, 0) for 300 frames.
testsupport::FormBenchOptions ThuddBindingOptions() {
    testsupport::FormBenchOptions options;
    options.type = kThuddTypeId;
    options.hitPoints = 800.0f;
    options.extraEffects = {155, 345, 367, 406};
    // The tank's bank is loaded as well, because one test creates the tank next to the robot.
    options.banks = {testsupport::ThuddBank({{testsupport::PathKey{0, {0, 20, 0}, {0, 0, 0}},
                                              testsupport::PathKey{300, {0, 20, 0}, {0, 0, 0}}}}),
                     testsupport::ThuddTankBank()};
    options.script = "ENEMY_HP_FACTOR_TWO_PLAYER = 1";
    return options;
}

TEST(ThuddBinding, EveryFunctionIsRegisteredAndWithoutARobotTheWaitsEnd) {
    ScriptTestState lua;
    bindingtest::ExpectFunctions(
        lua, {"ThuddTank_Injured", "ThuddTank_ResetInjure", "ThuddTank_StartCharge", "ThuddTank_StopCharge",
              "Thudd_BodyPartBreak", "Thudd_CreateHpGauge", "Thudd_DestroyHpGauge", "Thudd_GetDistanceToCamera",
              "Thudd_GetTotalWalkedLength", "Thudd_GetWalkedLength", "Thudd_Hide", "Thudd_HideLeftArm",
              "Thudd_HideMissileLauncher", "Thudd_Injured", "Thudd_IntelligentSetMotion", "Thudd_IsCameraMoveToEnd",
              "Thudd_IsFallEnd", "Thudd_RefreshPosition", "Thudd_ResetInjure", "Thudd_SetHumanoidHp",
              "Thudd_SetRoundStartPos", "Thudd_SetTankHp", "Thudd_SetWorldTrans", "Thudd_Show",
              "Thudd_StartCameraMoveTo", "Thudd_StartFall"});
    // Without a robot these calls must return quietly; a script error here would fail the test.
    Call(lua, "Thudd_StartFall()\nThudd_StartCameraMoveTo(10, 30)\nThudd_BodyPartBreak(3, 0, 1, 0)\nThuddTank_StartCharge()");
    // Both end questions answer 1, so a stage script that waits for them in a loop gets out even
    // though nothing is moving.
    EXPECT_EQ(Eval(lua, "Thudd_IsFallEnd()"), 1);
    EXPECT_EQ(Eval(lua, "Thudd_IsCameraMoveToEnd()"), 1);
    EXPECT_EQ(Eval(lua, "Thudd_GetDistanceToCamera() + Thudd_GetWalkedLength() + Thudd_GetTotalWalkedLength()"), 0);
    // Each row holds the call, the number of the bad argument, the type found and the type wanted.
    // An argument left out is reported as "[no object]".
    bindingtest::ExpectArgumentFailures(lua, {{"Thudd_Injured({}, 1)", 1, "table", "number"},
                                              {"ThuddTank_Injured(1)", 2, "[no object]", "number"},
                                              {"Thudd_StartCameraMoveTo(10)", 2, "[no object]", "number"},
                                              {"Thudd_HideMissileLauncher('left')", 1, "string", "number"}});
    // A fraction such as 3.5 still counts as a number and passes the type test.
    Call(lua, "Thudd_Injured(1, 2)\nThuddTank_Injured(3.5, 4)");
}

class ThuddBindingTest : public ::testing::Test {
protected:
    // Stops the test if the bench built no robot, since the calls would then just show the answers
    // without one.
    void SetUp() override { ASSERT_NE(dynamic_cast<EnemyForm_THUDD*>(bench.form), nullptr); }

    testsupport::FormBench bench{ThuddBindingOptions()};
    ScriptTestState lua;
};

TEST_F(ThuddBindingTest, HitPointsAreTakenOverTruncatedOrTheFixedValueWithoutATank) {
    Call(lua, "Thudd_SetHumanoidHp()");
    // The robot began with 800, so 1000 can come only from the fixed value used when no tank
    // exists.
    EXPECT_FLOAT_EQ(bench.enemy->GetHitPoints(), 1000.0f) << "no tank";
    Enemy* tank = testsupport::CreateEnemy(9, kThuddTankTypeId, 900.0f);
    ASSERT_NE(tank, nullptr);
    // The fraction is cut off, not rounded: 1234.7 becomes 1234, where rounding would give 1235.
    // The way back behaves the same, 345.7 to 345.
    tank->SetHitPoints(1234.7f);
    Call(lua, "Thudd_SetHumanoidHp()");
    EXPECT_FLOAT_EQ(bench.enemy->GetHitPoints(), 1234.0f);
    bench.enemy->SetHitPoints(345.7f);
    Call(lua, "Thudd_SetTankHp()");
    EXPECT_FLOAT_EQ(tank->GetHitPoints(), 345.0f);
    testsupport::DestroyEnemy(tank);
    bench.Frame();
}

TEST_F(ThuddBindingTest, AMissingMotionPrintsItsMessageAndTheFallEndsOnTheGround) {
    testsupport::PrintCapture capture;
    // The motion number is truncated as well: 30.9 is looked up, and printed, as 30.
    Call(lua, "Thudd_IntelligentSetMotion(42, 30.9)");
    EXPECT_NE(capture.Text().find("error: [Thudd_IntelligentSetMotion] Motion(42,30) is NULL."), std::string::npos)
        << capture.Text();
    // The ground must be there before the fall starts, so that it ends on the box and not at the
    // fallback height.
    testsupport::GroundBox(bench, 0.0f);
    Call(lua, "Thudd_StartFall()");
    EXPECT_EQ(Eval(lua, "Thudd_IsFallEnd()"), 0);
    int32_t frames = 0;
    // The limit of 600 frames turns a fall that never ends into a failed check instead of a
    // hanging test.
    while (Eval(lua, "Thudd_IsFallEnd()") == 0 && frames < 600) {
        bench.Frame();
        ++frames;
    }
    EXPECT_LT(frames, 600) << "the fall ends on the ground";
}

}  // namespace thudd_binding_test
