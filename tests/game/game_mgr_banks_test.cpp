/*
 * Covers two jobs of the game manager: reading a stage's list of sound banks from Lua tables, and
 * keeping the automatic test's stage number in a text file. Bank rows are read through the
 * script's eval function, and a row that cannot be read is left out without losing the rows after
 * it. The stage file is read, clamped and then moved on by one with an exit request. Fixed-seed
 * damage tests feed both readers broken input.
 */
#include "game/game_mgr_banks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

extern "C" {
#include <lua.h>
}

#include "app/app_exit.h"
#include "game/script_mgr.h"
#include "support/framework/print_capture.h"
#include "support/game/config_scripts_fixture.h"
#include "support/ui2d/seeded_mutator.h"

namespace {

// eval resolves a bank-name global and fails on an unknown name.
const std::string kBankEval =
    "BANK_A = 10\nBANK_B = 11\nBANK_C = 12\n"
    "function eval(v)\n"
    "  if type(v) == 'string' then local b = _G[v]; if b == nil then error('no bank ' .. v) end; return b end\n"
    "  return v\n"
    "end\n";
// Seven entries, of which five are usable. The last row tests conversion, as its fields have other
// types than the ones expected.
const std::string kBankTable =
    "BankList_Stage1 = {\n"
    "  { 'BANK_A', false, 0, 0 },\n"
    "  { 'BANK_B', true, 2, -1 },\n"
    "  { 'BANK_C', true, -1, 3 },\n"
    "  { 7, false, 1, 0 },\n"
    "  'not a row',\n"
    "  { 'BANK_MISSING', false, 0, 0 },\n"
    "  { 8.9, 1, '2', 4.5 },\n"
    "}\n";
// Has to stay below the two strings it joins, because namespace-scope objects in one file are
// initialised from top to bottom.
const std::string kBankLists = kBankEval + kBankTable;

// Each test gets a fresh Lua state, so lists and a replaced eval do not carry over.
class GameMgrBanks : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ScriptMgr_Init()); }
    void TearDown() override { ScriptMgr_Release(); }
    static lua_State* Lua() { return ScriptMgr_GetLuaState(); }
};

TEST_F(GameMgrBanks, RowsAreReadThroughTheLuaApi) {
    ASSERT_TRUE(RunScriptStdString(kBankLists));
    const int32_t top = lua_gettop(Lua());
    const std::vector<GameBankRow> rows = GmMgr_ReadStageBankRows(Lua(), 0);
    // The reader must leave the Lua stack at its old height, also when a row fails halfway.
    EXPECT_EQ(lua_gettop(Lua()), top);
    ASSERT_EQ(rows.size(), 5u);  // the string row and the failing eval give none
    // The row { 8.9, 1, '2', 4.5 } becomes { 8, true, 2, 4 }: fractions are cut off, 1 counts as
    // true in Lua, and the numeric string converts.
    const GameBankRow expected[] = {{10, false, 0, 0}, {11, true, 2, -1}, {12, true, -1, 3}, {7, false, 1, 0},
                                    {8, true, 2, 4}};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].bank, expected[i].bank) << i;
        EXPECT_EQ(rows[i].hasRange, expected[i].hasRange) << i;
        EXPECT_EQ(rows[i].firstScene, expected[i].firstScene) << i;
        EXPECT_EQ(rows[i].lastScene, expected[i].lastScene) << i;
    }
}

TEST_F(GameMgrBanks, AMissingListGivesNoRowsWhateverTheSharedGlobalHolds) {
    // Plants a stale 3 in a global that must not be mistaken for a row count.
    ASSERT_TRUE(RunScriptStdString(std::string(kBankLists) + "STAGE_BANK_INFO_RETURN_VALUE = 3\n"));
    // Stages 1 to 3 are valid but have no list here; -1 and 4 are outside the range. Stage 0 would
    // find BankList_Stage1.
    for (int32_t stage : {1, 2, 3, -1, 4}) EXPECT_TRUE(GmMgr_ReadStageBankRows(Lua(), stage).empty()) << stage;
    EXPECT_TRUE(GmMgr_ReadStageBankRows(nullptr, 0).empty());
    ASSERT_TRUE(RunScriptString("BankList_Stage2 = 5\nBankList_Stage3 = { }\n"));
    EXPECT_TRUE(GmMgr_ReadStageBankRows(Lua(), 1).empty());
    EXPECT_TRUE(GmMgr_ReadStageBankRows(Lua(), 2).empty());
}

// The wrapper loops forever for BANK_B only. The instruction limit ends that one call with a
// message, and BANK_C is still read afterwards, so the result is 10 and 12.
TEST_F(GameMgrBanks, AnEvalThatNeverReturnsIsStoppedAndItsRowSkipped) {
    ASSERT_TRUE(RunScriptStdString(kBankEval +
                                   "local plain = eval\n"
                                   "function eval(v) if v == 'BANK_B' then while true do end end return plain(v) end\n"
                                   "BankList_Stage1 = { { 'BANK_A', false, 0, 0 }, { 'BANK_B', false, 0, 0 },"
                                   " { 'BANK_C', false, 0, 0 } }\n"));
    testsupport::PrintCapture capture;
    const std::vector<GameBankRow> rows = GmMgr_ReadStageBankRows(Lua(), 0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].bank, 10);
    EXPECT_EQ(rows[1].bank, 12);
    EXPECT_NE(capture.Text().find("BankList: [string"), std::string::npos) << capture.Text();
    EXPECT_NE(capture.Text().find("script stopped: more than 100000000 instructions"), std::string::npos)
        << capture.Text();
}

