// The Article functions as a stage script calls them, over the real article manager: every name,
// the types ArticleCreate refuses, shared ids, alive against existing, degrees to angle units,
// the attack-mark arguments and removal, and what the checking mode reports instead.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/article_game_calls.h"
#include "objects/articles/article_object.h"
#include "objects/articles/article_object_mgr.h"
#include "objects/articles/article_play_values.h"
#include "objects/articles/camera_collision.h"
#include "objects/attack_mark/attack_mark.h"
#include "objects/attack_mark_enums.h"
#include "scene/node/scene_node.h"
#include "script/binding_test_calls.h"
#include "script/check/check_stage_script_mgr.h"
#include "support/objects/article_rig.h"
#include "support/script/recording_checker.h"
#include "support/script/script_test_state.h"

namespace {

using bindingtest::Call;
using bindingtest::Eval;
using testsupport::ArticleRig;
using testsupport::ScriptTestState;
using testsupport::TestArticle;

// Some scripts below write this type as the literal 12, so they stop matching the articles added
// here if the enum value changes.
constexpr int32_t kBoundDrum = objects::ARTICLE_TYPE_DRUMCAN;

// The rig is declared before the script state, so it is built first and destroyed last, and the
// articles' surroundings outlast the Lua side.
class ArticleBindingTest : public ::testing::Test {
protected:
    ArticleRig rig;
    ScriptTestState lua;
};

TEST_F(ArticleBindingTest, EveryFunctionIsRegistered) {
    // The lookup is by exact name. Spellings such as "ArtcileGetMeteoViewPosX" and
    // "ArticleNeedDevide" are the names a stage script has to use, so tidying one here would look
    // up a different function.
    bindingtest::ExpectFunctions(
        lua, {"ArticleCallProc", "ArticleCreate", "ArticleCreateAttackMark", "ArticleCreateHighlightBorder",
              "ArticleCreateMissileNoSmoke", "ArticleFadeoutAttackMark", "ArticleGetArticlePosX",
              "ArticleGetArticlePosY", "ArticleGetArticlePosZ", "ArticleGetSpecArticleNum", "ArticleHasAttackMark",
              "ArticleIsAlive", "ArticleIsCoreAppear", "ArticleIsCoreBroken", "ArticleIsMissileAlive",
              "ArticleRemoveArticle", "ArticleRemoveAttackMark", "ArticleRemoveHighlightBorder",
              "ArticleSetEnableAttack", "ArticleSetEnableDamage", "ArticleSetEnableDamageByEnergyWave",
              "ArticleSetEndPos", "ArticleSetMotion", "ArticleSetMotionFrame", "ArticleSetMotionSpeed",
              "ArticleSetPathMotion", "ArticleSetPathMotionSpeed", "ArticleSetPosition", "ArticleSetRotation",
              "ArticleSetSpecialWeaponTag", "ArticleSetStartPos", "ArtcileGetMeteoViewPosX", "ArtcileGetMeteoViewPosY",
              "ArtcileGetMeteoViewPosZ", "ArticleCrateIsFloating", "ArticleCreateCameraCollision",
              "ArticleCreateDebris", "ArticleCreateDivideMeteo", "ArticleGetSafeEnergyId", "ArticleNeedDevide",
              "ArticleRemoveCameraCollision", "ArticleResetDevide"});
}

TEST_F(ArticleBindingTest, CreateRefusesTheTypesWithTheirOwnCreatorsAndOutOfRange) {
    // 21 and 24: the giant meteorolite and the debris, made by their own functions.
    Call(lua, "ArticleCreate(1, 21)\nArticleCreate(1, 24)\nArticleCreate(1, 25)\nArticleCreate(1, -1)");
    // None of the four calls leaves an article behind: two types are reserved for other creators,
    // 25 lies above the range and -1 below it.
    EXPECT_TRUE(g_ArticleObjectMgr->GetArticles().empty());
    const std::string drum = std::to_string(kBoundDrum);
    // The first call leaves out the bank and the number, the second gives both. The second also
    // passes its type as 12.9, which must be cut to 12, so the count of that type comes to 2.
    Call(lua, "ArticleCreate(2, " + drum + ")\nArticleCreate(3, " + drum + ".9, " +
                  std::to_string(testsupport::kArticlePathBank) + ", 0)");
    EXPECT_EQ(Eval(lua, "ArticleGetSpecArticleNum(" + drum + ")"), 2);
    // Both lookups are asserted here because pathOf dereferences the result without a check of its
    // own.
    ASSERT_NE(g_ArticleObjectMgr->FindFirstLive(2), nullptr);
    ASSERT_NE(g_ArticleObjectMgr->FindFirstLive(3), nullptr);
    // An article without a path entity and one whose path entity has no motion both read as null
    // here, so the test does not tell those two apart.
    const auto pathOf = [](int32_t id) {
        ArticleObject* article = g_ArticleObjectMgr->FindFirstLive(id);
        return article->GetPathEntity() != nullptr ? article->GetPathEntity()->GetMotion() : nullptr;
    };
    EXPECT_EQ(pathOf(2), nullptr) << "-1 gives no path";
    // Bank kArticlePathBank with number 0 has to resolve to the very motion the rig supplies,
    // which is compared by pointer.
    EXPECT_EQ(pathOf(3), rig.PathMotion());
}

TEST_F(ArticleBindingTest, SharedIdsActOnAllOrOnTheFirstAsEachFunctionDoes) {
    // Both articles take id 5, and the one added first is the one a first-match lookup finds. The
    // flag is set on the newer one alone, so the answer 0 from ArticleIsCoreAppear shows which of
    // the two was asked.
    TestArticle* older = rig.AddTestArticle(5, kBoundDrum);
    TestArticle* newer = rig.AddTestArticle(5, kBoundDrum);
    newer->coreAppear = true;
    // Creating the border and setting the position reach both articles, while removing the border
    // stops at the first match. That is why the pass ends at 0 on the older article and stays 1 on
    // the newer one.
    Call(lua, "ArticleCreateHighlightBorder(5)\nArticleSetPosition(5, 1, 2.5, 3)\nArticleRemoveHighlightBorder(5)");
    EXPECT_FLOAT_EQ(older->GetNode()->GetPosition().y, 2.5f);
    EXPECT_FLOAT_EQ(newer->GetNode()->GetPosition().z, 3.0f);
    EXPECT_EQ(older->GetChannel55Pass(), 0);
    EXPECT_EQ(newer->GetChannel55Pass(), 1) << "only the older one stops";
    EXPECT_FLOAT_EQ(newer->GetChannel55Vector()[3], 0.8f) << "the default fourth value";
    EXPECT_EQ(Eval(lua, "ArticleIsCoreAppear(5)"), 0) << "asks the older one only";
    EXPECT_EQ(Eval(lua, "ArticleGetArticlePosY(5)"), 2.5);
    // An id that no article holds answers 0 and raises no script error.
    EXPECT_EQ(Eval(lua, "ArticleGetArticlePosX(99)"), 0);
    // Removal works on the whole id, so one call has to empty the list of both articles.
    Call(lua, "ArticleRemoveArticle(5)");
    EXPECT_TRUE(g_ArticleObjectMgr->GetArticles().empty());
}

TEST_F(ArticleBindingTest, AliveNeedsHitPointsWhileExistingDoesNot) {
    TestArticle* article = rig.AddTestArticle(3, kBoundDrum);
    // Zero hit points alone do not take the article out of the manager. ArticleIsAlive then
    // answers 0, while ArticleIsMissileAlive still answers 1, even for a drum can, because it asks
    // whether the id exists; id 4 was never added and gives 0.
    article->SetHp(0.0f);
    EXPECT_EQ(Eval(lua, "ArticleIsAlive(3)"), 0);
    EXPECT_EQ(Eval(lua, "ArticleIsMissileAlive(3)"), 1);
    EXPECT_EQ(Eval(lua, "ArticleIsMissileAlive(4)"), 0);
}

TEST_F(ArticleBindingTest, RotationInDegreesBecomesTruncatedAngleUnits) {
    TestArticle* article = rig.AddTestArticle(1, kBoundDrum);
    // A quarter turn is 16384 of 65536 units, and the expected 16383 pins the fraction lost by
    // truncating; rounding would give 16384. The negative angle checks that the sign survives.
    Call(lua, "ArticleSetRotation(1, 90, -45.5)");
    EXPECT_EQ(article->GetNode()->GetRotation().x, 16383);
    EXPECT_EQ(article->GetNode()->GetRotation().y, -8283);
    // Angles left out count as 0, so a call with the id alone turns the article back instead of
    // leaving its rotation as it was.
    Call(lua, "ArticleSetRotation(1)");
    EXPECT_EQ(article->GetNode()->GetRotation().x, 0);
}

TEST_F(ArticleBindingTest, AttackMarkArgumentsInOrderAndRemovalKeepsInvisibleMarksOnRequest) {
    TestArticle* article = rig.AddTestArticle(1, kBoundDrum);
    // The attack is switched off first so that the later check proves that creating a mark
    // switches it on again.
    article->SetAttackEnabled(0);
    // The first call gives the shortest accepted list, seven arguments ending in the score, where
    // 200.9 is cut to 200. The second goes on to the twelfth: its eighth argument, true, becomes
    // ownCollision and its twelfth, 7, becomes gaugeHp.
    Call(lua, "ArticleCreateAttackMark(1, -1, 3, 50, 100, 1.5, 200.9)\n"
              "ArticleCreateAttackMark(1, -1, ATTACK_MARK_INVISIBLE, 20, 30, 1, 10, true, 0, 1, 0, 7)");
    // The size is asserted before front() and back() are read. New marks go to the end of the
    // list, so front is the first call's mark and back the second's.
    ASSERT_EQ(article->GetAttackMarks().size(), 2u);
    const AttackMarkDesc& first = article->GetAttackMarks().front()->GetInfo();
    EXPECT_EQ(first.type, 3);
    EXPECT_EQ(first.score, 200);
    EXPECT_FLOAT_EQ(first.radius, 1.5f);
    EXPECT_EQ(first.ownCollision, 0);
    EXPECT_FLOAT_EQ(first.gaugeHp, -1.0f) << "the default marker value";
    const AttackMarkDesc& second = article->GetAttackMarks().back()->GetInfo();
    EXPECT_EQ(second.ownCollision, 1);
    EXPECT_FLOAT_EQ(second.gaugeHp, 7.0f);
    EXPECT_TRUE(article->IsAttackEnabled());
    EXPECT_EQ(Eval(lua, "ArticleHasAttackMark(1)"), 1);
    // With false as second argument the invisible mark stays and the type 3 mark goes. Without
    // that argument, as in the later call, the invisible mark is removed too.
    Call(lua, "ArticleRemoveAttackMark(1, false)");
    ASSERT_EQ(article->GetAttackMarks().size(), 1u);
    EXPECT_EQ(article->GetAttackMarks().front()->GetInfo().type, objects::ATTACK_MARK_INVISIBLE);
    Call(lua, "ArticleRemoveAttackMark(1)");
    EXPECT_EQ(Eval(lua, "ArticleHasAttackMark(1)"), 0);
}

TEST_F(ArticleBindingTest, SwitchesAndArgumentErrors) {
    TestArticle* article = rig.AddTestArticle(2, kBoundDrum);
    Call(lua, "ArticleSetEnableDamage(2, false)\nArticleSetEnableDamageByEnergyWave(2, false)");
    EXPECT_FALSE(article->IsDamageEnabled());
    // Each row gives a call, the position of the bad argument, the type found there and the type
    // wanted. A missing argument is found as "[no object]": ArticleSetEndPos with an id and two
    // coordinates fails at position 4, and a mark without its score at position 7.
    bindingtest::ExpectArgumentFailures(
        lua, {{"ArticleCreate('a', 1)", 1, "string", "number"},
              {"ArticleSetEnableAttack(2)", 2, "[no object]", "boolean"},
              {"ArticleSetEndPos(2, 1, 2)", 4, "[no object]", "number"},
              {"ArticleCreateAttackMark(2, 0, 3, 50, 100, 1.5)", 7, "[no object]", "number"}});
}

TEST_F(ArticleBindingTest, CheckingModeReportsAndQueriesAnswerNeutrally) {
    TestArticle* article = rig.AddTestArticle(7, kBoundDrum);
    // The checker has to exist before the mode is switched on, since it records the reports that
    // the script's calls make.
    testsupport::RecordingChecker checker;
    CheckStageScriptMgr_SetEnabled(true);
    Call(lua, "ArticleCreate(8, 12)\nArticleRemoveArticle(7)\nArticleSetMotion(7, 40, 0)\n"
              "ArticleSetEnableDamage(7, false)\nArticleFadeoutAttackMark(7)\n"
              "ALIVE = ArticleIsAlive(99)\nX = ArticleGetArticlePosX(7)\nCOUNT = ArticleGetSpecArticleNum(12)");
    // The mode is set through a free function and does not end with the checker, so it is switched
    // off by hand while the checker is still in scope.
    CheckStageScriptMgr_SetEnabled(false);
    // While checking, an id that does not exist counts as alive and a position reads 0. The count
    // still comes from the real manager, where article 7 is the one of type 12.
    EXPECT_TRUE(lua.GlobalBool("ALIVE"));
    EXPECT_EQ(lua.GlobalNumber("X"), 0);
    EXPECT_EQ(lua.GlobalNumber("COUNT"), 1) << "the count asks no checker";
    EXPECT_TRUE(article->IsDamageEnabled());
    EXPECT_EQ(g_ArticleObjectMgr->GetArticles().size(), 1u);
    std::vector<std::string> hooks;
    for (const auto& call : checker.Calls()) hooks.push_back(call.hook);
    // The hooks follow the script's order: create, remove and motion report one each, then the
    // damage switch, the fade-out, the alive query and the position query each look the entity up.
    // The count adds no entry, which makes seven for eight calls.
    EXPECT_EQ(hooks, (std::vector<std::string>{"AddEntity", "RemoveEntity", "SetEntityBank", "FindEntity",
                                               "FindEntity", "FindEntity", "FindEntity"}));
}

TEST_F(ArticleBindingTest, TheSplitFlagsDebrisAndTheCameraCollision) {
    // The split flag is global and belongs to no article, so it is cleared first to keep an
    // earlier test's value out of the answers below.
    ArticleGlobals_Reset();
    rig.AddTestArticle(1, kBoundDrum);
    EXPECT_EQ(Eval(lua, "ArticleGetSafeEnergyId()"), -1);
    // The flag is raised from C++ here; the script functions in this test read it and reset it.
    // Article 1 is a drum can, so the form with an id answers 0 although the global flag is up.
    ArticleSetNeedDevide();
    EXPECT_EQ(Eval(lua, "ArticleNeedDevide()"), 1) << "without an id: the global split flag";
    EXPECT_EQ(Eval(lua, "ArticleNeedDevide(1)"), 0) << "with an id: that meteorolite's own flag";
    Call(lua, "ArticleResetDevide()");
    EXPECT_EQ(Eval(lua, "ArticleNeedDevide()"), 0);

    Call(lua, "ArticleCreateDebris(4, -1, 0)");
    // Debris is counted under type 24, one of the types that ArticleCreate refuses.
    EXPECT_EQ(Eval(lua, "ArticleGetSpecArticleNum(24)"), 1);
    Call(lua, "ArticleCreateCameraCollision()");
    EXPECT_NE(CameraCollision_Get(), nullptr);
    // The second removal finds no camera collision and must pass without an error.
    Call(lua, "ArticleRemoveCameraCollision()\nArticleRemoveCameraCollision()");
    EXPECT_EQ(CameraCollision_Get(), nullptr);
    // Id 1 is a drum can and id 77 does not exist; both have to give 0 for the sum to be 0.
    EXPECT_EQ(Eval(lua, "ArtcileGetMeteoViewPosX(1) + ArtcileGetMeteoViewPosY(77)"), 0) << "not a meteorolite";
}

TEST_F(ArticleBindingTest, CheckingModeLeavesTheExemptFunctionsUnreported) {
    testsupport::RecordingChecker checker;
    CheckStageScriptMgr_SetEnabled(true);
    // The six calls without an id report nothing. The form of ArticleNeedDevide with an id looks
    // its entity up and the debris call announces one, which gives the two hooks expected below;
    // the debris itself is not built.
    Call(lua, "ArticleCrateIsFloating()\nArticleGetSafeEnergyId()\nArticleNeedDevide()\nArticleResetDevide()\n"
              "ArticleCreateCameraCollision()\nArticleRemoveCameraCollision()\nSPLIT = ArticleNeedDevide(5)\n"
              "ArticleCreateDebris(6, -1, 0)");
    CheckStageScriptMgr_SetEnabled(false);
    EXPECT_FALSE(lua.GlobalBool("SPLIT")) << "the id form answers false while checking";
    std::vector<std::string> hooks;
    for (const auto& call : checker.Calls()) hooks.push_back(call.hook);
    EXPECT_EQ(hooks, (std::vector<std::string>{"FindEntity", "AddEntity"}));
    EXPECT_TRUE(g_ArticleObjectMgr->GetArticles().empty());
}

}  // namespace
