// The stage scripts' enemy entries over real enemies of a recording form: defaults, the four
// target rules, creation with and without path, motions and paths with their messages, angles,
// the answers through RETURN_VALUE globals, attack-mark arguments, the drawing switches and the
// checking mode.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_mgr.h"
#include "enemy/enemy_mgr_debug.h"
#include "enemy/script/enemy_script.h"
#include "game/script_globals.h"
#include "objects/attack_mark/attack_mark.h"
#include "scene/entity/entity_obj.h"
#include "scene/node/scene_node.h"
#include "scenegfx/model/ka_object3d.h"
#include "script/check/check_stage_script_mgr.h"
#include "support/enemy/factory_slots.h"
#include "support/enemy/script_scene.h"
#include "support/script/recording_checker.h"

using testsupport::ScriptForm;

namespace {

// Adds nothing to the shared fixture; it gives the entry tests a suite name of their own.
class EnemyScriptEntriesTest : public testsupport::EnemyScriptTest {};

// One query with the answer it must give when the id has no live enemy. Answers are widened to
// double, which holds every int32 and float exactly, so they can be compared without a tolerance.
struct QueryCase {
    const char* name;
    std::function<double()> query;
    double fallback;
};

// The id is captured by value, so the table stays usable after the call returns. Not all fallbacks
// are 0: IsDead and IsDefeated answer 1, so a script waiting for an enemy to die is not held up by
// one that does not exist, and type, special id, pose and the three mounts answer -1, since 0
// could be a real value. The mount rows would act on a live enemy, so use this table with ids that
// have none.
std::vector<QueryCase> Queries(int32_t id) {
    return {
        {"IsCreated", [id] { return double(EnemyMgr_IsCreated(id)); }, 0},
        {"IsDead", [id] { return double(EnemyMgr_IsDead(id)); }, 1},
        {"IsDefeated", [id] { return double(EnemyMgr_IsDefeated(id)); }, 1},
        {"GetType", [id] { return double(EnemyMgr_GetType(id)); }, -1},
        {"GetSpecialId", [id] { return double(EnemyMgr_GetSpecialId(id)); }, -1},
        {"GetState", [id] { return double(EnemyMgr_GetState(id)); }, 0},
        {"IsHumanoid", [id] { return double(EnemyMgr_IsHumanoid(id)); }, 0},
        {"GetHP", [id] { return double(EnemyMgr_GetHP(id)); }, 0},
        {"GetMaxHP", [id] { return double(EnemyMgr_GetMaxHP(id)); }, 0},
        {"IsHurt", [id] { return double(EnemyMgr_IsHurt(id)); }, 0},
        {"IsHurtPlayEnded", [id] { return double(EnemyMgr_IsHurtPlayEnded(id)); }, 0},
        {"GetPose", [id] { return double(EnemyMgr_GetPose(id)); }, -1},
        {"E09GetIsAttachedToCamera", [id] { return double(EnemyMgr_E09GetIsAttachedToCamera(id)); }, 0},
        {"GetPathFrame", [id] { return double(EnemyMgr_GetPathFrame(id)); }, 0},
        {"HasPath", [id] { return double(EnemyMgr_HasPath(id)); }, 0},
        {"IsPathMotionEnd", [id] { return double(EnemyMgr_IsPathMotionEnd(id)); }, 0},
        {"GetPosX", [id] { return double(EnemyMgr_GetPosX(id)); }, 0},
        {"GetPosInWorldY", [id] { return double(EnemyMgr_GetPosInWorldY(id)); }, 0},
        {"GetRotZ", [id] { return double(EnemyMgr_GetRotZ(id)); }, 0},
        {"GetBodyPartOffsetY", [id] { return double(EnemyMgr_GetBodyPartOffsetY(id, 4)); }, 0},
        {"IsInFollowing", [id] { return double(EnemyMgr_IsInFollowing(id)); }, 0},
        {"GetMotionFrame", [id] { return double(EnemyMgr_GetMotionFrame(id)); }, 0},
        {"GetMaxMotionFrame", [id] { return double(EnemyMgr_GetMaxMotionFrame(id)); }, 0},
        {"IsMotionEnd", [id] { return double(EnemyMgr_IsMotionEnd(id)); }, 0},
        {"IsAttackMarkExist", [id] { return double(EnemyMgr_IsAttackMarkExist(id)); }, 0},
        {"IsAttackMarkDefeated", [id] { return double(EnemyMgr_IsAttackMarkDefeated(id)); }, 0},
        {"IsAttackMarkPlayEnded", [id] { return double(EnemyMgr_IsAttackMarkPlayEnded(id)); }, 0},
        {"IsHighLightFinished", [id] { return double(EnemyMgr_IsHighLightFinished(id)); }, 0},
        {"MountPFB", [id] { return double(EnemyMgr_MountPFB(id, 2, 1, 0)); }, -1},
        {"MountLIT", [id] { return double(EnemyMgr_MountLIT(id, 1, 0)); }, -1},
        {"MountMDL", [id] { return double(EnemyMgr_MountMDL(id, 2, 1, 0)); }, -1},
        {"IsAttackMarkLinkExist", [id] { return double(EnemyMgr_IsAttackMarkLinkExist(id)); }, 0},
        {"IsAttackMarkLinkDefeated", [id] { return double(EnemyMgr_IsAttackMarkLinkDefeated(id)); }, 0},
        {"IsAttackMarkLinkPlayEnded", [id] { return double(EnemyMgr_IsAttackMarkLinkPlayEnded(id)); }, 0},
    };
}

// Every action of an id, for the runs where nothing may happen.
void RunEveryAction(int32_t id) {
    // Removal comes first, so on a live id the calls after it would find nothing to act on. The
    // list therefore suits ids without an enemy and does not exercise the actions themselves.
    EnemyMgr_RemoveEnemy(id);
    EnemyMgr_ForceDie(id);
    EnemyMgr_SetState(id, 3);
    EnemyMgr_SetPose(id, 2);
    EnemyMgr_EnableNewStandPose(id, true);
    EnemyMgr_SetDamage(id, 5);
    EnemyMgr_SetDamagePercent(id, 50);
    EnemyMgr_ForceReduceHpToPercent(id, 10);
    EnemyMgr_SetEnableDamage(id, false);
    EnemyMgr_Explode(id);
    EnemyMgr_BreakEnemy(id);
    EnemyMgr_Transform(id, 2, -1);
    EnemyMgr_Impact(id, 0, 0, 0, 1, 1);
    EnemyMgr_BindImpactor(id, 1, 1, 1, 0, 0, 0);
    EnemyMgr_RemoveImpactor(id);
    EnemyMgr_SetDamageByEnergyWaveEnable(id, true);
    EnemyMgr_SetDamageBodyPartByEnergyWaveEnable(id, false);
    EnemyMgr_SetDamageAttackMarkByEnergyWaveEnable(id, true);
    EnemyMgr_SetUseSpecialExplosionEffect(id, true);
    EnemyMgr_SetSpecialWeaponTag(id, 1, 2);
    // Takes no id, unlike its neighbours, so it runs the same way whichever id is passed in.
    EnemyMgr_SetFocusFall(true);
    EnemyMgr_SetPath(id, -1, -1);
    EnemyMgr_SetPathWithModel(id, -1, -1, -1, -1, 0);
    EnemyMgr_ResetPath(id);
    EnemyMgr_SetPathFrame(id, 1);
    EnemyMgr_SetPathSpeed(id, 1);
    EnemyMgr_SetPos(id, 1, 2, 3);
    EnemyMgr_SetRot(id, 1, 2, 3);
    EnemyMgr_SetFixSpeed(id, true, 1);
    EnemyMgr_SetTrackYOffset(id, 1);
    // For id 7 the second id is 8, the live bystander of the first test: a real follower is named,
    // but there is no leader for it.
    EnemyMgr_FollowEnemy(id, id + 1);
    EnemyMgr_FollowCancel(id);
    EnemyMgr_SetFollowPosOffset(id, 1, 2, 3);
    EnemyMgr_SetFollowRotOffset(id, 1, 2, 3);
    EnemyMgr_SetMotionOnly(id, -1, -1);
    EnemyMgr_SetMotion(id, -1, -1, 3);
    EnemyMgr_ResetMotion(id);
    EnemyMgr_SetMotionFrame(id, 1);
    EnemyMgr_SetMotionSpeed(id, 1);
    EnemyMgr_Attack(id, 0);
    EnemyMgr_StartFeignAttack(id);
    EnemyMgr_StopFeignAttack(id);
    EnemyMgr_CallProc(id, 7);
    EnemyMgr_SetDirectPlayer(id, true);
    // The same pairing as for following: with id 7 the target 8 exists while the shooter does not.
    EnemyMgr_SetDirectEnemy(id, true, id + 1);
    EnemyMgr_SetEnableCollision(id, false);
    EnemyMgr_CreateAttackMark(id, 0, 3, 10, 0, 0, 100, 1, 300, true, -1, false);
    EnemyMgr_RemoveAttackMark(id);
    EnemyMgr_SetAttackMarkLast(id, 0, true);
    EnemyMgr_AddAttackMarkLinkPoint(id, id, 0, 0, 0, 0, false);
    EnemyMgr_RemoveAttackMarkLink(id);
    EnemyMgr_SetAttackMarkLinkLast(id, true);
    EnemyMgr_CreateHighlightBorder(id);
    EnemyMgr_RemoveHighlightBorder(id);
    EnemyMgr_Unmount(id, 0);
    EnemyMgr_UnmountNotKill(id, 0);
    EnemyMgr_SetEnableDraw(id, false);
    EnemyMgr_SetBodyPartEnableDraw(id, 0, false);
    EnemyMgr_SetEnableCastShadowOnBackground(id, true);
    EnemyMgr_SetEnableCastShadowOnCharacter(id, true);
    EnemyMgr_ReflectSet(id, true);
    EnemyMgr_RefractSet(id, true);
    EnemyMgr_SetEnableMaterialGlare(id, true);
    EnemyMgr_SetEnableRGBAddForMaterialGlare(id, true);
    EnemyMgr_SetRGBAddColor(id, 1, 1, 1);
    EnemyMgr_SetMaterialOffset(id, 1, 1, 1);
    EnemyMgr_SetSortGroup(id, 3);
    EnemyMgr_EnemySpaceToWorldSpace(id, 1, 2, 3);
    EnemyMgr_DebugClearMotion();
    EnemyMgr_DebugClearPath();
    EnemyMgr_DebugSetMotion(id, "x");
    EnemyMgr_DebugSetPath(id, "x");
}

// The form name is text and cannot go through the table of doubles, so it is checked separately.
// The when text tells the three situations apart in a failure message.
void ExpectDefaults(int32_t id, const char* when) {
    for (const QueryCase& row : Queries(id)) EXPECT_EQ(row.query(), row.fallback) << row.name << " " << when;
    EXPECT_STREQ(EnemyMgr_GetFormName(id), "NONE") << when;
}

}  // namespace

