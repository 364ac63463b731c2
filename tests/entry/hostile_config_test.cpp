// The real program, headless in the automated-test mode, with every number the sample set's
// configuration scripts assign (their functions left as they are) set to one hostile value at a
// time: each run ends by itself, with no number of the game state that is not finite, no sanitizer
// report and no unprotected error.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "app/frame_timer.h"
#include "program_run.h"
#include "stage_run.h"

namespace {

namespace fs = std::filesystem;
using namespace entrytest;

constexpr std::chrono::seconds kRunLimit{600};

const char* const kConfigScripts[] = {"config.lua", "difficulty.lua", "score.lua", "event.lua"};
const char* const kHostileValues[] = {"0/0", "1/0", "-1/0", "1e30", "-1e30", "2^31", "-2^31-1", "2^32+5", "2^53"};

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every numeric literal outside the script's functions (a function starts at a line beginning
// "function" and ends at a line "end") replaced by the value in parentheses; comments kept.
std::string WithEveryNumber(const std::string& script, const std::string& value, int* replaced) {
    static const std::regex kNumber(R"((^|[^\w.])(\d+(\.\d+)?([eE][-+]?\d+)?))");
    std::istringstream in(script);
    std::string out;
    std::string line;
    bool inFunction = false;
    while (std::getline(in, line)) {
        if (line.rfind("function", 0) == 0) inFunction = true;
        const size_t comment = line.find("--");
        if (!inFunction && comment != 0) {
            const std::string code = line.substr(0, comment);
            const std::string rest = comment == std::string::npos ? "" : line.substr(comment);
            std::string changed;
            auto begin = std::sregex_iterator(code.begin(), code.end(), kNumber);
            size_t at = 0;
            for (auto match = begin; match != std::sregex_iterator(); ++match) {
                const size_t start = static_cast<size_t>(match->position(2));
                // Digits that are part of a name (BANK_E05) are not a number.
                changed += code.substr(at, start - at) + "(" + value + ")";
                at = start + static_cast<size_t>(match->length(2));
                ++*replaced;
            }
            line = changed + code.substr(at) + rest;
        }
        if (inFunction && line == "end") inFunction = false;
        out += line + "\n";
    }
    return out;
}

// One run a hostile value, each an entry of its own, so that the runs spread over the machine's cores.
class HostileConfig : public testing::TestWithParam<int> {};

TEST_P(HostileConfig, EveryNumberOfTheConfigurationScriptsHostileInTurnEndsTheRunSoundly) {
    const char* const value = kHostileValues[GetParam()];
    StageRunFolder run("hostile_config");
    ASSERT_TRUE(run.Prepare());
    const fs::path folder = run.Program() / "fs/script";
    std::map<std::string, std::string> originals;
    for (const char* name : kConfigScripts) {
        originals[name] = ReadText(folder / name);
        ASSERT_FALSE(originals[name].empty()) << name;
    }
    SCOPED_TRACE(value);
    int replaced = 0;
    for (const char* name : kConfigScripts)
        std::ofstream(folder / name, std::ios::binary | std::ios::trunc)
            << WithEveryNumber(originals[name], value, &replaced);
    EXPECT_GT(replaced, 200) << "the tuning numbers were found";
    std::ofstream(run.Program() / "autoteststage.txt", std::ios::trunc) << "0\n";
    const StageRunResult result =
        RunStageOne(run, {{kFixedStepVariable, "1"}, {"SDL_VIDEODRIVER", "dummy"}}, kRunLimit);
    ASSERT_FALSE(result.timedOut) << result.log.substr(result.log.size() > 4000 ? result.log.size() - 4000 : 0);
    ASSERT_TRUE(WIFEXITED(result.status)) << "ended by signal " << WTERMSIG(result.status) << "\n"
                                          << result.terminal;
    for (const std::string& line : Lines(result.log))
        EXPECT_EQ(line.find("state: not finite"), std::string::npos) << line;
    for (const char* fault : {"unprotected error", "AddressSanitizer", "runtime error:", "terminate called",
                              "LeakSanitizer"}) {
        const size_t at = result.terminal.find(fault);
        EXPECT_EQ(at, std::string::npos)
            << fault << "\n" << result.terminal.substr(at == std::string::npos ? 0 : (at > 300 ? at - 300 : 0), 1500);
    }
}

INSTANTIATE_TEST_SUITE_P(Values, HostileConfig, testing::Range(0, int(std::size(kHostileValues))));

}  // namespace
