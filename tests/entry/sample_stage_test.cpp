// The real program plays the sample set headless: auto play under the automated-test mode picks
// stage 1, plays its waves and the result screen, goes on to the last stage, the final result, the
// ranking's name entry, the ranking and game over; at the game's end the automated-test mode moves
// the next run on to the next stage and ends the program. The log holds its state digests and the
// stages' own lines.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/frame_capture.h"
#include "app/frame_timer.h"
#include "cabinet/gun/gun_demo_recording.h"
#include "program_run.h"
#include "stage_one_auto_play_checks.h"
#include "stage_one_enemy_checks.h"
#include "stage_one_weapon_checks.h"
#include "stage_one_world_checks.h"
#include "stage_run.h"
#include "util/memory/address_sanitizer.h"

namespace {

using namespace entrytest;

// The whole run: boot, stage select, stage 1's waves and result screen, the second select, the last
// stage, the final result, the name entry, the ranking and game over.
constexpr std::chrono::seconds kRunLimit{1500};

// Under the sanitizers the whole game's run draws on the device that records calls only: what they
// check is the game's own code, and the software renderer's shading, most of a stage frame's work,
// gains nothing from them. The release run compares its frames; the digests are the same on both
// devices.
#if defined(VO_ASAN)
constexpr bool kWholeRunComparesFrames = false;
#else
constexpr bool kWholeRunComparesFrames = true;
#endif

struct DigestScore {
    int64_t frame = -1;
    int64_t score = -1;
    int64_t mostLife = -1;  // player 1's highest life over all digests
};

// The last digest line's frame and player 1 score, and player 1's highest life.
DigestScore LastDigest(const std::vector<std::string>& lines) {
    static const std::regex kDigest(R"(digest: frame (\d+) mode -?\d+ state \d+ p1 (-?\d+)/(-?\d+)/-?\d+ p2 )");
    DigestScore last;
    for (const std::string& line : lines) {
        std::smatch match;
        if (!std::regex_search(line, match, kDigest)) continue;
        last.frame = std::stoll(match[1]);
        last.score = std::stoll(match[2]);
        last.mostLife = std::max(last.mostLife, static_cast<int64_t>(std::stoll(match[3])));
    }
    return last;
}

// How far each wave's first path enemy went between the wave's first frame and its end, by wave
// number, from the stage script's "stage1: wave N enemy ID from X Y Z to X Y Z" lines.
std::vector<std::pair<int, double>> PathDistances(const std::vector<std::string>& lines) {
    static const std::regex kPath(
        R"(stage1: wave (\d+) enemy \d+ from (\S+) (\S+) (\S+) to (\S+) (\S+) (\S+))");
    std::vector<std::pair<int, double>> distances;
    for (const std::string& line : lines) {
        std::smatch match;
        if (!std::regex_search(line, match, kPath)) continue;
        double squared = 0.0;
        for (int axis = 0; axis < 3; ++axis) {
            const double d = std::stod(match[5 + axis]) - std::stod(match[2 + axis]);
            squared += d * d;
        }
        distances.emplace_back(std::stoi(match[1]), std::sqrt(squared));
    }
    return distances;
}

// With the fixed step the game runs about 5,050 frames (the stage select and loading 320, stage 1's
// waves 1,850, its result screen 360, the second select and the last stage 360, the final result,
// name entry, ranking and game over 2,100); on the software renderer a stage frame takes a fifth
// of a second of CPU time and a 2D screen's a fiftieth, so the run lasts minutes.
TEST(SampleStage, AutoPlayPlaysTheGameThroughToItsEndWhereTheProgramEnds) {
    StageRunFolder run;
    ASSERT_TRUE(run.Prepare());
    RankData prepared{};
    ASSERT_TRUE(LoadPreparedRanking(run, &prepared));
    std::map<std::string, std::string> environment = {{kFixedStepVariable, "1"}};
    if (kWholeRunComparesFrames)
        environment.emplace(kFrameCaptureVariable, run.Root().string());
    else
        environment.emplace("SDL_VIDEODRIVER", "dummy");
    const StageRunResult result = RunStageOne(run, environment, kRunLimit);
    const std::string& terminal = result.terminal;
    const std::string& log = result.log;
    ASSERT_FALSE(result.timedOut) << "the program did not end by itself\n" << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
    EXPECT_TRUE(WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0) << "status " << result.status << "\n" << terminal;

    const std::vector<std::string> lines = Lines(log);
    int64_t at = FindLine(lines, "modecontrol: start CGameMgr", 0);
    EXPECT_GE(at, 0) << "the game did not start";
    for (const char* step : {"stage1: start", "stage1: wave 1", "stage1: wave 2", "stage1: wave 3", "stage1: result",
                             "stage1: result over"}) {
        const int64_t next = FindLine(lines, step, at + 1);
        EXPECT_GT(next, at) << step << " missing or out of order";
        if (next > at) at = next;
    }
    // Then the last stage, the final result, the name entry and its ranking line, the ranking,
    // game over and the game's end.
    const auto expectNext = [&](int64_t next, const char* step) {
        EXPECT_GT(next, at) << step << " missing or out of order";
        if (next > at) at = next;
    };
    expectNext(FindLine(lines, "stage4: start", at + 1), "the last stage");
    expectNext(FindDigestState(lines, kFinalResultState, at + 1), "the final result");
    expectNext(FindDigestState(lines, kNameEntryState, at + 1), "the name entry");
    const int64_t rankingLine = FindLine(lines, "ranking: ", at + 1);
    expectNext(rankingLine, "the ranking entry");
    if (rankingLine >= 0) {
        RankingEntryLine entry;
        ASSERT_TRUE(ParseRankingEntry(lines[static_cast<size_t>(rankingLine)], &entry))
            << "a one-player entry with a name: " << lines[static_cast<size_t>(rankingLine)];
        EXPECT_GT(entry.score, kLastRankScore);
        // The entry goes in by its score among the table the run started from.
        const RankPlaces places = RankPlacesOf(prepared, entry.score);
        EXPECT_GE(entry.place, places.highest) << entry.score << " points";
        EXPECT_LE(entry.place, places.lowest) << entry.score << " points";
    }
    expectNext(FindDigestState(lines, kRankingState, at + 1), "the ranking");
    expectNext(FindDigestState(lines, kGameOverState, at + 1), "game over");
    expectNext(FindLine(lines, "*** AGING INFO *** Quit Type : Clear", at + 1), "the game's end");
    // The program ended there: no mode followed the game, and the next automated run starts from
    // stage 2.
    EXPECT_EQ(FindLine(lines, "modecontrol: start", at + 1), -1) << "a mode started after the game's end";
    EXPECT_EQ(ReadFile(run.Program() / "autoteststage.txt"), "1\n");
    // The common-form enemies follow their paths: each wave's first one moved on.
    const std::vector<std::pair<int, double>> paths = PathDistances(lines);
    EXPECT_EQ(paths.size(), 3u) << "one path line a wave";
    for (const auto& [wave, distance] : paths) EXPECT_GT(distance, 1.0) << "wave " << wave << "'s enemy stood still";
    // Frames at the stage's opening, in the camera's move and on the result screen match the
    // expected images.
    EXPECT_GE(FindLine(lines, "frame timer: a fixed step", 0), 0) << "the run did not take the fixed step";
    for (const char* name :
         {"stage_start", "stage_camera", "stage_result", "final_result", "name_entry", "game_over"}) {
        if (kWholeRunComparesFrames) {
            EXPECT_TRUE(MatchesExpectedFrame(run.Root(), VO_EXPECTED_FRAMES_DIR, name));
        }
    }
    // Stage 1 opens with a subtitle line: white letters under the character panel, where the
    // stage's ground is otherwise all that shows.
    if (kWholeRunComparesFrames) {
        const BandColours subtitle = CaptureBandColours(ReadFile(run.Root() / "stage_start.ppm"), 0.88, 0.93, 0.3, 0.7);
        EXPECT_GT(subtitle.grey, 0.03) << "no subtitle line under the character panel: white " << subtitle.grey;
    }
    const DigestScore last = LastDigest(lines);
    EXPECT_GT(last.frame, 0) << "no state digest in the log";
    EXPECT_GT(last.mostLife, 0) << "player 1 never joined";
    // Only hits score: soldiers shot down, attack marks and props broken.
    EXPECT_GT(last.score, 0) << "auto play scored nothing";
    // Every soldier's ragdoll ends on the stage ground, within one unit of it; a soldier shot down
    // falls over and his ragdoll comes to rest there before he fades out. A blasted ragdoll starts
    // from the standing body the wave struck, pushed as one piece, and is still sliding and
    // toppling when the soldier is removed.
    const std::vector<RagdollEnd> ragdolls = RagdollEnds(lines);
    EXPECT_TRUE(std::any_of(ragdolls.begin(), ragdolls.end(), [](const RagdollEnd& r) { return !r.blasted; }))
        << "no shot-down soldier's ragdoll in the log";
    for (const RagdollEnd& ragdoll : ragdolls) {
        const std::string which = "enemy " + std::to_string(ragdoll.enemy) + "'s " + (ragdoll.blasted ? "blasted " : "");
        EXPECT_TRUE(ragdoll.atRest || ragdoll.blasted)
            << which << "ragdoll was removed before coming to rest, " << ragdoll.height << " above the ground";
        EXPECT_TRUE(ragdoll.overGround) << which << "ragdoll has no ground below it";
        EXPECT_LE(std::abs(ragdoll.height), 1.0)
            << which << "ragdoll ended " << ragdoll.height << " above the ground" << (ragdoll.atRest ? " at rest" : " when removed");
    }
    // Each prop broken by the shots meant for the enemy behind it (the glass cracks: player shots
    // never break it), and the thrown stone and the missile hit by the player.
    for (const char* line : {"breakable 101 (BreakableCrate) broken", "breakable 102 (BreakableOildrum) broken",
                             "breakable 103 (BreakableGlass) cracked", "breakable 104 (BreakableWood) broken",
                             "breakable 105 (BreakableStoneSmall) broken", "breakable 106 (BreakableStoneSmall) broken",
                             "article 201 (SMALL_DROPSTONE) hit by player 1", "article 202 (MISSILE_NORMAL) hit by player 1"}) {
        EXPECT_GE(FindLine(lines, line, 0), 0) << "the log lacks \"" << line << "\"";
    }
    // The players' weapons: the gatling picked up for its time, each special weapon fired, the
    // energy item's two items held and spent on a shock wave and an energy shield.
    const StageOneWeaponEvents weapons = ReadStageOneWeaponEvents(lines);
    EXPECT_NE(std::find(weapons.taken.begin(), weapons.taken.end(), "GATLING 300"), weapons.taken.end())
        << "the gatling pick-up gave no gatling for its 300 frames";
    for (const char* kind : {"GATLING", "MINI_MISSILE", "SNIPE"})
        EXPECT_EQ(weapons.fired.count(kind), 1u) << kind << " never fired";
    EXPECT_EQ(weapons.mostPickedItems, 2) << "the energy item's pick-up";
    EXPECT_EQ(weapons.shockWaves, 1);
    EXPECT_EQ(weapons.shields, 1);
    EXPECT_TRUE(ShowsNoCommonRunFault(log, terminal));
    // Stage 1's enemies: both soldier kinds fire and a shot lowers player 1's life by its damage;
    // every path enemy fires; the E03's attack opens its window without damage; the E05 and E09
    // banks come through stage 1's bank list when the stage is chosen.
    EXPECT_EQ(SoldierFormsThatFired(lines), (std::set<std::string>{"E01", "E03"}));
    const std::vector<EnemyShotHit> hits = EnemyShotHits(lines);
    EXPECT_TRUE(std::any_of(hits.begin(), hits.end(), [](const EnemyShotHit& hit) {
        const int expected = std::max(hit.before - hit.damage, 0);
        return hit.player == "1" && hit.damage > 0 && hit.after == expected && hit.after < hit.before;
    })) << hits.size() << " hits reached a player; none cost player 1 its damage in life";
    const StageOneLife life = PlayerOneLifeInStageOne(lines);
    EXPECT_GT(life.first, 0);
    EXPECT_LT(life.least, life.first) << "no digest of stage 1 shows player 1 with less life";
    const std::set<int> shooters = CommonFormShooters(lines), pathEnemies = {11, 12, 21, 22, 31, 32, 33};
    EXPECT_TRUE(std::includes(shooters.begin(), shooters.end(), pathEnemies.begin(), pathEnemies.end()))
        << shooters.size() << " common-form enemies fired";
    EXPECT_EQ(EnemiesIgnoringDamage(lines).count(35), 1u) << "the E03's attack asks for its window";
    const int64_t stageStart = FindLine(lines, "stage1: start", 0);
    for (const char* bank : {"E05", "E09"}) {
        const int64_t load = FindBankLoad(lines, bank, FindLine(lines, "modecontrol: start CGameMgr", 0));
        EXPECT_TRUE(load >= 0 && load < stageStart) << bank << " not loaded before stage 1 starts";
    }
    EXPECT_TRUE(ShowsNoStageRunFault(log, terminal));
}

// A gun recording in which player 1 never fires: the aim rests in the middle of the screen, the
// trigger stays off, and the generators' states differ from frame to frame (auto play still
// presses START, which the recording leaves alone, so the game begins and continues are taken).
// The layout is the demo file's, four frames a block.
void WriteIdleRecording(const std::filesystem::path& path, int frames) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const auto put64 = [&out](uint64_t value) {
        for (int byte = 0; byte < 8; ++byte) out.put(static_cast<char>((value >> (8 * byte)) & 0xFF));
    };
    for (int block = 0; block < frames / GUN_DEMO_FRAMES; ++block) {
        for (int i = 0; i < 2 * GUN_DEMO_FRAMES; ++i) out.put(static_cast<char>(128));
        for (int i = 0; i < GUN_DEMO_FRAMES; ++i) out.put(0);  // no trigger, no swing
        for (uint64_t salt : {0x9E3779B97F4A7C15ull, 0x165667B19E3779F9ull}) {
            for (int frame = 0; frame < GUN_DEMO_FRAMES; ++frame) {
                const uint64_t n = static_cast<uint64_t>(block * GUN_DEMO_FRAMES + frame) + 1;
                put64(n * salt);
                put64(n * (salt ^ 0xC2B2AE3D27D4EB4Full));
            }
        }
        for (int i = 0; i < 8 + 4 * GUN_DEMO_FRAMES; ++i) out.put(0);  // kept bytes, no swing values
    }
}