// Covers three ways of having no enemy: an id never used, an enemy already finished, and no
// manager at all. Enemy 8 lives through the first part as a bystander, so an action that ignored
// its id would show up in its log or its hit points.
TEST_F(EnemyScriptEntriesTest, AnIdWithoutEnemyAndNoManagerGiveTheDefaultsAndChangeNothing) {
    Enemy* other = Create(8);
    RunEveryAction(7);
    ExpectDefaults(7, "for an id never created");
    EXPECT_TRUE(Form(other)->log.empty()) << "another id's enemy is left alone";
    EXPECT_FLOAT_EQ(other->GetHitPoints(), other->GetMaxHitPoints());

    Enemy* finished = Create(9);
    // The record was created and given a form, yet a finished enemy must answer exactly like a
    // missing one, including for type and hit points.
    finished->SetFinished();
    ExpectDefaults(9, "for a finished enemy");

    // Kept for last, because nothing after it can rely on g_EnemyMgr or on the enemies created
    // above.
    DropManagers();
    RunEveryAction(8);
    ExpectDefaults(8, "without a manager");
    // RunEveryAction passed x 1 to the same entry just before, so reading 4 shows that this call
    // wrote its own answer even without a manager.
    EnemyMgr_EnemySpaceToWorldSpace(8, 4, 5, 6);
    EXPECT_FLOAT_EQ(GetScriptGlobalNumber("RETURN_VALUE1"), 4.0f) << "the identity without enemy";
}

