// Running the real program from the end-to-end tests: the build folder, a run folder with the
// sample set, starting a program with extra environment entries and its output in a file,
// waiting with a time limit, and the lines of a log.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace entrytest {

// The folder of the running test program (the build folder).
std::filesystem::path BuildFolder();
std::string ReadFile(const std::filesystem::path& path);

// A root folder below the build folder (hard links to the built programs work there) holding a
// program folder "prog" with a copy of `dataFs` as its fs/; removed at the end.
class SampleRunFolder {
public:
    SampleRunFolder(const std::string& name, const std::filesystem::path& dataFs);
    ~SampleRunFolder();
    SampleRunFolder(const SampleRunFolder&) = delete;
    SampleRunFolder& operator=(const SampleRunFolder&) = delete;

    const std::filesystem::path& Root() const { return m_Root; }
    std::filesystem::path Program() const { return m_Root / "prog"; }

private:
    std::filesystem::path m_Root;
};

// Writes the sample set for the program folder with the sample data tool; its output goes to
// *output when given.
testing::AssertionResult WriteSampleSet(const std::filesystem::path& program, std::string* output = nullptr);
// The built program `name` placed in the program folder: a hard link, or a copy where a link fails.
void PlaceBuiltProgram(const std::string& name, const std::filesystem::path& program);

// A started program (pid -1 when it could not start).
struct Child {
    pid_t pid = -1;
};

// Starts a program (searched on PATH when the name has no slash) with extra environment entries,
// which replace entries of the same name; its output and errors go to `output`.
Child Spawn(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& extra,
            const std::filesystem::path& output);
// The child's wait status; kills it when it has not ended within the time (-1 without a child).
int WaitFor(Child child, std::chrono::seconds limit, bool* timedOut);
// Whether the child has not ended yet; an ended child stays to be waited for.
bool IsRunning(Child child);

// Faults no run of the program may show, whatever it runs: a sprite draw the draw queue refused
// (its layer or priority outside the queue: the sprite is never seen).
inline constexpr const char* kCommonRunFaults[] = {"outside the draw queue"};
// Success when neither the log nor the terminal output holds a common run fault; the failure
// names the first line that does.
testing::AssertionResult ShowsNoCommonRunFault(const std::string& log, const std::string& terminal);
// The faults a stage run's log and terminal must not show: script errors, data that cannot be
// read or is not loaded, an effect the common effect bank lacks, and sanitizer reports.
inline constexpr const char* kStageRunFaults[] = {
    "[ScriptMgr]Error", "does not compile", "can't open", "cannot open fs/script", "could not be", "cannot read",
    "refused", "not loaded", "makes no texture", "bank 2 has no effect", "of bank 2 cannot be made",
    "AddressSanitizer", "LeakSanitizer", "runtime error:"};
// Success when neither text holds a stage run fault; the failure names the first line that does.
testing::AssertionResult ShowsNoStageRunFault(const std::string& log, const std::string& terminal);

std::vector<std::string> Lines(const std::string& text);
// Index of the first line at or after `from` that contains `text`; -1 when none does.
int64_t FindLine(const std::vector<std::string>& lines, const std::string& text, int64_t from);

// Largest difference of one channel of one pixel between a capture and its expected image (GL
// output varies a little between Mesa versions).
inline constexpr int kCaptureTolerance = 24;
inline constexpr const char* kWriteExpectedFramesVariable = "VO_WRITE_EXPECTED_FRAMES";
// Whether the capture "<captures>/<name>.ppm" matches "<expected>/<name>.ppm" within the tolerance;
// the failure names the worst pixel and channel. With kWriteExpectedFramesVariable set to "1" the
// capture replaces the expected image instead (scripts/regenerate_expected_frames.sh).
testing::AssertionResult MatchesExpectedFrame(const std::filesystem::path& captures,
                                              const std::filesystem::path& expected, const std::string& name);
// The R, G, B pixels of a binary PPM of the capture width and a capture height (set in `height`
// when given); empty when the file is not one.
std::string CapturePixels(const std::string& ppm, uint32_t* height = nullptr);
// Whether "<captures>/<name>.ppm" is a whole capture (a binary PPM of the capture size).
bool HasWholeCapture(const std::filesystem::path& captures, const std::string& name);
// The mean of every channel of every pixel of the capture "<captures>/<name>.ppm" (0 to 255; -1
// when there is no capture).
double CaptureMeanBrightness(const std::filesystem::path& captures, const std::string& name);

}  // namespace entrytest
