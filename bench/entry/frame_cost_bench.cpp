// What a frame of the sample stage costs: stage 1 replayed from its recorded play with the fixed
// frame step, by the game's own program in this process, on the recording device (no rasteriser:
// the engine's own CPU time) and on GL; the same with 10 and a sweep of 100 to 1,000 common-form
// enemies put on screen just before the measured stretch. Each case is one run of the game: a child process started
// from a run folder with a fresh sample set, because the game runs once per process and reads its
// data beside its program. Times are the main thread's CPU time per frame (a software rasteriser's
// own threads count on neither side); counters give each phase's milliseconds (mean and median) and device and GL
// calls per frame, and the main thread's page faults per frame, per phase and frame end (a render
// target's storage made at its first draw shows there) and per raw replay on GL. On GL, each
// measured frame is followed by one whose GL calls are recorded and replayed directly: the engine's GL-side cost is the frame's time minus that raw replay's. After
// the cases the run prints what an added enemy costs each phase, from the sweep, and at 1,000.
//
// The GL cases turn the back end's fragment counter on (its own GL calls are in neither count nor
// replay) and give the last measured frame's fragments per pixel and full-screen passes as
// counters, with the passes by target as a "fragments:" line.
//
// BM_Boot times the program from its start to the attract mode's first frame, with the process's
// CPU time by part, and the run prints GL's time over the recording device's.
//
// VO_FRAME_COST_PROFILE=1 prints every frame's time, draws and enemies, to choose the stretch, and
// the device's calls by entry point.
// VO_FRAME_COST_COLD_CACHES=1 runs the selected stage cases of the recording device under
// callgrind (frame_cost_cold.h) and prints, for each, the data lines its logic phases miss in a
// 32 MiB last-level cache a frame when each starts cold; GL cases and the boot are left out.
// VO_FRAME_COST_DRAW_SWEEP_KIB=N (0 to 65536) has the recording device sweep N KiB of data and N
// KiB of code after each draw, clear, copy and present, outside the measured time: the engine's
// code as it runs beside a driver's work on the same thread.
// VO_FRAME_COST_ROUNDS=N (1 to 50) runs the selected cases N times, interleaved (every case, then
// every case again), and prints each case's headline figures as the median of its rounds; the
// per-enemy table and the boot ratio take the rounds' medians too.
//
// A case fails (its child ends with status 1, and so does the run) when the game does not start,
// a GL case gets a device that records calls only, or not all of a case's enemies were made. --benchmark_out=FILE holds every child's
// result, each marked with its round (frame_cost_results.h).
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/frame_timer.h"
#include "cabinet/gun/gun_demo_recording.h"
#include "entry/app_entry.h"
#include "entry/log_output.h"
#include "frame_cost_app.h"
#include "frame_cost_cold.h"
#include "frame_cost_folder.h"
#include "frame_cost_results.h"
#include "frame_cost_summary.h"
#include "frame_cost_sweep.h"
#include "framework/app/vorda_application.h"
#include "framework/base/vo_debug.h"
#include "framework/memory/arena.h"
#include "platform/d3d9/d3d9_defaults.h"
#include "platform/d3d9/d3d9_device.h"
#include "platform/win32/module_path.h"

