// The hostile-number sweep over the script interface: the bound functions as the registry holds
// them, their parameter lists as the binding packages declare them, and the stage script that
// calls each function once per numeric parameter with every hostile number in that parameter.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace entrytest {

struct BoundParameter {
    char kind = 'n';       // 'n' number, 'b' bool, 's' string
    std::string ordinary;  // a Lua expression of an ordinary value
};

// One declared variant of a bound function (overloads share the Lua name); a variant that takes
// an enemy id is listed twice, once for each of the sweep's two ordinary enemies.
struct BoundVariant {
    std::vector<BoundParameter> parameters;
};

// The variants of every bound function by Lua name, read from the package files in `folders`.
// The ordinary value of a parameter is its default, else one that fits its name and package (an
// id of the sweep's live enemies, props or articles, the stage bank, a small count).
std::map<std::string, std::vector<BoundVariant>> ReadBoundFunctions(
    const std::vector<std::filesystem::path>& folders);

// The names of the C functions the interface registers in a fresh state's globals, sorted.
std::vector<std::string> RegisteredFunctionNames();

// The hostile numbers put in one parameter at a time, as Lua expressions.
inline constexpr const char* kHostileNumbers[] = {"0/0",     "1/0", "-1/0", "1e30",   "-1e30",
                                                  "2^31",    "-2^31-1",   "-1", "2^32+5", "2^53"};
inline constexpr int32_t kFramesAfterEachFunction = 10;

// How many calls, and of how many numeric parameters, the listed functions take.
struct SweepSize {
    int64_t functions = 0;
    int64_t parameters = 0;
    int64_t calls = 0;
};
SweepSize CountSweep(const std::map<std::string, std::vector<BoundVariant>>& bound,
                     const std::vector<std::string>& names);

// The stage script of the sweep over `names` (each must be in `bound`): the stage's backgrounds,
// lights and camera, enemies of every type, props and articles alive; then, function by
// function, "sweep: call NAME", its calls, the frames, and a line for every number the script
// can read back (camera, game speed, the live enemies and articles) that is not finite, or, after
// a creating function's call, for an enemy or article made under the lowest int32; at the end
// "sweep: end functions F parameters P calls C" and the scene's end.
std::string SweepStageScript(const std::map<std::string, std::vector<BoundVariant>>& bound,
                             const std::vector<std::string>& names);

}  // namespace entrytest
