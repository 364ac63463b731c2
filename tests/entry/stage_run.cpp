/*
 * Prepares a folder for a stage run, plays the game program in it against a fake shell and reads
 * the outcome from its log and packets. Prepare comes first, as it places the program and the
 * settings that RunStageOne relies on. RunStageOne then serves the shell's side until the program
 * ends, a stop condition is met or the limit passes, and gathers everything in a StageRunResult.
 * The functions after it work on plain lines and packets, so they need no running program.
 */
#include "stage_run.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <regex>

#include "app/display_mode.h"
#include "app/frame_capture.h"
#include "cabinet/shell/shell_messages.h"
#include "cabinet/sysdata/rank_data.h"
#include "entry/app_entry.h"
#include "support/cabinet/fake_shell.h"
#include "stage_clear_states.h"
#include "support/data_fs_dir.h"

namespace entrytest {

namespace fs = std::filesystem;

StageRunFolder::StageRunFolder(const std::string& name) : SampleRunFolder(name, testsupport::DataFsDir()) {}

testing::AssertionResult StageRunFolder::Prepare(bool asShipped) {
    // The sample set has to be written first, since the steps below edit files in this folder.
    if (testing::AssertionResult written = WriteSampleSet(Program()); !written) return written;
    const fs::path settings = Root() / "ShellData/GameSettings.ini";
    std::string text = ReadFile(settings);
    const size_t at = text.find("SELECT STAGE=ON");
    // A missing setting fails the preparation here, rather than letting the run start with the
    // stage select in an unknown state.
    if (at == std::string::npos) return testing::AssertionFailure() << "no stage select setting in " << text;
    text.replace(at, std::string("SELECT STAGE=ON").size(), "SELECT STAGE=OFF");
    // The stream is a temporary, so the file is closed at the end of this statement and the new
    // text is there for whoever opens it next.
    std::ofstream(settings, std::ios::binary | std::ios::trunc) << text;
    std::ofstream(Program() / "autoteststage.txt") << "0\n";
    // The one-player table's last place low enough for auto play's score to enter.
    const std::string ranking = (Root() / "GameData/RankData.json").string();
    RankData block = RankData_GetDefaults();
    if (!LoadRankData(&block, RankData_GetDefaults(), ranking.c_str()))
        return testing::AssertionFailure() << "cannot read " << ranking;
    block.m_RankData[kRankEntryCount - 1].score = kLastRankScore;
    if (!SaveRankData(block, ranking.c_str())) return testing::AssertionFailure() << "cannot write " << ranking;
    PlaceBuiltProgram("game", Program());
    // Marking stages 2 and 3 as cleared leaves stage 1 as the first one not cleared, which the
    // stage select then picks. With asShipped the configuration keeps its own clear states.
    return asShipped ? testing::AssertionSuccess() : SetStageClearStates(*this, {2, 3});
}

// Appends the line without looking for the same key earlier in the file.
testing::AssertionResult StageRunFolder::AddSetting(const std::string& key, const std::string& value) const {
    const fs::path settings = Root() / "ShellData/GameSettings.ini";
    std::ofstream out(settings, std::ios::binary | std::ios::app);
    out << key << "=" << value << "\n";
    return out.good() ? testing::AssertionSuccess() : testing::AssertionFailure() << "cannot write " << settings;
}

StageRunResult RunStageOne(const StageRunFolder& run, const std::map<std::string, std::string>& extra,
                           std::chrono::seconds limit, const StageRunPlay& play) {
    StageRunResult result;
    testsupport::FakeShell shell;
    std::map<std::string, std::string> environment = extra;
    // Plain assignment, so the fake shell's port replaces one given by the caller, while the
    // emplace calls below keep the caller's values. The shell has to exist before the program is
    // spawned for its port to be known here.
    environment[kShellPortVariable] = std::to_string(shell.Port());
    // Headless drivers unless the caller chose others (the dummy video driver has no GL: the
    // program then draws on the recording device, thousands of frames a second).
    environment.emplace("SDL_VIDEODRIVER", "offscreen");
    environment.emplace("SDL_AUDIODRIVER", "dummy");
    // A 640 x 480 screen: the captures are reduced to 320 wide anyway, and the software renderer's
    // shading, most of a stage frame's cost, falls with the pixel count (2.56 times fewer than 1024 x 768).
    environment.emplace(kTestDisplayModeVariable, "vga");
    const fs::path output = run.Root() / "game_output.txt";
    // Taken before the program is spawned, so the limit also covers its start and the wait for its
    // connection.
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> arguments = {(run.Program() / "game").string(), "-AUTOPLAY_AI_1P_NORMAL"};
    // Position 1 puts the option right behind the program's path and ahead of the auto play
    // options.
    if (play.automatedTest) arguments.insert(arguments.begin() + 1, "-JENKINS_TEST_MODE");
    if (play.bothPlayers) arguments.push_back("-AUTOPLAY_AI_2P_CUSTOM");
    const Child child = Spawn(arguments, environment, output);
    if (child.pid <= 0) {
        result.terminal = "the program did not start";
        return result;
    }
    // The shell's side is drained while the program runs; the program ends by itself or on the
    // shell's exit command.
    const auto end = start + limit;
    // Without a connection the loop below is skipped, and the program still gets the rest of the
    // limit to end by itself.
    bool connected = shell.Accept(60000);
    if (connected) shell.SendPacket(SHELL_MSG_SETCREDIT, {play.credits});
    int attractStarts = 0;
    bool stopped = false;
    while (connected && IsRunning(child) && std::chrono::steady_clock::now() < end) {
        // A stop at a capture works only when the environment names the capture folder; the count
        // check also keeps at() from throwing. The log is read anew on each pass, as the program
        // is still writing it.
        if ((!play.stopAtCapture.empty() && environment.count(kFrameCaptureVariable) != 0 &&
             HasWholeCapture(environment.at(kFrameCaptureVariable), play.stopAtCapture)) ||
            (!play.stopAtLog.empty() && ReadFile(run.Program() / "game.log").find(play.stopAtLog) != std::string::npos)) {
            kill(child.pid, SIGTERM);
            stopped = true;
            break;
        }
        testsupport::ShellPacket packet;
        // Waiting for a log line uses the shorter read, so that the stop conditions are checked
        // more often and the program runs less far past that line.
        if (!shell.Read(&packet, play.stopAtLog.empty() ? 500 : 50)) continue;
        // Stored ahead of the filter below, so the result holds the packets of other codes too, in
        // order of arrival.
        result.packets.push_back(packet);
        if (packet.code != GAME_MSG_ATTRACT_START) continue;
        // Equality sends the exit command once: with exitAtAttractStart at 2 it goes out on the
        // second attract start, and with 0 it is not sent at all.
        if (++attractStarts == play.exitAtAttractStart) shell.SendPacket(SHELL_MSG_EXIT);
    }
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(end - std::chrono::steady_clock::now());
    // A stopped program gets a little time to end on the signal before it is killed.
    const std::chrono::seconds wait = stopped ? std::chrono::seconds(20) : std::max(left, std::chrono::seconds(1));
    result.status = WaitFor(child, wait, &result.timedOut);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Output and log are read after the wait, so that they include what the program wrote while
    // ending.
    result.terminal = ReadFile(output);
    result.log = ReadFile(run.Program() / "game.log");
    return result;
}

int64_t FindDigestState(const std::vector<std::string>& lines, int state, int64_t from) {
    // The space after the number makes it match whole: state 1 does not find a line with state 12.
    const std::regex digest("digest: frame \\d+ mode -?\\d+ state " + std::to_string(state) + " ");
    for (int64_t i = std::max<int64_t>(from, 0); i < static_cast<int64_t>(lines.size()); ++i) {
        if (std::regex_search(lines[static_cast<size_t>(i)], digest)) return i;
    }
    return -1;
}

bool ParseRankingEntry(const std::string& line, RankingEntryLine* entry) {
    static const std::regex kEntry(R"(ranking: ([A-Z0-9!?/.]+) enters with (\d+) points at place (\d+))");
    std::smatch match;
    // On a line that does not match, the caller's entry keeps its old content.
    if (!std::regex_search(line, match, kEntry)) return false;
    entry->name = match[1].str();
    entry->score = std::stoll(match[2].str());
    entry->place = std::stoi(match[3].str());
    return true;
}

std::vector<StageResultReport> StageResultReports(const std::vector<testsupport::ShellPacket>& packets) {
    std::vector<StageResultReport> reports;
    for (const testsupport::ShellPacket& packet : packets) {
        // Bytes up to index 6 are read below, so a shorter payload is skipped.
        if (packet.code != GAME_MSG_STAGE_RESULTS || packet.payload.size() < 7) continue;
        const std::vector<uint8_t>& p = packet.payload;
        // The score is sent with its highest byte first: 0, 1, 226, 64 is 65536 + 57856 + 64 =
        // 123456. Each shifted byte is widened first, because a byte of 128 or more shifted by 24
        // would not fit a signed int.
        const uint32_t score = (uint32_t{p[3]} << 24) | (uint32_t{p[4]} << 16) | (uint32_t{p[5]} << 8) | p[6];
        reports.push_back({p[0], static_cast<char>(p[2]), static_cast<int64_t>(score)});
    }
    return reports;
}

int ContinuesOffered(const std::vector<testsupport::ShellPacket>& packets, int player) {
    return static_cast<int>(std::count_if(packets.begin(), packets.end(), [player](const testsupport::ShellPacket& p) {
        // The check for an empty payload has to come before its first byte is read.
        return p.code == GAME_MSG_CONTINUE_OFFERED && !p.payload.empty() && p.payload[0] == player;
    }));
}

std::vector<std::string> DigestLines(const std::string& log) {
    std::vector<std::string> digests;
    for (const std::string& line : Lines(log)) {
        const size_t at = line.find("digest:");
        // Text ahead of "digest:" is cut off, so digests can be compared whatever prefix their
        // lines carry.
        if (at != std::string::npos) digests.push_back(line.substr(at));
    }
    return digests;
}

}  // namespace entrytest
