// The background functions as a stage script calls them, in the script manager's own state over a
// scene whose bank holds a small model and a motion: shared ids, mounts, the global far distance,
// the movie procedures, motion defaults, sky-only operations, placement under the camera, the
// manager's refusals and what the checking mode reports instead of acting.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "binding_test_calls.h"
#include "game/script_mgr.h"
#include "render/background/background_fixture.h"
#include "render/background/background_mgr.h"
#include "render/background/sky.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "script/check/check_stage_script_mgr.h"
#include "support/framework/print_capture.h"
#include "support/scene/entity_fixture.h"
#include "support/script/recording_checker.h"
#include "support/script/script_test_state.h"

namespace {

using bgtest::kBgBank;
using testsupport::ScriptTestState;

// Entry number under which SetUp files the endless effect in the common bank. The mount calls in
// these tests pass it as their last argument, after the bank number 2.
constexpr int32_t kEffectEntry = 5;
// Place of the motion in list 0 of the test bank. SetUp appends the motion behind the entries of
// TexturedModelList(1), so this number holds only while that list has three entries, 0 to 2.
constexpr int32_t kMotionEntry = 3;

TEST(BackgroundBinding, EveryFunctionIsRegisteredAndAMismatchNamesIt) {
    const std::vector<const char*> names = {
        "BackgroundAdd",
        "BackgroundAddCollision",
        "BackgroundAddObj",
        "BackgroundAddShadowCaster",
        "BackgroundAddSky",
        "BackgroundCallProc",
        "BackgroundGetMaxMotionFrame",
        "BackgroundGetMotionFrame",
        "BackgroundIsMotionEnd",
        "BackgroundMountPFB",
        "BackgroundObjCausticsReceiveSet",
        "BackgroundObjReflectSet",
        "BackgroundObjRefractSet",
        "BackgroundRemove",
        "BackgroundRemoveCollision",
        "BackgroundSetCheckInScreen",
        "BackgroundSetEnableDraw",
        "BackgroundSetEnableMaterialGlare",
        "BackgroundSetGlobalZFar",
        "BackgroundSetMatMotionLoop",
        "BackgroundSetMatMotionSpeed",
        "BackgroundSetMaterialOffset",
        "BackgroundSetMotion",
        "BackgroundSetMotionFrame",
        "BackgroundSetMotionSpeed",
        "BackgroundSetSkyColorOffset",
        "BackgroundSetSortGroup",
        "BackgroundSetTextureLodBias",
        "BackgroundSetTextureLodBiasEnable",
        "BackgroundUnmount",
    };
    // The state belongs to this test alone. Neither the scene nor the background manager is
    // prepared here, because looking up globals and failing on an argument need no background to
    // act on.
    ScriptTestState lua;
    bindingtest::ExpectFunctions(lua, names);
    // Positions count from 1. The last row passes two arguments to BackgroundSetMotion, so the
    // third is the first one missing: it is found as "[no object]" where a number is expected.
    const std::vector<bindingtest::ArgumentFailure> failures = {
        {"BackgroundAdd('a', 1, 2)", 1, "string", "number"},
        {"BackgroundSetEnableDraw(1, 1)", 2, "number", "boolean"},
        {"BackgroundAddCollision(1, {})", 2, "table", "string"},
        {"BackgroundSetMotion(1, 2)", 3, "[no object]", "number"},
    };
    bindingtest::ExpectArgumentFailures(lua, failures);
}

// Fixture for the tests that need real backgrounds. The scripts run in the script manager's own
// Lua state, so a global set by one Run, such as EX_PARAM1, is still there for the next one and
// for the functions that read it.
class BackgroundBindingTest : public bgtest::BackgroundRigTest {
protected:
    // The base fixture goes first because the rig and LoadBank come from it. The banks follow
    // before any script runs, so that a BackgroundAdd in a test finds its model at once.
    void SetUp() override {
        BackgroundRigTest::SetUp();
        ASSERT_TRUE(rig->LoadCommonBank({{kEffectEntry, testsupport::EndlessEffectSet(kEffectEntry)}}));
        testsupport::BankLists lists(1);
        lists[0] = bgtest::TexturedModelList(1);
        // Appended last, which leaves the model entries at their own numbers: the tests add
        // backgrounds with entry 0 and name the motion by kMotionEntry.
        lists[0].push_back(testsupport::BankEntry("KMOT", testsupport::MakeTranslationMotion(0, 10, 10)));
        LoadBank(kBgBank, lists);
        ASSERT_NE(g_CBackgroundMgr, nullptr);
        lua = std::make_unique<ScriptTestState>(ScriptMgr_GetLuaState());
        // With a count of 0 the extra parameters are ignored, so a plain BackgroundAdd hangs its
        // background under the root. A test that wants them sets the count itself.
        Run("EX_PARAM_NUM = 0");
    }
    // The checking switch and the EX_PARAM globals live outside the fixture object. They are put
    // back here, which also happens after a failed assertion, so that the next test starts with
    // acting functions and no parameters.
    void TearDown() override {
        CheckStageScriptMgr_SetEnabled(false);
        Run("EX_PARAM_NUM = 0\nEX_PARAM1 = nil\nEX_PARAM2 = nil");
        // The wrapper was built over the script manager's state, so it goes before the base
        // fixture takes its own things down. The Run above still needs it, which fixes the order
        // of these three steps.
        lua.reset();
        BackgroundRigTest::TearDown();
    }
    // A failing script is a fatal failure inside Call, but that leaves only Call. The test itself
    // carries on with its next line.
    void Run(const std::string& code) { bindingtest::Call(*lua, code); }
    // Booleans come back as 1 or 0 and nil as -999, so an expected 0 also proves that the function
    // returned something.
    double Number(const std::string& expression) { return bindingtest::Eval(*lua, expression); }
    static std::string Bank() { return std::to_string(kBgBank); }
    // Collects in the order in which ForEach visits, which the tests rely on as the order of
    // adding. The pointers are borrowed from the manager and must not be followed once the
    // background has been removed.
    static std::vector<CBackground*> WithId(int32_t id) {
        std::vector<CBackground*> found;
        g_CBackgroundMgr->ForEach(id, [&](CBackground* b) { found.push_back(b); });
        return found;
    }