namespace {

using framecost::FrameCost;
using framecost::FrameCostApp;
using framecost::StretchPlan;

constexpr const char* kChildVariable = "VO_FRAME_COST_CHILD";
// The file the children append their phase times to, for the per-enemy table.
constexpr const char* kSummaryVariable = "VO_FRAME_COST_SUMMARY";
constexpr double kFrameBudgetMs = 1000.0 / 60.0;
constexpr const char* kRoundsVariable = "VO_FRAME_COST_ROUNDS";
constexpr int kMaxRounds = 50;
constexpr const char* kColdCachesVariable = "VO_FRAME_COST_COLD_CACHES";
constexpr const char* kNoGlDevice =
    "no GL device came up (the device records calls only): its figures would not be GL's";

// The stretch of the replay where stage 1 is busiest: wave 1's enemies and soldier on screen with
// the oil drum (frames counted from the program's first; the profile shows them, and the program
// ends after the stretch). The wave is made at frame 929; the added enemies come the frame after
// (the live-enemy cap of the stage's scripts would refuse the wave beside them) and the stretch
// starts five frames later, so that neither's creations, nor the driver's first draws of them, are
// measured.
constexpr uint64_t kStretchFirst = 935;
constexpr uint64_t kRecordingFrames = 59;
// Measured GL frames; each is followed by one recorded for the raw baseline.
constexpr uint64_t kGlFrames = 20;

enum class Device { Recording, Gl };

struct Case {
    Device device;
    int32_t enemies;  // -1: the boot
};

constexpr int32_t kEnemyCounts[] = {0, 10, 100, 300, 500, 700, 1000};

std::vector<Case> AllCases() {
    std::vector<Case> cases = {{Device::Recording, -1}, {Device::Gl, -1}};
    for (Device device : {Device::Recording, Device::Gl})
        for (int32_t enemies : kEnemyCounts) cases.push_back({device, enemies});
    return cases;
}

// A case that could not measure what it names: the child's status says so as well as its output.
bool g_CaseFailed = false;

void FailCase(benchmark::State& state, const std::string& message) {
    g_CaseFailed = true;
    state.SkipWithError(message.c_str());
}

bool ColdCachesAsked() {
    const char* cold = std::getenv(kColdCachesVariable);
    return cold != nullptr && std::strcmp(cold, "1") == 0;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

const char* DeviceName(Device device) { return device == Device::Gl ? "gl" : "recording"; }

std::string CaseName(const Case& c) {
    if (c.enemies < 0) return std::string("BM_Boot/") + DeviceName(c.device);
    return std::string("BM_StageFrame/") + DeviceName(c.device) + "/enemies:" + std::to_string(c.enemies);
}

constexpr const char* kDrawSweepVariable = "VO_FRAME_COST_DRAW_SWEEP_KIB";
constexpr long kMaxDrawSweepKib = 65536;
size_t g_DrawSweepBytes = 0;

HRESULT CreateRecordingDeviceFor(IDirect3D9*, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS* parameters,
                                 IDirect3DDevice9** device) {
    if (g_DrawSweepBytes == 0) return d3d9::CreateRecordingDevice(*parameters, nullptr, device);
    return d3d9::CreateDevice(framecost::MakeSweepingRecordingBackend(g_DrawSweepBytes), *parameters,
                              d3d9::DefaultCaps(), device);
}

// The whole number from `least` to `most` in the variable: `fallback` when it is unset; -1 (with a
// message) when it is anything else.
long WholeNumberVariable(const char* name, long fallback, long least, long most) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || errno != 0 || value < least || value > most) {
        std::fprintf(stderr, "frame cost: %s=%s refused: a whole number from %ld to %ld\n", name, text, least, most);
        return -1;
    }
    return value;
}

// The program's entry sequence (AppEntry) with the benchmark's application object.
// False when the game did not start, or (with *glMissing set) a GL device was asked for and
// none came up.
bool RunGame(const StretchPlan& plan, Device device, FrameCost* cost, framecost::RawReplay* replay,
             uint64_t* framesRun, bool* glMissing, framecost::BootCost* boot = nullptr) {
    *glMissing = false;
    if (!arena::Init()) return false;
    VoDebugInitDefaults();
    char programPath[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, programPath, sizeof(programPath));
    LogOutput_Open(LogOutput_ConfigFor(programPath));
    char program[] = "game";
    char testMode[] = "-JENKINS_TEST_MODE";
    char autoPlay[] = "-AUTOPLAY_AI_1P_NORMAL";
    char resolution[] = "-RESOLUTION_XGA";
    char* arguments[] = {program, testMode, autoPlay, resolution};
    AppEntryState state;
    if (!AppEntry_Start(programPath, 4, arguments, &state)) {
        LogOutput_Close();
        return false;
    }
    if (device == Device::Recording) VoSetDeviceCreateFn(CreateRecordingDeviceFor);
    FrameTimer_SetFixedStep(true);
    g_VoUnpacedPresent = true;
    auto* app = new FrameCostApp(state.title, static_cast<int32_t>(state.windowWidth),
                                 static_cast<int32_t>(state.windowHeight), state.argc, state.argv, plan);
    bool ran = false;
    if (app->Create(GetModuleHandleA(nullptr)) >= 0) {
        app->Run();
        ran = true;
    }
    *cost = app->Cost();
    *replay = app->Replay();
    *framesRun = app->FramesRun();
    *glMissing = app->GlDeviceMissing();
    if (boot != nullptr) *boot = app->Boot();
    AppEntry_Finish();
    app->DeleteThis();
    LogOutput_Close();
    VoSetDeviceCreateFn(nullptr);
    return ran && !*glMissing;
}

