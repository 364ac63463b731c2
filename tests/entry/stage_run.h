// Runs of the real program over the sample set: a program folder whose settings turn the stage
// select off (the select then picks stage 1 by itself) and whose one-player ranking auto play's
// score enters, and one headless run under auto play, in the automated-test mode (which ends the
// program at the game's end) or without it (the attract loop then follows the game).
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "program_run.h"
#include "support/cabinet/fake_shell.h"

namespace entrytest {

// The score of the one-player ranking's last place in the run's folder.
inline constexpr int32_t kLastRankScore = 100;

class StageRunFolder : public SampleRunFolder {
public:
    explicit StageRunFolder(const std::string& name = "stage");
    // The sample set, the settings, the ranking and the program. Unless `asShipped`, the
    // configuration marks stages 2 and 3 cleared, so that a run plays stage 1 and then the short
    // last stage; `asShipped` keeps the configuration the sample set ships, which plays all four.
    testing::AssertionResult Prepare(bool asShipped = false);
    // Appends "KEY=VALUE" to the operator settings (ShellData/GameSettings.ini), whose last line
    // for a key counts.
    testing::AssertionResult AddSetting(const std::string& key, const std::string& value) const;
};

struct StageRunResult {
    int status = -1;
    bool timedOut = false;
    double seconds = 0.0;
    std::string log;       // the program's game.log
    std::string terminal;  // its output and errors
    std::vector<testsupport::ShellPacket> packets;  // what the game sent the shell, in order
};

// Who plays the run, and where it ends: auto play for player 1 alone or for both players (player 2
// with the custom gunner, whose tuning the sample set makes trail player 1's aim); the
// program's own end, or (with `stopAtCapture` named) once that frame capture is written in the
// capture folder of the environment, where the program is stopped.
struct StageRunPlay {
    bool bothPlayers = false;
    std::string stopAtCapture;
    // When named, SIGTERM is sent as soon as the program's log holds this text.
    std::string stopAtLog;
    // Without the automated-test option the game's end does not end the program; the fake shell
    // then sends its exit command once it has been told of this many attract loop starts (each
    // logo screen's start reports one).
    bool automatedTest = true;
    int exitAtAttractStart = 0;
    uint8_t credits = 9;
};

// One run of the program in the folder with the extra environment entries (the headless drivers
// unless the entries name others); a fake shell takes the link and, as a shell does, sends its
// credit count as soon as the link is up, before the game's task tree exists.
StageRunResult RunStageOne(const StageRunFolder& run, const std::map<std::string, std::string>& extra,
                           std::chrono::seconds limit, const StageRunPlay& play = {});

// The game states of the final result, the name entry, the ranking and game over.
inline constexpr int kFinalResultState = 22;
inline constexpr int kNameEntryState = 24;
inline constexpr int kRankingState = 26;
inline constexpr int kGameOverState = 12;

// The first line at or after `from` of a state digest in game state `state`, or -1.
int64_t FindDigestState(const std::vector<std::string>& lines, int state, int64_t from);

// A one-player ranking entry as the game logs it: "ranking: NAME enters with N points at place P".
struct RankingEntryLine {
    std::string name;
    int64_t score = -1;
    int32_t place = -1;
};
// False for a line that is not such an entry.
bool ParseRankingEntry(const std::string& line, RankingEntryLine* entry);

// A stage result the game reported to the shell (GAME_MSG_STAGE_RESULTS): the player (1 or 2),
// the grade letter ('S' best to 'E') and the stage's score.
struct StageResultReport {
    int player = 0;
    char grade = '?';
    int64_t score = -1;
};
std::vector<StageResultReport> StageResultReports(const std::vector<testsupport::ShellPacket>& packets);
// How many times the game offered player `player` (1 or 2) a continue (GAME_MSG_CONTINUE_OFFERED).
int ContinuesOffered(const std::vector<testsupport::ShellPacket>& packets, int player);

// The log's "digest:" lines, from "digest:" on.
std::vector<std::string> DigestLines(const std::string& log);

}  // namespace entrytest