// An entry reaches all live enemies of an id, all active ones, the first live one or the first
// active one. Live means not finished; active also excludes the dead states, such as fallen. Four
// enemies share id 3 so that the four rules give four different sets, and the finished one belongs
// to none of them.
TEST_F(EnemyScriptEntriesTest, TheFourTargetRules) {
    // Creation order matters: the fallen enemy has to come first, so that "first live" picks it
    // while "first active" skips on to the third.
    Enemy* fallen = Create(3);
    Enemy* finished = Create(3);
    Enemy* live = Create(3);
    Enemy* out = Create(3);
    fallen->GetForm()->ForceState(enemy::EFS_FALLEN);
    out->GetForm()->ForceState(8);  // transforming out is not a dead state
    finished->SetFinished();
    const std::vector<Enemy*> enemies{fallen, finished, live, out};

    // The call text is both the label and the exact line the form must have logged, arguments
    // included.
    struct Case {
        const char* call;
        std::function<void()> run;
        std::vector<Enemy*> reached;
    };
    const std::vector<Enemy*> all{fallen, live, out};
    const std::vector<Enemy*> active{live, out};
    const std::vector<Enemy*> first{fallen};
    const std::vector<Enemy*> firstActive{live};
    // The logged numbers show what reaches the form: frame 4.5 is logged as 4, and
    // RemoveAttackMark without a part arrives as -1. SetMotionOnly with bank -1 still reaches the
    // form as a SetMotion call.
    const Case cases[] = {
        {"CallProc 7", [] { EnemyMgr_CallProc(3, 7); }, active},
        {"Attack 2", [] { EnemyMgr_Attack(3, 2); }, active},
        {"StartFeignAttack", [] { EnemyMgr_StartFeignAttack(3); }, active},
        {"StopFeignAttack", [] { EnemyMgr_StopFeignAttack(3); }, all},
        {"ResetMotion", [] { EnemyMgr_ResetMotion(3); }, active},
        {"SetMotion", [] { EnemyMgr_SetMotionOnly(3, -1, -1); }, active},
        {"SetMotionFrame 4", [] { EnemyMgr_SetMotionFrame(3, 4.5f); }, all},
        {"SetMotionSpeed 2", [] { EnemyMgr_SetMotionSpeed(3, 2.0f); }, all},
        {"BreakEnemy", [] { EnemyMgr_BreakEnemy(3); }, first},
        {"RemoveAttackMark -1", [] { EnemyMgr_RemoveAttackMark(3); }, first},
        {"SetAttackMarkLast 6 1", [] { EnemyMgr_SetAttackMarkLast(3, 6, true); }, first},
        {"CreateHighlightBorder", [] { EnemyMgr_CreateHighlightBorder(3); }, first},
        {"RemoveHighlightBorder", [] { EnemyMgr_RemoveHighlightBorder(3); }, first},
        {"Unmount 4", [] { EnemyMgr_Unmount(3, 4); }, all},
        {"UnmountNotKill 4", [] { EnemyMgr_UnmountNotKill(3, 4); }, all},
        {"CreateAttackMark 5", [] { EnemyMgr_CreateAttackMark(3, 5, 3, 10, 0, 0, 100, 1, 300, true, -1, false); },
         firstActive},
    };
    for (const Case& row : cases) {
        // Lines left from the setup or an earlier row would spoil the count, so the logs of all
        // four start empty, the finished one's included.
        for (Enemy* enemy : enemies) Form(enemy)->log.clear();
        row.run();
        for (Enemy* enemy : enemies) {
            const std::vector<std::string>& log = Form(enemy)->log;
            const bool reached = std::find(row.reached.begin(), row.reached.end(), enemy) != row.reached.end();
            // Counting, and not just searching, also catches an entry that reaches the same enemy
            // twice.
            EXPECT_EQ(std::count(log.begin(), log.end(), row.call), reached ? 1 : 0)
                << row.call << " on enemy " << (std::find(enemies.begin(), enemies.end(), enemy) - enemies.begin());
        }
    }

    // State changes and wave-damage switches land in the record and the form state.
    EnemyMgr_SetState(3, 4);
    EXPECT_EQ(fallen->GetState(), enemy::EFS_FALLEN);
    EXPECT_EQ(live->GetState(), 4);
    EXPECT_EQ(out->GetState(), 4);
    EnemyMgr_SetPathFrame(3, 3.0f);
    EXPECT_FLOAT_EQ(fallen->GetPathFrame(), 3.0f) << "all live enemies";
    EXPECT_FLOAT_EQ(finished->GetPathFrame(), 0.0f);
    // Follows the first-live rule, so the switch lands on the fallen enemy although it is in a
    // dead state, and the later ones stay untouched.
    EnemyMgr_SetDamageByEnergyWaveEnable(3, true);
    EXPECT_TRUE(fallen->IsEnergyWaveDamageable()) << "the first";
    EXPECT_FALSE(live->IsEnergyWaveDamageable());
    // Follows the active rule again; the tag is seen in the module of the form and not in the
    // enemy record.
    EnemyMgr_SetSpecialWeaponTag(3, 2, 30, 7);
    EXPECT_FALSE(Form(fallen)->module.IsCarrying());
    EXPECT_TRUE(Form(live)->module.IsCarrying());
    EXPECT_TRUE(Form(out)->module.IsCarrying());
    // Queries answer for the first live enemy, even in a dead state.
    EXPECT_EQ(EnemyMgr_GetState(3), enemy::EFS_FALLEN);
    // Created and dead can both be true: the first goes by the record not being finished, the
    // second by the state of its form. The live enemy further back does not change the answer.
    EXPECT_TRUE(EnemyMgr_IsDead(3));
    EXPECT_TRUE(EnemyMgr_IsCreated(3));
}

// Walks through creation without a path, with a usable path and with a path that cannot be found.
// A missing path is reported but does not prevent the enemy; a type without a form does. The last
// part covers where a new enemy is attached.
TEST_F(EnemyScriptEntriesTest, CreationWithAndWithoutPath) {
    // Type 40 is left without a form while this object is in scope, so it has to outlive the
    // creation of enemy 9.
    const testsupport::EmptiedFormSlot formless(40);
    testsupport::PrintCapture capture;
    EnemyMgr_CreateEnemyWithoutPath(5, kFormType);
    EnemyMgr_CreateEnemyNoPath(6, kOtherFormType, 4);
    EnemyMgr_CreateEnemy(7, kFormType, kMotionBank, 1);
    // The bank is loaded but has no motion 9. Enemy 8 must still be created with its special id 2
    // and a null path, as its row in the table below expects.
    EnemyMgr_CreateEnemy(8, kFormType, kMotionBank, 9, 2);
    EnemyMgr_CreateEnemy(9, 40, kMotionBank, 1);  // no form for 40
    // Special id -1 is what an enemy gets when the call names none. A null path means that no
    // motion is set on the placeholder, which HasPath has to report in the same way.
    const struct {
        int32_t id;
        int32_t type;
        int32_t specialId;
        KaMotion* path;
    } cases[] = {
        {5, kFormType, -1, nullptr},
        {6, kOtherFormType, 4, nullptr},
        {7, kFormType, -1, BankMotionAt(1)},
        {8, kFormType, 2, nullptr},
    };
    for (const auto& row : cases) {
        Enemy* enemy = g_EnemyMgr->Find(row.id);
        ASSERT_NE(enemy, nullptr) << row.id;
        EXPECT_EQ(EnemyMgr_GetType(row.id), row.type) << row.id;
        EXPECT_EQ(EnemyMgr_GetSpecialId(row.id), row.specialId) << row.id;
        EXPECT_EQ(enemy->GetPlaceholder()->GetMotion(), row.path) << row.id;
        EXPECT_EQ(EnemyMgr_HasPath(row.id), row.path != nullptr) << row.id;
        EXPECT_STREQ(EnemyMgr_GetFormName(row.id), row.type == kFormType ? "E02" : "E06");
    }
    EXPECT_EQ(capture.Text().find("EnemySetPath"), std::string::npos) << "creation's own line, not the path call's";
    EXPECT_NE(capture.Text().find("EnemyCreate: enemy 8 (type E02): bank 41 holds no path motion 9; created without a path"),
              std::string::npos)
        << capture.Text();
    EXPECT_EQ(capture.Text().find("enemy 5 "), std::string::npos) << "no path asked for, none missing";
    EXPECT_FALSE(EnemyMgr_IsCreated(9));
    // A bank that is not loaded, or an index no motion has: the enemy is made, without a path,
    // and one line names its type, the bank and the index.
    for (const auto& row : {std::pair<int32_t, int32_t>{9999, 0}, std::pair<int32_t, int32_t>{kMotionBank, -5}}) {
        testsupport::PrintCapture missing;
        EnemyMgr_CreateEnemy(12, kFormType, row.first, row.second);
        const std::string line = "EnemyCreate: enemy 12 (type E02): bank " + std::to_string(row.first);
        EXPECT_NE(missing.Text().find(line), std::string::npos) << missing.Text();
        EXPECT_NE(missing.Text().find("path motion " + std::to_string(row.second) + "; created without a path"),
                  std::string::npos)
            << missing.Text();
        const std::string text = missing.Text();
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        ASSERT_NE(g_EnemyMgr->Find(12), nullptr);
        EXPECT_FALSE(EnemyMgr_HasPath(12));
        // An id in use takes a further enemy instead of being replaced, so without this removal
        // the second round could find the enemy of the first.
        EnemyMgr_RemoveEnemy(12);
    }
    EnemyMgr_CreateEnemyWithoutPath(5, kFormType);
    EXPECT_EQ(g_EnemyMgr->FindAllLive(5).size(), 2u) << "an id in use takes one more";
    // Removal takes every enemy of the id: two were live under 5, and afterwards IsCreated finds
    // none.
    EnemyMgr_RemoveEnemy(5);
    EXPECT_FALSE(EnemyMgr_IsCreated(5));

    // EX_PARAM1 = 1 with extra parameters puts the enemy under the camera node.
    EXPECT_FALSE(EnemyMgr_E09GetIsAttachedToCamera(6));
    // Both globals have to be set before the creation that is meant to see them, since they decide
    // where the new enemy is attached.
    SetScriptGlobalInt("EX_PARAM_NUM", 1);
    SetScriptGlobalInt("EX_PARAM1", 1);
    EnemyMgr_CreateEnemy(10, kFormType, kMotionBank, 0);
    // EX_PARAM1 stays at 1 on purpose. Enemy 11 then shows that the count decides whether the
    // parameter is looked at, and not the parameter's own value.
    SetScriptGlobalInt("EX_PARAM_NUM", 0);
    EnemyMgr_CreateEnemyWithoutPath(11, kFormType);
    EXPECT_TRUE(EnemyMgr_E09GetIsAttachedToCamera(10));
    EXPECT_FALSE(EnemyMgr_E09GetIsAttachedToCamera(11)) << "EX_PARAM_NUM 0: the root";
}

