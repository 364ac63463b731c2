// The sample set's recorded play of stage 1 replayed by the real program, headless, with the
// fixed frame step: the replay's state digests match the expected ones line by line (themselves a
// replay, recorded by the release build, so every run in either build is compared with that one),
// and the replay's shots hit an enemy and break the crate. An automated replay ends the program
// when its recording is over.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cabinet/gun/gun_demo_recording.h"
#include "program_run.h"
#include "stage_run.h"

namespace {

namespace fs = std::filesystem;
using namespace entrytest;

// Each replay boots the program and plays the recording's 960 frames (about the game's first 380:
// the stage select, and stage 1 until the crate and wave 1's soldier are down); the software
// renderer sets the pace.
constexpr std::chrono::seconds kRunLimit{1500};
// The stage's crate and oil drum (Stage1.lua).
constexpr int kCrateId = 101;
constexpr int kOildrumId = 102;

std::map<std::string, std::string> ReplayEnvironment(const StageRunFolder& run) {
    return {{"VO_FIXED_STEP", "1"}, {kGunDemoPlayVariable, (run.Program() / "demo/stage1_gun_demo.bin").string()}};
}

// A run that ended by itself with status 0, replaying the recording, without faults.
void ExpectCleanReplay(const StageRunResult& result, const char* which) {
    const std::string& log = result.log;
    ASSERT_FALSE(result.timedOut) << which << " did not end by itself\n" << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
    EXPECT_TRUE(WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0) << which << " status " << result.status
                                                                          << "\n" << result.terminal;
    EXPECT_NE(log.find("gun demo replay: "), std::string::npos) << which << " did not replay the recording";
    EXPECT_TRUE(ShowsNoCommonRunFault(log, result.terminal)) << which;
    for (const char* fault : {"[ScriptMgr]Error", "gun demo replay: fs", "refused", "AddressSanitizer",
                              "LeakSanitizer", "runtime error:"}) {
        EXPECT_EQ(log.find(fault), std::string::npos) << which << ": the log shows \"" << fault << "\"";
        EXPECT_EQ(result.terminal.find(fault), std::string::npos) << which << ": the terminal shows \"" << fault << "\"";
    }
    std::printf("%s: %.1f s\n", which, result.seconds);
}

// Hit points by id from a digest line's "hp" or "props" part; "-" reads as -1 (gone).
std::map<int, double> HealthOf(const std::string& line, const char* part) {
    std::map<int, double> health;
    const std::string label = std::string(" ") + part;
    size_t at = line.find(label + " ");
    if (at == std::string::npos) at = line.find(label, line.size() - label.size());
    if (at == std::string::npos) return health;
    std::istringstream words(line.substr(at + label.size()));
    for (std::string word; words >> word;) {
        const size_t colon = word.find(':');
        if (colon == std::string::npos) break;
        const std::string value = word.substr(colon + 1);
        health[std::stoi(word.substr(0, colon))] = value == "-" ? -1.0 : std::strtod(value.c_str(), nullptr);
    }
    return health;
}

const fs::path kExpectedDigests = fs::path(VO_EXPECTED_DIGESTS_DIR) / "stage1_replay.txt";

// The expected digests: the release build's replay. With VO_WRITE_EXPECTED_DIGESTS=1
// (scripts/regenerate_expected_digests.sh) this run's digests are written there first.
std::vector<std::string> ExpectedDigests(const std::vector<std::string>& digests) {
    const char* write = std::getenv("VO_WRITE_EXPECTED_DIGESTS");
    if (write != nullptr && std::string(write) == "1") {
        std::ofstream out(kExpectedDigests, std::ios::binary | std::ios::trunc);
        for (const std::string& line : digests) out << line << "\n";
    }
    return DigestLines(ReadFile(kExpectedDigests));
}

// The first line where two digest lists differ, for the message.
std::string FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string left = i < a.size() ? a[i] : "(none)";
        const std::string right = i < b.size() ? b[i] : "(none)";
        if (left != right) return "line " + std::to_string(i) + ":\n  " + left + "\n  " + right;
    }
    return "none";
}

TEST(SampleReplay, TheRecordedPlayReplaysToTheExpectedDigestsAndItsShotsHit) {
    StageRunFolder run("replay");
    ASSERT_TRUE(run.Prepare());
    const StageRunResult replay = RunStageOne(run, ReplayEnvironment(run), kRunLimit);
    ExpectCleanReplay(replay, "replay");

    const std::vector<std::string> digests = DigestLines(replay.log);
    ASSERT_GT(digests.size(), 5u) << "too few digests to compare";
    // The same as the release build's replay, whichever build this is.
    const std::vector<std::string> expected = ExpectedDigests(digests);
    EXPECT_EQ(digests, expected) << "the replay differs from the expected digests at "
                                 << FirstDifference(digests, expected)
                                 << " (scripts/regenerate_expected_digests.sh rewrites them)";

    // A shot at an enemy: an enemy's hit points fall from one digest to a later one, or reach 0
    // (every enemy starts with hit points above 0).
    bool enemyHit = false;
    std::map<int, double> seen;
    // The crate broken while the stage runs: gone while the oil drum still stands.
    bool crateBroken = false;
    for (const std::string& line : digests) {
        for (const auto& [id, hp] : HealthOf(line, "hp")) {
            if ((seen.count(id) != 0 && hp < seen[id]) || hp <= 0.0) enemyHit = true;
            seen[id] = hp;
        }
        const std::map<int, double> props = HealthOf(line, "props");
        if (props.count(kCrateId) != 0 && props.count(kOildrumId) != 0 && props.at(kCrateId) <= 0.0 &&
            props.at(kOildrumId) > 0.0)
            crateBroken = true;
    }
    EXPECT_TRUE(enemyHit) << "no enemy's hit points fell";
    EXPECT_TRUE(crateBroken) << "the crate was not broken";
}

}  // namespace