TEST(GameMgrBankRows, SceneRanges) {
    struct Case {
        GameBankRow row;
        int32_t scene;
        bool applies;
    };
    // With a range, both ends are inclusive and -1 leaves an end open: (2, -1) starts at scene 2
    // and (-1, 3) ends at 3. Without a range the scene is not matched: firstScene 0 applies in
    // scene 7, while firstScene 1 does not apply even in scene 1.
    const Case cases[] = {
        {{1, true, 2, -1}, 1, false}, {{1, true, 2, -1}, 2, true},  {{1, true, 2, -1}, 9, true},
        {{1, true, -1, 3}, 0, true},  {{1, true, -1, 3}, 3, true},  {{1, true, -1, 3}, 4, false},
        {{1, true, 1, 2}, 0, false},  {{1, true, 1, 2}, 2, true},   {{1, true, -1, -1}, 5, true},
        {{1, false, 0, 9}, 7, true},  {{1, false, 1, 9}, 1, false}, {{1, false, -3, 0}, 0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GmMgr_BankRowApplies(c.row, c.scene), c.applies)
            << c.row.hasRange << " " << c.row.firstScene << " " << c.row.lastScene << " @" << c.scene;
    }
}

TEST_F(GameMgrBanks, DamagedListsAreReadWithoutHarm) {
    // The fixed seed makes a failing round repeatable.
    testsupport::SeededMutator mutator(0x5EED73u);
    for (int32_t round = 0; round < 300; ++round) {
        // Clears the list and restores eval, since the previous round may have left either in an
        // odd state; a copy that does not parse then gives no rows.
        ASSERT_TRUE(RunScriptStdString("BankList_Stage1 = nil\n" + kBankEval));
        const std::string damaged = mutator.Damage(kBankTable, 3, 0, round % 3 == 0);
        RunScriptStdString(damaged);  // most copies do not parse; those that do define odd tables
        const int32_t top = lua_gettop(Lua());
        const std::vector<GameBankRow> rows = GmMgr_ReadStageBankRows(Lua(), 0);
        // The undamaged table has seven entries, the upper limit expected for any damaged copy.
        EXPECT_LE(rows.size(), 7u) << round;
        EXPECT_EQ(lua_gettop(Lua()), top) << round;
    }
}

class GameMgrAutoTestStage : public testing::Test {
protected:
    // The exit request outlives a single test, so it is cleared to keep later tests from seeing
    // it.
    void TearDown() override { App_ClearExitRequestForTest(); }
    std::string WriteStage(const std::string& text) { return folder.Write("autoteststage.txt", text); }
    testsupport::ConfigScriptsFixture folder;
};

// Numbers are clamped to stages 0 to 3, even those too long for an integer, and -1 stands for a
// missing file or text with no number.
TEST_F(GameMgrAutoTestStage, ReadClampsAndRefusesNonNumbers) {
    EXPECT_EQ(GmMgr_ReadAutoTestStage(GmMgr_AutoTestStagePath()), -1);  // missing
    struct Case {
        const char* text;
        int32_t stage;
    };
    const Case cases[] = {{"2\n", 2}, {"0", 0}, {"7", 3}, {"-5\n", 0}, {"abc", -1},
                          {"", -1},   {"  1", 1}, {"99999999999999999999999", 3}, {"-99999999999999999999", 0}};
    for (const Case& c : cases) EXPECT_EQ(GmMgr_ReadAutoTestStage(WriteStage(c.text)), c.stage) << c.text;
}

TEST_F(GameMgrAutoTestStage, AdvanceWritesTheNextStageAndRequestsTheExit) {
    struct Case {
        const char* before;  // null: no file
        int32_t current;
        const char* after;
    };
    // The next stage is one higher and wraps from 3 to 0. A number in the file wins over the
    // current stage after clamping: -4 becomes 0, so 1 is written. Without a usable number the
    // current stage counts: x with 2 gives 3, and -1 is treated as 0 and gives 1.
    const Case cases[] = {{"1", 0, "2\n"}, {"3", 0, "0\n"}, {"-4", 2, "1\n"}, {"x", 2, "3\n"}, {nullptr, 3, "0\n"},
                          {nullptr, -1, "1\n"}};
    for (const Case& c : cases) {
        // Removes the file the previous case wrote, so that the null cases really start without
        // one.
        std::remove(GmMgr_AutoTestStagePath().c_str());
        if (c.before != nullptr) WriteStage(c.before);
        // Cleared for each case, so the check below proves that this call made the request.
        App_ClearExitRequestForTest();
        GmMgr_AdvanceAutoTestStage(c.current);
        std::ifstream in(GmMgr_AutoTestStagePath());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, c.after) << (c.before != nullptr ? c.before : "(none)") << " " << c.current;
        EXPECT_TRUE(App_IsExitRequested());
    }
}

TEST_F(GameMgrAutoTestStage, DamagedFilesGiveAStageOrNone) {
    testsupport::SeededMutator mutator(73u);
    for (int32_t round = 0; round < 200; ++round) {
        const int32_t stage = GmMgr_ReadAutoTestStage(WriteStage(mutator.Damage("2\n", 2, 0, round % 2 == 0)));
        EXPECT_GE(stage, -1);
        EXPECT_LE(stage, 3);
    }
}

}  // namespace
