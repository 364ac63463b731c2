// The desert boss, mothership and tower functions as a stage script calls them: every name, the
// answers without the forms (the dust effect needing no boss), the phase-motion defaults, phases
// outside the table refused, the hit points, and the argument errors.
#include <gtest/gtest.h>

#include "enemy/boss/boss_attack_phase.h"
#include "enemy/boss/sand_tyrannus_form.h"
#include "enemy/enemy.h"
#include "script/binding_test_calls.h"
#include "support/enemy/boss_bench.h"
#include "support/script/script_test_state.h"

namespace desert_tower_binding_test {

using bindingtest::Call;
using bindingtest::Eval;
using testsupport::ScriptTestState;

// No boss form exists in this test, so it shows what a stage script meets when it calls these
// functions too early: setters pass without an error and getters answer 0.
TEST(DesertTowerBinding, EveryFunctionIsRegisteredAndWithoutFormsTheGettersAnswerZero) {
    ScriptTestState lua;
    bindingtest::ExpectFunctions(
        lua, {"MotherShip_CreateHpGauge", "MotherShip_DestroyHpGauge", "MotherShip_Hide", "MotherShip_HideHpGauge",
              "MotherShip_Show", "MotherShip_ShowHpGauge", "Tower_CreateHpGauge", "Tower_DestroyHpGauge",
              "Tower_SetMontion0", "Tower_SetMontion0End", "Tower_SetMontion1", "Tower_SetMontion2",
              "SandTyrannus_AddDropPattern", "SandTyrannus_CreateHpGauge", "SandTyrannus_DestroyHpGauge",
              "SandTyrannus_DustEffect", "SandTyrannus_EnableCameraTrace", "SandTyrannus_GetAttackPhase",
              "SandTyrannus_GetAttackPhaseReq", "SandTyrannus_GetHp", "SandTyrannus_HideHpGauge",
              "SandTyrannus_Injured", "SandTyrannus_SetAttackPhaseLink", "SandTyrannus_SetAttackPhaseMotionInfo",
              "SandTyrannus_SetAttackPhaseReq", "SandTyrannus_SetCameraControlMode", "SandTyrannus_SetHp",
              "SandTyrannus_SetMotionBlendInfo", "SandTyrannus_SetPhaseState", "SandTyrannus_ShowHpGauge",
              "SandTyrannus_Turn"});
    Call(lua, "MotherShip_Show()\nMotherShip_ShowHpGauge()\nTower_SetMontion0()\nTower_SetMontion1()\n"
              "SandTyrannus_SetAttackPhaseReq(3)\nSandTyrannus_Turn(90)\nSandTyrannus_Injured(209)");
    // The phase request of 3 made above had no form to land on, so even the request getter adds
    // nothing to the sum.
    EXPECT_EQ(Eval(lua, "SandTyrannus_GetAttackPhase() + SandTyrannus_GetAttackPhaseReq() + SandTyrannus_GetHp()"), 0);
    // Each row gives the call, the position of the bad argument, the type found and the type
    // wanted. A missing argument is reported as "[no object]": the dust call passes three values
    // and fails at the fourth.
    bindingtest::ExpectArgumentFailures(
        lua, {{"SandTyrannus_SetAttackPhaseMotionInfo(3)", 2, "[no object]", "boolean"},
              {"SandTyrannus_DustEffect(0, 0, 5)", 4, "[no object]", "number"},
              {"SandTyrannus_Turn('left')", 1, "string", "number"},
              {"SandTyrannus_EnableCameraTrace(1)", 1, "number", "boolean"}});
}

class DesertBindingTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp skips the test body, so the tests can use Form() without checking
    // it again.
    void SetUp() override { ASSERT_NE(Form(), nullptr); }
    EnemyForm_SANDTYRANNUS* Form() { return dynamic_cast<EnemyForm_SANDTYRANNUS*>(bench.form); }

    testsupport::BossBench bench{testsupport::BossBenchOptions{kSandTyrannusTypeId, 1000.0f}};
    ScriptTestState lua;
};

// Slot 30 is given just its two required arguments and must show the defaults: bank and index -1,
// speed 1. Slot 12 gets the full list, where the index 8.7 is stored as 8.
TEST_F(DesertBindingTest, PhaseMotionDefaultsAndPhasesOutsideTheTable) {
    Call(lua, "SandTyrannus_SetAttackPhaseMotionInfo(30, false)\n"
              "SandTyrannus_SetAttackPhaseMotionInfo(12, true, 96, 8.7, true, 3, 0.5)");
    const enemy::AttackPhaseSlot* last = Form()->GetPhases().GetSlot(30);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->bank, -1);
    EXPECT_EQ(last->index, -1);
    EXPECT_FLOAT_EQ(last->speed, 1.0f);
    const enemy::AttackPhaseSlot* twelve = Form()->GetPhases().GetSlot(12);
    ASSERT_NE(twelve, nullptr);
    EXPECT_TRUE(twelve->interrupt);
    EXPECT_EQ(twelve->index, 8);
    EXPECT_FLOAT_EQ(twelve->startFrame, 3.0f);
    // The valid request for 12 comes first, so the refused 31 can be seen to leave it in place.
    // The link to -1 is refused as well, and the link of slot 12 reads 0.
    Call(lua, "SandTyrannus_SetAttackPhaseReq(12)\nSandTyrannus_SetAttackPhaseReq(31)\nSandTyrannus_SetAttackPhaseLink(12, -1)");
    EXPECT_EQ(Eval(lua, "SandTyrannus_GetAttackPhaseReq()"), 12) << "31 is outside the 31 slots";
    EXPECT_EQ(Form()->GetPhases().GetLink(12), 0);
}

// 250.5 has an exact float form, so it comes back through the script unchanged and can be compared
// with plain equality. The dust call takes part by raising no error while the boss exists.
TEST_F(DesertBindingTest, HitPointsAndTheDustWithOrWithoutTheBoss) {
    Call(lua, "SandTyrannus_SetHp(250.5)\nSandTyrannus_DustEffect(0, 0, 5, 30)");
    EXPECT_EQ(Eval(lua, "SandTyrannus_GetHp()"), 250.5);
    // Reading the enemy directly shows that the script's setter changed the enemy's own life and
    // not a copy kept for the getter.
    EXPECT_FLOAT_EQ(bench.enemy->GetHitPoints(), 250.5f);
}

}  // namespace desert_tower_binding_test