// A script id no int32 holds would become INT32_MIN and make an enemy under it: it is refused
// with one line, for both forms of EnemyCreate, and nothing is made.
TEST_F(EnemyScriptEntriesTest, CreationUnderAnIdThatIsNoUsableNumberIsRefused) {
    // Besides NaN and the infinities the list takes the first whole number past each end of int32:
    // 2147483648 is one above the maximum, -2147483649 one below the minimum.
    for (const double id :
         {std::nan(""), double{INFINITY}, -double{INFINITY}, 2147483648.0, -2147483649.0, 1e30}) {
        testsupport::PrintCapture capture;
        EnemyMgr_CreateEnemy(id, kFormType, kMotionBank, 1);
        EnemyMgr_CreateEnemyNoPath(id, kFormType);
        const std::string text = capture.Text();
        // One line from each of the two creation calls; a third would mean that a refusal was
        // reported twice.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
        EXPECT_NE(text.find("EnemyCreate id: "), std::string::npos) << text;
        EXPECT_NE(text.find("refused"), std::string::npos) << text;
        EXPECT_EQ(g_EnemyMgr->Find(INT32_MIN), nullptr) << id;
    }
    EnemyMgr_CreateEnemyNoPath(77.9, kFormType);
    EXPECT_NE(g_EnemyMgr->Find(77), nullptr) << "a fraction is cut toward zero";
}

// Path and motion entries share their look-up rules. A named motion that cannot be found clears
// the current one and prints an error, whereas -1 for the bank or the index is a request for none
// and clears it silently.
TEST_F(EnemyScriptEntriesTest, PathAndMotionLookUpsWithTheirMessages) {
    Enemy* enemy = Create(4);
    Enemy* downed = Create(4);
    // Shares id 4 with the first enemy but is in a dead state, so every row below has to pass it
    // over.
    downed->GetForm()->ForceState(enemy::EFS_FALLING_DOWN);
    const std::string missingPath = "error: [EnemySetPath] Motion(41,999) is NULL.";
    const std::string missingMotion = "error: [EnemySetMotion] Motion(41,999) is NULL.";
    // The path flag tells where the result is read: from the placeholder for path calls, from the
    // form for motion calls.
    struct Case {
        std::function<void()> run;
        KaMotion* motion;  // what the first enemy ends with
        std::string message;
        bool path;
    };
    // The rows build on each other. The first sets motion 1, so the null after the failed look-up
    // proves that the old path was cleared; the third sets motion 0 so that the silent clearing by
    // -1 has something to clear.
    const Case cases[] = {
        {[] { EnemyMgr_SetPath(4, kMotionBank, 1); }, BankMotionAt(1), "", true},
        {[] { EnemyMgr_SetPath(4, kMotionBank, 999); }, nullptr, missingPath, true},
        {[] { EnemyMgr_SetPath(4, kMotionBank, 0); }, BankMotionAt(0), "", true},
        {[] { EnemyMgr_SetPath(4, 3, -1); }, nullptr, "", true},
        {[] { EnemyMgr_SetPathWithModel(4, -1, -1, kMotionBank, 999, 0); }, nullptr, missingPath, true},
        {[] { EnemyMgr_SetMotionOnly(4, kMotionBank, 0); }, BankMotionAt(0), "", false},
        {[] { EnemyMgr_SetMotionOnly(4, -1, 3); }, nullptr, "", false},
        {[] { EnemyMgr_SetMotion(4, kMotionBank, 999, 3); }, nullptr, missingMotion, false},
    };
    for (const Case& row : cases) {
        testsupport::PrintCapture capture;
        // A marker address that no bank hands out. If a motion call left the form alone, the
        // marker would still be there and the comparison would fail. It is compared here as a
        // plain pointer.
        Form(enemy)->motion = reinterpret_cast<KaMotion*>(&capture);  // anything but a bank motion
        row.run();
        KaMotion* now = row.path ? enemy->GetPlaceholder()->GetMotion() : Form(enemy)->motion;
        EXPECT_EQ(now, row.motion) << row.message;
        if (row.message.empty()) {
            EXPECT_EQ(capture.Text().find("error:"), std::string::npos) << capture.Text();
        } else {
            EXPECT_NE(capture.Text().find(row.message), std::string::npos) << capture.Text();
        }
    }
    EXPECT_EQ(downed->GetPlaceholder()->GetMotion(), nullptr) << "a downed form keeps its path";
    EXPECT_EQ(Form(downed)->motionCalls, 0) << "and gets no motion";
}

// The long form sets motion, state, loop and blend for all active enemies of the id; shorter forms
// leave out the loop, the blend or the state.
TEST_F(EnemyScriptEntriesTest, MotionWithStateLoopAndBlend) {
    Enemy* a = Create(2);
    Enemy* b = Create(2);
    // The blend of 6.75 frames is cut to 6, not rounded to 7. Loop true selects SetMotionLoop on
    // the form, where the call below without it arrives as SetMotion.
    EnemyMgr_SetMotion(2, kMotionBank, 1, 5, true, 6.75f);
    for (Enemy* enemy : {a, b}) {
        ScriptForm* form = Form(enemy);
        EXPECT_EQ(form->log.front(), "SetMotionLoop");
        EXPECT_EQ(form->motion, BankMotionAt(1));
        EXPECT_EQ(form->motionValue, 6) << "blend frames reach the form as whole frames";
        EXPECT_EQ(enemy->GetState(), 5);
    }
    // Without loop and blend the blend value falls back to 0, which also shows that the earlier 6
    // does not linger.
    EnemyMgr_SetMotion(2, kMotionBank, 0, 3);
    EXPECT_EQ(Form(a)->log.back(), "SetMotion");
    EXPECT_EQ(Form(a)->motionValue, 0);
    EXPECT_EQ(a->GetState(), 3);
    EnemyMgr_SetMotionOnly(2, kMotionBank, 1);
    EXPECT_EQ(a->GetState(), 3) << "the three-number form keeps the state";
    EXPECT_EQ(Form(a)->motion, BankMotionAt(1));
}

