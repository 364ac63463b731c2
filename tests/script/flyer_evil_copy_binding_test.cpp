// The flyer, evil-copy and Tuskfang functions as a stage script calls them: every name, the
// neutral answers without a form, the type a VoidShriekType_ function selects and its defaults,
// the water effects by index and all, the injured entries that take the Part's two or three
// numbers, and the argument errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding_test_calls.h"
#include "enemy/enemy.h"
#include "enemy/named/evil_zephyrkin_form.h"
#include "enemy/troop/void_shriek_form.h"
#include "support/enemy/evil_twin_bench.h"
#include "support/enemy/flyer_bench.h"
#include "support/script/script_test_state.h"

namespace {

using bindingtest::Call;
using bindingtest::Eval;
using testsupport::ScriptTestState;

// Lua finds globals by their exact spelling, so the list keeps the uneven forms that scripts have
// to use, such as UnBindEyeEffect beside UnbindChainSaw and TSShowVlCannonHuman without an
// underscore. A name that is not registered would be nil and fail when a script calls it.
TEST(FlyerEvilCopyBinding, EveryFunctionIsRegistered) {
    ScriptTestState lua;
    bindingtest::ExpectFunctions(
        lua, {"EvilCragwheelA_Injured", "EvilCragwheelA_IsInjuring", "EvilCragwheelA_ResetInjure",
              "EvilCragwheelB_Injured", "EvilCragwheelB_IsInjuring", "EvilCragwheelB_ResetInjure",
              "EvilCragwheel_CreateHpGauge", "EvilCragwheel_DestroyHpGauge", "EvilZephyrkin_BindMissileLauncher",
              "EvilZephyrkin_CreateHpGauge", "EvilZephyrkin_DestroyHpGauge", "EvilZephyrkin_Hide",
              "EvilZephyrkin_Injured", "EvilZephyrkin_IsInjuring", "EvilZephyrkin_ResetInjure",
              "EvilZephyrkin_SetDecoyFade", "EvilZephyrkin_SetDecoyFlash", "EvilZephyrkin_Show",
              "EvilZephyrkin_UnbindMissileLauncher", "VoidShriekType_BindChainSaw",
              "VoidShriekType_BindChainSawWaterEffect", "VoidShriekType_BindEyeEffect", "VoidShriekType_Break",
              "VoidShriekType_EnableEyeEffect", "VoidShriekType_GetBindChainSawSpeed", "VoidShriekType_Injured",
              "VoidShriekType_SetBindChainSawSpeed", "VoidShriekType_UnBindEyeEffect",
              "VoidShriekType_UnbindChainSaw", "VoidShriekType_UnbindChainSawWaterEffect",
              "VoidShriek_BindChainSaw", "VoidShriek_BindGun", "VoidShriek_CatchZephyrkin",
              "VoidShriek_CreateHpGauge", "VoidShriek_DestroyHpGauge", "VoidShriek_Hide", "VoidShriek_Injured",
              "VoidShriek_IsInjuring", "VoidShriek_ReleaseZephyrkin", "VoidShriek_ResetInjure", "VoidShriek_Show",
              "VoidShriek_UnbindChainSaw", "VoidShriek_ZephyrkinStruggle", "Tuskfang_ChangeEye",
              "Tuskfang_CreateHpGauge", "Tuskfang_CreateNoseEffect", "Tuskfang_CreateRandomBodySmokeEffect",
              "Tuskfang_DestroyHpGauge", "Tuskfang_Hide", "Tuskfang_Injured", "Tuskfang_IsInjuring",
              "Tuskfang_ResetInjure", "Tuskfang_SetEnableAutoHideEye", "Tuskfang_Show", "TSEnableCgCannon_Car",
              "TSEnableCgCannon_Human", "TSEnableVlCannon_Car", "TSEnableVlCannon_Human", "TSEnableZKNCannon",
              "TSEnableZKNCannonRobot", "TSHideCgCannon_Car", "TSShowCgCannon_Human", "TSShowVlCannonHuman"});
}

// No enemy is created, so each function has to cope with finding no form. The actions must simply
// run through without a script error.
TEST(FlyerEvilCopyBinding, WithoutFormsActionsDoNothingAndQueriesAnswerNeutrally) {
    ScriptTestState lua;
    Call(lua, "VoidShriekType_BindChainSaw(0)\nVoidShriekType_SetBindChainSawSpeed(0)\nVoidShriekType_Break(21)\n"
              "VoidShriek_BindGun(1)\nVoidShriek_CatchZephyrkin()\nVoidShriek_ZephyrkinStruggle(5, 1)\n"
              "EvilZephyrkin_Injured(41, 0)\nEvilCragwheelB_Injured(10, 3)\nTuskfang_Injured(1, 2)\n"
              "EvilZephyrkin_SetDecoyFade()\nTuskfang_SetEnableAutoHideEye(false)");
    // The neutral saw speed is 1 and not 0, with the type left out as well as with type 21 given.
    EXPECT_EQ(Eval(lua, "VoidShriekType_GetBindChainSawSpeed(0)"), 1);
    EXPECT_EQ(Eval(lua, "VoidShriekType_GetBindChainSawSpeed(1, 21)"), 1);
    for (const char* query : {"VoidShriek_IsInjuring()", "EvilZephyrkin_IsInjuring()", "EvilCragwheelA_IsInjuring()",
                              "EvilCragwheelB_IsInjuring()", "Tuskfang_IsInjuring()"}) {
        EXPECT_EQ(Eval(lua, query), 0) << query;
    }
}

TEST(FlyerEvilCopyBinding, ArgumentErrorsNameTheFunction) {
    ScriptTestState lua;
    // Each row gives the call, the position of the bad argument, the type found and the type
    // wanted. A missing argument is reported as "[no object]". The errors come although no form
    // exists, so the arguments are checked before the form matters.
    bindingtest::ExpectArgumentFailures(
        lua, {{"VoidShriekType_SetBindChainSawSpeed('left')", 1, "string", "number"},
              {"VoidShriekType_Injured(10, 0)", 3, "[no object]", "number"},
              {"VoidShriek_Injured(530)", 2, "[no object]", "number"},
              {"EvilZephyrkin_Injured(41)", 2, "[no object]", "number"},
              {"VoidShriekType_BindEyeEffect(10, 1)", 2, "number", "boolean"},
              {"Tuskfang_Injured({}, 1)", 1, "table", "number"},
              {"TSEnableVlCannon_Human(0.2)", 1, "number", "boolean"},
              {"TSShowCgCannon_Human(true, 'high')", 2, "string", "number"}});
}

// Holds one type-10 flyer and a Lua state. Members are destroyed in reverse order, so the Lua
// state goes before the flyer its calls act on.
class FlyerBindingTest : public ::testing::Test {
protected:
    // The cast gives null when the bench's form is of another class.
    EnemyForm_VOIDSHRIEK_TYPE* Ten() { return dynamic_cast<EnemyForm_VOIDSHRIEK_TYPE*>(bench.form); }

