// The sample set's recorded play of stage 1 replayed by the real program, headless, with the
// fixed frame step: the replay's state digests match the expected ones line by line (those of the
// live run the recording was made of, so every run in either build is compared with that one),
// and the replay's shots hit an enemy and break the crate. An automated replay ends the program
// when its recording is over.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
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

// Each replay boots the program and plays the recording's 1,600 frames (about the game's first
// 1,000: the stage select, and stage 1 until the crate, the oil drum and wave 1's soldier are
// down), on the recording device.
constexpr std::chrono::seconds kRunLimit{1500};
// The stage's crate and oil drum (Stage1.lua).
constexpr int kCrateId = 101;
constexpr int kOildrumId = 102;

std::map<std::string, std::string> ReplayEnvironment(const StageRunFolder& run) {
    return {{"VO_FIXED_STEP", "1"}, {"SDL_VIDEODRIVER", "dummy"}, {kGunDemoPlayVariable, (run.Program() / "demo/stage1_gun_demo.bin").string()}};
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
const fs::path kRecordingSource = fs::path(VO_STAGE_ONE_GUN_DEMO);

// The recording keeps the live run's first 400 blocks (1,600 frames): the stage select and stage 1's
// opening waves.
constexpr size_t kRecordedBlocks = 400;

// The frame of a digest line, or -1.
int64_t DigestFrame(const std::string& line) {
    static const std::regex kFrame(R"(digest: frame (\d+) )");
    std::smatch match;
    return std::regex_search(line, match, kFrame) ? std::stoll(match[1]) : -1;
}

// With VO_RECORD_STAGE_DEMO=1 (scripts/regenerate_expected_digests.sh) the recording is made
// again: a live auto-play run of the stage records its play, and its first blocks become the sample
// set's recording (tools/sample_data/, and the run folder's copy the replay reads); the live run's
// digests up to the replay's end become the expected ones.
testing::AssertionResult RecordAgainIfAsked(const StageRunFolder& run, std::vector<std::string>* liveDigests) {
    const char* record = std::getenv("VO_RECORD_STAGE_DEMO");
    if (record == nullptr || std::string(record) != "1") return testing::AssertionSuccess();
    // A folder of its own, so that the replay boots over the same ranking and settings.
    StageRunFolder liveRun("replay_live");
    testing::AssertionResult prepared = liveRun.Prepare();
    if (!prepared) return prepared;
    const fs::path taken = liveRun.Root() / "live_recording.bin";
    const StageRunResult live =
        RunStageOne(liveRun, {{"VO_FIXED_STEP", "1"}, {"SDL_VIDEODRIVER", "dummy"}, {kGunDemoRecordVariable, taken.string()}},
                    kRunLimit);
    if (live.timedOut || !WIFEXITED(live.status) || WEXITSTATUS(live.status) != 0)
        return testing::AssertionFailure() << "the live run did not end by itself with status 0\n" << live.terminal;
    const std::string recorded = ReadFile(taken);
    std::vector<GunDemoBlock> blocks;
    std::string error;
    if (!GunDemoRecording_Parse(reinterpret_cast<const uint8_t*>(recorded.data()), recorded.size(), &blocks, &error))
        return testing::AssertionFailure() << "the live run's recording: " << error;
    if (blocks.size() < kRecordedBlocks)
        return testing::AssertionFailure() << "the live run recorded " << blocks.size() << " blocks only";
    const std::string bytes = recorded.substr(0, kRecordedBlocks * GUN_DEMO_BLOCK_SIZE);
    for (const fs::path& to : {kRecordingSource, run.Program() / "demo/stage1_gun_demo.bin"}) {
        std::ofstream out(to, std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out) return testing::AssertionFailure() << "cannot write " << to;
    }
    *liveDigests = DigestLines(live.log);
    return testing::AssertionSuccess();
}

// The live run's digests up to the replay's last frame become the expected ones.
testing::AssertionResult WriteExpectedDigests(const std::vector<std::string>& live, const std::vector<std::string>& replay) {
    const int64_t lastFrame = replay.empty() ? -1 : DigestFrame(replay.back());
    std::ofstream out(kExpectedDigests, std::ios::binary | std::ios::trunc);
    for (const std::string& line : live)
        if (DigestFrame(line) <= lastFrame) out << line << "\n";
    return out ? testing::AssertionSuccess() : testing::AssertionFailure() << "cannot write " << kExpectedDigests;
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
    std::vector<std::string> live;
    ASSERT_TRUE(RecordAgainIfAsked(run, &live));
    const StageRunResult replay = RunStageOne(run, ReplayEnvironment(run), kRunLimit);
    ExpectCleanReplay(replay, "replay");

    const std::vector<std::string> digests = DigestLines(replay.log);
    ASSERT_GT(digests.size(), 5u) << "too few digests to compare";
    if (!live.empty()) {
        ASSERT_TRUE(WriteExpectedDigests(live, digests));
    }
    // The same as the live run the recording was made of, whichever build this is.
    const std::vector<std::string> expected = DigestLines(ReadFile(kExpectedDigests));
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