// The rows fit a factor of about 182.04443 units per degree with the fraction cut off: 90 degrees
// gives 16383.999 and is stored as 16383. Reading back multiplies by 0.005493164, so 90 comes back
// as about 89.9945. Rounding instead of cutting would shift nearly every row by one.
TEST_F(EnemyScriptEntriesTest, AnglesInDegreesTruncateInSinglePrecision) {
    Enemy* enemy = Create(1);
    const struct {
        float degrees;
        int32_t units;
    } cases[] = {{90, 16383}, {-90, -16383}, {45, 8191}, {360, 65535}, {0.5f, 91},
                 {1538.9375f, 280155},  // 280154.99999 in double precision
                 {1e30f, INT32_MIN}};
    for (const auto& row : cases) {
        // The same angle goes in with both signs, which shows that cutting works toward zero and
        // not downward: -90 gives -16383 and not -16384.
        EnemyMgr_SetRot(1, row.degrees, -row.degrees, 0);
        SceneNodeRotation angles;
        enemy->GetPathAngles(&angles);
        EXPECT_EQ(angles.x, row.units) << row.degrees;
        // Negating INT32_MIN overflows int32, so the row with 1e30 can be checked for x but not
        // for y.
        if (row.units != INT32_MIN) {
            EXPECT_EQ(angles.y, -row.units) << row.degrees;
        }
        EXPECT_FLOAT_EQ(EnemyMgr_GetRotX(1), float(row.units) * 0.005493164f) << row.degrees;
    }
}

// GetPos with a part adds the part's place to the enemy's, while GetBodyPartOffset leaves the
// enemy's own position out. For part 2 at (2, 4, 6) and the enemy at (10, 20, 30) that gives 12,
// 24 and 36.
TEST_F(EnemyScriptEntriesTest, PositionsOfTheEnemyAndItsBodyParts) {
    Enemy* enemy = Create(1);
    EnemyMgr_SetPos(1, 10, 20, 30);
    Frame();
    EXPECT_FLOAT_EQ(EnemyMgr_GetPosInWorldX(1), 10);
    EXPECT_FLOAT_EQ(EnemyMgr_GetPosInWorldY(1), 20);
    EXPECT_FLOAT_EQ(EnemyMgr_GetPosInWorldZ(1), 30);
    // The form answers part p at (p, 2p, 3p) relative to the enemy; -1 means part 0.
    EXPECT_FLOAT_EQ(EnemyMgr_GetPosX(1), 10);
    EXPECT_FLOAT_EQ(EnemyMgr_GetPosX(1, 2), 12);
    EXPECT_FLOAT_EQ(EnemyMgr_GetPosY(1, 2), 24);
    EXPECT_FLOAT_EQ(EnemyMgr_GetPosZ(1, 2), 36);
    EXPECT_FLOAT_EQ(EnemyMgr_GetBodyPartOffsetX(1, 3), 3);
    EXPECT_FLOAT_EQ(EnemyMgr_GetBodyPartOffsetY(1, 3), 6);
    EXPECT_FLOAT_EQ(EnemyMgr_GetBodyPartOffsetZ(1, 3), 9);
    EnemyMgr_SetRot(1, 0, 90, 0);
    Frame();
    // Part 1 lies at (1, 2, 3), and a quarter turn about y brings its z of 3 onto x. The stored
    // angle is 16383 units, about 0.0055 degrees short of 90, which leaves roughly 0.000096 of the
    // old x in the result, so the tolerance cannot be made much tighter.
    EXPECT_NEAR(EnemyMgr_GetPosX(1, 1), 10 + 3, 1e-4) << "the part turns with the enemy";
    (void)enemy;
}

// Placement calls with a number that is not finite (or a speed past its limit) are
// refused with a line naming the function and parameter; the enemy stays where and as it was.
TEST_F(EnemyScriptEntriesTest, HostilePlacementNumbersAreRefusedAndTheEnemyKeepsItsPlace) {
    Create(1);
    // The starting pose is not zero in any of the values checked below, so a call that wrote its
    // zeros would be noticed.
    EnemyMgr_SetPos(1, 1, 2, 3);
    EnemyMgr_SetRot(1, 0, 90, 0);
    Frame();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Most rows spoil a single number and leave the others valid, because a call has to be refused
    // as a whole. If SetPos with a NaN x still applied its z of 0, the check for z 3 would fail.
    const struct {
        std::function<void()> call;
        const char* named;
    } cases[] = {
        {[=] { EnemyMgr_SetPos(1, nan, 0, 0); }, "EnemySetPos x: nan refused"},
        {[=] { EnemyMgr_SetPos(1, 0, 0, -inf); }, "EnemySetPos z: -inf refused"},
        {[=] { EnemyMgr_SetRot(1, 0, nan, 0); }, "EnemySetRot y: nan refused"},
        {[=] { EnemyMgr_SetRot(1, -inf, 0, 0); }, "EnemySetRot x: -inf refused"},
        {[=] { EnemyMgr_SetPathFrame(1, nan); }, "EnemySetPathFrame frame: nan refused"},
        {[=] { EnemyMgr_SetPathSpeed(1, inf); }, "EnemySetPathSpeed speed: inf refused"},
        {[=] { EnemyMgr_SetMotionFrame(1, nan); }, "EnemySetMotionFrame frame: nan refused"},
        {[=] { EnemyMgr_SetMotionSpeed(1, nan); }, "EnemySetMotionSpeed speed: nan refused"},
        {[=] { EnemyMgr_SetFixSpeed(1, true, 0, nan, 0); }, "EnemySetFixSpeed y: nan refused"},
        {[=] { EnemyMgr_SetTrackYOffset(1, nan); }, "EnemySetTrackYOffset offset: nan refused"},
        {[=] { EnemyMgr_SetFollowPosOffset(1, nan, 0, 0); }, "EnemySetFollowPosOffset x: nan refused"},
        {[=] { EnemyMgr_SetFollowRotOffset(1, 0, 0, inf); }, "EnemySetFollowRotOffset z: inf refused"},
    };
    for (const auto& c : cases) {
        testsupport::PrintCapture capture;
        c.call();
        // A bad speed or follow offset may take effect only when the enemy is next updated, so a
        // frame has to pass before the position is read.
        Frame();
        EXPECT_NE(capture.Text().find(c.named), std::string::npos) << capture.Text();
        EXPECT_FLOAT_EQ(EnemyMgr_GetPosInWorldX(1), 1.0f) << c.named;
        EXPECT_FLOAT_EQ(EnemyMgr_GetPosInWorldZ(1), 3.0f) << c.named;
        // The tolerance covers the stored angle, which reads back as about 89.9945 and not as 90.
        EXPECT_NEAR(EnemyMgr_GetRotY(1), 90.0f, 0.01f) << c.named;
        EXPECT_TRUE(std::isfinite(EnemyMgr_GetPathFrame(1))) << c.named;
        EXPECT_TRUE(std::isfinite(EnemyMgr_GetMotionFrame(1))) << c.named;
    }
}

