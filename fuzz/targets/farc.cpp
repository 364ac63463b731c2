// Farc archives ("FArc" stored, "FArC" with gzip members): the index parse, then every member
// read through the file layer as the game asks for it, once with the whole archive in memory and
// once with only its header in memory (members read from the stream), touching each member's bytes.
#include <cstring>
#include <string>
#include <vector>

#include "datakit/farc_writer.h"
#include "framework/base/vo_debug.h"
#include "fuzz_target.h"
#include "game/memory_category.h"
#include "ui2d/file/farc_index.h"
#include "ui2d/file/file_manager.h"
#include "ui2d/file/ui2d_file.h"
#include "ui2d_fuzz_support.h"

namespace fuzz_farc {

using testsupport::BuildFarc;
using testsupport::FarcMember;

constexpr size_t kMemberLimit = 32;
constexpr const char* kArchive = "fs/fuzz.farc";

std::vector<FuzzSeed> Seeds() {
    auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    const std::string text = "the quick brown fox jumps over the lazy dog, again and again and again";
    FarcMember packed("packed.bin", text + text + text, true);
    FarcMember empty("empty.bin", "");
    std::vector<FuzzSeed> seeds;
    seeds.push_back({"stored.farc", bytes(BuildFarc({{"a.bin", "alpha"}, {"b.bin", text}, empty}))});
    seeds.push_back({"compressed.farc", bytes(BuildFarc({packed, {"plain.txt", text}}))});
    testsupport::FarcOptions compressedMagic;
    compressedMagic.compressedMagic = true;
    seeds.push_back({"compressed-magic.farc", bytes(BuildFarc({{"only.bin", text}}, compressedMagic))});
    seeds.push_back({"one-packed.farc", bytes(BuildFarc({FarcMember("x", std::string(300, 'x'), true)}))});
    seeds.push_back({"none.farc", bytes(BuildFarc({}))});
    return seeds;
}

struct Setup {
    Setup() : folder("farc") {
        FuzzQuietEngineOutput();
        ADXPC_SetupFileSystem(nullptr);
    }
    fuzz_ui2d_support::DataFolder folder;
};

uint32_t ReadMember(const char* name, bool wholeArchive) {
    File file;
    uint32_t sum = 0;
    if (!file.RequestLoad(kArchive, name, MEMC_SYS, wholeArchive)) return sum;
    file.wait();
    if (const uint8_t* data = file.GetData()) {
        const uint32_t size = file.GetLoadedSize();
        for (uint32_t i = 0; i < size; ++i) sum += data[i];
    }
    file.Release();
    return sum;
}

void Run(const uint8_t* data, size_t size) {
    static Setup setup;
    if (!setup.folder.Ok()) return;
    // The index as the file layer reads it, from libFuzzer's own buffer (its end is guarded).
    FarcIndex index;
    const bool parsed = index.Parse(data, size, size);
    std::vector<std::string> names;
    if (parsed) {
        for (const FarcEntry& entry : index.Entries()) {
            if (names.size() == kMemberLimit) break;
            names.emplace_back(entry.name);
        }
        (void)index.Find("missing");
    }
    names.emplace_back("missing.bin");
    setup.folder.Write(kArchive, data, size);
    fuzz_ui2d_support::InDataFolder inside(setup.folder);
    volatile uint32_t sink = 0;
    for (bool whole : {true, false}) {
        // Opening a header-only archive checks its magic and retries a refused one many times
        // (a file still being written); an index the parse refuses is read whole only.
        if (!whole && !parsed) break;
        fuzz_ui2d_support::RestartFileLayer();
        for (const std::string& name : names) sink = sink + ReadMember(name.c_str(), whole);
    }
    fuzz_ui2d_support::RestartFileLayer();
}

}  // namespace fuzz_farc

VO_FUZZ_TARGET(farc)
