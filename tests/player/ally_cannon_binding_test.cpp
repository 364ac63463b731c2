// The TS functions as a stage script calls them, over the real partner cannons of two playing
// players: the default heights, the create, keep and replace rules of the shared slot, the hide
// that changes nothing, and every function idle in checking mode.
#include <gtest/gtest.h>

#include <memory>

#include "game/script_mgr.h"
#include "player/cannon/cobot_cannons.h"
#include "player/cannon/cobot_weapon.h"
#include "player/cannon/cobot_weapon_entries.h"
#include "player/firing_fixture.h"
#include "script/binding_test_calls.h"
#include "script/check/check_stage_script_mgr.h"
#include "support/script/recording_checker.h"
#include "support/script/script_test_state.h"

namespace playertest {
namespace {

using bindingtest::Call;

// Both players join before a test runs, and the shared slot is emptied after it. A cannon left
// behind would change the next test, because several kinds are created only into an empty slot.
class AllyCannonBindingTest : public FiringTest {
protected:
    void SetUp() override {
        FiringTest::SetUp();
        Create();
        Join(0);
        Join(1);
        Step();
        m_Lua = std::make_unique<testsupport::ScriptTestState>(ScriptMgr_GetLuaState());
    }
    // The order of SetUp is reversed: the Lua wrapper goes first, then the cannon, and the base
    // fixture that both were built on goes last.
    void TearDown() override {
        m_Lua.reset();
        CobotWeapon_ResetForTest();
        FiringTest::TearDown();
    }
    testsupport::ScriptTestState& L() { return *m_Lua; }
    // Read afresh at each use, because one script call can replace the cannon or leave the slot
    // null.
    static CobotWeapon* Active() { return g_CobotWeapon; }

    std::unique_ptr<testsupport::ScriptTestState> m_Lua;
};

TEST_F(AllyCannonBindingTest, TheHumanFormsTakeTheirDefaultHeights) {
    Call(L(), "TSEnableVlCannon_Human(true)");
    ASSERT_NE(Active(), nullptr);
    EXPECT_EQ(Active()->GetKind(), COBOT_VALORIN_HUMAN);
    EXPECT_FLOAT_EQ(Active()->GetSide(0).modelOffset.y, 0.2f);
    // The off call has to come first: a human form is created only when the slot is empty.
    Call(L(), "TSEnableVlCannon_Human(false)\nTSEnableCgCannon_Human(true)");
    ASSERT_NE(Active(), nullptr);
    EXPECT_EQ(Active()->GetKind(), COBOT_CRAGWHEEL_HUMAN);
    EXPECT_FLOAT_EQ(Active()->GetSide(0).modelOffset.y, -0.9f);
    // Showing an active cannon of this kind changes its height in place; side 1 is read here, side
    // 0 above.
    Call(L(), "TSShowCgCannon_Human(true, 1.25)");
    EXPECT_FLOAT_EQ(Active()->GetSide(1).modelOffset.y, 1.25f);
    Call(L(), "TSShowCgCannon_Human(true)");
    EXPECT_FLOAT_EQ(Active()->GetSide(1).modelOffset.y, -0.9f) << "the show's default height";
}

TEST_F(AllyCannonBindingTest, TheSlotIsKeptReplacedOrEmptiedByKind) {
    Call(L(), "TSShowVlCannonHuman(true)");
    EXPECT_EQ(Active(), nullptr) << "no active cannon: nothing to show";
    Call(L(), "TSEnableVlCannon_Car(true)");
    CobotWeapon* valorin = Active();
    ASSERT_NE(valorin, nullptr);
    Call(L(), "TSEnableZKNCannon(true)\nTSEnableCgCannon_Car(false)\nTSHideCgCannon_Car()");
    EXPECT_EQ(Active(), valorin) << "kept: create-only kind, another kind's off, the hide";
    Call(L(), "TSEnableZKNCannonRobot(true)");
    // The kind is compared, not the pointer, since a new cannon could be given the address of the
    // one it replaced.
    ASSERT_NE(Active(), nullptr);
    EXPECT_EQ(Active()->GetKind(), COBOT_ZKN_ROBOT) << "replaced";
    Call(L(), "TSEnableZKNCannonRobot(false)");
    EXPECT_EQ(Active(), nullptr);
}

TEST_F(AllyCannonBindingTest, EveryFunctionIsIdleInCheckingMode) {
    testsupport::RecordingChecker checker;
    CheckStageScriptMgr_SetEnabled(true);
    // The slot starts empty, so an enable call that ran would leave a cannon there, and one null
    // check at the end covers them together.
    Call(L(), "TSEnableZKNCannon(true)\nTSEnableZKNCannonRobot(true)\nTSEnableVlCannon_Car(true)\n"
              "TSEnableVlCannon_Human(true)\nTSEnableCgCannon_Car(true)\nTSEnableCgCannon_Human(true)\n"
              "TSShowCgCannon_Human(true)\nTSShowVlCannonHuman(true)\nTSHideCgCannon_Car()");
    // Checking is switched off by the test itself, as this fixture's TearDown does not do it.
    CheckStageScriptMgr_SetEnabled(false);
    EXPECT_EQ(Active(), nullptr);
}

}  // namespace
}  // namespace playertest