// Where the grade letter stands from the best ("S", 0) to the lowest ("E", 5); -1 for another.
int GradeRank(char grade) {
    const std::string letters = "SABCDE";
    const size_t at = letters.find(grade);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

// Stage 1 played twice at once on the recording device: once by auto play, once by a player who
// never fires (a recording replayed in place of the gun). The waves wait for their enemies and
// the soldiers keep attacking, so the idle player's life runs out and he is offered a continue,
// while auto play shoots them down, keeps its life, scores more and gets the better grade.
TEST(SampleStage, APlayerWhoNeverFiresLosesWhereAutoPlayScoresAndGradesBetter) {
    StageRunFolder shooting("stage_shooting"), idle("stage_idle");
    for (StageRunFolder* run : {&shooting, &idle}) {
        ASSERT_TRUE(run->Prepare());
        // The first minutes' protection keeps a fresh game's life above 0 for a time counted on the
        // wall clock; a test cannot depend on how fast the machine plays.
        ASSERT_TRUE(run->AddSetting("1ST MIN GAME PLAY", "OFF"));
    }
    // Long enough for stage 1 and its result; the automated test ends when the recording does.
    const std::filesystem::path recording = idle.Root() / "idle_gun.bin";
    WriteIdleRecording(recording, 8000);
    const std::map<std::string, std::string> device = {{kFixedStepVariable, "1"}, {"SDL_VIDEODRIVER", "dummy"}};
    std::map<std::string, std::string> idleEnvironment = device;
    idleEnvironment[kGunDemoPlayVariable] = recording.string();
    std::future<StageRunResult> idleRun =
        std::async(std::launch::async, [&] { return RunStageOne(idle, idleEnvironment, kRunLimit); });
    const StageRunResult shot = RunStageOne(shooting, device, kRunLimit);
    const StageRunResult still = idleRun.get();
    for (const StageRunResult* result : {&shot, &still}) {
        ASSERT_FALSE(result->timedOut) << "the program did not end by itself";
        EXPECT_TRUE(WIFEXITED(result->status) && WEXITSTATUS(result->status) == 0) << "status " << result->status;
        EXPECT_TRUE(ShowsNoCommonRunFault(result->log, result->terminal));
        EXPECT_TRUE(ShowsNoStageRunFault(result->log, result->terminal));
        EXPECT_GE(FindLine(Lines(result->log), "stage1: result over", 0), 0) << "stage 1 did not end";
    }
    const std::vector<std::string> idleLines = Lines(still.log), shotLines = Lines(shot.log);
    EXPECT_GE(FindLine(idleLines, "gun demo replay: 8000 frames", 0), 0) << "the recording was not played";

    // The idle player: hit down to no life in stage 1, then offered a continue.
    const std::vector<EnemyShotHit> idleHits = EnemyShotHits(idleLines);
    EXPECT_TRUE(std::any_of(idleHits.begin(), idleHits.end(), [](const EnemyShotHit& hit) {
        return hit.player == "1" && hit.before > 0 && hit.after == 0;
    })) << idleHits.size() << " hits; none took player 1's last life";
    EXPECT_GE(ContinuesOffered(still.packets, 1), 1) << "the idle player was never offered a continue";
    // Auto play shoots its attackers down and keeps its life through stage 1.
    EXPECT_GT(PlayerOneLifeInStageOne(shotLines).least, 0) << "auto play lost its life in stage 1";
    EXPECT_EQ(ContinuesOffered(shot.packets, 1), 0);

    // Stage 1's result, the first one each game reported for player 1.
    const auto stageOne = [](const StageRunResult& result) {
        for (const StageResultReport& report : StageResultReports(result.packets))
            if (report.player == 1) return report;
        return StageResultReport{};
    };
    const StageResultReport best = stageOne(shot), worst = stageOne(still);
    ASSERT_GE(best.score, 0) << "auto play's game reported no stage result";
    ASSERT_GE(worst.score, 0) << "the idle player's game reported no stage result";
    EXPECT_GT(best.score, worst.score);
    ASSERT_GE(GradeRank(best.grade), 0) << "grade " << best.grade;
    ASSERT_GE(GradeRank(worst.grade), 0) << "grade " << worst.grade;
    EXPECT_LT(GradeRank(best.grade), GradeRank(worst.grade))
        << "auto play's grade " << best.grade << " (" << best.score << " points), the idle player's " << worst.grade
        << " (" << worst.score << " points)";
}

// Both players under auto play, the run stopped in the first wave (the stage_camera capture): the
// frame holds the HUD with both players' life gauges and both reticles. A run of its own, so the
// one-player run's digests stay those of one player.
TEST(SampleStage, TwoAutoPlayersShowBothReticlesAndLifeGaugesOverTheStage) {
    StageRunFolder run("stage_two_players");
    ASSERT_TRUE(run.Prepare());
    const StageRunResult result =
        RunStageOne(run, {{kFrameCaptureVariable, run.Root().string()}, {kFixedStepVariable, "1"}}, kRunLimit,
                    StageRunPlay{true, "stage_camera"});
    const std::string& log = result.log;
    const std::vector<std::string> lines = Lines(log);
    ASSERT_GE(FindLine(lines, "stage1: wave 1", 0), 0) << "the run did not reach the first wave\n"
                                                       << result.terminal;
    // Player 2 played: a digest shows his life.
    static const std::regex kSecondPlayer(R"(digest: frame \d+ mode -?\d+ state \d+ p1 -?\d+/-?\d+/-?\d+ p2 -?\d+/([1-9]\d*)/)");
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& line) { return std::regex_search(line, kSecondPlayer); }))
        << "player 2 never had any life";
    std::error_code renamed;
    std::filesystem::rename(run.Root() / "stage_camera.ppm", run.Root() / "stage_two_players.ppm", renamed);
    ASSERT_FALSE(renamed) << "no stage_camera capture";
    EXPECT_TRUE(MatchesExpectedFrame(run.Root(), VO_EXPECTED_FRAMES_DIR, "stage_two_players"));
    EXPECT_TRUE(ShowsNoCommonRunFault(log, result.terminal));
    // The program is stopped by a signal: a slot its teardown creates finds its 2D set gone,
    // which is no fault of the stage.
    for (const char* fault : {"[ScriptMgr]Error", "makes no texture", "AddressSanitizer", "runtime error:"}) {
        EXPECT_EQ(log.find(fault), std::string::npos) << "the log shows \"" << fault << "\"";
        EXPECT_EQ(result.terminal.find(fault), std::string::npos) << "the terminal shows \"" << fault << "\"";
    }
}

}  // namespace
