// Writes the sample data set into a program folder: sample_data PROGRAM_FOLDER [--if-absent]
//
// The folder's fs/ must already hold the repository's data/fs copy (the build places it). A folder
// whose fs/ holds game data without the sample marker is someone's own data and is left alone.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>

#include "framework/memory/vo_memory.h"
#include "sample_data/sample_set.h"

namespace fs = std::filesystem;

namespace {

// Only the marker's presence is tested, by HoldsOtherData; its words are for whoever opens the
// folder, and changing them does not change how a later run treats it.
constexpr const char* kMarkerText =
    "This fs/ folder holds the sample data set written by tools/sample_data.\n"
    "The build may rewrite it; remove this file to keep the folder as it is.\n";

// The marker is looked for first, so a folder that has it may be rewritten whatever else it holds.
// Without it, one of the listed paths is enough to refuse: a folder with just fs/afs counts as
// someone's data, while one with none of the five is taken as free to fill.
bool HoldsOtherData(const fs::path& folder) {
    if (fs::exists(folder / sampledata::kMarkerPath)) return false;
    for (const char* part : {"fs/bank", "fs/afs", "fs/sfd", "fs/sprite/sprdb.bin", "fs/auth2d/aetdb.bin"}) {
        if (fs::exists(folder / part)) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // The flag is accepted only after the folder. Bad usage returns 2, which keeps it apart from
    // the 1 of a refused folder or a failed run.
    if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--if-absent") != 0)) {
        std::fprintf(stderr, "usage: %s PROGRAM_FOLDER [--if-absent]\n", argv[0]);
        return 2;
    }
    const fs::path folder = argv[1];
    const bool ifAbsent = argc == 3;
    if (HoldsOtherData(folder)) {
        std::printf("sample_data: %s holds game data without %s; left as it is\n", folder.c_str(),
                    sampledata::kMarkerPath);
        // With --if-absent, finding other data counts as success, so a caller that runs this each
        // time does not stop on it.
        return ifAbsent ? 0 : 1;
    }
    const auto start = std::chrono::steady_clock::now();
    try {
        VoSetDefaultHeap(nullptr);
        sampledata::SampleWriter out(folder);
        sampledata::WriteConfigScripts(out);
        sampledata::WriteResidentBanks(out);
        sampledata::WriteScreens(out);
        sampledata::WriteSound(out);
        sampledata::WriteMovies(out);
        sampledata::WriteWorldFiles(out);
        sampledata::WriteStageOne(out);
        sampledata::WriteStageOneGunDemo(out);
        sampledata::WriteMiddleStages(out);
        sampledata::WriteStageFour(out);
        // These two are given the folder and not the writer, so their files do not pass through
        // `out` or enter the totals printed below.
        sampledata::WriteShellData(folder);
        sampledata::WriteRanking(folder);
        // The marker comes after the writers, so a first run that throws leaves none behind. It
        // goes through `out` and so counts as one of the files reported.
        out.Write(sampledata::kMarkerPath, std::string(kMarkerText));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("sample_data: %d files, %llu bytes written into %s in %.1f s\n", out.FilesWritten(),
                    static_cast<unsigned long long>(out.BytesWritten()), folder.c_str(), seconds);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sample_data: %s\n", error.what());
        return 1;
    }
    return 0;
}
