// A game on credit played by the real program over the sample set, headless, in the automated-test
// mode with auto play: free play is off in the run's settings, the fake shell grants the credits,
// and the log shows, in order, the credit, the game's start, stage 1 and its result, the name entry
// of a score that reaches the table, the ranking, game over and the game's end (where the
// automated-test mode ends the program); and, without that mode, the attract loop that follows the
// game. No sprite draw is refused by the draw queue on the way.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/frame_timer.h"
#include "game/game_mgr_rules.h"
#include "program_run.h"
#include "stage_run.h"

namespace {

using namespace entrytest;

// The whole game, as the sample stage's run plays it (the software renderer sets the pace).
constexpr std::chrono::seconds kRunLimit{1500};

// The run folder's cabinet settings with free play off.
testing::AssertionResult TurnFreePlayOff(const StageRunFolder& run) {
    const std::filesystem::path settings = run.Root() / "ShellData/ShellData.ini";
    std::string text = ReadFile(settings);
    const size_t at = text.find("Freeplay=1");
    if (at == std::string::npos) return testing::AssertionFailure() << "no free play setting in " << text;
    text.replace(at, std::string("Freeplay=1").size(), "Freeplay=0");
    std::ofstream(settings, std::ios::binary | std::ios::trunc) << text;
    return testing::AssertionSuccess();
}

// The index of the first line at or after `from` that is the game's log of entering `state`.
int64_t FindGameState(const std::vector<std::string>& lines, int state, int64_t from) {
    const std::string wanted = "game: state " + std::to_string(state);
    for (int64_t i = std::max<int64_t>(from, 0); i < static_cast<int64_t>(lines.size()); ++i) {
        const std::string& line = lines[static_cast<size_t>(i)];
        if (line.size() >= wanted.size() && line.compare(line.size() - wanted.size(), wanted.size(), wanted) == 0)
            return i;
    }
    return -1;
}

// Steps of a log, each expected after the one before.
class LogSteps {
public:
    explicit LogSteps(const std::vector<std::string>& lines) : m_Lines(lines) {}
    int64_t Line(const std::string& text, const std::string& step) { return Take(FindLine(m_Lines, text, m_At + 1), step); }
    int64_t State(int state, const std::string& step) { return Take(FindGameState(m_Lines, state, m_At + 1), step); }

private:
    int64_t Take(int64_t found, const std::string& step) {
        EXPECT_GT(found, m_At) << step << " missing or out of order";
        if (found > m_At) m_At = found;
        return found;
    }
    const std::vector<std::string>& m_Lines;
    int64_t m_At = -1;
};

// The game on the shell's credit as the log tells it: the credit, the start, stage 1 and its
// result, the name entry of a score that reaches the table, the ranking and game over. The index
// of the game's start.
int64_t ExpectTheGame(LogSteps* steps, const std::vector<std::string>& lines, int credits) {
    steps->Line("[CreditMgr] credits: " + std::to_string(credits), "the shell's credits");
    const int64_t start = steps->Line("modecontrol: start CGameMgr", "the game's start");
    steps->Line("stage1: start", "stage 1");
    steps->Line("stage1: result", "stage 1's result");
    steps->State(kNameEntryState, "the name entry");
    const int64_t entry = steps->Line("ranking: ", "the ranking entry");
    RankingEntryLine ranked;
    if (entry >= 0) {
        EXPECT_TRUE(ParseRankingEntry(lines[static_cast<size_t>(entry)], &ranked)) << lines[static_cast<size_t>(entry)];
        EXPECT_GT(ranked.score, kLastRankScore) << "the score reaches the table";
    }
    steps->State(kRankingState, "the ranking");
    steps->State(kGameOverState, "game over");
    return start;
}

// A run that ended with status 0 and shows no fault; `ending` names how it was to end.
void ExpectCleanEnd(const StageRunResult& result, const char* ending) {
    const std::string& log = result.log;
    ASSERT_FALSE(result.timedOut) << ending << " did not end the program\n"
                                  << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
    EXPECT_TRUE(WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0) << "status " << result.status << "\n"
                                                                            << result.terminal;
    EXPECT_TRUE(ShowsNoCommonRunFault(log, result.terminal));
    for (const char* fault : {"[ScriptMgr]Error", "AddressSanitizer", "LeakSanitizer", "runtime error:"}) {
        EXPECT_EQ(log.find(fault), std::string::npos) << "the log shows \"" << fault << "\"";
        EXPECT_EQ(result.terminal.find(fault), std::string::npos) << "the terminal shows \"" << fault << "\"";
    }
}

// These runs check the game's flow from its log, not its frames: they draw on the device that
// records calls only (SDL's dummy video driver has no GL), which spares the software renderer.
const std::pair<const std::string, std::string> kRecordingDevice{"SDL_VIDEODRIVER", "dummy"};

TEST(SamplePaidGame, ACreditedGameRunsFromTheCreditToGameOverInOrder) {
    StageRunFolder run("paid_game");
    ASSERT_TRUE(run.Prepare());
    ASSERT_TRUE(TurnFreePlayOff(run));
    const StageRunResult result = RunStageOne(run, {{kFixedStepVariable, "1"}, kRecordingDevice}, kRunLimit);
    ExpectCleanEnd(result, "the game's end");
    const std::vector<std::string> lines = Lines(result.log);
    LogSteps steps(lines);
    const int64_t start = ExpectTheGame(&steps, lines, 9);
    steps.Line("*** AGING INFO *** Quit Type : Clear", "the game's end");
    // The game ran once: no second start before the program ended.
    EXPECT_EQ(FindLine(lines, "modecontrol: start CGameMgr", start + 1), -1);
}

// The same game without the automated-test option, which would end the program at the game's
// end: auto play plays its one game (it holds START and plays without paying, so it would start
// the next at once) and the attract loop then runs a whole cycle, every attract screen once, with
// the shell's credit still there and no game starting by itself. The shell's exit command ends
// the run at the next cycle's logo.
TEST(SamplePaidGame, AfterGameOverAWholeAttractCycleRunsWithoutAnotherStart) {
    StageRunFolder run("attract_after_game");
    ASSERT_TRUE(run.Prepare());
    ASSERT_TRUE(TurnFreePlayOff(run));
    StageRunPlay play;
    play.automatedTest = false;
    play.credits = 1;
    play.exitAtAttractStart = 3;  // the boot's logo, the one after the game, the next cycle's
    const StageRunResult result =
        RunStageOne(run, {{kFixedStepVariable, "1"}, {kAutoPlayOneGameVariable, "1"}, kRecordingDevice}, kRunLimit, play);
    ExpectCleanEnd(result, "the shell's exit");
    const std::vector<std::string> lines = Lines(result.log);
    LogSteps steps(lines);
    const int64_t start = ExpectTheGame(&steps, lines, 1);
    steps.Line("auto play: its one game is over", "auto play's end");
    // The attract loop after the game: every attract screen once, back to the logo.
    for (const char* screen : {"CGamePreLoad", "CLogo", "CTitle", "CTutorial", "CRanking", "CLogo"})
        steps.Line(std::string("modecontrol: start ") + screen, screen);
    const int64_t second = FindLine(lines, "modecontrol: start CGameMgr", start + 1);
    EXPECT_EQ(second, -1) << "a second game started at line " << second;
}

// The check every run's log goes through: a refused sprite draw fails it, wherever it appears.
TEST(SamplePaidGame, TheRunCheckFailsOnARefusedSpriteDraw) {
    const std::string refused = "SprMgr: layer 7 priority 0 is outside the draw queue; the draw is dropped\n";
    EXPECT_TRUE(ShowsNoCommonRunFault("boot: resident data loaded\n", "warning: x\n"));
    EXPECT_FALSE(ShowsNoCommonRunFault("boot\n" + refused, ""));
    EXPECT_FALSE(ShowsNoCommonRunFault("", refused));
}

}  // namespace
