// The replay program of the builds without libFuzzer: runs a target's seeds and every kept input
// through it, so that CI replays each corpus under the sanitizers.
//
//   fuzz_replay TARGET [FILE_OR_FOLDER...]   seeds, then each file (a folder: each file in it)
//   fuzz_replay --write-seeds FOLDER         every target's seeds into FOLDER/<target>/
//   fuzz_replay --list                       the target names
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz_target.h"

namespace fs = std::filesystem;

namespace {

bool ReadWholeFile(const fs::path& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The files under a path in name order (a file is itself); false when the path is missing.
bool CollectInputs(const fs::path& path, std::vector<fs::path>& files) {
    std::error_code error;
    if (fs::is_regular_file(path, error)) {
        files.push_back(path);
        return true;
    }
    if (!fs::is_directory(path, error)) return false;
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path, error)) {
        if (entry.is_regular_file(error)) found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
    return true;
}

int WriteSeeds(const fs::path& folder) {
    for (const FuzzTarget& target : FuzzTargets()) {
        fs::path dir = folder / target.name;
        std::error_code error;
        fs::create_directories(dir, error);
        if (error) {
            fprintf(stderr, "fuzz_replay: cannot create %s: %s\n", dir.c_str(), error.message().c_str());
            return 1;
        }
        for (const FuzzSeed& seed : target.seeds()) {
            std::ofstream out(dir / seed.name, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(seed.bytes.data()), static_cast<std::streamsize>(seed.bytes.size()));
            if (!out) {
                fprintf(stderr, "fuzz_replay: cannot write %s\n", (dir / seed.name).c_str());
                return 1;
            }
        }
    }
    return 0;
}

int Replay(const FuzzTarget& target, int count, char** paths) {
    std::vector<FuzzSeed> seeds = target.seeds();
    if (seeds.empty()) {
        fprintf(stderr, "fuzz_replay: target %s has no seeds\n", target.name);
        return 1;
    }
    FuzzQuietEngineOutput();
    for (const FuzzSeed& seed : seeds) target.run(seed.bytes.data(), seed.bytes.size());
    size_t replayed = 0;
    for (int i = 0; i < count; ++i) {
        std::vector<fs::path> files;
        if (!CollectInputs(paths[i], files)) continue;  // a target without kept inputs yet
        for (const fs::path& file : files) {
            std::vector<uint8_t> bytes;
            if (!ReadWholeFile(file, bytes)) {
                fprintf(stderr, "fuzz_replay: cannot read %s\n", file.c_str());
                return 1;
            }
            target.run(bytes.data(), bytes.size());
            ++replayed;
        }
    }
    printf("fuzz_replay: %s: %zu seeds and %zu kept inputs ran\n", target.name, seeds.size(), replayed);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--list") {
        for (const FuzzTarget& target : FuzzTargets()) printf("%s\n", target.name);
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--write-seeds") return WriteSeeds(argv[2]);
    if (argc < 2) {
        fprintf(stderr, "usage: fuzz_replay TARGET [FILE_OR_FOLDER...] | --write-seeds FOLDER | --list\n");
        return 2;
    }
    const FuzzTarget* target = FindFuzzTarget(argv[1]);
    if (target == nullptr) {
        fprintf(stderr, "fuzz_replay: no target named %s\n", argv[1]);
        return 2;
    }
    return Replay(*target, argc - 2, argv + 2);
}
