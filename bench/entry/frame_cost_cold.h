// The cold-cache figure: the recording device's stage frames run under callgrind with a simulated
// 32 MiB last-level cache; before each logic phase of a measured frame the child writes over twice
// that, then counts the phase alone and dumps its counts under the phase's name. The parent adds up
// the last level's data misses (reads and writes) of the dumps: the data lines each logic phase
// brings in when it starts cold, a count that does not depend on the host or its load.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace framecost {

inline constexpr size_t kColdLastLevelBytes = size_t{32} << 20;
// What the child writes over before each cold phase.
inline constexpr size_t kColdSweepBytes = 2 * kColdLastLevelBytes;

// False when the program was built without callgrind's client requests (no valgrind headers).
bool ColdCountsBuiltIn();
// The arguments that run a program under callgrind with the fixed caches, writing to `outFile`
// (and its dumps to `outFile`.N); collection starts off.
std::vector<std::string> ColdRunPrefix(const std::filesystem::path& outFile);
// True when `program` is found on PATH.
bool OnPath(const char* program);

// In the child, around one logic phase of a cold frame.
void ColdPhaseBegin();
void ColdPhaseEnd(const std::string& phase);

struct ColdMisses {
    std::map<std::string, uint64_t> byPhase;  // the last level's data misses, all cold frames
    uint64_t frames = 0;  // the most dumps any phase has
    uint64_t total = 0;
};

// The dumps `outFile`.N of one child; false with a message in *error when none is readable.
bool ReadColdMisses(const std::filesystem::path& outFile, ColdMisses* misses, std::string* error);

}  // namespace framecost
