/*
 * Runs built programs for the end-to-end tests and judges what they leave behind. A test makes a
 * run folder, fills it with the sample data tool, then starts a program with its output sent to a
 * file and waits for it within a time limit. The text of that file is then cut into lines and
 * searched for wanted lines or known faults, while frame captures are parsed as strict PPM images
 * and compared by channel. Processes are handled by pid alone, so each started child needs a wait
 * to be reaped.
 */
#include "program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/frame_capture.h"

extern char** environ;

namespace entrytest {

namespace fs = std::filesystem;

fs::path BuildFolder() {
    return fs::canonical("/proc/self/exe").parent_path();
}

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The process id keeps test processes running at once out of each other's folders. Ids are reused,
// so leftovers under the same name are removed before the copy.
SampleRunFolder::SampleRunFolder(const std::string& name, const fs::path& dataFs)
    : m_Root(BuildFolder() / "sample_runs" / (name + "_" + std::to_string(getpid()))) {
    fs::remove_all(m_Root);
    fs::create_directories(Program());
    fs::copy(dataFs, Program() / "fs", fs::copy_options::recursive);
}

SampleRunFolder::~SampleRunFolder() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(m_Root, ignored);
}

testing::AssertionResult WriteSampleSet(const fs::path& program, std::string* output) {
    const fs::path log = program.parent_path() / "sample_data.txt";
    bool timedOut = false;
    const int status = WaitFor(Spawn({(BuildFolder() / "sample_data").string(), program.string()}, {}, log),
                               std::chrono::seconds(120), &timedOut);
    if (output != nullptr) *output = ReadFile(log);
    if (timedOut) return testing::AssertionFailure() << "sample_data did not end";
    // A tool that could not start arrives here as status -1, which does not count as a normal exit
    // and so fails too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return testing::AssertionFailure() << "sample_data failed (" << status << "): " << ReadFile(log);
    return testing::AssertionSuccess();
}

void PlaceBuiltProgram(const std::string& name, const fs::path& program) {
    std::error_code linked;
    // A link can fail, for example across file systems, so its error only selects the copy; a
    // failure of the copy throws.
    fs::create_hard_link(BuildFolder() / name, program / name, linked);
    if (linked) fs::copy_file(BuildFolder() / name, program / name);
}

