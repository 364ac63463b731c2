#include "stage_clear_states.h"

#include <fstream>
#include <string>

namespace entrytest {

testing::AssertionResult SetStageClearStates(const StageRunFolder& run, const std::set<int>& cleared) {
    const std::filesystem::path config = run.Program() / "fs/script/config.lua";
    if (!std::filesystem::exists(config)) return testing::AssertionFailure() << "no " << config;
    std::string text = ReadFile(config);
    for (int stage = 1; stage <= 3; ++stage) {
        const std::string key = "STAGE" + std::to_string(stage) + "_CLEAR_STATE";
        const size_t at = text.find(key + " = ");
        if (at != std::string::npos) text.erase(at, text.find('\n', at) + 1 - at);
        text += key + " = " + (cleared.count(stage) != 0 ? "1" : "0") + "\n";
    }
    std::ofstream out(config, std::ios::binary | std::ios::trunc);
    out << text;
    return out.good() ? testing::AssertionSuccess() : testing::AssertionFailure() << "cannot write " << config;
}

}  // namespace entrytest