// Time to the attract mode's first frame, from before the device is made.
void BM_Boot(benchmark::State& state, Case c) {
    StretchPlan plan;
    plan.bootOnly = true;
    plan.needsGl = c.device == Device::Gl;
    FrameCost cost;
    framecost::RawReplay replay;
    framecost::BootCost boot;
    uint64_t framesRun = 0;
    bool glMissing = false;
    for (auto _ : state) {
        if (!RunGame(plan, c.device, &cost, &replay, &framesRun, &glMissing, &boot)) {
            FailCase(state, glMissing ? kNoGlDevice : "the game did not start");
            return;
        }
        if (!boot.reachedAttract) {
            FailCase(state, "the attract mode did not start in " + std::to_string(framesRun) + " frames");
            return;
        }
        state.SetIterationTime(boot.wallSeconds);
    }
    const double other = boot.processSeconds - boot.shaderSeconds - boot.screenSeconds;
    const char* profile = std::getenv("VO_FRAME_COST_PROFILE");
    if (profile != nullptr && std::strcmp(profile, "1") == 0 && boot.frames != 0) {
        for (size_t i = 0; i < cost.eachCall.size(); ++i) {
            if (cost.eachCall[i] == 0) continue;
            std::fprintf(stderr, "%s: %.1f a frame\n", d3d9::CallName(static_cast<d3d9::Call>(i)),
                         static_cast<double>(cost.eachCall[i]) / static_cast<double>(boot.frames));
        }
    }
    state.counters["wall_ms"] = boot.wallSeconds * 1e3;
    state.counters["cpu_ms"] = boot.processSeconds * 1e3;
    state.counters["shaders_cpu_ms"] = boot.shaderSeconds * 1e3;
    state.counters["screen_cpu_ms"] = boot.screenSeconds * 1e3;
    state.counters["other_cpu_ms"] = other * 1e3;
    state.counters["frames"] = static_cast<double>(boot.frames);
    state.counters["draws"] = static_cast<double>(boot.draws);
    if (const char* file = std::getenv(kSummaryVariable))
        framecost::AppendSummary(file, framecost::SummaryKind::Phase, DeviceName(c.device), -1,
                                 {{"wall", boot.wallSeconds * 1e3}, {"cpu", boot.processSeconds * 1e3}});
}

// The fragment counter's figures of the case's last measured frame: fragments per pixel and
// full-screen passes as counters and round figures, the passes by target as a line.
void ReportFragments(benchmark::State& state, const std::string& name, const FrameCost& cost,
                     std::vector<framecost::PhaseMs>* figures) {
    if (!cost.fragments) {
        std::fprintf(stderr, "frame cost: %s: no fragment counts (the GL driver has no pipeline statistics)\n",
                     name.c_str());
        return;
    }
    const d3d9::FragmentFrame& frame = *cost.fragments;
    state.counters["fragments_per_pixel"] = frame.PerPixel();
    state.counters["full_screen_passes"] = frame.PassCount();
    const double pixels = static_cast<double>(frame.width) * static_cast<double>(frame.height);
    if (pixels > 0.0) state.counters["full_screen_pass_fragments_per_pixel"] = static_cast<double>(frame.PassFragments()) / pixels;
    figures->push_back({"fragments_per_pixel", frame.PerPixel()});
    figures->push_back({"full_screen_passes", static_cast<double>(frame.PassCount())});
    std::fprintf(stderr, "frame cost: %s: fragments: %s\n", name.c_str(), d3d9::DescribeFragmentFrame(frame).c_str());
}