    testsupport::FlyerBench bench{testsupport::FlyerBenchOptions{10, 1000.0f, ""}};
    ScriptTestState lua;
};

// A second flyer of type 21 stands beside the bench's type 10. Each call must change the one its
// type names and leave the other alone.
TEST_F(FlyerBindingTest, TheTypeArgumentSelectsTheFlyerAndMinusOneOrNoneMeansTypeTen) {
    Enemy* other = testsupport::FlyerBench::Create(2, 21);
    ASSERT_NE(other, nullptr);
    // Type 21 uses the same form class as type 10, so the class can't tell them apart and the type
    // number has to.
    auto* aerolis = dynamic_cast<EnemyForm_VOIDSHRIEK_TYPE*>(other->GetForm());
    ASSERT_NE(aerolis, nullptr);
    ASSERT_NE(Ten(), nullptr);

    // The first call names no type and goes to type 10, side 0. The second goes to type 21, side
    // 1. The third names type 11, which is not there, and so changes neither flyer: type 10 still
    // has no saw on side 1.
    Call(lua, "VoidShriekType_BindChainSaw(0)\nVoidShriekType_BindChainSaw(1, 21)\nVoidShriekType_BindChainSaw(1, 11)");
    EXPECT_GE(Ten()->GetSawMountId(0), 0) << "one argument: the type-10 flyer";
    EXPECT_EQ(Ten()->GetSawMountId(1), -1);
    EXPECT_GE(aerolis->GetSawMountId(1), 0);
    EXPECT_EQ(aerolis->GetSawMountId(0), -1);

    // -1 stands for type 10, so its saw takes 2.5. The second call leaves the speed out and gets
    // the default of 1.
    Call(lua, "VoidShriekType_SetBindChainSawSpeed(0, -1, 2.5)\nVoidShriekType_SetBindChainSawSpeed(1, 21)");
    EXPECT_EQ(Eval(lua, "VoidShriekType_GetBindChainSawSpeed(0)"), 2.5);
    EXPECT_EQ(Eval(lua, "VoidShriekType_GetBindChainSawSpeed(1, 21)"), 1) << "the default speed";
    // The VoidShriek_ form takes only a side and works on type 10, while the VoidShriekType_ form
    // reaches type 21. A mount id of -1 means that the side has no saw.
    Call(lua, "VoidShriek_UnbindChainSaw(0)\nVoidShriekType_UnbindChainSaw(1, 21)");
    EXPECT_EQ(Ten()->GetSawMountId(0), -1);
    EXPECT_EQ(aerolis->GetSawMountId(1), -1);
    // Side 2 doesn't exist, so the speed 5 is not stored and reading it back gives the neutral 1.
    Call(lua, "VoidShriekType_BindChainSaw(2)\nVoidShriekType_SetBindChainSawSpeed(2, -1, 5)");
    EXPECT_EQ(Eval(lua, "VoidShriekType_GetBindChainSawSpeed(2)"), 1) << "a side outside 0..1 holds no saw";
    Call(lua, "VoidShriek_CatchZephyrkin()\nVoidShriek_ReleaseZephyrkin()\nVoidShriek_ZephyrkinStruggle(5, 1)");
    // This flyer was made by a static call and is not the bench's own form, so the test destroys
    // it itself.
    testsupport::FlyerBench::Destroy(other);
}

// The first argument is the type and the optional second the effect index, 0 to 5. Without an
// index a bind creates all six effects and an unbind removes all that are left.
TEST_F(FlyerBindingTest, WaterEffectsGoByIndexOrAllWhenTheIndexIsLeftOut) {
    Call(lua, "VoidShriek_BindChainSaw(0)\nVoidShriekType_BindChainSawWaterEffect(10)");
    // The later checks for null mean something only if all six effects were there first, so a
    // missing one stops the test.
    for (int32_t k = 0; k < 6; ++k) ASSERT_NE(Ten()->GetWaterEffect(k), nullptr) << k;
    // Index 6 is one past the last and removes nothing; 2.9 becomes 2 and removes that one.
    Call(lua, "VoidShriekType_UnbindChainSawWaterEffect(10, 6)\nVoidShriekType_UnbindChainSawWaterEffect(10, 2.9)");
    EXPECT_EQ(Ten()->GetWaterEffect(2), nullptr) << "the index truncated";
    EXPECT_NE(Ten()->GetWaterEffect(5), nullptr) << "index 6 removes none";
    // Effect 2 is already gone here, and removing all of them has to accept the gap.
    Call(lua, "VoidShriekType_UnbindChainSawWaterEffect(10)");
    for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(Ten()->GetWaterEffect(k), nullptr) << k;
}

// The first number, 41, is the kind and starts the injury. The second is a part that doesn't
// matter: 999 is accepted and the form still reports that it is being injured.
TEST(EvilCopyBinding, TheInjuredEntryTakesTheKindAndIgnoresThePart) {
    testsupport::EvilTwinBench bench{testsupport::EvilTwinBenchOptions{}};
    ScriptTestState lua;
    ASSERT_NE(dynamic_cast<EnemyForm_EVILZEPHYRKIN*>(bench.form), nullptr);
    Call(lua, "EvilZephyrkin_Injured(41, 999)");
    EXPECT_EQ(Eval(lua, "EvilZephyrkin_IsInjuring()"), 1);
    Call(lua, "EvilZephyrkin_ResetInjure()");
    // An evil copy is present but of the other kind, so the Cragwheel query must not answer for
    // it.
    EXPECT_EQ(Eval(lua, "EvilCragwheelA_IsInjuring()"), 0) << "no evil Cragwheel";
}

}  // namespace