// Turns a point of the enemy's space into world space and hands the result to the script in three
// globals. The values travel as text inside a script statement, which is why precision, very long
// numbers and non-numbers need checks of their own.
TEST_F(EnemyScriptEntriesTest, SpaceToWorldAnswersThroughReturnValues) {
    Create(1);
    EnemyMgr_SetPos(1, 1, 2, 3);
    Frame();
    EnemyMgr_EnemySpaceToWorldSpace(1, 0.1234567f, 0, -5);
    // The sum 1.1234567 comes back as 1.123457, because six decimals survive the way through text.
    EXPECT_DOUBLE_EQ(GetScriptGlobalNumber("RETURN_VALUE1"), float(1.123457));
    EXPECT_FLOAT_EQ(GetScriptGlobalNumber("RETURN_VALUE2"), 2.0f);
    EXPECT_FLOAT_EQ(GetScriptGlobalNumber("RETURN_VALUE3"), -2.0f);
    // The enemy stands at x 1, so a point would give 5. With w 0 the position is left out and 4
    // remains.
    EnemyMgr_EnemySpaceToWorldSpace(1, 4, 0, 0, 0);
    EXPECT_FLOAT_EQ(GetScriptGlobalNumber("RETURN_VALUE1"), 4.0f) << "w 0: a direction, not moved";

    // Values whose text does not fit the statement, and values that are not numbers at all.
    const float huge = 3.0e38f;
    EnemyMgr_SetPos(1, 0, 0, 0);
    Frame();
    EnemyMgr_EnemySpaceToWorldSpace(1, huge, -huge, huge);
    EXPECT_FLOAT_EQ(GetScriptGlobalNumber("RETURN_VALUE1"), huge);
    EXPECT_FLOAT_EQ(GetScriptGlobalNumber("RETURN_VALUE2"), -huge);
    EXPECT_FLOAT_EQ(GetScriptGlobalNumber("RETURN_VALUE3"), huge) << "past the statement's end";
    // The position itself is finite and therefore accepted. Adding the same amount again gives
    // 6e38, which no float holds, so x becomes infinite while y and z must still arrive intact.
    EnemyMgr_SetPos(1, huge, 0, 0);
    Frame();
    EnemyMgr_EnemySpaceToWorldSpace(1, huge, 7, 8);
    EXPECT_TRUE(std::isinf(GetScriptGlobalNumber("RETURN_VALUE1"))) << "the sum overflows";
    EXPECT_FLOAT_EQ(GetScriptGlobalNumber("RETURN_VALUE2"), 7.0f);
    EXPECT_FLOAT_EQ(GetScriptGlobalNumber("RETURN_VALUE3"), 8.0f);
}

// Follows one enemy through percent damage, the damage switch and an explosion; the steps depend
// on the hit points left by the one before. Two further enemies then cover an explosion in a dead
// state and the pose rules under fixed speed.
TEST_F(EnemyScriptEntriesTest, DamageExplosionAndFixedSpeed) {
    Enemy* enemy = Create(1);
    enemy->SetMaxHitPoints(100);
    enemy->SetHitPoints(100);
    EnemyMgr_SetDamagePercent(1, 50);
    EXPECT_FLOAT_EQ(EnemyMgr_GetHP(1), 50);
    EXPECT_TRUE(EnemyMgr_IsHurt(1));
    enemy->SetHitPoints(40);
    // With 40 left, a 50 percent hit would end below 30 whether it is taken from the maximum or
    // from what remains. The third number stops it at 30.
    EnemyMgr_SetDamagePercent(1, 50, 30);
    EXPECT_FLOAT_EQ(EnemyMgr_GetHP(1), 30) << "the floor holds";
    // Switching damage off blocks SetDamage but not ForceReduceHpToPercent, which sets the hit
    // points to 20 percent of the maximum 100.
    EnemyMgr_SetEnableDamage(1, false);
    EnemyMgr_SetDamage(1, 10);
    EXPECT_FLOAT_EQ(EnemyMgr_GetHP(1), 30);
    EnemyMgr_ForceReduceHpToPercent(1, 20);
    EXPECT_FLOAT_EQ(EnemyMgr_GetHP(1), 20) << "even while not killable";
    EnemyMgr_ForceDie(1);
    EXPECT_FLOAT_EQ(EnemyMgr_GetHP(1), 20) << "ForceDie changes nothing";
    // Damage is switched back on so that the explosion meets an enemy that can be killed.
    EnemyMgr_SetEnableDamage(1, true);
    EnemyMgr_Explode(1, 2);
    // The double negative passes exactly when IsDefeated answers true.
    EXPECT_FALSE(EnemyMgr_IsDefeated(1) == false);
    EXPECT_EQ(Form(enemy)->explodedKind, 2);

    Enemy* fallen = Create(2);
    fallen->GetForm()->ForceState(enemy::EFS_FALLEN);
    EnemyMgr_Explode(2, 1);
    // The form starts with kind -1, so -1 here means that it was never told to explode, although
    // the hit points still drop to 0.
    EXPECT_EQ(Form(fallen)->explodedKind, -1) << "a dead form is not exploded";
    EXPECT_FLOAT_EQ(fallen->GetHitPoints(), 0) << "but takes the full damage";

    Create(3);
    // The velocity is stored with w 1 next to the three given components.
    EnemyMgr_SetFixSpeed(3, true, 1, 2, 3);
    KaVector v;
    g_EnemyMgr->Find(3)->GetMoveVelocity(&v);
    EXPECT_FLOAT_EQ(v.x, 1);
    EXPECT_FLOAT_EQ(v.y, 2);
    EXPECT_FLOAT_EQ(v.z, 3);
    EXPECT_FLOAT_EQ(v.w, 1);
    EXPECT_EQ(EnemyMgr_GetPose(3), -1) << "moving";
    // With no pose set, GetPose goes by movement: -1 while a fixed speed is on, a stand pose once
    // it is off. EnableNewStandPose then swaps which stand pose is given, and a pose set by hand
    // takes precedence over both.
    EnemyMgr_SetFixSpeed(3, false);
    EXPECT_EQ(EnemyMgr_GetPose(3), enemy::ENEMY_POSE_SLANT_STAND);
    EnemyMgr_EnableNewStandPose(3, true);
    EXPECT_EQ(EnemyMgr_GetPose(3), enemy::ENEMY_POSE_NEW_SLANT_STAND);
    EnemyMgr_SetPose(3, 6);
    EXPECT_EQ(EnemyMgr_GetPose(3), 6);
}

// The impact starts as the forward axis (0, 0, strength) and is turned by the three angles in
// degrees. A yaw of 90 with strength 2 gives (2, 0, 0), and a pitch of 90 with strength 3 gives
// (0, -3, 0).
TEST_F(EnemyScriptEntriesTest, ImpactDirectionFromTheThreeAngles) {
    Enemy* enemy = Create(1);
    const struct {
        float rx, ry, rz, strength;
        float x, y, z;
    } cases[] = {
        {0, 0, 0, 2, 0, 0, 2},
        {0, 90, 0, 2, 2, 0, 0},
        {90, 0, 0, 3, 0, -3, 0},
        {0, 0, 90, 1, 0, 0, 1},  // roll leaves the forward axis alone
    };
    for (const auto& row : cases) {
        EnemyMgr_Impact(1, row.rx, row.ry, row.rz, row.strength, 7.5f);
        const float* v = enemy->GetForm()->GetImpactVector();
        // The tolerance is tight enough to show that these angles are not cut to the units SetRot
        // stores: a yaw of 16383 units would leave about 0.00019 on z for strength 2.
        EXPECT_NEAR(v[0], row.x, 1e-5) << row.rx << " " << row.ry;
        EXPECT_NEAR(v[1], row.y, 1e-5) << row.rx << " " << row.ry;
        EXPECT_NEAR(v[2], row.z, 1e-5) << row.rx << " " << row.ry;
        EXPECT_FLOAT_EQ(enemy->GetForm()->GetImpactParameter(), 7.5f);
    }
}

