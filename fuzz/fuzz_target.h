// A fuzz target: one reader of outside data driven with arbitrary bytes, and the valid files its
// corpus starts from.
//
// A target file puts its code in `namespace fuzz_<name>` with two functions,
//   std::vector<FuzzSeed> Seeds();                  valid inputs (written by the data writers)
//   void Run(const uint8_t* data, size_t size);     read the bytes, then use what was accepted
// and ends with VO_FUZZ_TARGET(<name>). In the fuzzing build each target is its own libFuzzer
// program; elsewhere every target joins the replay program, which runs the seeds and the kept
// regression inputs through Run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FuzzSeed {
    std::string name;
    std::vector<uint8_t> bytes;
};

// A seed's bytes from its text.
inline std::vector<uint8_t> FuzzBytes(const std::string& text) { return {text.begin(), text.end()}; }

using FuzzRunFunction = void (*)(const uint8_t* data, size_t size);
using FuzzSeedsFunction = std::vector<FuzzSeed> (*)();

struct FuzzTarget {
    const char* name;
    FuzzRunFunction run;
    FuzzSeedsFunction seeds;
};

struct FuzzTargetRegistration {
    FuzzTargetRegistration(const char* name, FuzzRunFunction run, FuzzSeedsFunction seeds);
};

// Every registered target, in registration order.
const std::vector<FuzzTarget>& FuzzTargets();
const FuzzTarget* FindFuzzTarget(const std::string& name);

// Quiets the engine's printers (a rejected input's message is expected, and printing thousands
// of them a second would slow the fuzzer down), and in the libFuzzer programs standard output,
// which some runtimes print to directly; VO_FUZZ_VERBOSE=1 keeps them.
void FuzzQuietEngineOutput();

#ifdef VO_FUZZ_LIBFUZZER
#define VO_FUZZ_ENTRY_POINT(name)                                                        \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {            \
        fuzz_##name::Run(data, size);                                                    \
        return 0;                                                                        \
    }
#else
#define VO_FUZZ_ENTRY_POINT(name)
#endif

#define VO_FUZZ_TARGET(name)                                                                 \
    static const FuzzTargetRegistration vo_fuzz_registration_##name(#name, fuzz_##name::Run, \
                                                                    fuzz_##name::Seeds);     \
    VO_FUZZ_ENTRY_POINT(name)