    std::unique_ptr<ScriptTestState> lua;
};

// Two backgrounds share id 7 and one has id 8. Each call is checked on both sevens, to tell "all
// of the id" from "the first", and where it matters on the eight, to show that other ids are
// untouched.
TEST_F(BackgroundBindingTest, ActionsReachEveryBackgroundOfAnIdAndQueriesAndMountsTheFirst) {
    Run("BackgroundAdd(7, " + Bank() + ", 0)\nBackgroundAdd(7, " + Bank() +
        ", 0, 5, 0, 0)\nBackgroundAdd(8, " + Bank() + ", 0)");
    const std::vector<CBackground*> seven = WithId(7);
    ASSERT_EQ(seven.size(), 2u);
    // at() throws on an empty result, so a background that was not created fails the test instead
    // of reading past the end of the vector.
    CBackground* eight = WithId(8).at(0);

    Run("BackgroundSetEnableDraw(7, false)");
    EXPECT_EQ(seven[0]->IsVisible(), 0);
    EXPECT_EQ(seven[1]->IsVisible(), 0);
    EXPECT_EQ(eight->IsVisible(), 1);

    Run("BackgroundSetMotion(7, " + Bank() + ", " + std::to_string(kMotionEntry) + ")");
    ASSERT_NE(seven[0]->GetMotion(), nullptr);
    EXPECT_EQ(seven[1]->GetMotion(), seven[0]->GetMotion());
    EXPECT_EQ(eight->GetMotion(), nullptr);
    // The frames are set on the objects directly, since a script call would give both the same
    // one. With 2 and 5 apart, an answer of 2 can only come from the first.
    seven[0]->SetMotionFrame(2.0f);
    seven[1]->SetMotionFrame(5.0f);
    EXPECT_EQ(Number("BackgroundGetMotionFrame(7)"), 2.0) << "the one added first";
    EXPECT_GT(Number("BackgroundGetMaxMotionFrame(7)"), 0.0);
    EXPECT_EQ(Number("BackgroundGetMaxMotionFrame(8)"), 0.0) << "no motion";
    // An id nobody has answers false, not "ended". A script that waits for the end of such a
    // motion would go on waiting.
    EXPECT_EQ(Number("BackgroundIsMotionEnd(99)"), 0.0);

    // Mount ids count per background; only the first of an id mounts.
    const std::string effect = ", 2, " + std::to_string(kEffectEntry) + ")";
    // The answers run 0, 0, 1: background 7 has handed out handle 0 when its second mount comes,
    // so it gives 1. One counter shared between backgrounds would have given 2.
    EXPECT_EQ(Number("BackgroundMountPFB(7" + effect), 0);
    EXPECT_EQ(Number("BackgroundMountPFB(8" + effect), 0);
    EXPECT_EQ(Number("BackgroundMountPFB(7" + effect), 1);
    EXPECT_EQ(seven[1]->GetNextHandle(), 0);
    EXPECT_EQ(Number("BackgroundMountPFB(99" + effect), -1) << "no background has the id";
    // Unmounting handle 0 leaves handle 1 where it is. Handles are not renumbered, so a script may
    // keep those it was given.
    Run("BackgroundUnmount(7, 0)");
    EXPECT_EQ(seven[0]->GetMountedObject(0), nullptr);
    EXPECT_NE(seven[0]->GetMountedObject(1), nullptr);

    // Removal is an action and takes both sevens. The pointers in seven are not used after this.
    Run("BackgroundRemove(7)");
    EXPECT_TRUE(WithId(7).empty());
    EXPECT_EQ(WithId(8).size(), 1u);
}

// The call takes no id, so it is tried on two backgrounds made in different ways, one by
// BackgroundAdd and one by BackgroundAddObj.
TEST_F(BackgroundBindingTest, TheGlobalFarDistanceFallsBackToFourHundredWithoutAPositiveValue) {
    Run("BackgroundAdd(3, " + Bank() + ", 0)\nBackgroundAddObj(4, " + Bank() + ", 0)");
    // A missing argument, zero and a negative number all give 400. The last row shows that a large
    // distance such as 1e6 is taken as it is.
    const struct {
        const char* call;
        float expected;
    } cases[] = {{"BackgroundSetGlobalZFar(250)", 250.0f},
                 {"BackgroundSetGlobalZFar()", 400.0f},
                 {"BackgroundSetGlobalZFar(0)", 400.0f},
                 {"BackgroundSetGlobalZFar(-3)", 400.0f},
                 {"BackgroundSetGlobalZFar(1e6)", 1e6f}};
    for (const auto& c : cases) {
        // A new background already has 400. Setting 123 first makes sure that an expected 400 was
        // written by the call under test, as a call that did nothing would leave 123.
        Run("BackgroundSetGlobalZFar(123)");
        Run(c.call);
        for (int32_t id : {3, 4}) EXPECT_FLOAT_EQ(WithId(id).at(0)->GetViewTestFar(), c.expected) << c.call;
    }
    // The last row left 1e6 on the existing backgrounds. The new one reads 400, so the distance
    // goes to the backgrounds present at the call and is not remembered for later ones.
    Run("BackgroundAdd(5, " + Bank() + ", 0)");
    EXPECT_FLOAT_EQ(WithId(5).at(0)->GetViewTestFar(), 400.0f) << "a later background starts afresh";
    // Background 4 took each distance above although its view test is off: the distance is stored
    // whatever the switch says.
    EXPECT_EQ(WithId(4).at(0)->GetViewTestEnabled(), 0) << "AddObj leaves the test off";
}

TEST_F(BackgroundBindingTest, ProceduresWithoutAMovieOrOutOfRangeChangeNothingAndBadMovieNamesAreRefused) {
    Run("BackgroundAddObj(9, " + Bank() + ", 0)");
    CBackground* screen = WithId(9).at(0);
    // Procedures 1 and 2 find no movie to work on, 5 and -1 are out of range, and the last call
    // pairs procedure 0 with an id that no background has.
    for (const char* call :
         {"BackgroundCallProc(9, 1)", "BackgroundCallProc(9, 2)", "BackgroundCallProc(9, 5)",
          "BackgroundCallProc(9, -1)", "BackgroundCallProc(99, 0)"}) {
        Run(call);
        EXPECT_EQ(screen->GetMovie(), nullptr) << call;
    }
    // One name climbs out of its folder with "..", the other is absolute. The name travels in
    // EX_PARAM1 and counts only with EX_PARAM_NUM at 1, so both are set in the same script ahead
    // of the call.
    for (const char* name : {"../movie/escape.sfd", "/tmp/absolute.sfd"}) {
        // A new capture for each name, so that the message of the first cannot satisfy the check
        // of the second.
        testsupport::PrintCapture print;
        Run(std::string("EX_PARAM_NUM = 1\nEX_PARAM1 = '") + name + "'\nBackgroundCallProc(9, 0)");
        EXPECT_EQ(screen->GetMovie(), nullptr) << name;
        EXPECT_NE(print.Text().find("refused"), std::string::npos) << name << ": " << print.Text();
    }
}

TEST_F(BackgroundBindingTest, SetMotionDefaultsToNoLoopAndTheCurrentCrossFadeLength) {
    Run("BackgroundAdd(2, " + Bank() + ", 0)");
    CBackground* b = WithId(2).at(0);
    // A length of 7 set by hand makes a kept value recognisable, which a default left by
    // construction would not be.
    b->SetBlendFrames(7.0f);
    const std::string motion = std::to_string(kMotionEntry);
    Run("BackgroundSetMotion(2, " + Bank() + ", " + motion + ")");
    EXPECT_EQ(b->GetBaseSlot(0).loop, 0);
    EXPECT_FLOAT_EQ(b->GetCrossFadeLength(), 7.0f) << "kept";
    Run("BackgroundSetMotion(2, " + Bank() + ", " + motion + ", true, 12)");
    EXPECT_EQ(b->GetBaseSlot(0).loop, 1);
    EXPECT_FLOAT_EQ(b->GetCrossFadeLength(), 12.0f);
    // The length has been 12 since the call before. Reading 12 again shows that 0 keeps the latest
    // length, and does not go back to 7 or switch the fade to nothing.
    Run("BackgroundSetMotion(2, " + Bank() + ", " + motion + ", false, 0)");
    EXPECT_FLOAT_EQ(b->GetCrossFadeLength(), 12.0f) << "a blend of 0 keeps the length";
}

TEST_F(BackgroundBindingTest, SkyColourOffsetsSkipPlainBackgroundsOfTheSameId) {
    // The plain background is added first, so it is six[0] and the sky six[1]. The casts below
    // confirm this before the colours are compared by index.
    Run("BackgroundAdd(6, " + Bank() + ", 0)\nBackgroundAddSky(6, " + Bank() + ", 0)");
    const std::vector<CBackground*> six = WithId(6);
    ASSERT_EQ(six.size(), 2u);
    ASSERT_EQ(dynamic_cast<CSky*>(six[0]), nullptr);
    ASSERT_NE(dynamic_cast<CSky*>(six[1]), nullptr);
    Run("BackgroundSetSkyColorOffset(6, 1, 0.5, 0.25, 0)");
    // The colours are read after a full frame, so they are compared as they stand once the scene
    // has been updated with the new offset.
    rig->Frame();
    EXPECT_FLOAT_EQ(six[1]->GetColor()[0], 1.0f);
    EXPECT_FLOAT_EQ(six[1]->GetColor()[1], 0.5f);
    EXPECT_FLOAT_EQ(six[0]->GetColor()[0], 0.0f) << "the plain background is left alone";
    EXPECT_EQ(six[1]->GetNode()->GetParent(), SceneMgr_GetRootNode());
}

TEST_F(BackgroundBindingTest, ExtraParametersSetFromLuaHangABackgroundUnderTheCamera) {
    // The parent changes only when the count is 1 and EX_PARAM1 is 1. The third row leaves
    // EX_PARAM1 at 1 with a count of 0 to show that the count decides whether the value is looked
    // at.
    const struct {
        const char* globals;
        bool underCamera;
    } cases[] = {{"EX_PARAM_NUM = 1\nEX_PARAM1 = 1", true},
                 {"EX_PARAM_NUM = 1\nEX_PARAM1 = 0", false},
                 {"EX_PARAM_NUM = 0\nEX_PARAM1 = 1", false}};
    // Each row gets its own id, since the backgrounds of earlier rows stay in the scene and
    // WithId(id).at(0) would otherwise return the oldest one.
    int32_t id = 20;
    for (const auto& c : cases) {
        Run(std::string(c.globals) + "\nBackgroundAdd(" + std::to_string(id) + ", " + Bank() +
            ", 0, 0, 0, -10)");
        CBackground* b = WithId(id).at(0);
        SceneNode* expected = c.underCamera ? SceneMgr_GetCameraNode() : SceneMgr_GetRootNode();
        EXPECT_EQ(b->GetNode()->GetParent(), expected) << c.globals;
        ++id;
    }
    // Skies stay under the root whatever the parameters say.
    Run("EX_PARAM_NUM = 1\nEX_PARAM1 = 1\nBackgroundAddSky(30, " + Bank() + ", 0)");
    EXPECT_EQ(WithId(30).at(0)->GetNode()->GetParent(), SceneMgr_GetRootNode());
}

TEST_F(BackgroundBindingTest, TheManagerRefusesMissingEffectsAndCollisionNamesLeavingTheFolder) {
    Run("BackgroundAdd(7, " + Bank() + ", 0)");
    CBackground* b = WithId(7).at(0);
    // Neither call names an effect that SetUp has loaded. Both must answer -1 and print a line
    // with the function's name, so that a stage author can find the call.
    for (const char* call : {"BackgroundMountPFB(7, 2, 77)", "BackgroundMountPFB(7, 60, 0)"}) {
        testsupport::PrintCapture print;
        EXPECT_EQ(Number(call), -1) << call;
        EXPECT_NE(print.Text().find("BackgroundMountPFB"), std::string::npos) << call << ": " << print.Text();
    }
    EXPECT_EQ(b->GetNextHandle(), 0) << "nothing was mounted";
    // The refused mounts used up no handle: the first one that succeeds still gets 0.
    EXPECT_EQ(Number("BackgroundMountPFB(7, 2, " + std::to_string(kEffectEntry) + ")"), 0);

    // The third name starts inside the folder, but goes one level down and two up, which ends one
    // level above. Looking only at the beginning of a name would let it through.
    for (const char* name : {"../outside.col", "/abs/shape.col", "sub/../../x.col"}) {
        testsupport::PrintCapture print;
        Run(std::string("BackgroundAddCollision(4, '") + name + "')");
        EXPECT_TRUE(g_CBackgroundMgr->GetCollisions().empty()) << name;
        EXPECT_NE(print.Text().find("BackgroundAddCollision"), std::string::npos)
            << name << ": " << print.Text();
    }
}

TEST_F(BackgroundBindingTest, CheckingModeReportsIdsAndBanksAndLeavesTheSceneAlone) {
    // Added while the functions still act, so that there is a real background which the calls
    // below could hide, move or remove if they were carried out.
    Run("BackgroundAdd(7, " + Bank() + ", 0)");
    CBackground* existing = WithId(7).at(0);
    // The recorder is in place before the mode is switched on, so the hooks of the first row
    // already land in it.
    testsupport::RecordingChecker checker;
    CheckStageScriptMgr_SetEnabled(true);
    using Report = testsupport::RecordingChecker::Call;
    // One script call and the hooks it must reach, in order and with their arguments. An empty
    // list means that the call reports nothing.
    struct Row {
        const char* call;
        std::vector<Report> reports;
    };
    // The first argument of a hook is the id. SetEntityBank ends in 0 for the creating calls, 1
    // for a motion and 3 for a material motion. FindEntity ends in 0 except for
    // BackgroundIsMotionEnd, which passes 1. The seven rows at the end neither report nor act.
    const Row rows[] = {
        {"BackgroundAdd(11, 41, 0)", {{"AddEntity", {11, 1}}, {"SetEntityBank", {11, 41, 0}}}},
        {"BackgroundAddObj(12, 41, 0)", {{"AddEntity", {12, 0}}, {"SetEntityBank", {12, 41, 0}}}},
        {"BackgroundAddShadowCaster(13, 41, 0)", {{"AddEntity", {13, 1}}, {"SetEntityBank", {13, 41, 0}}}},
        {"BackgroundAddSky(14, 41, 0)", {{"AddEntity", {14, 0}}, {"SetEntityBank", {14, 41, 0}}}},
        {"BackgroundAddCollision(15, 'shape.col')", {{"AddEntity", {15, 1}}}},
        {"BackgroundRemove(7)", {{"RemoveEntity", {7}}}},
        {"BackgroundRemoveCollision(15)", {{"RemoveEntity", {15}}}},
        {"BackgroundSetMotion(7, 41, 3)", {{"SetEntityBank", {7, 41, 1}}}},
        {"BackgroundSetMatMotionLoop(7, 41, 3)", {{"SetEntityBank", {7, 41, 3}}}},
        {"BackgroundSetEnableDraw(7, false)", {{"FindEntity", {7, 0}}}},
        {"BackgroundSetSortGroup(7, 3)", {{"FindEntity", {7, 0}}}},
        {"BackgroundSetTextureLodBias(7, 1)", {{"FindEntity", {7, 0}}}},
        {"BackgroundSetTextureLodBiasEnable(7, false)", {{"FindEntity", {7, 0}}}},
        {"BackgroundSetMotionFrame(7, 1)", {{"FindEntity", {7, 0}}}},
        {"BackgroundSetMotionSpeed(7, 3)", {{"FindEntity", {7, 0}}}},
        {"BackgroundSetMatMotionSpeed(7, 3)", {{"FindEntity", {7, 0}}}},
        {"BackgroundObjReflectSet(7, true)", {{"FindEntity", {7, 0}}}},
        {"BackgroundObjRefractSet(7, true)", {{"FindEntity", {7, 0}}}},
        {"BackgroundObjCausticsReceiveSet(7, true)", {{"FindEntity", {7, 0}}}},
        {"BackgroundGetMotionFrame(7)", {{"FindEntity", {7, 0}}}},
        {"BackgroundGetMaxMotionFrame(7)", {{"FindEntity", {7, 0}}}},
        {"BackgroundIsMotionEnd(7)", {{"FindEntity", {7, 1}}}},
        {"BackgroundMountPFB(7, 2, 5)", {{"AddEquipment", {7, 2}}}},
        {"BackgroundSetCheckInScreen(7, false)", {}},
        {"BackgroundSetEnableMaterialGlare(7, true)", {}},
        {"BackgroundSetGlobalZFar(10)", {}},
        {"BackgroundSetMaterialOffset(7, 1, 1, 1)", {}},
        {"BackgroundSetSkyColorOffset(7, 1, 1, 1, 0)", {}},
        {"BackgroundCallProc(7, 0)", {}},
        {"BackgroundUnmount(7, 0)", {}},
    };
    for (const Row& row : rows) {
        // The recorder keeps the calls of earlier rows, so a row's own reports are those from this
        // index on.
        const size_t before = checker.Calls().size();
        Run(row.call);
        // Fatal on purpose: with fewer reports than expected, the loop below would index past the
        // end of the recorded calls.
        ASSERT_EQ(checker.Calls().size() - before, row.reports.size()) << row.call;
        for (size_t i = 0; i < row.reports.size(); ++i) {
            EXPECT_EQ(checker.Calls()[before + i].hook, row.reports[i].hook) << row.call;
            EXPECT_EQ(checker.Calls()[before + i].arguments, row.reports[i].arguments) << row.call;
        }
    }
    // Outside checking mode the first mount on this background would answer 0. The 3 comes from
    // the recorder, which shows that a script receives the checker's index.
    EXPECT_EQ(Number("BackgroundMountPFB(7, 2, 5)"), 3) << "the checker's equipment answer";
    EXPECT_EQ(Number("BackgroundGetMotionFrame(7)"), 0);
    EXPECT_EQ(Number("BackgroundIsMotionEnd(7)"), 0);

    // Nothing happened to the scene.
    ASSERT_EQ(g_CBackgroundMgr->GetBackgrounds().size(), 1u);
    // One background, and the same one, means that the creating rows added nothing and that
    // BackgroundRemove(7) did not take it away.
    EXPECT_EQ(g_CBackgroundMgr->GetBackgrounds().front(), existing);
    EXPECT_EQ(existing->IsVisible(), 1);
    EXPECT_EQ(existing->GetNextHandle(), 0);
    EXPECT_EQ(existing->GetMotion(), nullptr);
    // BackgroundSetGlobalZFar(10) was among the calls, so 400 shows that functions without a
    // report are held back as well.
    EXPECT_FLOAT_EQ(existing->GetViewTestFar(), 400.0f);
    EXPECT_TRUE(g_CBackgroundMgr->GetCollisions().empty());
}

}  // namespace