// Builds the child's environment from this process's own, leaving out the entries that `extra`
// replaces so that no name appears twice. `arguments` must begin with the program's name.
Child Spawn(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& extra,
            const fs::path& output) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string key = text.substr(0, text.find('='));
        if (extra.count(key) == 0) environment.push_back(text);
    }
    for (const auto& [key, value] : extra) environment.push_back(key + "=" + value);
    // These arrays point into the strings of `environment` and `args`, so neither vector may
    // change between here and the spawn call.
    std::vector<char*> envp, argv;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = arguments;
    for (std::string& argument : args) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Errors share the descriptor opened just before, and with it one file offset, so the two
    // streams do not overwrite each other. The open has to come first.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    Child child;
    if (posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// Polls until the child ends, which also reaps it: its pid must not be used afterwards.
int WaitFor(Child child, std::chrono::seconds limit, bool* timedOut) {
    *timedOut = false;
    if (child.pid <= 0) return -1;
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(child.pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            *timedOut = true;
            kill(child.pid, SIGKILL);
            // SIGKILL cannot be caught, so this blocking wait ends soon; it reaps the child and
            // fetches its final status.
            waitpid(child.pid, &status, 0);
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return status;
}

bool IsRunning(Child child) {
    if (child.pid <= 0) return false;
    siginfo_t info{};
    // WNOWAIT leaves an ended child's status for a later WaitFor. With WNOHANG a child still
    // running leaves si_pid at 0.
    if (waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
    return info.si_pid == 0;
}

namespace {

template <size_t N>
testing::AssertionResult ShowsNoFaultOf(const char* const (&faults)[N], const std::string& log,
                                        const std::string& terminal) {
    for (const std::string* text : {&log, &terminal}) {
        for (const std::string& line : Lines(*text)) {
            for (const char* fault : faults) {
                if (line.find(fault) != std::string::npos) {
                    return testing::AssertionFailure() << (text == &log ? "the log" : "the terminal") << " shows \""
                                                       << line << "\"";
                }
            }
        }
    }
    return testing::AssertionSuccess();
}

}  // namespace

testing::AssertionResult ShowsNoCommonRunFault(const std::string& log, const std::string& terminal) {
    return ShowsNoFaultOf(kCommonRunFaults, log, terminal);
}

testing::AssertionResult ShowsNoStageRunFault(const std::string& log, const std::string& terminal) {
    return ShowsNoFaultOf(kStageRunFaults, log, terminal);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final newline adds no empty line, but blank lines inside the text are kept: "a\n\nb\n"
    // gives "a", "" and "b".
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

int64_t FindLine(const std::vector<std::string>& lines, const std::string& text, int64_t from) {
    // A negative start counts as 0, so passing the last result plus one works even after a -1.
    for (int64_t i = from < 0 ? 0 : from; i < static_cast<int64_t>(lines.size()); ++i) {
        if (lines[static_cast<size_t>(i)].find(text) != std::string::npos) return i;
    }
    return -1;
}

std::string CapturePixels(const std::string& ppm, uint32_t* height) {
    const std::string start = "P6\n" + std::to_string(kFrameCaptureWidth) + " ";
    if (ppm.compare(0, start.size(), start) != 0) return {};
    size_t at = start.size();
    uint32_t rows = 0;
    // The loop stops at the first value above the largest height, however many digits follow.
    while (at < ppm.size() && ppm[at] >= '0' && ppm[at] <= '9' && rows <= kFrameCaptureMaxHeight)
        rows = rows * 10 + static_cast<uint32_t>(ppm[at++] - '0');
    const std::string end = "\n255\n";
    // Zero rows also covers a header with no digits at all.
    if (rows == 0 || rows > kFrameCaptureMaxHeight || ppm.compare(at, end.size(), end) != 0) return {};
    at += end.size();
    // The size must match exactly, so a file cut short or with extra bytes is refused; two rows
    // need six bytes per pixel of width.
    if (ppm.size() - at != uint64_t{kFrameCaptureWidth} * rows * 3) return {};
    if (height != nullptr) *height = rows;
    return ppm.substr(at);
}

// In write mode the comparison still runs after the copy, so a capture that is not a whole image
// fails even then.
testing::AssertionResult MatchesExpectedFrame(const fs::path& captures, const fs::path& expected,
                                              const std::string& name) {
    const char* write = std::getenv(kWriteExpectedFramesVariable);
    if (write != nullptr && std::string(write) == "1") {
        std::error_code copied;
        fs::copy_file(captures / (name + ".ppm"), expected / (name + ".ppm"), fs::copy_options::overwrite_existing,
                      copied);
        if (copied) return testing::AssertionFailure() << "no capture " << (captures / (name + ".ppm"));
        std::printf("expected frame %s written\n", name.c_str());
    }
    uint32_t actualHeight = 0, wantedHeight = 0;
    const std::string actual = CapturePixels(ReadFile(captures / (name + ".ppm")), &actualHeight);
    const std::string wanted = CapturePixels(ReadFile(expected / (name + ".ppm")), &wantedHeight);
    if (actual.empty()) return testing::AssertionFailure() << "no capture " << (captures / (name + ".ppm"));
    if (wanted.empty()) return testing::AssertionFailure() << "no expected image for " << name;
    if (actualHeight != wantedHeight)
        return testing::AssertionFailure() << name << ": the capture is " << kFrameCaptureWidth << " x " << actualHeight
                                           << ", the expected image " << kFrameCaptureWidth << " x " << wantedHeight;
    int worst = 0;
    size_t worstAt = 0;
    for (size_t i = 0; i < actual.size(); ++i) {
        // Going through uint8_t matters where char is signed: 0xFF against 0x00 must differ by
        // 255, not by 1.
        const int difference = std::abs(int(uint8_t(actual[i])) - int(uint8_t(wanted[i])));
        if (difference > worst) worst = difference, worstAt = i;
    }
    if (worst <= kCaptureTolerance) return testing::AssertionSuccess();
    // Three bytes make a pixel, stored row by row: byte 3 * width + 7 is pixel width + 2, reported
    // as (2, 1), channel 1.
    const size_t pixel = worstAt / 3;
    return testing::AssertionFailure() << name << ": pixel (" << pixel % kFrameCaptureWidth << ", "
                                       << pixel / kFrameCaptureWidth << ") channel " << worstAt % 3 << " is off by "
                                       << worst << " (scripts/regenerate_expected_frames.sh rewrites the images)";
}

bool HasWholeCapture(const fs::path& captures, const std::string& name) {
    return !CapturePixels(ReadFile(captures / (name + ".ppm"))).empty();
}

double CaptureMeanBrightness(const fs::path& captures, const std::string& name) {
    const std::string pixels = CapturePixels(ReadFile(captures / (name + ".ppm")));
    // -1 lies outside the range of real means, so a missing capture differs from a black one,
    // which gives 0.
    if (pixels.empty()) return -1.0;
    uint64_t sum = 0;
    for (char c : pixels) sum += uint8_t(c);
    return double(sum) / double(pixels.size());
}

}  // namespace entrytest