// The arguments arrive in a different order from the fields they fill, so the numbers are all
// different and a swapped pair would be noticed. The form of the call for a single enemy has no
// movement argument, which is why move stays 0.
TEST_F(EnemyScriptEntriesTest, AttackMarkArgumentsFillTheDescription) {
    Enemy* enemy = Create(1);
    EnemyMgr_CreateAttackMark(1, 0x10003, 13, 250, 4, 5, 140, 0.9f, 2500, true, 6, true, true, 0.25f);
    const ScriptForm* form = Form(enemy);
    EXPECT_EQ(form->markPart, 0x10003);
    // A reference into the form, not a copy: the second creation below overwrites what it shows,
    // so all checks of the first mark have to come before it.
    const AttackMarkInfo& got = form->markInfo;
    EXPECT_EQ(got.type, 13);
    EXPECT_EQ(got.move, 0);
    EXPECT_FLOAT_EQ(got.hp, 250);
    EXPECT_FLOAT_EQ(got.gaugeHp, 6);
    EXPECT_FLOAT_EQ(got.appearDelay, 4);
    EXPECT_FLOAT_EQ(got.invulnerableTime, 5);
    EXPECT_FLOAT_EQ(got.timeLimit, 140);
    EXPECT_FLOAT_EQ(got.radius, 0.9f);
    EXPECT_EQ(got.score, 2500);
    EXPECT_EQ(got.ownCollision, 1);
    EXPECT_EQ(got.spare, 1);
    EXPECT_EQ(got.cooperation, 1);
    EXPECT_FLOAT_EQ(form->markExtra, 0.25f);
    EXPECT_EQ(enemy->GetLastAttackMarkInfo().score, 2500) << "the enemy keeps a copy";

    // The last two arguments are left out here. After the first mark had 1 and 0.25, the zeros
    // show that defaults are written and that no old values remain.
    EnemyMgr_CreateAttackMark(1, 2, 3, 10, 0, 0, 100, 1, 300, false, -1, false);
    EXPECT_EQ(form->markInfo.cooperation, 0) << "defaults";
    EXPECT_FLOAT_EQ(form->markExtra, 0.0f);
    // The mark sits on part 2. Asking without a part uses the default one, which has no mark, so
    // the same enemy answers yes and no.
    EXPECT_TRUE(EnemyMgr_IsAttackMarkExist(1, 2));
    EXPECT_FALSE(EnemyMgr_IsAttackMarkExist(1));

    // The link form: movement is argument 4; hold time, marker flag and bonus are 0.
    EnemyMgr_CreateAttackMarkLink(77, 1, 3, 2, 150, 3, 120, 0.8f, 900, true, 5, 0.5f);
    ASSERT_TRUE(EnemyMgr_IsAttackMarkLinkExist(77));
    // Read in full before RemoveAttackMarkLink, after which the manager no longer has the mark.
    const AttackMarkInfo& link = g_EnemyMgr->GetLinkMark(77)->GetInfo();
    EXPECT_EQ(link.type, 3);
    EXPECT_EQ(link.move, 2);
    EXPECT_FLOAT_EQ(link.gaugeHp, 5);
    EXPECT_FLOAT_EQ(link.appearDelay, 3);
    EXPECT_FLOAT_EQ(link.invulnerableTime, 0);
    EXPECT_FLOAT_EQ(link.timeLimit, 120);
    EXPECT_FLOAT_EQ(link.radius, 0.8f);
    EXPECT_EQ(link.score, 900);
    EXPECT_EQ(link.ownCollision, 1);
    EXPECT_EQ(link.spare, 0);
    EXPECT_EQ(link.cooperation, 0);
    EXPECT_FALSE(EnemyMgr_IsAttackMarkLinkDefeated(77));
    EnemyMgr_RemoveAttackMarkLink(77);
    EXPECT_FALSE(EnemyMgr_IsAttackMarkLinkExist(77));

    // Without colours the border gets its defaults, 1.0 for the first value and 0.8 for the
    // fourth.
    EnemyMgr_CreateHighlightBorder(1);
    EXPECT_FLOAT_EQ(form->border[0], 1.0f);
    EXPECT_FLOAT_EQ(form->border[3], 0.8f);
    EnemyMgr_CreateHighlightBorder(1, 0.5f, 0.25f, 0.125f, 2);
    // 0.125 has an exact binary form, so a detour through whole colour steps would be noticed.
    EXPECT_FLOAT_EQ(form->border[2], 0.125f) << "the border values stay fractions";
}

// Two enemies share the id so that switches for the first enemy can be told from those for all
// active ones. Shadows, reflection, refraction, sort group and drawing change the first; the glare
// switches, added colour and material offset change both.
TEST_F(EnemyScriptEntriesTest, DrawingSwitchesOfTheMainModel) {
    Enemy* a = Create(1);
    Enemy* b = Create(1);
    // The switches act on the entity of the main model, so both forms need a model before any of
    // them is called.
    for (Enemy* enemy : {a, b}) Form(enemy)->SetModel(new KaObject3D(m_Model), 1);
    EntityObj* main = a->GetEntity(0);
    EntityObj* second = b->GetEntity(0);

    EnemyMgr_SetEnableCastShadowOnBackground(1, true);
    EnemyMgr_SetEnableCastShadowOnCharacter(1, true);
    EnemyMgr_ReflectSet(1, true);
    EnemyMgr_RefractSet(1, true);
    EnemyMgr_SetSortGroup(1, 12);
    EXPECT_EQ(main->GetCastShadowList1(), 1);
    EXPECT_EQ(main->GetCastShadowList0(), 1);
    EXPECT_EQ(main->GetDrawInChannel0(), 1);
    EXPECT_EQ(main->GetDrawInChannel1(), 1);
    EXPECT_EQ(main->GetLayerOverride(), 1);
    EXPECT_EQ(main->GetLayerOverrideValue(), 12);
    EXPECT_EQ(second->GetDrawInChannel0(), 0) << "first-enemy switches leave the second";
    EXPECT_EQ(second->GetLayerOverride(), 0);

    EnemyMgr_SetEnableMaterialGlare(1, true);
    EnemyMgr_SetEnableRGBAddForMaterialGlare(1, true);
    EnemyMgr_SetRGBAddColor(1, 0.25f, 0.5f, 0.75f);
    EnemyMgr_SetMaterialOffset(1, 2, 3, 4);
    for (EntityObj* entity : {main, second}) {
        EXPECT_EQ(entity->GetChannel15Pass(), 1);
        EXPECT_EQ(entity->GetChannel15Highlight(), 1);
        EXPECT_FLOAT_EQ(entity->GetHighlightColor()[2], 0.75f);
        // The call passes three colour values; the fourth is filled in with 0.5.
        EXPECT_FLOAT_EQ(entity->GetHighlightColor()[3], 0.5f);
        // The material offset is kept in the entity's colour, so its second number, 3, is read
        // back from index 1.
        EXPECT_FLOAT_EQ(entity->GetColor()[1], 3);
    }

    EnemyMgr_SetEnableDraw(1, false);
    EXPECT_FALSE(a->GetNode()->IsEnabled());
    EXPECT_TRUE(b->GetNode()->IsEnabled());

    KaObject3D* object = main->GetObject3D();
    const int32_t nodes = object->GetNodeCount();
    // The last valid node is used, which tests the upper bound from the inside. Passing true sets
    // bit 0x4 of its flags and false clears it again.
    EnemyMgr_SetBodyPartEnableDraw(1, nodes - 1, true);
    // An assertion that stops the test, because the lines after it index this array.
    ASSERT_NE(object->GetNodeFlags(), nullptr);
    EXPECT_EQ(object->GetNodeFlags()[nodes - 1] & 0x4, 0x4);
    EnemyMgr_SetBodyPartEnableDraw(1, nodes - 1, false);
    EXPECT_EQ(object->GetNodeFlags()[nodes - 1] & 0x4, 0);
    // One past the end, a negative index and one far outside must write nothing. All flags are 0
    // after the clearing above, so a write to a wrong node would show in the loop.
    for (int32_t node : {nodes, -1, 1 << 20}) {
        EnemyMgr_SetBodyPartEnableDraw(1, node, true);
        for (int32_t i = 0; i < nodes; ++i) EXPECT_EQ(object->GetNodeFlags()[i], 0) << "node " << node;
    }
}

