// A game on credit played by the real program over the sample set, headless, in the automated-test
// mode with auto play: free play is off in the run's settings, the fake shell grants the credits,
// and the log shows, in order, the credit, the game's start, stage 1 and its result, the name entry
// of a score that reaches the table, the ranking, game over and the game's end (where the
// automated-test mode ends the program). No sprite draw is refused by the draw queue on the way.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "app/frame_timer.h"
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

TEST(SamplePaidGame, ACreditedGameRunsFromTheCreditToGameOverInOrder) {
    StageRunFolder run("paid_game");
    ASSERT_TRUE(run.Prepare());
    ASSERT_TRUE(TurnFreePlayOff(run));
    const StageRunResult result = RunStageOne(run, {{kFixedStepVariable, "1"}}, kRunLimit, StageRunCredits::kAfterBoot);
    const std::string& log = result.log;
    ASSERT_FALSE(result.timedOut) << "the program did not end by itself\n"
                                  << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
    EXPECT_TRUE(WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0) << "status " << result.status << "\n"
                                                                            << result.terminal;

    const std::vector<std::string> lines = Lines(log);
    int64_t at = -1;
    const auto expectNext = [&](int64_t next, const char* step) {
        EXPECT_GT(next, at) << step << " missing or out of order";
        if (next > at) at = next;
    };
    expectNext(FindLine(lines, "[CreditMgr] credits: 9", 0), "the shell's credits");
    expectNext(FindLine(lines, "modecontrol: start CGameMgr", at + 1), "the game's start");
    expectNext(FindLine(lines, "stage1: start", at + 1), "stage 1");
    expectNext(FindLine(lines, "stage1: result", at + 1), "stage 1's result");
    expectNext(FindDigestState(lines, kNameEntryState, at + 1), "the name entry");
    const int64_t entry = FindLine(lines, "ranking: ", at + 1);
    expectNext(entry, "the ranking entry");
    RankingEntryLine ranked;
    if (entry >= 0) {
        ASSERT_TRUE(ParseRankingEntry(lines[static_cast<size_t>(entry)], &ranked)) << lines[static_cast<size_t>(entry)];
        EXPECT_GT(ranked.score, kLastRankScore) << "the score reaches the table";
    }
    expectNext(FindDigestState(lines, kRankingState, at + 1), "the ranking");
    expectNext(FindDigestState(lines, kGameOverState, at + 1), "game over");
    expectNext(FindLine(lines, "*** AGING INFO *** Quit Type : Clear", at + 1), "the game's end");
    // The game ran once: no second start before the program ended.
    EXPECT_EQ(FindLine(lines, "modecontrol: start CGameMgr", FindLine(lines, "modecontrol: start CGameMgr", 0) + 1), -1);
    EXPECT_TRUE(ShowsNoCommonRunFault(log, result.terminal));
    for (const char* fault : {"[ScriptMgr]Error", "AddressSanitizer", "LeakSanitizer", "runtime error:"}) {
        EXPECT_EQ(log.find(fault), std::string::npos) << "the log shows \"" << fault << "\"";
        EXPECT_EQ(result.terminal.find(fault), std::string::npos) << "the terminal shows \"" << fault << "\"";
    }
}

// The check every run's log goes through: a refused sprite draw fails it, wherever it appears.
TEST(SamplePaidGame, TheRunCheckFailsOnARefusedSpriteDraw) {
    const std::string refused = "SprMgr: layer 7 priority 0 is outside the draw queue; the draw is dropped\n";
    EXPECT_TRUE(ShowsNoCommonRunFault("boot: resident data loaded\n", "warning: x\n"));
    EXPECT_FALSE(ShowsNoCommonRunFault("boot\n" + refused, ""));
    EXPECT_FALSE(ShowsNoCommonRunFault("", refused));
}

}  // namespace