void BM_StageFrame(benchmark::State& state, Case c) {
    StretchPlan plan;
    plan.firstFrame = kStretchFirst;
    plan.frameCount = c.device == Device::Gl ? kGlFrames : kRecordingFrames;
    plan.enemies = c.enemies;
    plan.countGlCalls = c.device == Device::Gl;
    plan.countFragments = c.device == Device::Gl;
    plan.needsGl = c.device == Device::Gl;
    const char* profile = std::getenv("VO_FRAME_COST_PROFILE");
    plan.printProfile = profile != nullptr && std::strcmp(profile, "1") == 0;
    plan.coldCaches = ColdCachesAsked();
    FrameCost cost;
    framecost::RawReplay replay;
    uint64_t framesRun = 0;
    bool glMissing = false;
    for (auto _ : state) {
        if (!RunGame(plan, c.device, &cost, &replay, &framesRun, &glMissing)) {
            FailCase(state, glMissing ? kNoGlDevice : "the game did not start");
            return;
        }
        if (cost.frames != plan.frameCount) {
            FailCase(state, "the game ended after " + std::to_string(framesRun) + " frames");
            return;
        }
        if (cost.enemiesMade < c.enemies) {
            FailCase(state, "only " + std::to_string(cost.enemiesMade) + " of the " + std::to_string(c.enemies) +
                                " enemies were made");
            return;
        }
        // The stretch is chosen on the sample set's wave: a frame without its enemies measures something else.
        if (cost.enemiesLive <= static_cast<uint64_t>(std::max(cost.enemiesMade, 0))) {
            FailCase(state, "a frame of the stretch without an enemy of the stage's own (the sample set changed?)");
            return;
        }
        state.SetIterationTime(cost.frameSeconds / static_cast<double>(cost.frames));
    }
    const double frames = static_cast<double>(cost.frames);
    const auto ms = [frames](double seconds) { return seconds * 1e3 / frames; };
    const auto perFrame = [frames](uint64_t count) { return static_cast<double>(count) / frames; };
    double phases = 0.0;
    double logic = 0.0;
    std::vector<framecost::PhaseMs> summary;
    std::vector<framecost::PhaseMs> figures;
    for (int32_t i = 0; i < kGameFramePhaseCount; ++i) {
        const auto phase = static_cast<GameFramePhase>(i);
        const std::string name = GameFramePhase_Name(phase);
        state.counters[name + "_ms"] = ms(cost.phaseSeconds[i]);
        state.counters[name + "_device_calls"] = perFrame(cost.phaseDeviceCalls[i]);
        if (c.device == Device::Gl) {
            state.counters[name + "_gl_calls"] = perFrame(cost.phaseGlCalls[i]);
            state.counters[name + "_gl_flushes"] = perFrame(cost.phaseGlFlushes[i]);
        }
        state.counters[name + "_page_faults"] = perFrame(cost.phasePageFaults[i]);
        // A frame's first draws of some state (a shader built, a target's storage made) weigh on
        // the means; the medians leave such frames out.
        state.counters[name + "_ms_median"] = Median(cost.eachPhaseSeconds[i]) * 1e3;
        summary.push_back({name, ms(cost.phaseSeconds[i])});
        phases += cost.phaseSeconds[i];
        if (phase != GameFramePhase::Submit) logic += cost.phaseSeconds[i];
    }
    const double submission =
        cost.phaseSeconds[static_cast<size_t>(GameFramePhase::Submit)] + cost.frameEndSeconds;
    state.counters["frame_end_ms"] = ms(cost.frameEndSeconds);
    state.counters["other_ms"] = ms(cost.frameSeconds - phases - cost.frameEndSeconds);
    state.counters["frame_ms"] = ms(cost.frameSeconds);
    const double frameMedianMs = Median(cost.eachFrameSeconds) * 1e3;
    state.counters["frame_ms_median"] = frameMedianMs;
    figures.push_back({"frame_ms_median", frameMedianMs});
    state.counters["logic_share"] = ms(logic) / kFrameBudgetMs;
    state.counters["submission_share"] = ms(submission) / kFrameBudgetMs;
    state.counters["draws"] = static_cast<double>(cost.draws) / frames;
    state.counters["device_calls"] = perFrame(cost.deviceCalls);
    state.counters["page_faults"] = perFrame(cost.pageFaults);
    state.counters["frame_end_page_faults"] = perFrame(cost.frameEndPageFaults);
    state.counters["state_changes"] = perFrame(cost.stateChanges);
    if (cost.draws != 0) {
        const double draws = static_cast<double>(cost.draws);
        state.counters["device_calls_per_draw"] = static_cast<double>(cost.deviceCalls) / draws;
        state.counters["submission_us_per_draw"] = submission * 1e6 / draws;
        figures.push_back({"device_calls_per_draw", state.counters["device_calls_per_draw"]});
        figures.push_back({"submission_us_per_draw", state.counters["submission_us_per_draw"]});
    }
    summary.push_back({"frame", ms(cost.frameSeconds)});
    if (c.device == Device::Gl) {
        state.counters["gl_calls"] = perFrame(cost.glCalls);
        state.counters["gl_flushes"] = perFrame(cost.glFlushes);
        state.counters["gl_calls_per_draw"] =
            cost.draws != 0 ? static_cast<double>(cost.glCalls) / static_cast<double>(cost.draws) : 0.0;
        // The engine's whole frame against calling the GL work of the frame after it directly.
        if (replay.replays != 0 && replay.draws != 0 && replay.seconds > 0.0) {
            const double rawMs = replay.seconds * 1e3 / static_cast<double>(replay.replays);
            const double rawMedianMs = Median(replay.eachReplaySeconds) * 1e3;
            state.counters["raw_ms"] = rawMs;
            state.counters["raw_ms_median"] = rawMedianMs;
            state.counters["engine_over_raw"] = ms(cost.frameSeconds) / rawMs;
            // A frame with a first draw of some state also has the driver compile a shader for it,
            // which the replay after it finds compiled. The medians leave such frames out.
            state.counters["engine_over_raw_median"] = frameMedianMs / rawMedianMs;
            state.counters["engine_gl_side_ms"] = ms(cost.frameSeconds) - rawMs;
            state.counters["engine_gl_side_ms_median"] = frameMedianMs - rawMedianMs;
            // The same without the game's logic: the submission and the frame end, which issue
            // the GL work, against the replay of it.
            const double submissionMedianMs = Median(cost.eachSubmissionSeconds) * 1e3;
            state.counters["submission_gl_side_ms_median"] = submissionMedianMs - rawMedianMs;
            figures.push_back({"raw_ms_median", rawMedianMs});
            figures.push_back({"engine_gl_side_ms_median", frameMedianMs - rawMedianMs});
            figures.push_back({"submission_gl_side_ms_median", submissionMedianMs - rawMedianMs});
            figures.push_back({"engine_over_raw_median", frameMedianMs / rawMedianMs});
            const double replays = static_cast<double>(replay.replays);
            state.counters["raw_gl_calls"] = static_cast<double>(replay.replayed) / replays;
            state.counters["raw_page_faults"] = static_cast<double>(replay.pageFaults) / replays;
            state.counters["raw_repeats"] = static_cast<double>(replay.repeats) / replays;
            state.counters["raw_left_out"] =
                static_cast<double>(replay.calls - replay.replayed - replay.repeats) / replays;
        }
    }
    if (plan.countFragments) ReportFragments(state, CaseName(c), cost, &figures);
    if (plan.printProfile) {
        for (size_t i = 0; i < cost.eachCall.size(); ++i) {
            if (cost.eachCall[i] == 0) continue;
            std::fprintf(stderr, "%s: %.1f a frame\n", d3d9::CallName(static_cast<d3d9::Call>(i)),
                         static_cast<double>(cost.eachCall[i]) / frames);
        }
    }
    // Under callgrind the times say nothing; the parent adds the counts.
    const char* file = std::getenv(kSummaryVariable);
    if (file != nullptr && !plan.coldCaches) {
        framecost::AppendSummary(file, framecost::SummaryKind::Phase, DeviceName(c.device), c.enemies, summary);
        framecost::AppendSummary(file, framecost::SummaryKind::Figure, DeviceName(c.device), c.enemies, figures);
    }
    state.counters["enemies_made"] = cost.enemiesMade;
    state.counters["enemies_live"] = static_cast<double>(cost.enemiesLive);
}