// Covers ids that lie outside the known types as well as 40, whose form is taken away for this
// test. The refusal must come before the old form is given up, so the enemy keeps its type.
TEST_F(EnemyScriptEntriesTest, TransformRefusesTypesWithoutAForm) {
    const testsupport::EmptiedFormSlot formless(40);
    Enemy* enemy = Create(1);
    for (int32_t type : {-1, 57, 1000, 40}) {
        testsupport::PrintCapture capture;
        EnemyMgr_Transform(1, type, -1);
        EXPECT_NE(capture.Text().find("EnemyTransform: no form for type id " + std::to_string(type)), std::string::npos)
            << capture.Text();
        EXPECT_EQ(enemy->GetTypeId(), kFormType);
        EXPECT_EQ(enemy->GetForm(), Form(enemy));
    }
}

// With checking on, entries report to the checker what a script asks for and mostly leave the
// enemies alone. Each row runs one entry and compares the hooks it called, in order and with their
// arguments; the end of the test then looks at the enemy itself to see what was changed.
TEST_F(EnemyScriptEntriesTest, TheCheckingModeReportsInsteadOfActing) {
    Enemy* enemy = Create(1);
    Form(enemy)->SetModel(new KaObject3D(m_Model), 1);
    EntityObj* main = enemy->GetEntity(0);
    testsupport::RecordingChecker checker;
    // Switched on only after the enemy has been created and given its model, since a creation in
    // this mode would merely be reported.
    CheckStageScriptMgr_SetEnabled(true);
    using Calls = std::vector<testsupport::RecordingChecker::Call>;
    struct Case {
        const char* name;
        std::function<void()> run;
        std::vector<std::pair<std::string, std::vector<double>>> reported;
    };
    // The recording checker answers GetEnemyTypeBank with 100 plus the type, so type 4 leads to
    // bank 104 and type 7 to 107 in the SetEntityBank call that follows. Rows with an empty list
    // must report nothing at all.
    const Case cases[] = {
        {"create", [] { EnemyMgr_CreateEnemyWithoutPath(2, 4); },
         {{"AddEntity", {2, 0}}, {"GetEnemyTypeBank", {4}}, {"SetEntityBank", {2, 104, 0}}}},
        {"create on a path", [] { EnemyMgr_CreateEnemy(2, 4, 20, 5); },
         {{"AddEntity", {2, 0}}, {"GetEnemyTypeBank", {4}}, {"SetEntityBank", {2, 104, 0}},
          {"SetEntityBank", {2, 20, 1}}}},
        {"remove", [] { EnemyMgr_RemoveEnemy(1); }, {{"RemoveEntity", {1}}}},
        {"force die", [] { EnemyMgr_ForceDie(1); }, {{"MarkEntityDead", {1}}}},
        {"damage", [] { EnemyMgr_SetDamage(1, 50); }, {{"FindEntity", {1, 0}}}},
        {"explode", [] { EnemyMgr_Explode(1); }, {{"FindEntity", {1, 0}}}},
        {"created?", [] { EnemyMgr_IsCreated(1); }, {{"FindEntity", {1, 1}}}},
        {"motion", [] { EnemyMgr_SetMotion(1, 30, 2, 3); }, {{"SetEntityBank", {1, 30, 1}}}},
        {"path", [] { EnemyMgr_SetPath(1, 31, 2); }, {{"SetEntityBank", {1, 31, 2}}}},
        {"transform", [] { EnemyMgr_Transform(1, 7, -1); }, {{"GetEnemyTypeBank", {7}}, {"SetEntityBank", {1, 107, 0}}}},
        {"unmount", [] { EnemyMgr_Unmount(1, 6); }, {{"RemoveEquipment", {1, 6}}}},
        {"reset path", [] { EnemyMgr_ResetPath(1); }, {}},
        {"sort group", [] { EnemyMgr_SetSortGroup(1, 9); }, {}},
        {"glare", [] { EnemyMgr_SetEnableMaterialGlare(1, true); }, {{"FindEntity", {1, 0}}}},
        {"follow", [] { EnemyMgr_FollowEnemy(1, 3); }, {{"FindEntity", {1, 0}}, {"FindEntity", {3, 0}}}},
    };
    for (const Case& row : cases) {
        // The checker keeps its calls across rows, so the ones belonging to this row start at the
        // old count.
        const size_t before = checker.Calls().size();
        row.run();
        const Calls& calls = checker.Calls();
        // Also catches extra reports, and stops the test before the loop could index past the
        // recorded calls.
        ASSERT_EQ(calls.size() - before, row.reported.size()) << row.name << ": " << calls.back().hook;
        for (size_t i = 0; i < row.reported.size(); ++i) {
            EXPECT_EQ(calls[before + i].hook, row.reported[i].first) << row.name;
            EXPECT_EQ(calls[before + i].arguments, row.reported[i].second) << row.name;
        }
    }
    EXPECT_EQ(EnemyMgr_MountPFB(1, 2, 1, 0), 3) << "the checker's equipment index";
    EXPECT_EQ(EnemyMgr_MountMDL(1, 2, 1, 0), 3);
    // Queries do not look at the real enemy in this mode: it is alive and has a type, yet the
    // answers are special id 0, type -1 and dead.
    EXPECT_EQ(EnemyMgr_GetSpecialId(1), 0);
    EXPECT_EQ(EnemyMgr_GetType(1), -1);
    EXPECT_TRUE(EnemyMgr_IsDead(1));
    // From here on the record and the form are read directly, to compare them with the state
    // before the rows ran.
    CheckStageScriptMgr_SetEnabled(false);

    EXPECT_FLOAT_EQ(enemy->GetHitPoints(), enemy->GetMaxHitPoints()) << "no damage, no explosion";
    EXPECT_EQ(Form(enemy)->explodedKind, -1);
    EXPECT_EQ(Form(enemy)->motionCalls, 0);
    EXPECT_FALSE(enemy->IsFinished()) << "not removed";
    EXPECT_EQ(g_EnemyMgr->Find(2), nullptr) << "not created";
    EXPECT_EQ(main->GetLayerOverrideValue(), 9) << "the sort group acts without asking";
    EXPECT_EQ(main->GetChannel15Pass(), 1) << "the glare switch reports and acts";
}
