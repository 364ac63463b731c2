// The enemy functions as a stage script calls them, in the script manager's own state over the
// real enemy manager with recording forms: addressing by script id, the answers for an id without
// enemy, the overloaded names, angles and the RETURN_VALUE answers, damage, attack marks, the
// soldier and transporter controls reached directly, and what the checking mode reports instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "binding_test_calls.h"
#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_factory.h"
#include "enemy/enemy_mgr.h"
#include "game/script_mgr.h"
#include "objects/attack_mark/attack_mark.h"
#include "scene/entity/entity_obj.h"
#include "scene/node/scene_node.h"
#include "script/api/script_caps.h"
#include "script/check/check_stage_script_mgr.h"
#include "support/enemy/factory_slots.h"
#include "support/enemy/family_script_forms.h"
#include "support/enemy/script_scene.h"
#include "support/framework/print_capture.h"
#include "support/script/recording_checker.h"
#include "support/script/script_test_state.h"
#include "support/ui2d/seeded_mutator.h"

namespace {

using testsupport::ScriptForm;
using testsupport::ScriptTestState;

// The fixture replaces the form constructors of these types with recording ones, so the numbers
// written in the scripts must match them: EnemyCreate(60, 1) makes a soldier and EnemyCreate(62,
// 33) a transporter.
constexpr int32_t kSoldierType = 1;
constexpr int32_t kTransporterType = 33;
// Not a transporter, though its form could break up like one.
constexpr int32_t kFakeTransporterType = 6;

TEST(EnemyBinding, EveryFunctionIsRegisteredAndAMismatchNamesIt) {
    const std::vector<const char*> names = {
        "EnemyAddAttackMarkLinkPoint", "EnemyAttack", "EnemyBindImpactor", "EnemyBreakEnemy",
        "EnemyCallProc", "EnemyCreate", "EnemyCreateAttackMark", "EnemyCreateAttackMarkLink",
        "EnemyCreateHighlightBorder", "EnemyE01EnableRagdoll", "EnemyE01SetThrowPivotPoint",
        "EnemyE09GetIsAttachedToCamera", "EnemyEnableNewStandPose", "EnemyEnemySpaceToWorldSpace",
        "EnemyExplode", "EnemyFollowCancel", "EnemyFollowEnemy", "EnemyForceDie",
        "EnemyForceReduceHpToPercent", "EnemyGetBodyPartOffsetX", "EnemyGetBodyPartOffsetY",
        "EnemyGetBodyPartOffsetZ", "EnemyGetFormName", "EnemyGetHP", "EnemyGetMaxHP",
        "EnemyGetMaxMotionFrame", "EnemyGetMotionFrame", "EnemyGetPathFrame", "EnemyGetPose",
        "EnemyGetPosInWorldX", "EnemyGetPosInWorldY", "EnemyGetPosInWorldZ", "EnemyGetPosX", "EnemyGetPosY",
        "EnemyGetPosZ", "EnemyGetRotX", "EnemyGetRotY", "EnemyGetRotZ", "EnemyGetSpecialId", "EnemyGetState",
        "EnemyGetType", "EnemyHasPath", "EnemyImpact", "EnemyIsAttackMarkDefeated", "EnemyIsAttackMarkExist",
        "EnemyIsAttackMarkLinkDefeated", "EnemyIsAttackMarkLinkExist", "EnemyIsAttackMarkLinkPlayEnded",
        "EnemyIsAttackMarkPlayEnded", "EnemyIsCreated", "EnemyIsDead", "EnemyIsDefeated",
        "EnemyIsHighLightFinished", "EnemyIsHumanoid", "EnemyIsHurt", "EnemyIsHurtPlayEnded",
        "EnemyIsInFollowing", "EnemyIsMotionEnd", "EnemyIsPathMotionEnd", "EnemyMountLIT", "EnemyMountMDL",
        "EnemyMountPFB", "EnemyReflectSet", "EnemyRefractSet", "EnemyRemove", "EnemyRemoveAttackMark",
        "EnemyRemoveAttackMarkLink", "EnemyRemoveHighlightBorder", "EnemyRemoveImpactor", "EnemyResetMotion",
        "EnemyResetPath", "EnemySetAttackMarkLast", "EnemySetAttackMarkLinkLast", "EnemySetBodyPartEnableDraw",
        "EnemySetDamage", "EnemySetDamageAttackMarkByEnergyWaveEnable",
        "EnemySetDamageBodyPartByEnergyWaveEnable", "EnemySetDamageByEnergyWaveEnable",
        "EnemySetDamagePercent", "EnemySetDirectEnemy", "EnemySetDirectPlayer",
        "EnemySetEnableCastShadowOnBackground", "EnemySetEnableCastShadowOnCharacter", "EnemySetEnableCollision",
        "EnemySetEnableDamage", "EnemySetEnableDraw", "EnemySetEnableMaterialGlare",
        "EnemySetEnableRGBAddForMaterialGlare", "EnemySetFixSpeed", "EnemySetFocusFall",
        "EnemySetFollowPosOffset", "EnemySetFollowRotOffset", "EnemySetMaterialOffset", "EnemySetMotion",
        "EnemySetMotionFrame", "EnemySetMotionSpeed", "EnemySetPath", "EnemySetPathFrame", "EnemySetPathSpeed",
        "EnemySetPos", "EnemySetPose", "EnemySetRGBAddColor", "EnemySetRot", "EnemySetSortGroup",
        "EnemySetSpecialWeaponTag", "EnemySetState", "EnemySetTrackYOffset", "EnemySetUseSpecialExplosionEffect",
        "EnemyStartFeignAttack", "EnemyStopFeignAttack", "EnemyTransform", "EnemyTransporterExplosion",
        "EnemyUnmount", "EnemyUnmountNotKill",
    };
    // A state without the enemy scene is enough: the names are looked up, and the calls below fail
    // on their arguments before any enemy is needed.
    ScriptTestState lua;
    bindingtest::ExpectFunctions(lua, names);
    // The overloaded names report their base variant when no variant fits.
    const std::vector<bindingtest::ArgumentFailure> failures = {
        {"EnemyCreate(1)", 2, "[no object]", "number"},
        {"EnemyCreate(1, 2, 3, 4, 5, 6)", 6, "number", "[no object]"},
        {"EnemyCreate(1, 'x', 3, 4)", 2, "string", "number"},
        {"EnemySetMotion(1, 2)", 3, "[no object]", "number"},
        {"EnemySetMotion(1, 2, 3, 4, 5)", 5, "number", "boolean"},
        {"EnemySetPath(1, 2, 3, 4)", 4, "number", "[no object]"},
        {"EnemyGetHP({})", 1, "table", "number"},
        {"EnemySetFocusFall(1)", 1, "number", "boolean"},
        {"EnemyCreateAttackMark(1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 11, false)", 10, "number", "boolean"},
        {"EnemyCreateAttackMarkLink(1, 2, 3, 4, 5, 6, 7, 8, 9, true, 11)", 12, "[no object]", "number"},
        {"EnemyE01EnableRagdoll(1, true, 'heavy', 2)", 3, "string", "number"},
        {"EnemyTransporterExplosion()", 1, "[no object]", "number"},
    };
    // Each row gives the position of the first wrong argument, what was passed there and what the
    // base variant wanted. EnemyCreate with six arguments fails at the sixth because the base
    // variant stops at five, and EnemyCreate(1) fails at the second because a type is required.
    bindingtest::ExpectArgumentFailures(lua, failures);
}

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    // The search goes on one character after each match, so overlapping matches count too. The
    // result is 0 when the part does not occur.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Builds on the shared enemy scene and adds recording forms for three types, so a test can run Lua
// text and then read from the form what reached it. Scripts run in the script manager's own state,
// whose globals outlast a single call.
class EnemyBindingTest : public testsupport::EnemyScriptTest {
protected:
    void SetUp() override {
        // The base scene comes first; the three special forms are then registered on top of it for
        // this fixture alone.
        EnemyScriptTest::SetUp();
        testsupport::RegisterSoldierScriptForm(kSoldierType);
        testsupport::RegisterTransporterScriptForm(kTransporterType);
        testsupport::RegisterTransporterScriptForm(kFakeTransporterType);
        lua = std::make_unique<ScriptTestState>(ScriptMgr_GetLuaState());
        // EnemyCreate reads the extra parameters from Lua globals. A count of 0 keeps values left
        // by earlier scripts from hanging new enemies under the camera.
        Run("EX_PARAM_NUM = 0");
    }
    void TearDown() override {
        // The checking mode is switched off even when a test ended early inside it; otherwise the
        // next test would report its calls instead of carrying them out.
        CheckStageScriptMgr_SetEnabled(false);
        for (int32_t type : {kSoldierType, kTransporterType, kFakeTransporterType})
            testsupport::RestoreFormConstructor(type);
        // The wrapper lets go of the state before the base class takes the scene down. The form
        // constructors are put back before that, so other tests get their own forms for these
        // types.
        lua.reset();
        EnemyScriptTest::TearDown();
    }
    void Run(const std::string& code) { bindingtest::Call(*lua, code); }
    double Number(const std::string& expression) { return bindingtest::Eval(*lua, expression); }
    std::string Text(const std::string& expression) {
        // Number can fetch only a number, so a text goes through a global, which each call
        // overwrites.
        Run("BINDING_TEXT = " + expression);
        return lua->GlobalString("BINDING_TEXT");
    }
    // The bank number as text, to be pasted into scripts. The missing-motion messages further down
    // show the same number as 41.
    static std::string Bank() { return std::to_string(kMotionBank); }
    static std::vector<Enemy*> Live(int32_t id) { return g_EnemyMgr->FindAllLive(id); }
    // Asking for an enemy that is not there throws from at() instead of reading past the end of
    // the list.
    static ScriptForm* FormOf(int32_t id, size_t index = 0) { return Form(Live(id).at(index)); }

