/*
 * Builds the callgrind command line for a child process, marks off the stretches it counts, and
 * turns the dumps it leaves behind into sums per phase. The child calls ColdPhaseBegin and
 * ColdPhaseEnd in pairs, and each end asks for one dump named with kDumpPrefix and the phase.
 * ReadColdMisses later finds the dumps by file name and recognises them by that same prefix, so
 * the writing and the reading side must change together.
 */
#include "frame_cost_cold.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define VO_FRAME_COST_CALLGRIND 1
#endif

namespace framecost {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDumpPrefix = "frame_cost_cold_";
constexpr const char* kTriggerLine = "desc: Trigger: Client Request: ";
// Fixed first levels too, so that no host's own caches enter the counts.
constexpr const char* kFirstLevel = "32768,8,64";

struct Dump {
    std::string phase;
    uint64_t dataMisses = 0;
};

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The phase its trigger names and the sum of its DLmr and DLmw totals; false when the file is not
// one of the phase dumps.
bool ReadDump(const fs::path& file, Dump* dump) {
    std::ifstream in(file);
    std::string line;
    std::vector<std::string> events;
    std::string totals;
    while (std::getline(in, line)) {
        if (StartsWith(line, kTriggerLine)) {
            const std::string name = line.substr(std::string(kTriggerLine).size());
            // A dump set off by another client request is turned away here; one without a trigger
            // line leaves the phase empty and fails after the loop.
            if (!StartsWith(name, kDumpPrefix)) return false;
            dump->phase = name.substr(std::string(kDumpPrefix).size());
        } else if (StartsWith(line, "events:")) {
            std::istringstream names(line.substr(7));
            for (std::string name; names >> name;) events.push_back(name);
        } else if (StartsWith(line, "totals:") || (totals.empty() && StartsWith(line, "summary:"))) {
            totals = line.substr(line.find(':') + 1);
        }
    }
    if (dump->phase.empty() || events.empty() || totals.empty()) return false;
    std::istringstream values(totals);
    dump->dataMisses = 0;
    bool found = false;
    // Values pair with event names by position: events "Ir DLmr DLmw" with totals "900 7 5" give 7
    // + 5 = 12.
    for (const std::string& event : events) {
        uint64_t value = 0;
        if (!(values >> value)) value = 0;  // trailing zero counts may be left out
        if (event == "DLmr" || event == "DLmw") {
            dump->dataMisses += value;
            found = true;
        }
    }
    return found;
}

}  // namespace

bool ColdCountsBuiltIn() {
#ifdef VO_FRAME_COST_CALLGRIND
    return true;
#else
    return false;
#endif
}

std::vector<std::string> ColdRunPrefix(const fs::path& outFile) {
    return {"valgrind",
            "--tool=callgrind",
            "--cache-sim=yes",
            std::string("--I1=") + kFirstLevel,
            std::string("--D1=") + kFirstLevel,
            "--LL=" + std::to_string(kColdLastLevelBytes) + ",16,64",
            "--collect-atstart=no",
            "--callgrind-out-file=" + outFile.string()};
}

bool OnPath(const char* program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::istringstream folders(path);
    for (std::string folder; std::getline(folders, folder, ':');) {
        // With an error code, a folder that cannot be read counts as no match instead of throwing.
        std::error_code ignored;
        if (!folder.empty() && fs::is_regular_file(fs::path(folder) / program, ignored)) return true;
    }
    return false;
}

void ColdPhaseBegin() {
#ifdef VO_FRAME_COST_CALLGRIND
    // The request flips the state, so this turns collection on only because ColdRunPrefix starts
    // it off and each earlier begin had its end.
    CALLGRIND_TOGGLE_COLLECT;
#endif
}

void ColdPhaseEnd([[maybe_unused]] const std::string& phase) {
#ifdef VO_FRAME_COST_CALLGRIND
    // Collection stops before the name is built, which keeps that work out of the phase's counts.
    CALLGRIND_TOGGLE_COLLECT;
    // Named before the request: the macro's statements would end a temporary's life before it.
    const std::string name = kDumpPrefix + phase;
    CALLGRIND_DUMP_STATS_AT(name.c_str());
#endif
}

bool ReadColdMisses(const fs::path& outFile, ColdMisses* misses, std::string* error) {
    *misses = ColdMisses{};
    std::map<std::string, uint64_t> dumps;
    std::error_code failed;
    // The closing dot leaves out `outFile` itself and longer names: "run1." matches run1.2 but not
    // run10.2.
    const std::string stem = outFile.filename().string() + ".";
    for (const fs::directory_entry& entry : fs::directory_iterator(outFile.parent_path(), failed)) {
        if (!StartsWith(entry.path().filename().string(), stem)) continue;
        Dump dump;
        if (!ReadDump(entry.path(), &dump)) continue;
        misses->byPhase[dump.phase] += dump.dataMisses;
        misses->total += dump.dataMisses;
        // Phases may have different numbers of dumps: three of one and two of another give 3
        // frames.
        misses->frames = std::max(misses->frames, ++dumps[dump.phase]);
    }
    if (misses->frames == 0) {
        *error = "no phase counts in " + outFile.parent_path().string() + (failed ? ": " + failed.message() : "");
        return false;
    }
    return true;
}

}  // namespace framecost
