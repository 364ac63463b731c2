// The Breakable functions as a stage script calls them, over the real breakable manager: every
// name, the shared ids, the variants and defaults, the required arguments, the door, the item
// tag that skips the wooden board, and what the checking mode reports instead.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enemy/special_weapon_module.h"
#include "objects/breakables/breakable_glass.h"
#include "objects/breakables/breakable_obj.h"
#include "objects/breakables/breakable_obj_mgr.h"
#include "objects/breakables/breakable_props.h"
#include "objects/breakables/breakable_wood.h"
#include "script/binding_test_calls.h"
#include "script/check/check_stage_script_mgr.h"
#include "support/objects/breakable_rig.h"
#include "support/script/recording_checker.h"
#include "support/script/script_test_state.h"

namespace {

using bindingtest::Call;
using testsupport::BreakableRig;
using testsupport::ScriptTestState;

// Members are built in order and destroyed in reverse, so the rig exists before the Lua state and
// is still there when that state goes away.
class BreakableBindingTest : public ::testing::Test {
protected:
    BreakableRig rig;
    ScriptTestState lua;
};

TEST_F(BreakableBindingTest, EveryFunctionIsRegistered) {
    bindingtest::ExpectFunctions(
        lua, {"BreakableAddBarricade", "BreakableAddBigIceStone", "BreakableAddBigSoilStone",
              "BreakableAddChainPiece", "BreakableAddCone", "BreakableAddCrate", "BreakableAddDoor",
              "BreakableAddGlass", "BreakableAddNormalIceStone", "BreakableAddNormalSoilStone",
              "BreakableAddOfficeChair", "BreakableAddOfficePlant", "BreakableAddOildrum",
              "BreakableAddSignBoard", "BreakableAddSmallIceStone", "BreakableAddSmallSoilStone",
              "BreakableAddWood", "BreakableBreak", "BreakableRemove", "BreakableSetEnableDamageByEnergyWave",
              "BreakableSetSpecialWeaponTag"});
}

// Each call adds one prop under its own id, and the class is checked with a dynamic_cast on the
// object the manager holds, not on anything the script returns.
TEST_F(BreakableBindingTest, EachAdderMakesItsOwnClassUnderTheId) {
    struct Case {
        const char* call;
        bool (*isClass)(BreakableObj*);
    };
    const Case cases[] = {
        {"BreakableAddBarricade(1, 0, 0, 0)", [](BreakableObj* p) { return dynamic_cast<BreakableBarricade*>(p) != nullptr; }},
        {"BreakableAddCone(2, 0, 0, 0)", [](BreakableObj* p) { return dynamic_cast<BreakableCone*>(p) != nullptr; }},
        {"BreakableAddCrate(3, 0, 0, 0)", [](BreakableObj* p) { return dynamic_cast<BreakableCrate*>(p) != nullptr; }},
        {"BreakableAddOildrum(4, 0, 0, 0)", [](BreakableObj* p) { return dynamic_cast<BreakableOildrum*>(p) != nullptr; }},
        {"BreakableAddSignBoard(5, 0, 0, 0)", [](BreakableObj* p) { return dynamic_cast<BreakableSignboard*>(p) != nullptr; }},
        {"BreakableAddOfficeChair(6, 0, 0, 0)", [](BreakableObj* p) { return dynamic_cast<BreakableOfficeChair*>(p) != nullptr; }},
        {"BreakableAddOfficePlant(7, 0, 0, 0)", [](BreakableObj* p) { return dynamic_cast<BreakableOfficePlant*>(p) != nullptr; }},
        {"BreakableAddGlass(8, 0, 0, 0)", [](BreakableObj* p) { return dynamic_cast<BreakableGlass*>(p) != nullptr; }},
        {"BreakableAddWood(9, 0, 0, 0)", [](BreakableObj* p) { return dynamic_cast<BreakableWood*>(p) != nullptr; }},
    };
    // Counts along with the ids written in the scripts, 1 to 9 in table order. A row added in the
    // middle needs the ids after it shifted as well.
    int32_t id = 1;
    for (const Case& c : cases) {
        Call(lua, c.call);
        // Stops the test here if the list is empty, since front() below needs an element.
        ASSERT_EQ(rig.List(id).size(), 1u) << c.call;
        EXPECT_TRUE(c.isClass(rig.List(id).front())) << c.call;
        ++id;
    }
}

TEST_F(BreakableBindingTest, PropsSharingAnIdAreBrokenAndRemovedTogether) {
    // Two cones share id 5, and the one under id 6 is the control that the calls on id 5 must
    // leave alone.
    Call(lua, "BreakableAddCone(5, 0, 0, 0)\nBreakableAddCone(5, 3, 0, 0, 0, 90)\nBreakableAddCone(6, 6, 0, 0)");
    ASSERT_EQ(rig.List(5).size(), 2u);
    // The stage is cut to a whole number, so 2.9 gives stage 2 and not 3.
    Call(lua, "BreakableBreak(5, 2.9)");
    for (BreakableObj* cone : rig.List(5)) EXPECT_EQ(static_cast<BreakableObjSimpleBase*>(cone)->GetStage(), 2);
    EXPECT_EQ(static_cast<BreakableObjSimpleBase*>(rig.Only(6))->GetStage(), 0);
    Call(lua, "BreakableSetEnableDamageByEnergyWave(5, false)");
    for (BreakableObj* cone : rig.List(5)) EXPECT_FALSE(cone->IsWaveDamageEnabled());
    EXPECT_TRUE(rig.Only(6)->IsWaveDamageEnabled());
    // Nothing was added under id 77, so the second call shows that removing an unknown id does no
    // harm to the other lists.
    Call(lua, "BreakableRemove(5)\nBreakableRemove(77)");
    EXPECT_TRUE(rig.List(5).empty());
    EXPECT_EQ(rig.List(6).size(), 1u);
}

TEST_F(BreakableBindingTest, VariantsAndTheirDefaults) {
    // The eighth argument picks the variant. For glass, leaving it out, passing 0 and passing 10
    // all give pane A, while 9.7 is cut to 9 and gives I, the ninth letter. An oil drum without
    // the argument gets variant 0.
    Call(lua, "BreakableAddGlass(1, 0, 0, 0)\nBreakableAddGlass(2, 0, 0, 0, 0, 0, 0, 0)\n"
              "BreakableAddGlass(3, 0, 0, 0, 0, 0, 0, 10)\nBreakableAddGlass(4, 0, 0, 0, 0, 0, 0, 9.7)\n"
              "BreakableAddOildrum(5, 0, 0, 0)\nBreakableAddOildrum(6, 0, 0, 0, 0, 0, 0, 1)");
    // Expected letters by id: id 1 reads entry 0 and id 4 reads entry 3.
    const char panes[] = {'A', 'A', 'A', 'I'};
    for (int32_t id = 1; id <= 4; ++id) {
        auto* glass = dynamic_cast<BreakableGlass*>(rig.Only(id));
        ASSERT_NE(glass, nullptr) << id;
        EXPECT_EQ(BreakableGlass::LetterOf(glass->GetVariant()), panes[id - 1]) << id;
    }
    EXPECT_EQ(static_cast<BreakableOildrum*>(rig.Only(5))->GetVariant(), 0);
    EXPECT_EQ(static_cast<BreakableOildrum*>(rig.Only(6))->GetVariant(), 1);
}

TEST_F(BreakableBindingTest, TheChainPieceNeedsAllElevenArgumentsAndTheDoorAddsNothing) {
    // Each row holds the call, the position of the argument that fails, what was found there and
    // what type was wanted. The chain piece gets ten arguments and fails on the eleventh; the
    // glass is given a letter where its variant must be a number.
    bindingtest::ExpectArgumentFailures(
        lua, {{"BreakableAddChainPiece(1, 0, 0, 0, 0, 0, 0, 1, 2, 3)", 11, "[no object]", "boolean"},
              {"BreakableAddCone(1, 0, 0)", 4, "[no object]", "number"},
              {"BreakableAddGlass(1, 0, 0, 0, 0, 0, 0, 'A')", 8, "string", "number"},
              {"BreakableBreak(1)", 2, "[no object]", "number"}});
    // The failing calls all use id 1, so an empty list shows that none of them added a prop before
    // its arguments were rejected.
    EXPECT_TRUE(rig.List(1).empty());
    // The same call with the eleventh argument filled in, even with false, does add the piece.
    Call(lua, "BreakableAddChainPiece(1, 0, 0, 0, 0, 0, 0, 1, 2, 3, false)");
    EXPECT_NE(rig.Only(1), nullptr);
    // The door call is accepted with just an id but leaves no entry under it, and removing that id
    // afterwards is harmless.
    Call(lua, "BreakableAddDoor(2)\nBreakableRemove(2)");
    EXPECT_TRUE(rig.List(2).empty());
}

TEST_F(BreakableBindingTest, TheItemTagSkipsTheWoodenBoard) {
    // The board and the crate share id 3, so the tag call addresses both. The list keeps the order
    // in which they were added: the board is entry 0 and the crate entry 1.
    Call(lua, "BreakableAddWood(3, 0, 0, 0)\nBreakableAddCrate(3, 5, 0, 0)\nBreakableSetSpecialWeaponTag(3, 2, 300)");
    ASSERT_EQ(rig.List(3).size(), 2u);
    // The board has no module to put the item in, so the tag call must pass over it and still
    // reach the crate behind it.
    EXPECT_EQ(rig.List(3)[0]->GetSpecialWeaponModule(), nullptr) << "the board carries no item module";
    ASSERT_NE(rig.List(3)[1]->GetSpecialWeaponModule(), nullptr);
    EXPECT_TRUE(rig.List(3)[1]->GetSpecialWeaponModule()->IsCarrying());
}

// In checking mode the functions report to the checker instead of acting on the scene. Breaking,
// tagging and the energy wave switch are reported through the same hook as adding; only removal
// has its own.
TEST_F(BreakableBindingTest, CheckingModeReportsRemovalsAndEverythingElseAsNewEntities) {
    testsupport::RecordingChecker checker;
    CheckStageScriptMgr_SetEnabled(true);
    // Each call uses a different id, 11 to 16, so the recorded ids show which call produced which
    // report and in what order.
    Call(lua, "BreakableAddGlass(11, 0, 0, 0)\nBreakableBreak(12, 1)\nBreakableRemove(13)\n"
              "BreakableSetSpecialWeaponTag(14, 1, 10)\nBreakableSetEnableDamageByEnergyWave(15, true)\n"
              "BreakableAddChainPiece(16, 0, 0, 0, 0, 0, 0, 1, 2, 3, true)");
    // The mode is set outside the fixture, so it is switched off as soon as the calls are done;
    // otherwise later tests would run in it too.
    CheckStageScriptMgr_SetEnabled(false);
    std::vector<std::string> hooks;
    std::vector<double> ids;
    for (const auto& call : checker.Calls()) {
        hooks.push_back(call.hook);
        // The first argument of a report is the id. A report without arguments becomes -1, which
        // matches none of the expected ids and makes the comparison fail instead of reading past
        // the end.
        ids.push_back(call.arguments.empty() ? -1.0 : call.arguments[0]);
    }
    EXPECT_EQ(hooks, (std::vector<std::string>{"AddEntity", "AddEntity", "RemoveEntity", "AddEntity", "AddEntity",
                                               "AddEntity"}));
    EXPECT_EQ(ids, (std::vector<double>{11, 12, 13, 14, 15, 16}));
    EXPECT_TRUE(g_BreakableObjMgr->GetLists().empty()) << "nothing changes in the scene";
}

}  // namespace
