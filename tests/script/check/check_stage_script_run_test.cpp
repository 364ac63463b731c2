// The stage-script checker as a mode task: the menu, a part run over a short stage script and
// the report of each misuse, the signals and the destruction.
#include "script/check/check_stage_script_checker.h"

#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
}

#include <random>
#include <string>
#include <vector>

#include "app/display_mode.h"
#include "app/frame_timer.h"
#include "game/game_mgr_entries.h"
#include "game/game_mgr_services.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "scenegfx/font/ka_debug_text.h"
#include "support/script/stage_check_fixture.h"

namespace {

using testsupport::StageCheckFixture;

const char kStageScript[] =
    "SendSignal(SIGNAL_SCENE_STARTED)\n"
    "GameSceneInit(3)\n"
    "L(3) EnemyCreate(1, 1, 16, 0)\n"
    "L(4) EnemyCreate(1, 1, 16, 0)\n"
    "L(5) EnemyRemove(2)\n"  // untracked: silent

    "L(6) BackgroundAdd(7, 22, 0)\n"
    "L(7) MOUNT = EnemyMountMDL(1, 22, 0, 0)\n"
    "L(8) EnemyUnmount(1, 5)\n"
    "L(9) BankReqUnload(22)\n"
    "L(10) BackgroundRemove(7)\n"
    "L(11) BackgroundSetMotion(9, 16, 0)\n"
    "L(12) EnemyMountMDL(1, 17, 0, 0)\n"
    "FRAME1 = GameGetFrameCnt(); STAGE = GameGetStageNo(); START = GameGetStartSceneNo()\n"
    "coroutine.yield()\n"
    "coroutine.yield()\n"
    "FRAME2 = GameGetFrameCnt(); TIME2 = GameGetTime(); REAL2 = GameGetTimeNOGS()\n"
    "coroutine.yield()\n"
    "SendSignal(SIGNAL_SCENE_ENDED)\n";

// The lines of the text that start with one of the markers, in order.
std::vector<std::string> Lines(const std::string& text) {
    // No line can start with two of the markers, so a line is kept at most once. Everything else
    // in the captured text is dropped, which lets the tests compare whole lists without depending
    // on other output.
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // A last line without a newline still counts: end becomes the text's size, and at then
        // moves one past it, which ends the loop.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        for (const char* marker : {"Script ", "=====", "----- Scene"})
            if (line.rfind(marker, 0) == 0) lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// Builds the exact text of one report for stage 1. The line is the number last passed to L, and
// the scene is 0 until the script calls GameSceneInit.
std::string Report(const char* level, int line, int scene, const std::string& message) {
    return std::string("Script ") + level + " in 'Stage1.lua (Line:" + std::to_string(line) +
           " SceneNo:" + std::to_string(scene) + ")': " + message + " (MAY BE...)";
}

// Column 0 (stage 1) has seven rows of 103 pixels: the centre of row `part`.
void ShootStage1Part(StageCheckFixture& fixture, int part) {
    // x = 200 lies inside column 0, which spans 0 to 425. Part 2 gives y = 2 * 103 + 51 = 257, the
    // middle of rows 206 to 308.
    fixture.Shoot(200.0f, static_cast<float>(part * 103 + 51));
}

TEST(CheckStageScriptRun, APartRunsAndReportsEachMisuseInOrder) {
    // The second script sets globals. Its LogPrintToConsole collects the printed text in TRACE, so
    // the test can read the tracebacks back from Lua, apart from the report lines in
    // fixture.Text().
    StageCheckFixture fixture(kStageScript,
                              "CHECK_STAGE_SCRIPT_GAME_SPEED = 0.5\n"
                              "TRACE = ''\n"
                              "function LogPrintToConsole(text) TRACE = TRACE .. tostring(text) end\n");
    CheckStageScriptMgr* checker = fixture.Checker();
    EXPECT_EQ(checker->GetState(), CHECK_STAGE_SCRIPT_STATE_MENU);
    // The shot only selects the part and moves the state to START. The script does not run until
    // the next Frame, so text cleared in between loses no report.
    ShootStage1Part(fixture, 2);
    EXPECT_EQ(checker->GetState(), CHECK_STAGE_SCRIPT_STATE_START);
    EXPECT_EQ(checker->GetPartIndex(), 2);
    fixture.ClearText();
    fixture.Frame();  // Pre starts the part: the script runs to its first yield
    EXPECT_EQ(checker->GetState(), CHECK_STAGE_SCRIPT_STATE_RUNNING);
    EXPECT_FLOAT_EQ(GameSpeed, 0.5f);
    const std::vector<std::string> expected = {
        "========== Start Analyzing Stage1.lua ==========",
        "----- Scene 3 -----",
        Report("ERROR", 4, 3, "'Entity(ID:1)' is already exist."),
        Report("WARNING", 8, 3, "Access inexistent 'Equipment(ID:5)' of 'Entity(ID:1)'."),
        Report("ERROR", 9, 3, "Unload 'Bank(E08)' which is being used by 'Equipment(ID:0)' of 'Entity(ID:1)'."),
        Report("ERROR", 9, 3, "Unload 'Bank(E08)' which is being used by 'Entity(ID:7)'."),
        Report("ERROR", 11, 3, "Access inexistent 'Entity(ID:9)'."),
        Report("ERROR", 12, 3, "Access unloaded 'Bank(No:E02)'."),
    };
    EXPECT_EQ(Lines(fixture.Text()), expected) << fixture.Text();
    EXPECT_EQ(GetScriptGlobalInt("MOUNT"), 0);
    // The tracebacks went through the scripts' printer and show the stage script's own frames.
    lua_State* state = ScriptMgr_GetLuaState();
    lua_getglobal(state, "TRACE");
    // The text is copied before the pop, because Lua guarantees the pointer only while the value
    // is on the stack. The null check matters because a std::string must not be built from a null
    // pointer.
    const std::string trace = lua_tostring(state, -1) != nullptr ? lua_tostring(state, -1) : "";
    lua_pop(state, 1);
    EXPECT_NE(trace.find("stack traceback"), std::string::npos) << trace;
    EXPECT_NE(trace.find("Stage1.lua:4:"), std::string::npos) << trace;
    // The queries answer from the checker: no frame yet, stage 0, the chosen part.
    EXPECT_EQ(GetScriptGlobalInt("FRAME1"), 0);
    // The stage number is the zero-based column index, so Stage1.lua sees 0. START is the part
    // that was shot, 2.
    EXPECT_EQ(GetScriptGlobalInt("STAGE"), 0);
    EXPECT_EQ(GetScriptGlobalInt("START"), 2);
    // The script phase of the starting frame resumed the script once already.
    fixture.Frame();
    // The first Frame ran the script to its second yield, so this one executes the line that sets
    // FRAME2, TIME2 and REAL2 and stops at the third yield. The frame count has reached 2 by then.
    EXPECT_EQ(GetScriptGlobalInt("FRAME2"), 2);
    // The checker's clocks are narrowed to float to match the value read from Lua. The exact
    // comparison also relies on the clocks standing still between the script's read and the end of
    // the frame.
    EXPECT_EQ(GetScriptGlobalNumber("TIME2"), static_cast<float>(checker->GetGameTime()));
    EXPECT_EQ(GetScriptGlobalNumber("REAL2"), static_cast<float>(checker->GetRealTime()));
    // Signal 6 brings the menu back; the book stays until the next part starts.
    fixture.ClearText();
    fixture.Frame();
    EXPECT_EQ(Lines(fixture.Text()), std::vector<std::string>{"========== Finish Analyzing Stage1.lua =========="});
    EXPECT_EQ(checker->GetState(), CHECK_STAGE_SCRIPT_STATE_MENU);
    EXPECT_EQ(checker->GetStageIndex(), 0);
    EXPECT_EQ(checker->GetBook().Count(), 1);
    // The next part starts with an empty book: line 3's creation is no duplicate.
    ShootStage1Part(fixture, 0);
    fixture.ClearText();
    fixture.Frame();
    const std::vector<std::string> again = Lines(fixture.Text());
    ASSERT_GE(again.size(), 3u) << fixture.Text();
    EXPECT_EQ(again[2], Report("ERROR", 4, 3, "'Entity(ID:1)' is already exist."));
    // Two more frames carry the script past its remaining yields to the end signal, so the checker
    // is destroyed from the menu and not from a running part.
    fixture.Frame();
    fixture.Frame();
    ASSERT_EQ(checker->GetState(), CHECK_STAGE_SCRIPT_STATE_MENU);
    fixture.ClearText();
    fixture.DestroyChecker();
    EXPECT_TRUE(Lines(fixture.Text()).empty()) << "no cancel line from the menu";
}

TEST(CheckStageScriptRun, DestroyedWhileRunningPrintsTheCancelLine) {
    // This script sends no signals and starts no scene. The part therefore stays in the running
    // state after the frame, no start line is printed, and the report carries scene 0.
    StageCheckFixture fixture("L(1) EnemyCreate(4, 1, 16, 0)\nL(2) EnemyCreate(4, 1, 16, 0)\ncoroutine.yield()\n");
    ShootStage1Part(fixture, 0);
    fixture.ClearText();
    fixture.Frame();
    ASSERT_EQ(fixture.Checker()->GetState(), CHECK_STAGE_SCRIPT_STATE_RUNNING);
    // The second creation of entity 4 is reported but does not add a second record.
    EXPECT_EQ(fixture.Checker()->GetBook().Count(), 1);
    // A report before any start signal still names the script.
    EXPECT_EQ(Lines(fixture.Text()),
              std::vector<std::string>{Report("ERROR", 2, 0, "'Entity(ID:4)' is already exist.")});
    fixture.ClearText();
    fixture.DestroyChecker();
    EXPECT_EQ(Lines(fixture.Text()), std::vector<std::string>{"========== Cancel Analyzing Stage1.lua =========="});
}

TEST(CheckStageScriptRun, SignalFiveWithoutAPartPrintsTheStartLineAlone) {
    StageCheckFixture fixture("\n");
    fixture.ClearText();
    // The signal is passed straight to the checker with no part chosen. It prints the start line
    // but does not leave the menu, and signal 7 adds no line and no state change.
    fixture.Checker()->OnSignal(CHECK_STAGE_SCRIPT_SIGNAL_SCENE_STARTED);
    fixture.Checker()->OnSignal(7);
    EXPECT_EQ(Lines(fixture.Text()), std::vector<std::string>{"========== Start Analyzing Stage1.lua =========="});
    EXPECT_EQ(fixture.Checker()->GetState(), CHECK_STAGE_SCRIPT_STATE_MENU);
}

TEST(CheckStageScriptRun, ANegativeGameSpeedLeavesTheSpeed) {
    StageCheckFixture fixture("coroutine.yield()\n", "CHECK_STAGE_SCRIPT_GAME_SPEED = -1\n");
    // The speed is set before the part starts, so a start that applied the negative global would
    // show up as something other than 0.75.
    GmMgr_SetGameSpeed(0.75f);
    ShootStage1Part(fixture, 0);
    fixture.Frame();
    ASSERT_EQ(fixture.Checker()->GetState(), CHECK_STAGE_SCRIPT_STATE_RUNNING);
    EXPECT_FLOAT_EQ(GameSpeed, 0.75f);
    // GameSpeed outlives the fixture, so it is put back to 1 for the tests that follow.
    GmMgr_SetGameSpeed(1.0f);
}

TEST(CheckStageScriptMenu, CellsOnTheLayout) {
    StageCheckFixture fixture("\n");
    CheckStageScriptMgr* checker = fixture.Checker();
    // The layout is 720 pixels high. Seven rows give 720 / 7 = 102.86, used as 103, while eight
    // rows divide evenly into 90.
    EXPECT_EQ(CheckStageScriptMgr::RowHeight(7), 103);
    EXPECT_EQ(CheckStageScriptMgr::RowHeight(8), 90);
    struct Case {
        float x, y;
        int stage, part;  // part -1: no cell
    };
    // Columns are 426 pixels wide from 0, 426 and 853: pixel 852 and 1279 lie in none.
    const Case cases[] = {
        {0, 0, 0, 0},      {425, 102, 0, 0},  {425, 103, 0, 1},   {425, 719, 0, 6},
        {425, 721, 0, -1}, {426, 0, 1, 0},    {851, 89, 1, 0},    {851, 90, 1, 1},
        {852, 10, 0, -1},  {853, 630, 2, 7},  {1278, 719, 2, 7},  {1279, 10, 0, -1},
        {-1, 10, 0, -1},
    };
    for (const Case& c : cases) {
        const StagePartEntry* hit = checker->HitTest(c.x, c.y);
        // For a miss the stage in the table is a filler and is not compared. The continue keeps
        // such a case away from the assertion below, which needs a cell.
        if (c.part < 0) {
            EXPECT_EQ(hit, nullptr) << c.x << "," << c.y;
            continue;
        }
        ASSERT_NE(hit, nullptr) << c.x << "," << c.y;
        EXPECT_EQ(hit->stageIndex, c.stage) << c.x << "," << c.y;
        EXPECT_EQ(hit->partIndex, c.part) << c.x << "," << c.y;
    }
    EXPECT_STREQ(checker->GetStage(0)[3].name, "1-c");
    EXPECT_STREQ(checker->GetStage(2)[7].name, "3-E");
    EXPECT_EQ(checker->GetStage(0).size(), 7u);
}

TEST(CheckStageScriptMenu, ShotsInDisplayPixelsReachEveryColumnAtFullHd) {
    StageCheckFixture fixture("\n");
    uint32_t width = 0, height = 0;
    App_GetDisplayModeSize(&width, &height);
    ASSERT_EQ(width, 1920u) << "the default display mode is 1920 x 1080";
    // 1700 display pixels is 1133 in the menu's 1280 x 720 layout: the third column, row 0.
    fixture.ShootAtDisplayPixel(1700.0f, 40.0f);
    EXPECT_EQ(fixture.Checker()->GetState(), CHECK_STAGE_SCRIPT_STATE_START);
    EXPECT_EQ(fixture.Checker()->GetStageIndex(), 2);
    EXPECT_EQ(fixture.Checker()->GetPartIndex(), 0);
}

TEST(CheckStageScriptMenu, AShotOnNoCellOrADisabledCellKeepsTheMenu) {
    StageCheckFixture fixture("\n");
    CheckStageScriptMgr* checker = fixture.Checker();
    // The cells are the checker's own and can be changed through GetStage, so the flag takes
    // effect on the next shot.
    checker->GetStage(1)[0].enabled = false;
    fixture.Shoot(600.0f, 40.0f);  // stage 2, part 0: disabled
    EXPECT_EQ(checker->GetState(), CHECK_STAGE_SCRIPT_STATE_MENU);
    // A rejected shot leaves the selection as it was at the start: stage 0 and part -1, meaning no
    // part chosen.
    EXPECT_EQ(checker->GetStageIndex(), 0);
    EXPECT_EQ(checker->GetPartIndex(), -1);
    // 1919 * 1280 / 1920 is about 1279.3, just past 1278, the last pixel of the third column.
    fixture.ShootAtDisplayPixel(1919.0f, 40.0f);  // the right edge: in no column
    EXPECT_EQ(checker->GetState(), CHECK_STAGE_SCRIPT_STATE_MENU);
    fixture.Shoot(600.0f, 100.0f);  // stage 2, part 1
    EXPECT_EQ(checker->GetState(), CHECK_STAGE_SCRIPT_STATE_START);
    EXPECT_EQ(checker->GetStageIndex(), 1);
    EXPECT_EQ(checker->GetPartIndex(), 1);
}

}  // namespace

namespace {

// Each entry holds the y position and the text "x:text", so one comparison covers position,
// content and drawing order. It is a global because the observer is a plain function with no
// object to write to.
std::vector<std::pair<int32_t, std::string>> g_DebugLines;
void RecordDebugLine(int32_t x, int32_t y, const char* text) {
    g_DebugLines.emplace_back(y, std::to_string(x) + ":" + text);
}

// Records debug text for the lifetime of the object. Construction empties the list and installs
// the observer, and destruction removes it, even when a failed ASSERT leaves the test early. There
// is one list and one observer, so two captures must not overlap.
class DebugTextCapture {
public:
    DebugTextCapture() {
        g_DebugLines.clear();
        KaDebugTextSetObserver(RecordDebugLine);
    }
    ~DebugTextCapture() { KaDebugTextSetObserver(nullptr); }
};

}  // namespace

TEST(CheckStageScriptOverlay, LoadingAndProgressLines) {
    StageCheckFixture fixture("L(17) GameSceneInit(4)\ncoroutine.yield()\ncoroutine.yield()\n",
                              "CHECK_STAGE_SCRIPT_GAME_SPEED = 0.25\n");
    CheckStageScriptMgr* checker = fixture.Checker();
    ShootStage1Part(fixture, 1);
    ASSERT_EQ(checker->GetState(), CHECK_STAGE_SCRIPT_STATE_START);
    {
        // The inner block ends this capture before the next Frame, so the text drawn by that frame
        // stays out of the list.
        DebugTextCapture capture;
        checker->Draw();
        // Between the shot and the next frame the checker draws the loading text. Lines start at y
        // = 248 and are 8 pixels apart.
        const std::vector<std::pair<int32_t, std::string>> expected = {
            {248, "960:==========Progress Info=========="}, {256, "960: "}, {264, "960:Loading Stage1's banks..."}};
        EXPECT_EQ(g_DebugLines, expected);
    }
    fixture.Frame();
    ASSERT_EQ(checker->GetState(), CHECK_STAGE_SCRIPT_STATE_RUNNING);
    DebugTextCapture capture;
    checker->Draw();
    // Line shows 17, the number passed to L, although the call is on the script's first line.
    // Stage is shown counted from one, so index 0 reads as 1.
    const std::vector<std::string> texts = {
        "==========Progress Info==========", " ", "GameSpeed: 0.25", " ", "Script: Stage1.lua", "Line: 17", " ",
        "Stage: 1", "Scene: 4", " ", "CamMot: ", "CamFrame: 0.00/   0", "CamSpeed: 1.00", " "};
    // This must be an assertion, since the loop below indexes g_DebugLines with the positions of
    // texts.
    ASSERT_EQ(g_DebugLines.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        // The 14 lines run from 248 to 248 + 8 * 13 = 352.
        EXPECT_EQ(g_DebugLines[i].first, static_cast<int32_t>(248 + 8 * i)) << i;
        EXPECT_EQ(g_DebugLines[i].second, "960:" + texts[i]) << i;
    }
}

// Damaged and truncated copies of the fixture script run their part without harm: the script
// fails or ends and the checker stays usable.
TEST(CheckStageScriptRun, DamagedStageScriptsAreSurvived) {
    const std::string script = kStageScript;
    // The fixed seed makes the damaged copies the same on every run, so a failure can be repeated.
    std::mt19937 random(120);
    std::vector<std::string> copies;
    // The cuts give an empty script, a single character, two cuts inside the text and one that
    // loses the final bracket and newline.
    for (size_t cut : {size_t{0}, size_t{1}, script.size() / 3, script.size() / 2, script.size() - 2})
        copies.push_back(script.substr(0, cut));
    for (int i = 0; i < 12; ++i) {
        std::string damaged = script;
        // At most three bytes change, since a position can be drawn twice or receive the value it
        // already had.
        for (int flip = 0; flip < 3; ++flip)
            damaged[random() % damaged.size()] = static_cast<char>(random() % 256);
        copies.push_back(damaged);
    }
    for (const std::string& copy : copies) {
        StageCheckFixture fixture(copy);
        ShootStage1Part(fixture, 0);
        // The intact script finishes in three frames, so five leave room for a copy that still
        // reaches its end signal.
        for (int frame = 0; frame < 5; ++frame) fixture.Frame();
        const int32_t state = fixture.Checker()->GetState();
        // Which state results depends on whether the damaged copy still sends the end signal.
        // START is not accepted, because the part must have been started by then.
        EXPECT_TRUE(state == CHECK_STAGE_SCRIPT_STATE_RUNNING || state == CHECK_STAGE_SCRIPT_STATE_MENU);
        fixture.DestroyChecker();
    }
}

TEST(CheckStageScriptGameSpeed, TheCheckersGlobalReplacesTheSpeedOnlyInCheckingModeAndWhenNotNegative) {
    // No fixture is used here, so the test starts and releases the script manager itself.
    ASSERT_TRUE(ScriptMgr_Init());
    struct Case {
        bool checking;
        const char* global;
        float speed;
    };
    // The requested speed is 2 in each case. Zero is not negative and so replaces it, while -1, or
    // 0.3 with checking off, leaves 2.
    const Case cases[] = {
        {true, "0.3", 0.3f}, {true, "0", 0.0f}, {true, "-1", 2.0f}, {false, "0.3", 2.0f},
    };
    for (const Case& c : cases) {
        // The global has to be set before GmMgr_SetGameSpeed, which consults it during the call.
        ASSERT_TRUE(RunScriptStdString(std::string("CHECK_STAGE_SCRIPT_GAME_SPEED = ") + c.global));
        CheckStageScriptMgr_SetEnabled(c.checking);
        GmMgr_SetGameSpeed(2.0f);
        CheckStageScriptMgr_SetEnabled(false);
        EXPECT_FLOAT_EQ(GameSpeed, c.speed) << c.checking << " " << c.global;
    }
    // Checking mode is off by now, so the speed really becomes 1 although the global still holds
    // 0.3 from the last case.
    GmMgr_SetGameSpeed(1.0f);
    ScriptMgr_Release();
}
