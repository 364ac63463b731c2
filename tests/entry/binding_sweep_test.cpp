// Every function the script interface binds, called from the stage script of the real program
// (headless, on the recording device, over the sample set's stage 1 with enemies of every type,
// props and articles alive) once per numeric parameter with each hostile number in it and ordinary
// values elsewhere, a frame after each call and ten after each function: no sanitizer report,
// crash or hang, every number read back after each call and frame finite, every number behind the
// state digest (players, enemies, props, articles, camera, volumes) finite in every frame, no hit
// points in the digests that are not, and every registered function reached. The registry is
// split into shards, one program run each.
#include "binding_sweep.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>

#include "app/frame_timer.h"
#include "program_run.h"
#include "stage_run.h"

namespace {

namespace fs = std::filesystem;
using namespace entrytest;

constexpr int kShards = 4;
constexpr std::chrono::seconds kShardLimit{900};

double ChildrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string Tail(const std::string& text, size_t size = 6000) {
    return text.size() > size ? text.substr(text.size() - size) : text;
}

class BindingSweep : public testing::TestWithParam<int> {};

TEST_P(BindingSweep, HostileNumbersInEveryParameterLeaveTheGameSoundAndFinite) {
    const int shard = GetParam();
    const fs::path source = VO_SOURCE_DIR;
    const std::map<std::string, std::vector<BoundVariant>> bound =
        ReadBoundFunctions({source / "src/script/bindings", source / "src/script/api"});
    const std::vector<std::string> registered = RegisteredFunctionNames();
    ASSERT_GT(registered.size(), 600u);
    // Contiguous runs of the sorted names of about equal numbers of calls, so that a family's
    // setters follow the function that starts what they change (CameraSetMotion before
    // CameraSetMotionSpeed).
    std::vector<std::string> names;
    int64_t total = 0;
    for (const std::string& name : registered) {
        EXPECT_EQ(bound.count(name), 1u) << "the registry has " << name << ", which no binding package declares";
        if (bound.count(name) != 0) total += CountSweep(bound, {name}).calls;
    }
    int64_t before = 0;
    for (const std::string& name : registered) {
        if (bound.count(name) == 0) continue;
        const int64_t calls = CountSweep(bound, {name}).calls;
        // A function belongs to the shard in which its first call falls.
        if (before * kShards / total == shard) names.push_back(name);
        before += calls;
    }
    const SweepSize size = CountSweep(bound, names);

    StageRunFolder run("binding_sweep_" + std::to_string(shard));
    ASSERT_TRUE(run.Prepare());
    std::ofstream(run.Program() / "fs/script/Stage1.lua", std::ios::binary | std::ios::trunc)
        << SweepStageScript(bound, names);
    const double cpuBefore = ChildrenCpuSeconds();
    const StageRunResult result =
        RunStageOne(run, {{kFixedStepVariable, "1"}, {"SDL_VIDEODRIVER", "dummy"}}, kShardLimit);
    const double cpu = ChildrenCpuSeconds() - cpuBefore;
    const std::vector<std::string> lines = Lines(result.log);
    std::string lastCalled = "(none)";
    std::set<std::string> reached;
    for (const std::string& line : lines) {
        const size_t at = line.find("sweep: call ");
        if (at == std::string::npos) continue;
        lastCalled = line.substr(at + 12);
        reached.insert(lastCalled);
    }
    ASSERT_FALSE(result.timedOut) << "hung in " << lastCalled << "\n" << Tail(result.log);
    ASSERT_TRUE(WIFEXITED(result.status))
        << "ended by signal " << WTERMSIG(result.status) << " in " << lastCalled << "\n"
        << Tail(result.terminal);
    for (const char* fault : {"AddressSanitizer", "LeakSanitizer", "runtime error:", "terminate called"})
        EXPECT_EQ(result.terminal.find(fault), std::string::npos) << fault << " in " << lastCalled << "\n"
                                                                  << Tail(result.terminal);

    for (const std::string& name : names) EXPECT_EQ(reached.count(name), 1u) << name << " was not reached";
    const std::string end = "sweep: end functions " + std::to_string(size.functions) + " parameters " +
                            std::to_string(size.parameters) + " calls " + std::to_string(size.calls);
    EXPECT_GE(FindLine(lines, end, 0), 0) << end << "\n" << Tail(result.log);
    // "sweep: not finite" comes from the script's read-back after each call; "state: not finite"
    // from the game's own check of the players', props', camera's and volumes' numbers each frame.
    std::string calling = "(none)";
    for (const std::string& line : lines) {
        if (const size_t at = line.find("sweep: call "); at != std::string::npos)
            calling = line.substr(at + 12);
        EXPECT_EQ(line.find("sweep: not finite"), std::string::npos) << line;
        EXPECT_EQ(line.find("state: not finite"), std::string::npos) << line << " in " << calling;
        EXPECT_EQ(line.find("sweep: missing"), std::string::npos) << line;
        EXPECT_EQ(line.find("sweep: made under the lowest id"), std::string::npos) << line;
    }
    // The digest writes "ID:nan" for hit points that are not finite (or beyond a billion).
    static const std::regex kNotFinite(R"( -?\d+:nan\b)");
    for (const std::string& digest : DigestLines(result.log))
        EXPECT_FALSE(std::regex_search(digest, kNotFinite)) << digest;
    std::printf(
        "binding sweep shard %d of %d: %lld functions, %lld numeric parameters, %lld calls; %.1f s, program "
        "CPU %.1f s\n",
        shard + 1, kShards, static_cast<long long>(size.functions), static_cast<long long>(size.parameters),
        static_cast<long long>(size.calls), result.seconds, cpu);
}

INSTANTIATE_TEST_SUITE_P(Shards, BindingSweep, testing::Range(0, kShards));

}  // namespace
