#include "stage_run.h"

#include <sys/wait.h>

#include <fstream>

#include "cabinet/shell/shell_messages.h"
#include "cabinet/sysdata/rank_data.h"
#include "entry/app_entry.h"
#include "support/cabinet/fake_shell.h"
#include "support/data_fs_dir.h"

namespace entrytest {

namespace fs = std::filesystem;

StageRunFolder::StageRunFolder(const std::string& name) : SampleRunFolder(name, testsupport::DataFsDir()) {}

testing::AssertionResult StageRunFolder::Prepare() {
    if (testing::AssertionResult written = WriteSampleSet(Program()); !written) return written;
    const fs::path settings = Root() / "ShellData/GameSettings.ini";
    std::string text = ReadFile(settings);
    const size_t at = text.find("SELECT STAGE=ON");
    if (at == std::string::npos) return testing::AssertionFailure() << "no stage select setting in " << text;
    text.replace(at, std::string("SELECT STAGE=ON").size(), "SELECT STAGE=OFF");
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
    return testing::AssertionSuccess();
}

StageRunResult RunStageOne(const StageRunFolder& run, const std::map<std::string, std::string>& extra,
                           std::chrono::seconds limit) {
    StageRunResult result;
    testsupport::FakeShell shell;
    std::map<std::string, std::string> environment = extra;
    environment[kShellPortVariable] = std::to_string(shell.Port());
    // Headless drivers unless the caller chose others (the dummy video driver has no GL: the
    // program then draws on the recording device, thousands of frames a second).
    environment.emplace("SDL_VIDEODRIVER", "offscreen");
    environment.emplace("SDL_AUDIODRIVER", "dummy");
    const fs::path output = run.Root() / "game_output.txt";
    const auto start = std::chrono::steady_clock::now();
    const Child child = Spawn({(run.Program() / "game").string(), "-JENKINS_TEST_MODE", "-AUTOPLAY_AI_1P_NORMAL",
                               "-RESOLUTION_XGA"},
                              environment, output);
    if (child.pid <= 0) {
        result.terminal = "the program did not start";
        return result;
    }
    // The shell's side is drained while the program runs; the program ends by itself.
    const auto end = start + limit;
    bool connected = shell.Accept(60000);
    // Credits for the auto-play gunner to start with.
    if (connected) shell.SendPacket(SHELL_MSG_SETCREDIT, {9});
    while (connected && IsRunning(child) && std::chrono::steady_clock::now() < end) {
        testsupport::ShellPacket packet;
        shell.Read(&packet, 500);
    }
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(end - std::chrono::steady_clock::now());
    result.status = WaitFor(child, std::max(left, std::chrono::seconds(1)), &result.timedOut);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.terminal = ReadFile(output);
    result.log = ReadFile(run.Program() / "game.log");
    return result;
}

std::vector<std::string> DigestLines(const std::string& log) {
    std::vector<std::string> digests;
    for (const std::string& line : Lines(log)) {
        const size_t at = line.find("digest:");
        if (at != std::string::npos) digests.push_back(line.substr(at));
    }
    return digests;
}

}  // namespace entrytest