// The rounds VO_FRAME_COST_ROUNDS asks for: 1 when unset; 0 (with a message) when it is not a
// whole number from 1 to kMaxRounds.
int RoundsAsked() {
    const long rounds = WholeNumberVariable(kRoundsVariable, 1, 1, kMaxRounds);
    return rounds < 0 ? 0 : static_cast<int>(rounds);
}

// What each child is given beyond the case's name: the arguments passed on, where it writes its
// result (empty: nowhere) and, with cold caches, callgrind's output file.
struct ChildRun {
    std::vector<std::string> passed;
    std::filesystem::path result;
    std::filesystem::path coldCounts;
};

// Starts the case's child from the run folder and waits for it; false when it failed.
bool RunCase(const Case& c, const framecost::RunFolder& folder, const ChildRun& run,
             const std::filesystem::path& summary) {
    const std::string name = CaseName(c);
    std::vector<std::string> arguments;
    if (!run.coldCounts.empty()) arguments = framecost::ColdRunPrefix(run.coldCounts);
    arguments.push_back(folder.ProgramFile().string());
    arguments.insert(arguments.end(), run.passed.begin(), run.passed.end());
    if (!run.result.empty()) arguments.push_back("--benchmark_out=" + run.result.string());
    // The registered name goes on with the iteration count and the manual time.
    arguments.push_back("--benchmark_filter=^" + name + "/");
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        setenv(kChildVariable, "1", 1);
        setenv(kSummaryVariable, summary.c_str(), 1);
        setenv("VO_FIXED_STEP", "1", 1);
        setenv(kGunDemoPlayVariable, folder.GunDemo().c_str(), 1);
        std::vector<char*> list;
        for (std::string& argument : arguments) list.push_back(argument.data());
        list.push_back(nullptr);
        execvp(list[0], list.data());
        std::perror("frame cost: exec");
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        std::fprintf(stderr, "frame cost: %s could not be started\n", name.c_str());
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "frame cost: %s ended with status %d\n", name.c_str(), status);
        return false;
    }
    return true;
}

