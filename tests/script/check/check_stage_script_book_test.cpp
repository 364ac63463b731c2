// The checker's entity book and report lines, over a script manager whose scripts define the
// helpers the checker calls, and banks loaded through the job manager.
#include "script/check/check_stage_script_book.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "game/data_mgr.h"
#include "game/job_mgr.h"
#include "game/script_mgr.h"
#include "script/check/check_stage_script_bank_tables.h"
#include "script/check/check_stage_script_report.h"
#include "support/game/bank_fixture.h"

namespace {

using testsupport::BankEntry;
using testsupport::BankFolder;
using testsupport::PlainPayload;

constexpr int32_t kLoadedBank = 16;    // E01
constexpr int32_t kOtherLoaded = 22;   // E08
// Must stay out of the loop in SetUp, as the tests use it to provoke the "unloaded" reports.
constexpr int32_t kUnloadedBank = 17;  // E02

// The fixed line number 42 appears in the expected report lines. LogPrintToConsole collects its
// text in a table instead of printing it, so a test can count the calls and the captured output
// stays free of them.
const char kHelpers[] =
    "CURRENT_LINE = 42\n"
    "LOGGED = {}\n"
    "function GetStageScriptCurrentLine() return CURRENT_LINE end\n"
    "function LogPrintToConsole(text) LOGGED[#LOGGED + 1] = text end\n";

// Each test has its own book, while the script manager and the loaded banks are reached through
// global functions. SetUp prepares those and TearDown releases the script manager again.
class CheckStageScriptBookTest : public ::testing::Test {
protected:
    // Loading goes through jobs, so the requests do nothing visible until RunUntilIdle has worked
    // them off. The text is cleared last, so that output from loading and from starting the
    // scripts does not turn up in the first Reports().
    void SetUp() override {
        for (int32_t bank : {kLoadedBank, kOtherLoaded}) {
            m_Banks.Write(bank, {{BankEntry("KMOT", PlainPayload(32))}});
            JobMgr_RequestLoadBank(bank, 0, 1);
        }
        m_Banks.RunUntilIdle();
        // Both conditions are checked up front, since a bank in the wrong state would make the
        // report tests fail in ways that are hard to read.
        ASSERT_TRUE(DataMgr_IsBankLoaded(kLoadedBank));
        ASSERT_FALSE(DataMgr_IsBankLoaded(kUnloadedBank));
        ASSERT_TRUE(ScriptMgr_Init());
        ASSERT_TRUE(RunScriptString(kHelpers));
        m_Banks.ClearText();
    }
    void TearDown() override { ScriptMgr_Release(); }

    // The report lines printed since the last call, one per element.
    std::vector<std::string> Reports() {
        std::vector<std::string> lines;
        const std::string text = m_Banks.Text();
        m_Banks.ClearText();
        size_t at = 0;
        // Each piece runs from "Script " to the end of its line, and the search resumes there, so
        // one line gives one element. If the last line has no newline, end is npos: the rest is
        // taken and the next search finds nothing.
        while ((at = text.find("Script ", at)) != std::string::npos) {
            const size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
            at = end;
        }
        return lines;
    }
    // The helper appends at #LOGGED + 1, so the table's length is the number of calls since SetUp.
    // Unlike Reports(), reading it does not start the count again. The table is popped to leave
    // the Lua stack as it was.
    int LoggedCount() {
        lua_State* state = ScriptMgr_GetLuaState();
        lua_getglobal(state, "LOGGED");
        const int count = static_cast<int>(lua_objlen(state, -1));
        lua_pop(state, 1);
        return count;
    }

