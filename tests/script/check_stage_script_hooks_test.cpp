// The checking-mode switch and the hooks, with and without a checker.
#include "script/check/check_stage_script_mgr.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "support/script/recording_checker.h"

namespace {

using testsupport::RecordingChecker;

// Every hook once, with distinct arguments; the answers joined into one text.
std::string CallEveryHook() {
    // The arguments count up from 11 to 25, apart from the flags and the slot number, so a swapped
    // or misrouted argument shows in the recorded calls. The call order must match the expected
    // table of the recording test.
    std::string answers;
    auto add = [&answers](const std::string& part) { answers += part + ";"; };
    CheckStageScriptMgr_CheckBankLoaded(11);
    add(CheckStageScriptMgr_FindEntity(12, true) != nullptr ? "record" : "null");
    add(CheckStageScriptMgr_AddEntity(13, false) != nullptr ? "record" : "null");
    CheckStageScriptMgr_SetEntityBank(14, 15, 2);
    add(std::to_string(CheckStageScriptMgr_AddEquipment(16, 17)));
    CheckStageScriptMgr_RemoveEquipment(18, 1);
    CheckStageScriptMgr_RemoveEntity(19);
    CheckStageScriptMgr_MarkEntityDead(20);
    add(CheckStageScriptMgr_IsEntityDead(21) ? "dead" : "alive");
    CheckStageScriptMgr_OnBankUnload(22);
    CheckStageScriptMgr_SetSceneNo(23);
    add(std::to_string(CheckStageScriptMgr_GetEnemyTypeBank(24)));
    add(std::to_string(CheckStageScriptMgr_GetArticleTypeBank(25)));
    add(std::to_string(CheckStageScriptMgr_GetFrameCount()));
    // std::to_string prints a floating-point value with six decimals, hence 0.000000 and 12.500000
    // in the expected answers.
    add(std::to_string(CheckStageScriptMgr_GetGameTime()));
    add(std::to_string(CheckStageScriptMgr_GetRealTime()));
    add(std::to_string(CheckStageScriptMgr_GetStageIndex()));
    add(std::to_string(CheckStageScriptMgr_GetPartIndex()));
    return answers;
}

// One entry for each hook that returns something, in call order: no records, equipment ID -1, not
// dead, and zeros for the rest. The part index is 0 here, unlike the -1 a checker reports before a
// part is chosen.
const char kNeutralAnswers[] = "null;null;-1;alive;0;0;0;0.000000;0.000000;0;0;";

TEST(CheckStageScriptHooks, TheModeIsOffUnlessSwitchedOn) {
    EXPECT_FALSE(CheckStageScriptMgr_IsEnabled());
    EXPECT_FALSE(CheckStageScriptMgr_QueryEnabled());
    CheckStageScriptMgr_SetEnabled(true);
    EXPECT_TRUE(CheckStageScriptMgr_IsEnabled());
    EXPECT_TRUE(CheckStageScriptMgr_QueryEnabled());
    // The switch is shared by the whole program, so it is turned off again for the tests that
    // expect the default.
    CheckStageScriptMgr_SetEnabled(false);
    EXPECT_FALSE(CheckStageScriptMgr_QueryEnabled());
}

TEST(CheckStageScriptHooks, WithoutACheckerEveryHookGivesItsNeutralAnswer) {
    // The neutral answers hold only while no checker is registered, so one left over from another
    // test stops this one here.
    ASSERT_EQ(CheckStageScriptMgr_GetChecker(), nullptr);
    EXPECT_EQ(CallEveryHook(), kNeutralAnswers);
    // Switching the mode on creates no checker.
    CheckStageScriptMgr_SetEnabled(true);
    EXPECT_EQ(CallEveryHook(), kNeutralAnswers);
    CheckStageScriptMgr_SetEnabled(false);
}

TEST(CheckStageScriptHooks, ACheckerReceivesEveryHookUntilItIsDestroyed) {
    // Constructing the checker registers it. The hooks reach it although this test does not switch
    // checking mode on, so forwarding depends on the registration and not on the mode.
    auto checker = std::make_unique<RecordingChecker>();
    EXPECT_EQ(CheckStageScriptMgr_GetChecker(), checker.get());
    EXPECT_EQ(CheckStageScriptMgr_FindEntity(1, false), &checker->Entity());
    const std::string answers = CallEveryHook();
    // The frame count is 2 to the power of 40, which does not fit in 32 bits, so a hook that
    // narrowed it would give a different answer.
    EXPECT_EQ(answers, "record;record;3;dead;124;225;1099511627776;12.500000;13.250000;3;2;");

    struct Expected {
        const char* hook;
        std::vector<double> arguments;
    };
    // The table starts with the direct FindEntity call above, followed by the 18 calls of
    // CallEveryHook. Flags are recorded as 0 or 1.
    const Expected expected[] = {
        {"FindEntity", {1, 0}},        {"CheckBankLoaded", {11}},    {"FindEntity", {12, 1}},
        {"AddEntity", {13, 0}},        {"SetEntityBank", {14, 15, 2}}, {"AddEquipment", {16, 17}},
        {"RemoveEquipment", {18, 1}},  {"RemoveEntity", {19}},       {"MarkEntityDead", {20}},
        {"IsEntityDead", {21}},        {"OnBankUnload", {22}},       {"SetSceneNo", {23}},
        {"GetEnemyTypeBank", {24}},    {"GetArticleTypeBank", {25}}, {"GetFrameCount", {}},
        {"GetGameTime", {}},           {"GetRealTime", {}},          {"GetStageIndex", {}},
        {"GetPartIndex", {}},
    };
    // The sizes must agree before the loop indexes both lists together.
    ASSERT_EQ(checker->Calls().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].hook);
        EXPECT_EQ(checker->Calls()[i].hook, expected[i].hook);
        EXPECT_EQ(checker->Calls()[i].arguments, expected[i].arguments);
    }

    checker.reset();
    EXPECT_EQ(CheckStageScriptMgr_GetChecker(), nullptr);
    EXPECT_EQ(CallEveryHook(), kNeutralAnswers);
}

// A newer checker takes over the registration while the older one still exists. Destroying the
// older one may clear the registration only if it still points to itself; otherwise the hooks
// would lose the second checker.
TEST(CheckStageScriptHooks, DestroyingAReplacedCheckerKeepsTheCurrentOne) {
    auto first = std::make_unique<RecordingChecker>();
    auto second = std::make_unique<RecordingChecker>();
    EXPECT_EQ(CheckStageScriptMgr_GetChecker(), second.get());
    first.reset();
    EXPECT_EQ(CheckStageScriptMgr_GetChecker(), second.get());
    CheckStageScriptMgr_RemoveEntity(5);
    // The single recorded call shows that the hook still reaches the second checker after the
    // first is gone.
    EXPECT_EQ(second->Calls().size(), 1u);
    second.reset();
    EXPECT_EQ(CheckStageScriptMgr_GetChecker(), nullptr);
}

TEST(CheckStageScriptHooks, ANewTrackedEntityTracksNothing) {
    const TrackedEntity entity;
    // An unused bank slot holds -1, so a slot left at 0 would not count as empty here.
    for (int32_t bank : entity.banks) EXPECT_EQ(bank, -1);
    EXPECT_EQ(entity.equipment, nullptr);
    EXPECT_FALSE(entity.dead);
}

}  // namespace