// The data lines the case's logic missed a frame, printed and added to the summary's figures.
bool NoteColdMisses(const Case& c, const std::filesystem::path& counts, const std::filesystem::path& summary) {
    framecost::ColdMisses misses;
    std::string error;
    if (!framecost::ReadColdMisses(counts, &misses, &error)) {
        std::fprintf(stderr, "frame cost: %s: %s\n", CaseName(c).c_str(), error.c_str());
        return false;
    }
    const double frames = static_cast<double>(misses.frames);
    std::vector<framecost::PhaseMs> figures = {{"cold_logic_data_lines", static_cast<double>(misses.total) / frames}};
    std::printf("%s cold: %.0f data lines missed a logic frame (%llu frames):", CaseName(c).c_str(),
                figures[0].ms, static_cast<unsigned long long>(misses.frames));
    for (int32_t i = 0; i < kGameFramePhaseCount; ++i) {
        const std::string phase = GameFramePhase_Name(static_cast<GameFramePhase>(i));
        const auto found = misses.byPhase.find(phase);
        if (found == misses.byPhase.end()) continue;
        figures.push_back({"cold_" + phase + "_data_lines", static_cast<double>(found->second) / frames});
        std::printf(" %s %.0f", phase.c_str(), figures.back().ms);
    }
    std::printf("\n");
    return framecost::AppendSummary(summary, framecost::SummaryKind::Figure, DeviceName(c.device), c.enemies,
                                    figures);
}

