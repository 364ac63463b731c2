// The final boss's functions as a stage script calls them: every name, the answers without a
// tank (the stone flag answering on its own), the defaults of the phase motion and the cannon aim,
// the request read back at once, the hit points by form type, and the argument errors.
#include <gtest/gtest.h>

#include "enemy/boss/boss_attack_phase.h"
#include "enemy/boss/tyrantor_form.h"
#include "enemy/boss/tyrantor_script.h"
#include "enemy/enemy.h"
#include "script/binding_test_calls.h"
#include "support/enemy/tyrantor_bench.h"
#include "support/script/script_test_state.h"

namespace tyrantor_binding_test {

using bindingtest::Call;
using bindingtest::Eval;
using testsupport::ScriptTestState;

// Only a Lua state is built here, so no tank exists while the functions are called.
TEST(TyrantorBinding, EveryFunctionIsRegisteredAndWithoutATankOnlyTheStoneFlagAnswers) {
    ScriptTestState lua;
    bindingtest::ExpectFunctions(
        lua, {"Tower_ThunderAttack", "TyrantorRobotBroken_Injured", "TyrantorRobotBroken_IsInjuring",
              "TyrantorRobotBroken_ResetInjure", "TyrantorRobot_CreateHpGauge", "TyrantorRobot_DestroyHpGauge",
              "TyrantorRobot_Injured", "TyrantorRobot_IsInjuring", "TyrantorRobot_ResetInjure",
              "TyrantorRobot_SetDecoyFlash", "TyrantorRobot_SetDecoyLoom", "Tyrantor_AddPath", "Tyrantor_AddStone",
              "Tyrantor_CreateHpGauge", "Tyrantor_DestroyHpGauge", "Tyrantor_EnableCannonRotationByCalcNode",
              "Tyrantor_GetAttackPhase", "Tyrantor_GetAttackPhaseReq", "Tyrantor_GetHp", "Tyrantor_HideHpGauge",
              "Tyrantor_ObjectBroken", "Tyrantor_SetAttackPhaseLink", "Tyrantor_SetAttackPhaseMotionInfo",
              "Tyrantor_SetAttackPhaseReq", "Tyrantor_SetHp", "Tyrantor_SetHpUpdater", "Tyrantor_SetMotionBlendInfo",
              "Tyrantor_SetPhaseState", "Tyrantor_ShowHpGauge"});
    // Nothing is read from these calls; they have to run through without a script error. The
    // request of phase 3 made here must also leave no trace, since the next line reads the request
    // back as 0.
    Call(lua, "Tyrantor_SetAttackPhaseReq(3)\nTyrantor_AddPath(1, 2)\nTyrantor_EnableCannonRotationByCalcNode(true)\n"
              "TyrantorRobot_Injured(10, 5)\nTower_ThunderAttack(0, 0, 10, 30, 5)");
    EXPECT_EQ(Eval(lua, "Tyrantor_GetAttackPhaseReq() + Tyrantor_GetAttackPhase() + Tyrantor_GetHp(16)"), 0);
    // Lua evaluates the second call only when the first gives false or nil, so a 0 here needs
    // false from the intact robot's function before the broken robot's is asked.
    EXPECT_EQ(Eval(lua, "TyrantorRobot_IsInjuring() or TyrantorRobotBroken_IsInjuring()"), 0);
    g_TyrantorObjectBroken = false;
    EXPECT_EQ(Eval(lua, "Tyrantor_ObjectBroken()"), 0);
    // The global is set both ways by hand, so the answer must follow the flag itself.
    g_TyrantorObjectBroken = true;
    EXPECT_EQ(Eval(lua, "Tyrantor_ObjectBroken()"), 1);
    // Each row holds the call, the position of the failing argument, the type found there and the
    // type wanted. A left-out argument counts as "[no object]": Tower_ThunderAttack with four
    // numbers fails at position 5.
    bindingtest::ExpectArgumentFailures(
        lua, {{"Tyrantor_SetAttackPhaseMotionInfo(2)", 2, "[no object]", "boolean"},
              {"Tyrantor_SetHp(16)", 2, "[no object]", "number"},
              {"Tyrantor_EnableCannonRotationByCalcNode(true, 0.1, 1)", 3, "number", "boolean"},
              {"Tower_ThunderAttack(0, 0, 10, 30)", 5, "[no object]", "number"},
              {"TyrantorRobotBroken_Injured('a', 1)", 1, "string", "number"}});
}

class TyrantorBindingTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the bodies use bench.Tank()
    // without a null check.
    void SetUp() override { ASSERT_NE(bench.Tank(), nullptr); }

    testsupport::TyrantorBench bench;
    ScriptTestState lua;
};

TEST_F(TyrantorBindingTest, PhaseMotionDefaultsAndTheRequestReadBackAtOnce) {
    // Phase 3 gets just its number and the flag, so its other values must be the defaults. Phase 2
    // gets every argument, with 20.9 as an index that has to become 20.
    Call(lua, "Tyrantor_SetAttackPhaseMotionInfo(3, false)\n"
              "Tyrantor_SetAttackPhaseMotionInfo(2, true, 7, 20.9, true, 5.5, 2)\nTyrantor_SetAttackPhaseLink(2, 4)");
    const enemy::AttackPhaseSlot* three = bench.Tank()->Phases().GetSlot(3);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->bank, -1);
    EXPECT_EQ(three->index, -1);
    EXPECT_FALSE(three->loop);
    EXPECT_FLOAT_EQ(three->startFrame, 0.0f);
    EXPECT_FLOAT_EQ(three->speed, 1.0f);
    const enemy::AttackPhaseSlot* two = bench.Tank()->Phases().GetSlot(2);
    ASSERT_NE(two, nullptr);
    EXPECT_TRUE(two->interrupt);
    EXPECT_EQ(two->bank, 7);
    EXPECT_EQ(two->index, 20) << "truncated";
    EXPECT_TRUE(two->loop);
    EXPECT_FLOAT_EQ(two->startFrame, 5.5f);
    EXPECT_FLOAT_EQ(two->speed, 2.0f);
    EXPECT_EQ(bench.Tank()->Phases().GetLink(2), 4);
    Call(lua, "Tyrantor_SetAttackPhaseReq(3)");
    EXPECT_EQ(Eval(lua, "Tyrantor_GetAttackPhaseReq()"), 3) << "the request at once";
    // These are the first values beyond each end of the range; the request of 3 must survive both.
    Call(lua, "Tyrantor_SetAttackPhaseReq(7)\nTyrantor_SetAttackPhaseReq(-1)");
    EXPECT_EQ(Eval(lua, "Tyrantor_GetAttackPhaseReq()"), 3) << "phases outside 0..6 change nothing";
}

TEST_F(TyrantorBindingTest, HitPointsByFormTypeAndNothingForAnotherType) {
    // The second call names type 15, which has no form here. The enemy's hit points read below
    // must still be 321.5, so that write may not land on the tank.
    Call(lua, "Tyrantor_SetHp(16, 321.5)\nTyrantor_SetHp(15, 5)");
    EXPECT_EQ(Eval(lua, "Tyrantor_GetHp(16)"), 321.5);
    EXPECT_FLOAT_EQ(bench.bench.enemy->GetHitPoints(), 321.5f);
    EXPECT_EQ(Eval(lua, "Tyrantor_GetHp(15)"), 0);
    EXPECT_EQ(Eval(lua, "Tyrantor_GetHp(17)"), 0) << "no robot";
}

}  // namespace tyrantor_binding_test