    BankFolder m_Banks;
    CheckStageScriptBook m_Book;
};

// Builds a complete report line. The tests compare whole lists of such lines, so an extra, missing
// or reordered report fails too.
std::string Error(const std::string& message) {
    return "Script ERROR in ' (Line:42 SceneNo:0)': " + message + " (MAY BE...)";
}
std::string Warning(const std::string& message) {
    return "Script WARNING in ' (Line:42 SceneNo:0)': " + message + " (MAY BE...)";
}

// Callable from Lua and from the test alike, since it does not use the state. It reports id 9
// where the outer report names id 7, which keeps the two apart in the output.
int ReportFromScript(lua_State*) {
    ReportStageScriptIssue(CHECK_STAGE_SCRIPT_LEVEL_ERROR, CHECK_STAGE_SCRIPT_ACCESS_MISSING_ENTITY, 9, 0, 0);
    return 0;
}

TEST_F(CheckStageScriptBookTest, AReportMadeWhileReportingPrintsNothingAndReturns) {
    lua_State* state = ScriptMgr_GetLuaState();
    lua_register(state, "ReportFromScript", ReportFromScript);
    // The line query itself misuses a checked function, as a hook would.
    ASSERT_TRUE(RunScriptString("function GetStageScriptCurrentLine() ReportFromScript() return CURRENT_LINE end"));
    // The report for 7 asks the script for the current line, and that function reports 9 before it
    // answers. If the inner report asked for the line in its turn, the two would call each other
    // without end. Only the line for 7 may appear.
    ReportStageScriptIssue(CHECK_STAGE_SCRIPT_LEVEL_ERROR, CHECK_STAGE_SCRIPT_ACCESS_MISSING_ENTITY, 7, 0, 0);
    EXPECT_EQ(Reports(), std::vector<std::string>{Error("Access inexistent 'Entity(ID:7)'.")});
    // Afterwards reports are made again.
    ASSERT_TRUE(RunScriptString("function GetStageScriptCurrentLine() return CURRENT_LINE end"));
    // The same inner report made on its own does print, so the block lasts only as long as the
    // outer report.
    ReportFromScript(state);
    EXPECT_EQ(Reports(), std::vector<std::string>{Error("Access inexistent 'Entity(ID:9)'.")});
}

TEST_F(CheckStageScriptBookTest, DuplicateCreationReplacesTheRecord) {
    // The record is read before the id is added again and not afterwards, because the second
    // AddEntity replaces it.
    TrackedEntity* first = m_Book.AddEntity(7, false);
    m_Book.SetEntityBank(7, kLoadedBank, 0);
    EXPECT_EQ(first->banks[0], kLoadedBank);
    EXPECT_TRUE(Reports().empty());

    TrackedEntity* second = m_Book.AddEntity(7, false);
    EXPECT_EQ(Reports(), std::vector<std::string>{Error("'Entity(ID:7)' is already exist.")});
    ASSERT_EQ(m_Book.Count(), 1);
    EXPECT_EQ(m_Book.At(0), second);
    // Bank slots start at -1. The bank stored in the first record is not carried over to the one
    // that replaces it.
    EXPECT_EQ(second->banks[0], -1);  // a fresh record

    // A quiet caller (the breakables) replaces silently.
    m_Book.AddEntity(7, true);
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(m_Book.Count(), 1);
}

TEST_F(CheckStageScriptBookTest, AddressingAndBankChecks) {
    m_Book.AddEntity(1, false);
    EXPECT_NE(m_Book.FindEntity(1, false), nullptr);
    EXPECT_EQ(m_Book.FindEntity(2, true), nullptr);
    EXPECT_TRUE(Reports().empty());  // quiet queries report nothing
    EXPECT_EQ(m_Book.FindEntity(2, false), nullptr);
    m_Book.CheckBankLoaded(kLoadedBank);
    // The number -1 stands for "no bank" and passes without a report.
    m_Book.CheckBankLoaded(-1);
    m_Book.CheckBankLoaded(kUnloadedBank);
    m_Book.SetEntityBank(3, kLoadedBank, 0);    // untracked
    m_Book.SetEntityBank(1, kUnloadedBank, 1);  // unloaded: not stored
    m_Book.SetEntityBank(1, kLoadedBank, 4);    // no such slot: nothing
    // The four lines come, in order, from FindEntity(2, false), the check of the unloaded bank,
    // the untracked entity 3 and the unloaded bank for entity 1. The calls in between that are
    // absent here must be silent.
    EXPECT_EQ(Reports(), (std::vector<std::string>{
                             Error("Access inexistent 'Entity(ID:2)'."),
                             Error("Access unloaded 'Bank(No:E02)'."),
                             Error("Access inexistent 'Entity(ID:3)'."),
                             Error("Access unloaded 'Bank(No:E02)'."),
                         }));
    const TrackedEntity* entity = m_Book.At(0);
    // Slot 1 is still empty too: an unloaded bank is reported and then not stored.
    for (int32_t slot = 0; slot < TRACKED_ENTITY_BANK_SLOTS; ++slot) EXPECT_EQ(entity->banks[slot], -1) << slot;
    // Each report ran the traceback and the line break through the scripts' printer.
    EXPECT_EQ(LoggedCount(), 2 * 4);
}

TEST_F(CheckStageScriptBookTest, EquipmentIndicesContinueFromTheLastEntry) {
    struct Case {
        const char* name;
        int32_t removed;
        int32_t next;
    };
    // The next index is that of the last remaining entry plus one. After 0, 1, 2, removing 2
    // leaves 1 at the end and gives 2 again, while removing 1 or 0 leaves 2 at the end and gives
    // 3. Counting the entries would give 2 in each case and hand out an index still in use.
    const Case cases[] = {{"the last removed", 2, 2}, {"a middle one removed", 1, 3}, {"the first removed", 0, 3}};
    for (const Case& c : cases) {
        m_Book.Clear();
        m_Book.AddEntity(5, false);
        for (int32_t expected = 0; expected < 3; ++expected)
            EXPECT_EQ(m_Book.AddEquipment(5, kLoadedBank), expected) << c.name;
        m_Book.RemoveEquipment(5, c.removed);
        EXPECT_EQ(m_Book.AddEquipment(5, kLoadedBank), c.next) << c.name;
    }
    EXPECT_TRUE(Reports().empty());
    // Both failures answer -1, which cannot be mistaken for an index, and each adds one error to
    // the list below.
    EXPECT_EQ(m_Book.AddEquipment(5, kUnloadedBank), -1);
    EXPECT_EQ(m_Book.AddEquipment(6, kLoadedBank), -1);
    // A missing piece of equipment on a known entity is only a warning, unlike the missing
    // entities and banks, which are errors.
    m_Book.RemoveEquipment(5, 9);
    m_Book.RemoveEquipment(6, 0);  // untracked: silent
    EXPECT_EQ(Reports(), (std::vector<std::string>{
                             Error("Access unloaded 'Bank(No:E02)'."),
                             Error("Access inexistent 'Entity(ID:6)'."),
                             Warning("Access inexistent 'Equipment(ID:9)' of 'Entity(ID:5)'."),
                         }));
}

TEST_F(CheckStageScriptBookTest, RemovalDeathAndClearing) {
    m_Book.AddEntity(1, false);
    m_Book.AddEquipment(1, kLoadedBank);
    m_Book.AddEntity(2, false);
    EXPECT_FALSE(m_Book.IsEntityDead(1));
    // Marking an entity dead changes the answer of IsEntityDead. The record itself goes when
    // RemoveEntity is called.
    m_Book.MarkEntityDead(1);
    m_Book.MarkEntityDead(9);  // untracked: nothing
    EXPECT_TRUE(m_Book.IsEntityDead(1));
    EXPECT_TRUE(m_Book.IsEntityDead(9));  // no record reads as dead
    m_Book.RemoveEntity(1);
    // Removing an id that is not tracked is accepted without a report, as the empty list below
    // shows.
    m_Book.RemoveEntity(9);
    EXPECT_TRUE(Reports().empty());
    ASSERT_EQ(m_Book.Count(), 1);
    EXPECT_EQ(m_Book.At(0)->id, 2);
    m_Book.Clear();
    EXPECT_EQ(m_Book.Count(), 0);
}

TEST_F(CheckStageScriptBookTest, AnUnloadReportsEachEntityOnceThenItsEquipment) {
    // Entity 3 holds the bank in slots 0 and 2 and must still be named once. Its equipment 0 and 2
    // use the bank as well, while equipment 1 and entity 4 use the other one and must not appear.
    m_Book.AddEntity(3, false);
    m_Book.SetEntityBank(3, kLoadedBank, 0);
    m_Book.SetEntityBank(3, kLoadedBank, 2);
    m_Book.AddEquipment(3, kLoadedBank);
    m_Book.AddEquipment(3, kOtherLoaded);
    m_Book.AddEquipment(3, kLoadedBank);
    m_Book.AddEntity(4, false);
    m_Book.SetEntityBank(4, kOtherLoaded, 1);
    m_Book.OnBankUnload(kLoadedBank);
    m_Book.OnBankUnload(-1);  // empty slots are nobody's bank
    // The entity comes first, then its equipment by rising index. Equipment keeps its own index in
    // the message, so 0 is followed by 2.
    EXPECT_EQ(Reports(), (std::vector<std::string>{
                             Error("Unload 'Bank(E01)' which is being used by 'Entity(ID:3)'."),
                             Error("Unload 'Bank(E01)' which is being used by 'Equipment(ID:0)' of 'Entity(ID:3)'."),
                             Error("Unload 'Bank(E01)' which is being used by 'Equipment(ID:2)' of 'Entity(ID:3)'."),
                         }));
}

TEST_F(CheckStageScriptBookTest, WithoutTheScriptHelpersTheLineReadsZero) {
    ScriptMgr_Reset();  // a bare state: no helpers
    m_Banks.ClearText();
    m_Book.FindEntity(8, false);
    // The raw text is read instead of Reports(), because the error about the missing printer is
    // looked for as well and does not begin with "Script ".
    const std::string text = m_Banks.Text();
    EXPECT_NE(text.find("Script ERROR in ' (Line:0 SceneNo:0)': Access inexistent 'Entity(ID:8)'. (MAY BE...)\n"),
              std::string::npos)
        << text;
    // The failed traceback call is logged with its own traceback (Lua's print reaches the log).
    EXPECT_NE(text.find("attempt to call global 'LogPrintToConsole'"), std::string::npos) << text;
}

TEST(CheckStageScriptReport, MessagesAreTruncatedToTheBuffer) {
    char buffer[CHECK_STAGE_SCRIPT_MESSAGE_SIZE];
    // Filled with a visible character, so a missing terminator would show up as trailing x's in
    // the comparison.
    std::memset(buffer, 'x', sizeof(buffer));
    // A size of 16 leaves room for 15 characters and the terminator. The text up to the first four
    // digits of 123456 is exactly 15 long, so the last two digits are cut.
    FormatStageScriptIssue(buffer, 16, CHECK_STAGE_SCRIPT_ENTITY_EXISTS, 123456, 0, 0);
    EXPECT_STREQ(buffer, "'Entity(ID:1234");
    // For an unknown kind the buffer is set to an empty string, so the text of the message before
    // it does not remain.
    FormatStageScriptIssue(buffer, sizeof(buffer), 99, 1, 2, 3);
    EXPECT_STREQ(buffer, "");
    // A kind taking a bank by number survives a number no bank has.
    FormatStageScriptIssue(buffer, sizeof(buffer), CHECK_STAGE_SCRIPT_ACCESS_UNLOADED_BANK, 100000, 0, 0);
    // rfind with position 0 can match only at the very start. The name given to such a bank is
    // left open, as long as the message begins correctly.
    EXPECT_EQ(std::string(buffer).rfind("Access unloaded 'Bank(No:", 0), 0u) << buffer;
}

TEST(CheckStageScriptBankTables, EnemyAndArticleTypes) {
    // The list begins with type 1, since type 0 takes its bank from the extra parameters and has
    // its own test. The 56 entries cover types 1 to 56. Type 42 answers -1, the number the book
    // treats as no bank.
    const std::vector<int32_t> enemies = {16,  17,  18,  19,  20, 21, 22,  23,  23, 46, 46, 95, 95, 96, 100,
                                          101, 101, 102, 97,  98, 51, 51,  144, 145, 145, 147, 147, 146, 95, 69,
                                          69,  77,  143, 48,  48, 22, 38,  103, 5,  6,  7,  -1, 28, 29, 30,
                                          31,  25,  33,  97,  8,  5,  7,   6,   145, 147, 95};
    for (size_t i = 0; i < enemies.size(); ++i)
        EXPECT_EQ(CheckStageScript_EnemyTypeBank(static_cast<int32_t>(i + 1)), enemies[i]) << "type " << i + 1;
    // Articles count from 0, so the 25 entries are articles 0 to 24 and 25 is the first number
    // outside.
    const std::vector<int32_t> articles = {14, 14, 14, 14, 14, 5, 5, 14, 14, 14, 14, 14, 93,
                                           25, 121, 121, 27, 100, 100, 142, 121, 121, 6, 128, 128};
    for (size_t i = 0; i < articles.size(); ++i)
        EXPECT_EQ(CheckStageScript_ArticleTypeBank(static_cast<int32_t>(i)), articles[i]) << "article " << i;
    // Types outside the tables answer the neutral 0.
    for (int32_t type : {-1, 57, 1 << 30}) EXPECT_EQ(CheckStageScript_EnemyTypeBank(type), 0) << type;
    for (int32_t type : {-1, 25, 1 << 30}) EXPECT_EQ(CheckStageScript_ArticleTypeBank(type), 0) << type;
}

TEST(CheckStageScriptBankTables, TheCommonFormTakesItsBankFromTheExtraParameters) {
    ASSERT_TRUE(ScriptMgr_Init());
    struct Case {
        const char* globals;
        int32_t bank;
    };
    // The bank is taken only with a count of at least 2 and a number in EX_PARAM1. A count of 1 is
    // not enough although EX_PARAM1 is set, and a missing count or value gives 0.
    const Case cases[] = {{"EX_PARAM_NUM = 2; EX_PARAM1 = 77", 77},
                          {"EX_PARAM_NUM = 1; EX_PARAM1 = 77", 0},
                          {"EX_PARAM_NUM = nil; EX_PARAM1 = 77", 0},
                          {"EX_PARAM_NUM = 3; EX_PARAM1 = nil", 0}};
    for (const Case& c : cases) {
        // Globals stay in the state from row to row, so each row sets both of them, with nil where
        // one is to be absent.
        ASSERT_TRUE(RunScriptString(c.globals));
        EXPECT_EQ(CheckStageScript_EnemyTypeBank(0), c.bank) << c.globals;
    }
    ScriptMgr_Release();
}

TEST(CallScriptFunctionInt, ResultsErrorsAndTheStack) {
    // This has to come before ScriptMgr_Init, as it checks the answer given when there is no Lua
    // state to call into.
    EXPECT_EQ(CallScriptFunctionInt("Anything"), 0);  // no script manager
    ASSERT_TRUE(ScriptMgr_Init());
    ASSERT_TRUE(RunScriptString("function Seven() return 7.9 end\n"
                                "function Text() return 'abc' end\n"
                                "function Fails() error('broken on purpose') end\n"
                                "PLAIN = 12\n"));
    lua_State* state = ScriptMgr_GetLuaState();
    // A marker on the stack, with the height noted after it. Each call must bring the stack back
    // to this height, whether it succeeds, finds nothing or fails, and the 99 must still be on top
    // at the end.
    lua_pushinteger(state, 99);
    const int top = lua_gettop(state);
    struct Case {
        const char* name;
        int32_t result;
        bool errorLine;
    };
    // A result of 7.9 is cut to 7 and text that is not a number gives 0. A global that is a
    // number, not a function, answers its own value, 12. A missing name gives 0 quietly, and only
    // the function that raises an error leaves a line in the log.
    const Case cases[] = {{"Seven", 7, false}, {"Text", 0, false},  {"PLAIN", 12, false},
                          {"Missing", 0, false}, {"Fails", 0, true}};
    for (const Case& c : cases) {
        // A capture for each case, so the error line of one cannot be counted for another.
        testsupport::PrintCapture capture;
        EXPECT_EQ(CallScriptFunctionInt(c.name), c.result) << c.name;
        EXPECT_EQ(lua_gettop(state), top) << c.name;
        const std::string text = capture.Text();
        EXPECT_EQ(text.find("[ScriptMgr]Error:") != std::string::npos, c.errorLine) << c.name << text;
        if (c.errorLine) {
            EXPECT_NE(text.find("broken on purpose"), std::string::npos) << text;
        }
    }
    EXPECT_EQ(lua_tointeger(state, -1), 99);
    ScriptMgr_Release();
}

}  // namespace