// Runs each selected case in a child started from the run folder, every round; returns the worst
// status.
int RunCases(int argc, char** argv) {
    std::string filter = ".";
    ChildRun run;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const std::string option = "--benchmark_filter=";
        if (argument.compare(0, option.size(), option) == 0) {
            filter = argument.substr(option.size());
        } else {
            run.passed.push_back(argument);
        }
    }
    std::string error;
    const std::optional<framecost::ResultRequest> request = framecost::TakeResultRequest(&run.passed, &error);
    if (!error.empty()) {
        std::fprintf(stderr, "frame cost: %s\n", error.c_str());
        return 1;
    }
    const bool cold = ColdCachesAsked();
    if (cold && (!framecost::ColdCountsBuiltIn() || !framecost::OnPath("valgrind"))) {
        std::fprintf(stderr, "frame cost: %s=1 needs valgrind's callgrind and its headers at build time "
                             "(scripts/setup.sh installs them)\n", kColdCachesVariable);
        return 1;
    }
    framecost::RunFolder folder;
    if (!folder.Prepare(&error)) {
        std::fprintf(stderr, "frame cost: %s\n", error.c_str());
        return 1;
    }
    const int rounds = RoundsAsked();
    if (rounds == 0 || WholeNumberVariable(kDrawSweepVariable, 0, 0, kMaxDrawSweepKib) < 0) return 1;
    const std::regex selected(filter);
    const std::filesystem::path root = folder.Program().parent_path();
    const std::filesystem::path summary = root / "frame_cost_summary.txt";
    std::filesystem::remove(summary);
    std::vector<framecost::ChildResult> results;
    int worst = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const Case& c : AllCases()) {
            if (!std::regex_search(CaseName(c), selected)) continue;
            if (cold && (c.device != Device::Recording || c.enemies < 0)) {
                if (round == 0) std::printf("%s left out: cold caches are counted on the recording device's stage frames\n",
                                            CaseName(c).c_str());
                continue;
            }
            const std::string index = std::to_string(results.size());
            if (request) run.result = root / ("result_" + index + ".json");
            std::error_code ignored;
            if (cold) {
                std::filesystem::create_directories(root / ("cold_" + index), ignored);
                run.coldCounts = root / ("cold_" + index) / "callgrind.out";
            }
            results.push_back({run.result, round});
            if (!RunCase(c, folder, run, summary)) worst = 1;
            else if (cold && !NoteColdMisses(c, run.coldCounts, summary)) worst = 1;
        }
    }
    if (request) {
        if (!framecost::MergeResults(results, request->file, &error)) worst = 1;
        if (!error.empty()) std::fprintf(stderr, "%s", error.c_str());
    }
    framecost::PrintBootRatio(summary);
    framecost::PrintPerEnemyCosts(summary);
    framecost::PrintRoundMedians(summary);
    return worst;
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv(kChildVariable) == nullptr) return RunCases(argc, argv);
    g_DrawSweepBytes = static_cast<size_t>(std::max(WholeNumberVariable(kDrawSweepVariable, 0, 0, kMaxDrawSweepKib), 0L)) * 1024;
    for (const Case& c : AllCases()) {
        benchmark::RegisterBenchmark(CaseName(c).c_str(), c.enemies < 0 ? BM_Boot : BM_StageFrame, c)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return g_CaseFailed ? 1 : 0;
}
