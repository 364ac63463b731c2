/*
 * Collects the targets that static registration objects add during program start, and looks them
 * up by name.
 */
#include "fuzz_target.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/base/vo_debug.h"

namespace {

std::vector<FuzzTarget>& Registry() {
    // Built on the first call, so a registration in another source file works whatever the order
    // of static initialization.
    static std::vector<FuzzTarget> targets;
    return targets;
}

}  // namespace

FuzzTargetRegistration::FuzzTargetRegistration(const char* name, FuzzRunFunction run, FuzzSeedsFunction seeds) {
    Registry().push_back({name, run, seeds});
}

const std::vector<FuzzTarget>& FuzzTargets() {
    return Registry();
}

// The result points into the vector, so a later registration can invalidate it; an unknown name
// gives null.
const FuzzTarget* FindFuzzTarget(const std::string& name) {
    for (const FuzzTarget& target : Registry()) {
        if (name == target.name) return &target;
    }
    return nullptr;
}

void FuzzQuietEngineOutput() {
    const char* verbose = getenv("VO_FUZZ_VERBOSE");
    if (verbose != nullptr && strcmp(verbose, "1") == 0) return;
    VoSetOutputFlags(0);
#ifdef VO_FUZZ_LIBFUZZER
    // Some runtimes print to standard output directly; libFuzzer reports on standard error.
    if (freopen("/dev/null", "w", stdout) == nullptr) perror("fuzz: standard output stays open");
#endif
}