    std::unique_ptr<ScriptTestState> lua;
};

TEST_F(EnemyBindingTest, AnIdReachesItsFirstItsLiveOrItsStandingEnemies) {
    Run("EnemyCreate(5, 2)\nEnemyCreate(5, 2)\nEnemyCreate(6, 2)");
    const std::vector<Enemy*> five = Live(5);
    ASSERT_EQ(five.size(), 2u);
    Enemy* older = five[0];
    Enemy* younger = five[1];
    ScriptForm* other = FormOf(6);
    // Different hit points tell which of the two enemies answered a query.
    older->SetHitPoints(70);
    younger->SetHitPoints(30);
    EXPECT_EQ(Number("EnemyGetHP(5)"), 70) << "queries answer for the older";
    // The older enemy is now fallen but still in the list of the living, which separates the calls
    // that want a standing enemy from those that do not.
    older->GetForm()->ForceState(enemy::EFS_FALLEN);

    // The two flags say whose form must log the call. The first four calls skip the fallen enemy
    // and reach the younger, the next three reach both, and the last three go to the first enemy
    // alone, fallen or not. The frame 4.9 arrives as 4.
    const struct {
        const char* call;
        const char* logged;
        bool older, younger;
    } rows[] = {
        {"EnemyCallProc(5, 7)", "CallProc 7", false, true},
        {"EnemyAttack(5, 2)", "Attack 2", false, true},
        {"EnemyStartFeignAttack(5)", "StartFeignAttack", false, true},
        {"EnemyResetMotion(5)", "ResetMotion", false, true},
        {"EnemyStopFeignAttack(5)", "StopFeignAttack", true, true},
        {"EnemySetMotionFrame(5, 4.9)", "SetMotionFrame 4", true, true},
        {"EnemySetMotionSpeed(5, 2)", "SetMotionSpeed 2", true, true},
        {"EnemyBreakEnemy(5)", "BreakEnemy", true, false},
        {"EnemyRemoveAttackMark(5)", "RemoveAttackMark -1", true, false},
        {"EnemyRemoveHighlightBorder(5)", "RemoveHighlightBorder", true, false},
    };
    for (const auto& row : rows) {
        // All logs are emptied before each row, so a count of 1 belongs to this call, and the
        // enemy under id 6 must still have an empty log afterwards.
        for (ScriptForm* form : {Form(older), Form(younger), other}) form->log.clear();
        Run(row.call);
        const auto count = [&](ScriptForm* form) {
            return std::count(form->log.begin(), form->log.end(), std::string(row.logged));
        };
        EXPECT_EQ(count(Form(older)), row.older ? 1 : 0) << row.call;
        EXPECT_EQ(count(Form(younger)), row.younger ? 1 : 0) << row.call;
        EXPECT_TRUE(other->log.empty()) << row.call << ": another id";
    }
    // State 4 is set on the younger enemy only. The query that follows still reports the older
    // one, so after such a call EnemyGetState need not return the state just set.
    Run("EnemySetState(5, 4)");
    EXPECT_EQ(older->GetState(), enemy::EFS_FALLEN) << "standing only";
    EXPECT_EQ(younger->GetState(), 4);
    EXPECT_EQ(Number("EnemyGetState(5)"), enemy::EFS_FALLEN) << "the first, dead or not";

    // From here on queries pass to the younger enemy with 30 hit points, while the finished one
    // remains in the manager until the removal at the end of the test.
    older->SetFinished();
    EXPECT_EQ(Number("EnemyGetHP(5)"), 30) << "a finished enemy is passed over";

    // Outside the bucket range an enemy is made but no id reaches it.
    for (const char* id : {"3000", "2048", "-1"}) {
        // The last form built is the only trace of an enemy that no id reaches: it must change
        // although the number of enemies in the buckets stays the same.
        ScriptForm* before = testsupport::LastScriptForm();
        const size_t bucketed = g_EnemyMgr->CollectEnemies().size();
        Run(std::string("EnemyCreate(") + id + ", 2)");
        EXPECT_NE(testsupport::LastScriptForm(), before) << id << ": an enemy was made";
        EXPECT_EQ(g_EnemyMgr->CollectEnemies().size(), bucketed) << id;
        EXPECT_EQ(Number(std::string("EnemyIsCreated(") + id + ")"), 0) << id;
        // -1 is the answer for an id without enemy, so a script cannot tell this creation from one
        // that made nothing.
        EXPECT_EQ(Number(std::string("EnemyGetType(") + id + ")"), -1) << id;
    }

    // Removal takes every enemy of the id, the finished one included, which queries no longer saw.
    // Of the three collected, only the one under id 6 is left.
    Run("EnemyRemove(5)");
    EXPECT_EQ(Number("EnemyIsCreated(5)"), 0);
    ASSERT_EQ(g_EnemyMgr->CollectEnemies().size(), 1u) << "the finished one went too";
    EXPECT_EQ(Number("EnemyIsCreated(6)"), 1);
}

TEST_F(EnemyBindingTest, AnIdWithoutEnemyAnswersTheFixedDefaults) {
    // Identifiers answer -1, quantities and most conditions 0, but dead and defeated answer 1. A
    // script that waits until an enemy is dead therefore does not hang on an id that was never
    // created.
    const struct {
        const char* query;
        double answer;
    } rows[] = {
        {"EnemyGetType(7)", -1},        {"EnemyGetSpecialId(7)", -1},   {"EnemyGetPose(7)", -1},
        {"EnemyGetState(7)", 0},        {"EnemyGetHP(7)", 0},           {"EnemyGetMaxHP(7)", 0},
        {"EnemyIsDead(7)", 1},          {"EnemyIsDefeated(7)", 1},      {"EnemyIsCreated(7)", 0},
        {"EnemyIsHurt(7)", 0},          {"EnemyIsHumanoid(7)", 0},      {"EnemyIsHurtPlayEnded(7)", 0},
        {"EnemyIsMotionEnd(7)", 0},     {"EnemyIsPathMotionEnd(7)", 0}, {"EnemyHasPath(7)", 0},
        {"EnemyGetPosX(7)", 0},         {"EnemyGetRotY(7)", 0},         {"EnemyGetMotionFrame(7)", 0},
        {"EnemyMountPFB(7, 2, 1, 0)", -1}, {"EnemyMountLIT(7, 1, 0)", -1}, {"EnemyMountMDL(7, 2, 1, 0)", -1},
        {"EnemyIsAttackMarkExist(7)", 0}, {"EnemyIsAttackMarkLinkExist(7)", 0},
        {"EnemyIsHighLightFinished(7)", 0}, {"EnemyE09GetIsAttachedToCamera(7)", 0},
        {"EnemySetDamage(7, 5)", -999},  // an action yields nothing
    };
    // An enemy under another id makes sure that the answers come from the missing id and not from
    // an empty scene.
    Create(8);
    // The managers are dropped at the end of each pass, so the second pass asks the same questions
    // with no enemy manager at all and must get the same answers.
    for (const char* phase : {"with another id's enemy", "without a manager"}) {
        for (const auto& row : rows) EXPECT_EQ(Number(row.query), row.answer) << row.query << " " << phase;
        EXPECT_EQ(Text("EnemyGetFormName(7)"), "NONE") << phase;
        DropManagers();
    }
}

// A number no int32 holds names no enemy: the call is refused before it reaches the manager, so
// neither the enemy under the lowest int32 nor any other is moved or removed.
TEST_F(EnemyBindingTest, HostileIdsReachNoEnemy) {
    // These two ids are where a bare conversion tends to land: 2^32 + 7 wraps to 7, and a NaN
    // often turns into the lowest int32. An enemy stands under each, so a number that slipped
    // through would hit something.
    Run("EnemyCreate(-2^31, 1)\nEnemyCreate(7, 2)\nEnemySetPos(7, 1, 2, 3)");
    Frame();
    // The live count also covers the enemy under -2^31, which lies outside the bucket range and
    // which no query by id can show.
    const int64_t alive = Enemy::GetLiveCount();
    ASSERT_EQ(Live(7).size(), 1u);
    const double x = Number("EnemyGetPosInWorldX(7)");
    const double z = Number("EnemyGetPosInWorldZ(7)");
    const char* const hostile[] = {
        "EnemySetPos(0/0, 9, 9, 9)", "EnemySetPos(1/0, 9, 9, 9)",  "EnemySetPos(2^31 + 7, 9, 9, 9)",
        "EnemyRemove(1e300)",        "EnemyRemove(-1e300)",        "EnemyRemove(2^32 + 7)",
        "EnemyRemove(-2^31 - 1)",    "EnemySetState(0/0, 7)",      "EnemyForceDie(2^53)",
    };
    for (const char* call : hostile) {
        SCOPED_TRACE(call);
        // The protected call turns the raised error into two globals, so the test can read the
        // message and go on with the next row.
        Run(std::string("OK, MESSAGE = pcall(function() ") + call + " end)");
        EXPECT_EQ(Text("tostring(OK)"), "false");
        EXPECT_NE(Text("MESSAGE").find("refused: not an integer in -2147483648..2147483647"), std::string::npos)
            << Text("MESSAGE");
    }
    // Another frame runs before the comparison, so a removal or move that takes effect only with
    // the frame would show as well.
    Frame();
    EXPECT_EQ(Enemy::GetLiveCount(), alive) << "no enemy removed";
    ASSERT_EQ(Live(7).size(), 1u);
    EXPECT_EQ(Number("EnemyGetPosInWorldX(7)"), x);
    EXPECT_EQ(Number("EnemyGetPosInWorldZ(7)"), z);
}

// A flood of creations: a frame creates at most its cap, the scene holds at most the live cap,
// each refused with one line a frame.
TEST_F(EnemyBindingTest, CreationsAreCappedPerFrameAndAlive) {
    testsupport::PrintCapture print;
    // Counted before the flood, so the first check is on the difference and holds whatever the
    // scene already contains.
    const int64_t before = Enemy::GetLiveCount();
    ScriptCaps_NewFrame();
    // The loop spreads its attempts over the ids 100 to 149. The first 64 succeed; each later one
    // is refused, and only the first refusal prints.
    Run("for i = 1, 100000 do EnemyCreate(100 + i % 50, 2) end");
    EXPECT_EQ(Enemy::GetLiveCount() - before, kScriptEnemiesPerFrame);
    // The line itself goes on to speak of refusals, which does not contain the word searched for,
    // so one line counts as one.
    EXPECT_EQ(Count(print.Text(), "refused"), 1) << print.Text();
    EXPECT_NE(print.Text().find("EnemyCreate: refused, 64 enemies created this frame (the most a frame); further "
                                "refusals this frame not shown\n"),
              std::string::npos)
        << print.Text();
    // Each round has a fresh allowance of 64, but the scene is full at 128, so the rounds cannot
    // add 64 each. Once it is full, the refusal names the number alive instead of the number
    // created this frame. The ids 300 to 349 keep these enemies apart from the first group.
    for (int frame = 0; frame < 4; ++frame) {
        ScriptCaps_NewFrame();
        Run("for i = 1, 1000 do EnemyCreate(300 + i % 50, 2, -1) end");
    }
    EXPECT_EQ(Enemy::GetLiveCount(), kScriptEnemiesAlive);
    EXPECT_NE(print.Text().find("EnemyCreate: refused, 128 enemies alive (the most at once); further refusals this "
                                "frame not shown\n"),
              std::string::npos)
        << print.Text();
    // Room again once enemies are gone.
    Run("for i = 0, 49 do EnemyRemove(100 + i) end");
    Frame();
    Frame();
    EXPECT_LT(Enemy::GetLiveCount(), kScriptEnemiesAlive);
    // Room in the scene is not enough on its own: the allowance per frame must be fresh too before
    // a creation can succeed.
    ScriptCaps_NewFrame();
    Run("EnemyCreate(5, 2)");
    EXPECT_EQ(Live(5).size(), 1u);
}

TEST_F(EnemyBindingTest, EnemyCreateChoosesItsVariantByTheNumberOfArguments) {
    testsupport::PrintCapture print;
    // Two arguments are the id and the type, and a third is the special id. With four, the third
    // and fourth are a motion bank and index for the path, and a fifth is the special id. The
    // third argument thus changes its meaning with the count.
    Run("EnemyCreate(10, 2, " + Bank() + ", 1)\nEnemyCreate(11, 2, " + Bank() + ", 1, 4)\n" +
        "EnemyCreate(12, 5)\nEnemyCreate(13, 5, 3)\nEnemyCreate(14, 2, " + Bank() + ", 99)");
    // A special id that was not passed reads back as -1. Index 99 in the last script names no
    // motion, so that enemy exists without a path. The form name is not the type number: type 5 is
    // called E06.
    const struct {
        int32_t id;
        int32_t type;
        int32_t specialId;
        KaMotion* path;
        const char* name;
    } rows[] = {
        {10, 2, -1, BankMotionAt(1), "E02"}, {11, 2, 4, BankMotionAt(1), "E02"}, {12, 5, -1, nullptr, "E06"},
        {13, 5, 3, nullptr, "E06"},          {14, 2, -1, nullptr, "E02"},
    };
    for (const auto& row : rows) {
        const std::string id = std::to_string(row.id);
        ASSERT_EQ(Live(row.id).size(), 1u) << id;
        EXPECT_EQ(Number("EnemyGetType(" + id + ")"), row.type) << id;
        EXPECT_EQ(Number("EnemyGetSpecialId(" + id + ")"), row.specialId) << id;
        EXPECT_EQ(Number("EnemyHasPath(" + id + ")"), row.path != nullptr) << id;
        EXPECT_EQ(Live(row.id)[0]->GetPlaceholder()->GetMotion(), row.path) << id;
        EXPECT_EQ(Text("EnemyGetFormName(" + id + ")"), row.name) << id;
    }
    // The missing path of enemy 14 is passed over in silence here, whereas EnemySetPath prints an
    // error for the same situation.
    EXPECT_EQ(print.Text().find("error:"), std::string::npos) << "creation names no missing path";

    // Extra parameters set from Lua hang the enemy under the camera node.
    const struct {
        const char* globals;
        bool underCamera;
    } params[] = {{"EX_PARAM_NUM = 1\nEX_PARAM1 = 1", true},
                  {"EX_PARAM_NUM = 1\nEX_PARAM1 = 0", false},
                  {"EX_PARAM_NUM = 0\nEX_PARAM1 = 1", false}};
    // Each row uses a new id, so the answer belongs to the enemy made under that row's globals.
    int32_t id = 20;
    for (const auto& row : params) {
        const std::string call = "EnemyCreate(" + std::to_string(id) + ", 2, " + Bank() + ", 0)";
        Run(std::string(row.globals) + "\n" + call);
        EXPECT_EQ(Number("EnemyE09GetIsAttachedToCamera(" + std::to_string(id) + ")"), row.underCamera)
            << row.globals;
        ++id;
    }
    // The globals stay in the shared state, and a count left at 1 would reach later creations.
    Run("EX_PARAM_NUM = 0");
}

TEST_F(EnemyBindingTest, SetMotionAndSetPathVariantsAndTheirMissingMotionLines) {
    Run("EnemyCreate(4, 2)");
    Enemy* enemy = Live(4).at(0);
    ScriptForm* form = Form(enemy);
    // Remembered because a call without a state argument must leave the state alone; the first row
    // expects exactly this value.
    const int32_t startState = enemy->GetState();
    const std::string missingMotion = "error: [EnemySetMotion] Motion(41,999) is NULL.";
    const std::string missingPath = "error: [EnemySetPath] Motion(41,999) is NULL.";
    // The rows build on each other. The third sets state 3 and the fourth passes none, so 3 stays;
    // the fifth sets 2, which the sixth keeps. A bank or index of -1 clears the motion without a
    // message, while index 999 in a real bank also clears it but prints the error.
    const struct {
        std::string call;
        KaMotion* motion;
        const char* logged;  // the form's call, for motions
        int32_t state;
        std::string message;
    } motions[] = {
        {"EnemySetMotion(4, " + Bank() + ", 0)", BankMotionAt(0), "SetMotion", startState, ""},
        {"EnemySetMotion(4, " + Bank() + ", 1, 5)", BankMotionAt(1), "SetMotion", 5, ""},
        {"EnemySetMotion(4, " + Bank() + ", 0, 3, true, 6.5)", BankMotionAt(0), "SetMotionLoop", 3, ""},
        {"EnemySetMotion(4, " + Bank() + ", 999)", nullptr, "SetMotion", 3, missingMotion},
        {"EnemySetMotion(4, -1, 0, 2)", nullptr, "SetMotion", 2, ""},
        {"EnemySetMotion(4, " + Bank() + ", -1)", nullptr, "SetMotion", 2, ""},
    };
    for (const auto& row : motions) {
        testsupport::PrintCapture print;
        form->log.clear();
        Run(row.call);
        EXPECT_EQ(form->motion, row.motion) << row.call;
        ASSERT_FALSE(form->log.empty()) << row.call;
        // Only the first entry is compared, as the form may log more calls after it.
        EXPECT_EQ(form->log.front(), row.logged) << row.call;
        EXPECT_EQ(enemy->GetState(), row.state) << row.call;
        if (row.message.empty())
            EXPECT_EQ(print.Text().find("error:"), std::string::npos) << row.call << ": " << print.Text();
        else
            EXPECT_NE(print.Text().find(row.message), std::string::npos) << row.call << ": " << print.Text();
    }
    // The third row passed 6.5 as its last argument. Later calls without that argument reset the
    // value to 0 and do not keep the old one.
    EXPECT_EQ(form->motionValue, 0) << "no blend without one";

    // These rows carry over as well: the three-argument form changes the path but keeps the node,
    // so 3 stays after the second row. In the six-argument form the path is the fourth and fifth
    // argument and the node the sixth, which is set to 1 even when the motion is missing.
    const struct {
        std::string call;
        KaMotion* path;
        int32_t node;
        std::string message;
    } paths[] = {
        {"EnemySetPath(4, " + Bank() + ", 1)", BankMotionAt(1), 0, ""},
        {"EnemySetPath(4, -1, -1, " + Bank() + ", 0, 3)", BankMotionAt(0), 3, ""},
        {"EnemySetPath(4, " + Bank() + ", 999)", nullptr, 3, missingPath},
        {"EnemySetPath(4, -1, 5)", nullptr, 3, ""},
        {"EnemySetPath(4, -1, -1, " + Bank() + ", 999, 1)", nullptr, 1, missingPath},
    };
    for (const auto& row : paths) {
        testsupport::PrintCapture print;
        Run(row.call);
        EXPECT_EQ(enemy->GetPlaceholder()->GetMotion(), row.path) << row.call;
        EXPECT_EQ(enemy->GetPathNodeIndex(), row.node) << row.call;
        if (row.message.empty())
            EXPECT_EQ(print.Text().find("error:"), std::string::npos) << row.call << ": " << print.Text();
        else
            EXPECT_NE(print.Text().find(row.message), std::string::npos) << row.call << ": " << print.Text();
    }
}

TEST_F(EnemyBindingTest, AnglesTruncateToUnitsAndSpaceToWorldAnswersInReturnValues) {
    Run("EnemyCreate(1, 2)");
    Enemy* enemy = Live(1).at(0);
    // The degrees are scaled by a factor just under 65536 / 360 and then cut toward zero, so 90
    // gives 16383 and not 16384, and -90 gives -16383. Angles beyond a turn are not wrapped:
    // 1538.9375 degrees stay 280155 units, more than four turns.
    const struct {
        const char* degrees;
        int32_t units;
    } rows[] = {{"90", 16383}, {"-90", -16383}, {"45", 8191}, {"0.5", 91}, {"1538.9375", 280155}};
    for (const auto& row : rows) {
        Run(std::string("EnemySetRot(1, ") + row.degrees + ", 0, 0)");
        SceneNodeRotation angles;
        enemy->GetPathAngles(&angles);
        EXPECT_EQ(angles.x, row.units) << row.degrees;
        // The way back multiplies in single precision, so the comparison repeats that step. A
        // script that sets 90 reads about 89.9945.
        EXPECT_EQ(Number("EnemyGetRotX(1)"), double(float(row.units) * 0.005493164f)) << row.degrees;
    }
    Run("EnemySetRot(1, 0, 0, 0)\nEnemySetPos(1, 1, 2, 3)");
    // The frame brings the new position into the world transform that the conversions below use.
    Frame();
    // The enemy stands at (1, 2, 3) without rotation, so the point (1, 0, -5) becomes (2, 2, -2).
    // With a fourth value of 0 the position is left out and (4, 0, 0) stays as it is.
    const struct {
        const char* call;
        double x, y, z;
    } points[] = {
        {"EnemyEnemySpaceToWorldSpace(1, 1, 0, -5)", 2, 2, -2},
        {"EnemyEnemySpaceToWorldSpace(1, 4, 0, 0, 0)", 4, 0, 0},  // w 0: a direction
        {"EnemyEnemySpaceToWorldSpace(99, 1, 2, 3)", 1, 2, 3},    // no enemy: the point itself
    };
    for (const auto& row : points) {
        // The globals are set to -7 before each call, so an answer left by an earlier row cannot
        // pass for a new one.
        Run(std::string("RETURN_VALUE1 = -7\nRETURN_VALUE2 = -7\nRETURN_VALUE3 = -7\nR = ") + row.call);
        EXPECT_EQ(lua->GlobalType("R"), LUA_TNIL) << row.call << ": the answer is in the globals only";
        EXPECT_FLOAT_EQ(lua->GlobalNumber("RETURN_VALUE1"), row.x) << row.call;
        EXPECT_FLOAT_EQ(lua->GlobalNumber("RETURN_VALUE2"), row.y) << row.call;
        EXPECT_FLOAT_EQ(lua->GlobalNumber("RETURN_VALUE3"), row.z) << row.call;
    }
}

TEST_F(EnemyBindingTest, PercentForcedAndPlainDamageAndATransformKeepingTheRatio) {
    Run("EnemyCreate(30, 2)");
    Enemy* enemy = Live(30).at(0);
    // The percentage is of the maximum, not of what is left: 60 of 100 less 25 percent gives 35.
    // The optional third argument is a floor: 40 - 50 would be below zero and ends at 30. The
    // forced form names a target instead, so 25 percent of 200 brings 80 down to 50 and leaves 40
    // alone.
    const struct {
        float hp, max;
        const char* call;
        float after;
    } rows[] = {
        {100, 100, "EnemySetDamagePercent(30, 50)", 50},
        {40, 100, "EnemySetDamagePercent(30, 50, 30)", 30},
        {60, 100, "EnemySetDamagePercent(30, 25, 30)", 35},
        {20, 100, "EnemySetDamagePercent(30, 50, 30)", 20},  // below the floor: no heal
        {80, 200, "EnemyForceReduceHpToPercent(30, 25)", 50},
        {40, 200, "EnemyForceReduceHpToPercent(30, 25)", 40},
        {81, 200, "EnemyForceReduceHpToPercent(30, 25.5)", 51},  // the damage 29.999 truncates
        {60, 100, "EnemySetDamage(30, 15)", 45},
    };
    for (const auto& row : rows) {
        // Both values are set anew for each row, so no row depends on the damage done by the one
        // before.
        enemy->SetMaxHitPoints(row.max);
        enemy->SetHitPoints(row.hp);
        Run(row.call);
        EXPECT_FLOAT_EQ(Number("EnemyGetHP(30)"), row.after) << row.call << " at " << row.hp;
    }
    enemy->SetMaxHitPoints(100);
    enemy->SetHitPoints(80);
    // With damage disabled neither the percentage nor the plain damage changes the 80 hit points.
    Run("EnemySetEnableDamage(30, false)\nEnemySetDamagePercent(30, 50)\nEnemySetDamage(30, 10)");
    EXPECT_EQ(Number("EnemyGetHP(30)"), 80) << "the damage switch is off";
    // A script can thus bring down the hit points of an enemy that is otherwise protected: 30
    // percent of 100 leaves 30.
    Run("EnemyForceReduceHpToPercent(30, 30)");
    EXPECT_EQ(Number("EnemyGetHP(30)"), 30) << "the forced reduction passes the switch";
    EXPECT_FALSE(enemy->IsKillable()) << "and leaves it off";

    // The new type's maximum comes from its Lua hit-point global.
    Run("ENEMY_E02_HP = 100\nENEMY_E06_HP = 300\nEnemyCreate(31, 2)\nEnemyCreate(32, 2)");
    // This confirms that the global for type 2 was read at creation; the ratio checked below
    // depends on a maximum of 100.
    ASSERT_EQ(Number("EnemyGetMaxHP(31)"), 100);
    Live(31).at(0)->SetHitPoints(40);
    Live(32).at(0)->SetHitPoints(0);
    // Enemy 31 has 40 of 100 hit points, a ratio of 0.4, and the new maximum is 300, so it ends
    // with 120. Enemy 32 has none left and keeps its old type.
    Run("EnemyTransform(31, 5, -1)\nEnemyTransform(32, 5, -1)");
    EXPECT_EQ(Number("EnemyGetType(31)"), 5);
    EXPECT_EQ(Text("EnemyGetFormName(31)"), "E06");
    EXPECT_FLOAT_EQ(Number("EnemyGetHP(31)"), 120);
    EXPECT_FLOAT_EQ(Number("EnemyGetMaxHP(31)"), 300);
    EXPECT_EQ(Number("EnemyGetType(32)"), 2) << "no hit points: no transform";

    // Procedures go to standing forms only.
    const int32_t dead[] = {enemy::EFS_FALLING_DOWN, enemy::EFS_FALLEN, 10, 11, 14};
    for (int32_t state : dead) {
        Run("EnemyCreate(34, 2)");
        // The newest enemy is the last in the list, so the state goes to the one created on the
        // line above.
        Live(34).back()->GetForm()->ForceState(state);
    }
    Run("EnemyCreate(34, 2)\nEnemyCallProc(34, 12)");
    const std::vector<Enemy*> all = Live(34);
    // The five fallen enemies are still listed, and the standing one comes last. Only index 5 may
    // therefore have logged the call.
    ASSERT_EQ(all.size(), 6u);
    for (size_t i = 0; i < all.size(); ++i) {
        const std::vector<std::string>& log = Form(all[i])->log;
        const bool called = std::find(log.begin(), log.end(), "CallProc 12") != log.end();
        EXPECT_EQ(called, i == 5) << "enemy " << i;
    }
}

TEST_F(EnemyBindingTest, AttackMarkArgumentsReachTheDescriptionAndMarksAnswerById) {
    Run("EnemyCreate(50, 2)");
    ScriptForm* form = FormOf(50);
    // The full form has fourteen arguments, and several arrive in fields whose names suggest
    // something else: the sixth, 5, goes to invulnerableTime, the eighth, 0.9, to radius, the
    // eleventh, 6, to gaugeHp and the twelfth to spare. Anyone reordering the arguments has to
    // follow these pairs and not the field names.
    Run("EnemyCreateAttackMark(50, 7, 13, 250, 4, 5, 140, 0.9, 2500, true, 6, true, true, 0.25)");
    EXPECT_EQ(form->markPart, 7);
    const AttackMarkInfo& own = form->markInfo;
    EXPECT_EQ(own.type, 13);
    // A mark on a single enemy takes no movement argument, so this stays 0; link marks below do
    // pass one.
    EXPECT_EQ(own.move, 0);
    EXPECT_FLOAT_EQ(own.hp, 250);
    EXPECT_FLOAT_EQ(own.appearDelay, 4);
    EXPECT_FLOAT_EQ(own.invulnerableTime, 5) << "hold time";
    EXPECT_FLOAT_EQ(own.timeLimit, 140);
    EXPECT_EQ(own.radius, 0.9f) << "marker time, in single precision";
    EXPECT_EQ(own.score, 2500);
    EXPECT_EQ(own.ownCollision, 1) << "bind flag";
    EXPECT_FLOAT_EQ(own.gaugeHp, 6) << "marker value";
    EXPECT_EQ(own.spare, 1) << "marker flag";
    EXPECT_EQ(own.cooperation, 1);
    EXPECT_FLOAT_EQ(form->markExtra, 0.25f) << "threshold";
    // The short form ends after the twelfth argument, so the last two take their defaults. Both
    // had other values from the call before, which shows that they are written and not just left
    // over.
    Run("EnemyCreateAttackMark(50, 2, 3, 10, 0, 0, 100, 1, 300, false, -1, false)");
    EXPECT_EQ(form->markInfo.cooperation, 0) << "default";
    EXPECT_FLOAT_EQ(form->markExtra, 0.0f) << "default";

    // The last mark made is on part 2, and the queries that name it answer 1. Leaving the part
    // out, naming part 7 or asking for an id without enemy answers 0.
    const struct {
        const char* query;
        double answer;
    } queries[] = {
        {"EnemyIsAttackMarkExist(50, 2)", 1},     {"EnemyIsAttackMarkExist(50)", 0},
        {"EnemyIsAttackMarkDefeated(50, 2)", 1},  {"EnemyIsAttackMarkPlayEnded(50, 2)", 1},
        {"EnemyIsAttackMarkPlayEnded(50, 7)", 0}, {"EnemyIsAttackMarkExist(51, 2)", 0},
    };
    for (const auto& row : queries) EXPECT_EQ(Number(row.query), row.answer) << row.query;
    form->log.clear();
    // A part that is left out reaches the form as -1, and the flag is logged as 1.
    Run("EnemyRemoveAttackMark(50, 2)\nEnemyRemoveAttackMark(50)\nEnemySetAttackMarkLast(50, 2, true)");
    const std::vector<std::string> expected = {"RemoveAttackMark 2", "RemoveAttackMark -1", "SetAttackMarkLast 2 1"};
    EXPECT_EQ(form->log, expected);
    // Called with the id alone, so the values below are the defaults of the binding.
    Run("EnemyCreateHighlightBorder(50)");
    EXPECT_FLOAT_EQ(form->border[0], 1.0f);
    EXPECT_FLOAT_EQ(form->border[1], 0.0f);
    EXPECT_EQ(form->border[3], 0.8f);

    // Link marks: movement is the fourth argument; hold time, marker flag and bonus stay 0.
    Run("EnemyCreateAttackMarkLink(77, 50, 3, 2, 150, 3, 120, 0.8, 900, true, 5, 0.5)");
    ASSERT_EQ(Number("EnemyIsAttackMarkLinkExist(77)"), 1);
    // A link is looked up in the manager by its own id and not through the form of an enemy, so
    // its description is read from there.
    const AttackMarkInfo& link = g_EnemyMgr->GetLinkMark(77)->GetInfo();
    EXPECT_EQ(link.type, 3);
    EXPECT_EQ(link.move, 2);
    EXPECT_FLOAT_EQ(link.appearDelay, 3);
    EXPECT_FLOAT_EQ(link.invulnerableTime, 0);
    EXPECT_FLOAT_EQ(link.timeLimit, 120);
    EXPECT_EQ(link.radius, 0.8f);
    EXPECT_EQ(link.score, 900);
    EXPECT_EQ(link.ownCollision, 1);
    EXPECT_FLOAT_EQ(link.gaugeHp, 5);
    EXPECT_EQ(link.spare, 0);
    EXPECT_EQ(link.cooperation, 0);
    // The first call adds a point to link 77. The second names a link that does not exist and is
    // dropped.
    Run("EnemyAddAttackMarkLinkPoint(77, 50, 4, 10, 20, 30, true)\nEnemyAddAttackMarkLinkPoint(78, 50, 4, 1, 1, 1, true)");
    const std::vector<AttackMarkLinkPoint>& points = g_EnemyMgr->GetLinkMark(77)->GetLinkPoints();
    ASSERT_EQ(points.size(), 1u);
    // The arguments after the link id arrive in order: enemy 50, part 4, delay 10, duration 20,
    // radius 30 and the refill flag.
    EXPECT_EQ(points[0].enemyId, 50);
    EXPECT_EQ(points[0].bodyPart, 4);
    EXPECT_FLOAT_EQ(points[0].appearDelay, 10);
    EXPECT_FLOAT_EQ(points[0].duration, 20);
    EXPECT_FLOAT_EQ(points[0].radius, 30);
    EXPECT_EQ(points[0].refillHp, 1);
    EXPECT_EQ(Number("EnemyIsAttackMarkLinkExist(78)"), 0) << "a point adds no link";
    EXPECT_EQ(Number("EnemyIsAttackMarkLinkDefeated(77)"), 0);
    EXPECT_EQ(Number("EnemyIsAttackMarkLinkPlayEnded(78)"), 0);

    // Creating a link under an id in use replaces the old one: the type changes from 3 to 4
    // without a removal in between.
    Run("EnemyCreateAttackMarkLink(77, 50, 4, 0, 150, 3, 120, 0.8, 900, true, 5, 0.5)");
    EXPECT_EQ(g_EnemyMgr->GetLinkMark(77)->GetInfo().type, 4) << "one link per id, the newer";
    Run("EnemyRemoveAttackMarkLink(77)");
    EXPECT_EQ(Number("EnemyIsAttackMarkLinkExist(77)"), 0);
}

TEST_F(EnemyBindingTest, SoldierAndTransporterControlsReachOnlyTheirForms) {
    // Two soldiers share id 60, to show which of them a control reaches. Id 63 has the
    // transporter's form class under a type that is not the transporter's.
    Run("EnemyCreate(60, 1)\nEnemyCreate(60, 1)\nEnemyCreate(61, 2)\nEnemyCreate(62, 33)\nEnemyCreate(63, 6)");
    auto soldier = [](size_t index) {
        // The result is null when the enemy's form is not a soldier's, which the assertion below
        // rules out for the first one.
        return dynamic_cast<testsupport::SoldierScriptForm*>(Live(60).at(index)->GetForm());
    };
    ASSERT_NE(soldier(0), nullptr);
    Run("EnemyE01SetThrowPivotPoint(60, 1.5, 2, -3)\nEnemyE01EnableRagdoll(60, true, 80, 0.5)");
    EXPECT_EQ(soldier(0)->pivotCalls, 1);
    EXPECT_FLOAT_EQ(soldier(0)->pivot[0], 1.5f);
    EXPECT_FLOAT_EQ(soldier(0)->pivot[2], -3.0f);
    EXPECT_TRUE(soldier(0)->ragdoll);
    EXPECT_FLOAT_EQ(soldier(0)->ragdollMass, 80);
    EXPECT_FLOAT_EQ(soldier(0)->ragdollJoint, 0.5f);
    // The sum is 0 only if the second soldier received neither call.
    EXPECT_EQ(soldier(1)->pivotCalls + soldier(1)->ragdollCalls, 0) << "the first enemy only";
    // Other forms and absent ids: nothing, and nothing breaks.
    Run("EnemyE01SetThrowPivotPoint(61, 1, 1, 1)\nEnemyE01EnableRagdoll(62, false, 1, 1)\n"
        "EnemyE01SetThrowPivotPoint(99, 1, 1, 1)\nEnemyTransporterExplosion(60)\nEnemyTransporterExplosion(99)");
    // -1 is the value of a form that was not told to explode, so the transporter call on a soldier
    // did nothing.
    EXPECT_EQ(soldier(0)->explodedKind, -1);

    // Both enemies have the same form class, but only type 33 breaks up, once and with kind 0. The
    // binding thus decides by the type number, and a form able to break up is not enough.
    const struct {
        int32_t id;
        int32_t breakUps;
        int32_t explodedKind;
    } rows[] = {{62, 1, 0}, {63, 0, -1}};
    Run("EnemyTransporterExplosion(62)\nEnemyTransporterExplosion(63)");
    for (const auto& row : rows) {
        auto* form = dynamic_cast<testsupport::TransporterScriptForm*>(Live(row.id).at(0)->GetForm());
        // The assertion stops the test before the null pointer would be used on the next line.
        ASSERT_NE(form, nullptr) << row.id;
        EXPECT_EQ(form->breakUps, row.breakUps) << row.id << ": only type 33 is a transporter";
        EXPECT_EQ(form->explodedKind, row.explodedKind) << row.id;
    }
}

TEST_F(EnemyBindingTest, CheckingModeReportsCreationTransformAndRemovalAndQueriesAnswerNeutrally) {
    // This enemy is made while checking is off, so it really exists and can show at the end that
    // the checked calls left it alone.
    Run("EnemyCreate(70, 2)");
    testsupport::RecordingChecker checker;
    CheckStageScriptMgr_SetEnabled(true);
    using Report = testsupport::RecordingChecker::Call;
    // Each call lists the hooks it must trigger, in order. Creating type 4 adds the entity, asks
    // for the type's bank, for which the checker answers 104, and records it in slot 0. A path
    // motion adds its own bank, 20, in slot 1. The variant with a special id has no motion bank
    // and stops after slot 0.
    const struct {
        const char* call;
        std::vector<Report> reports;
    } rows[] = {
        {"EnemyCreate(71, 4, 20, 5)",
         {{"AddEntity", {71, 0}}, {"GetEnemyTypeBank", {4}}, {"SetEntityBank", {71, 104, 0}},
          {"SetEntityBank", {71, 20, 1}}}},
        {"EnemyCreate(72, 4, 3)",
         {{"AddEntity", {72, 0}}, {"GetEnemyTypeBank", {4}}, {"SetEntityBank", {72, 104, 0}}}},
        {"EnemyTransform(70, 7, -1)", {{"GetEnemyTypeBank", {7}}, {"SetEntityBank", {70, 107, 0}}}},
        {"EnemyRemove(70)", {{"RemoveEntity", {70}}}},
        {"EnemySetDamagePercent(70, 50)", {{"FindEntity", {70, 0}}}},
        {"EnemyE01SetThrowPivotPoint(70, 1, 2, 3)", {{"FindEntity", {70, 0}}}},
        {"EnemyTransporterExplosion(70)", {{"FindEntity", {70, 0}}}},
        {"EnemyIsCreated(70)", {{"FindEntity", {70, 1}}}},
    };
    for (const auto& row : rows) {
        // The checker gathers the calls of all rows, so each row compares only what was added
        // after this index.
        const size_t before = checker.Calls().size();
        Run(row.call);
        // A different number of reports ends the test here, since the loop below indexes the
        // recorded calls by the expected list.
        ASSERT_EQ(checker.Calls().size() - before, row.reports.size()) << row.call;
        for (size_t i = 0; i < row.reports.size(); ++i) {
            EXPECT_EQ(checker.Calls()[before + i].hook, row.reports[i].hook) << row.call;
            EXPECT_EQ(checker.Calls()[before + i].arguments, row.reports[i].arguments) << row.call;
        }
    }
    // Enemy 70 is alive in the scene, but while checking the queries answer as they do for an id
    // without enemy: dead is 1, the type is -1 and the position 0.
    const struct {
        const char* query;
        double answer;
    } neutral[] = {{"EnemyGetHP(70)", 0}, {"EnemyGetType(70)", -1}, {"EnemyIsCreated(70)", 0},
                   {"EnemyIsDead(70)", 1}, {"EnemyGetPosX(70)", 0}};
    for (const auto& row : neutral) EXPECT_EQ(Number(row.query), row.answer) << row.query;
    // Switched off before the last checks, as those have to read the real scene and not the
    // neutral answers.
    CheckStageScriptMgr_SetEnabled(false);

    // The scene is as before.
    EXPECT_EQ(Number("EnemyGetType(70)"), 2);
    // Full hit points and type 2 show that neither the percentage damage nor the transform to type
    // 7 was carried out, and the removal was not either.
    EXPECT_EQ(Number("EnemyGetHP(70)"), Number("EnemyGetMaxHP(70)"));
    EXPECT_TRUE(Live(71).empty());
    EXPECT_TRUE(Live(72).empty());
}

TEST_F(EnemyBindingTest, DamagedEnemyScriptsRunOrFailWithAMessage) {
    // One script that touches most groups of functions, so that damage to its text lands in many
    // different bindings. It also removes the enemies and the link it makes.
    const std::string valid =
        "EX_PARAM_NUM = 0\nEnemyCreate(1, 2, " + Bank() + ", 1, 3)\nEnemyCreate(2, 5)\n"
        "EnemySetMotion(1, " + Bank() + ", 0, 4, true, 2.5)\nEnemySetPath(2, -1, -1, " + Bank() + ", 0, 1)\n"
        "EnemySetRot(1, 90, 45, 0)\nEnemyEnemySpaceToWorldSpace(1, 1, 2, 3)\n"
        "EnemyCreateAttackMark(1, 2, 3, 10, 0, 0, 100, 1, 300, false, -1, false)\n"
        "EnemyCreateAttackMarkLink(9, 1, 3, 2, 150, 3, 120, 0.8, 900, true, 5, 0.5)\n"
        "EnemyAddAttackMarkLinkPoint(9, 1, 4, 10, 20, 30, true)\nEnemySetDamagePercent(1, 50, 30)\n"
        "local hp = EnemyGetHP(1) local name = EnemyGetFormName(2)\nEnemyTransform(2, 2, -1)\n"
        "EnemyE01EnableRagdoll(1, true, 80, 0.5)\nEnemyTransporterExplosion(2)\n"
        "EnemyRemoveAttackMarkLink(9)\nEnemyRemove(1)\nEnemyRemove(2)\n";
    {
        const testsupport::ScriptRun run = lua->Run(valid);
        // The undamaged script has to run first; otherwise failures in the loop would say nothing
        // about the damage.
        ASSERT_EQ(run.status, 0) << run.message;
        EXPECT_TRUE(Live(1).empty());
    }
    int refused = 0;
    // The seeds are fixed, so every run damages the script in the same 300 ways, and the trace
    // names the seed of a failing one. Every third seed passes true as the last argument of
    // Damage.
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        testsupport::SeededMutator mutator(seed);
        const std::string damaged = mutator.Damage(valid, 6, 0, seed % 3 == 0);
        SCOPED_TRACE(seed);
        // The height of the Lua stack is compared around each run. A script that fails halfway
        // must not leave values behind, which would pile up over the runs.
        const int top = lua_gettop(lua->State());
        const testsupport::ScriptRun run = lua->Run(damaged);
        EXPECT_EQ(lua_gettop(lua->State()), top);
        // A damaged script may still run, for instance when only a number has changed, so success
        // is accepted. A failure must come with a message.
        if (run.status != 0) {
            ++refused;
            EXPECT_FALSE(run.message.empty());
        }
    }
    // If no script had failed, the loop would have tested nothing but valid input.
    EXPECT_GT(refused, 0) << "the damage is real";
}

}  // namespace
