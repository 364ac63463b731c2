/*
 * Rewrites globals in a run folder's Lua configuration, so that a test decides which stages count
 * as cleared and where the sample stages begin. Both public functions build a map from global
 * names to Lua source text and hand it to SetConfigGlobals, which saves the file once for the
 * whole map. Values are written as they stand, so a string has to go through LuaString first.
 */
#include "stage_clear_states.h"

#include <fstream>
#include <map>
#include <string>

namespace entrytest {

namespace {

// A Lua string literal of `text`.
std::string LuaString(const std::string& text) {
    std::string literal = "\"";
    for (const char c : text) {
        if (c == '\n') {
            literal += "\\n";
            continue;
        }
        // A bare quote would end the literal early and a bare backslash would start an escape: a"b
        // becomes "a\"b".
        if (c == '"' || c == '\\') literal += '\\';
        literal += c;
    }
    return literal + "\"";
}

// Sets each global to its Lua value in the run's fs/script/config.lua, in place of an assignment
// the script holds already.
testing::AssertionResult SetConfigGlobals(const StageRunFolder& run, const std::map<std::string, std::string>& values) {
    const std::filesystem::path config = run.Program() / "fs/script/config.lua";
    if (!std::filesystem::exists(config)) return testing::AssertionFailure() << "no " << config;
    std::string text = ReadFile(config);
    for (const auto& [key, value] : values) {
        const size_t at = text.find(key + " = ");
        // The erased span includes the newline, so no blank line stays behind: in "A = 0\nB = 1\n"
        // the key A loses 6 characters.
        if (at != std::string::npos) text.erase(at, text.find('\n', at) + 1 - at);
        text += key + " = " + value + "\n";
    }
    std::ofstream out(config, std::ios::binary | std::ios::trunc);
    out << text;
    return out.good() ? testing::AssertionSuccess() : testing::AssertionFailure() << "cannot write " << config;
}

}  // namespace

testing::AssertionResult SetStageClearStates(const StageRunFolder& run, const std::set<int>& cleared) {
    std::map<std::string, std::string> values;
    for (int stage = 1; stage <= 3; ++stage)
        values["STAGE" + std::to_string(stage) + "_CLEAR_STATE"] = cleared.count(stage) != 0 ? "1" : "0";
    return SetConfigGlobals(run, values);
}

testing::AssertionResult SetStageFirstWave(const StageRunFolder& run, const std::string& family,
                                           const std::string& wave) {
    // An empty wave becomes a bare nil, which leaves the global unset; a quoted empty string would
    // count as true in Lua.
    return SetConfigGlobals(run, {{"SAMPLE_STAGE_FIRST_FAMILY", LuaString(family)},
                                  {"SAMPLE_STAGE_FIRST_WAVE", wave.empty() ? "nil" : LuaString(wave)}});
}

}  // namespace entrytest
