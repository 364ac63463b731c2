// AFS archives: a partition loaded from the bytes as a file (the kit's partition load the game's
// archive manager starts), then every entry opened and read in whole sectors and compared with
// the archive's own window of it, the name records read when the archive has them, and every
// entry started from memory on a stream player (the sound port's in-memory archives).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "datakit/adx_encoder.h"
#include "datakit/afs_writer.h"
#include "fuzz_target.h"
#include "platform/cri/adxf.h"
#include "platform/cri/afs_format.h"
#include "platform/cri/cri_kit.h"
#include "platform/cri/cri_stream.h"

namespace fuzz_afs {

using testsupport::AfsFile;
using testsupport::AfsWriterOptions;
using testsupport::BuildAfs;
using testsupport::PatternBytes;

std::vector<FuzzSeed> Seeds() {
    const std::string tone = testsupport::EncodeAdx({testsupport::SineSamples(64, 440.0, 48000, 9000.0)});
    AfsWriterOptions noNames;
    noNames.nameTable = false;
    AfsWriterOptions wordsBeforeData;
    wordsBeforeData.nameWordsBeforeData = true;
    return {{"named.afs", FuzzBytes(BuildAfs({{"bgm_00.adx", tone}, {"blob.bin", PatternBytes(300, 1)}, {"empty", ""}}))},
            {"unnamed.afs", FuzzBytes(BuildAfs({{"a", PatternBytes(2048, 2)}, {"b", PatternBytes(5, 3)}}, noNames))},
            {"names_before_data.afs", FuzzBytes(BuildAfs({{"x.adx", tone}, {"y", PatternBytes(70, 4)}}, wordsBeforeData))},
            {"empty.afs", FuzzBytes(BuildAfs({}))}};
}

struct Setup {
    Setup() : work(static_cast<size_t>(adxt_MinWorkSize(2))) {
        FuzzQuietEngineOutput();
        ADXPC_SetupFileSystem(nullptr);
        player = adxt_Create(2, work.data(), static_cast<int32_t>(work.size()));
        path = "/tmp/vo_fuzz_afs_" + std::to_string(::getpid()) + ".afs";
    }
    ~Setup() { std::remove(path.c_str()); }
    std::vector<uint8_t> work;
    ADXT player = nullptr;
    std::string path;
};

constexpr int32_t kPartition = 7;
constexpr uint32_t kMaxEntries = 256;

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

[[noreturn]] void Mismatch(const char* what, int32_t entry) {
    std::fprintf(stderr, "afs: entry %d: %s\n", entry, what);
    std::abort();
}

// Reads the entry through the kit and checks the bytes against the archive's window of it.
uint32_t ReadEntry(int32_t index, const cri::AfsEntry& entry, const uint8_t* data) {
    ADXF handle = ADXF_OpenAfs(kPartition, index);
    if (handle == nullptr) Mismatch("a listed entry does not open", index);
    const int32_t sectors = ADXF_GetFsizeSct(handle);
    const int64_t bytes = ADXF_GetFsizeByte64(handle);
    if (bytes != entry.size || sectors != static_cast<int32_t>((uint64_t{entry.size} + ADXF_SCT_SIZE - 1) / ADXF_SCT_SIZE))
        Mismatch("size differs from the table", index);
    std::vector<uint8_t> buffer(static_cast<size_t>(sectors) * ADXF_SCT_SIZE + 1);
    uint32_t sum = 0;
    if (sectors > 0 && ADXF_ReadNw(handle, sectors, buffer.data()) == sectors) {
        for (int step = 0; step < 4 && ADXF_GetStat(handle) == ADXF_STAT_READING; ++step) ADXM_ExecServer();
        if (ADXF_GetStat(handle) != ADXF_STAT_READEND || ADXF_GetNumReadSct(handle) != sectors)
            Mismatch("the read did not deliver every sector", index);
        if (std::memcmp(buffer.data(), data + entry.offset, entry.size) != 0) Mismatch("bytes differ", index);
        for (size_t b = entry.size; b < static_cast<size_t>(sectors) * ADXF_SCT_SIZE; ++b)
            if (buffer[b] != 0) Mismatch("the last sector's tail is not zero", index);
        sum += buffer[0];
    }
    ADXF_Close(handle);
    return sum;
}

// The optional name records: 32-byte name, six 16-bit date fields, the entry's size.
uint32_t ReadNames(const uint8_t* data, const cri::AfsDirectory& directory) {
    uint32_t sum = 0;
    const uint64_t end = uint64_t{directory.namesOffset} + directory.namesSize;
    for (uint64_t at = directory.namesOffset; directory.namesOffset != 0 && at + cri::kAfsNameRecordSize <= end;
         at += cri::kAfsNameRecordSize) {
        const auto* name = reinterpret_cast<const char*>(data + at);
        sum += static_cast<uint32_t>(strnlen(name, cri::kAfsNameLength)) + Le32(data + at + 44);
    }
    return sum;
}

void Run(const uint8_t* data, size_t size) {
    static Setup setup;
    // The kit's own view of the table, for the comparison (the check the in-memory start runs).
    std::string error;
    cri::AfsDirectory directory;
    const bool tableOk = cri::ParseAfsDirectory(data, size, &directory, &error);
    const std::vector<cri::AfsEntry>& entries = directory.entries;

    if (!WriteFile(setup.path, data, size)) return;
    ADXF_LoadPartitionNw(kPartition, setup.path.c_str(), nullptr, nullptr);
    for (int step = 0; step < 4 && ADXF_GetPtStat(kPartition) == ADXF_PT_STAT_LOADING; ++step) ADXM_ExecServer();
    const bool loaded = ADXF_GetPtStat(kPartition) == ADXF_PT_STAT_LOADED;
    if (loaded != tableOk) Mismatch(loaded ? "loaded an archive the table check refuses" : "refused a valid table", -1);
    if (!loaded) return;
    if (ADXF_GetPtNumFiles(kPartition) != static_cast<int32_t>(entries.size())) Mismatch("entry count differs", -1);

    uint32_t sum = ReadNames(data, directory);
    for (uint32_t i = 0; i < entries.size() && i < kMaxEntries; ++i)
        sum += ReadEntry(static_cast<int32_t>(i), entries[i], data);

    // In-memory starts read the caller's memory in place: a copy of exactly the input's size.
    const std::vector<uint8_t> image(data, data + size);
    const auto imageSize = static_cast<int32_t>(std::min<size_t>(size, INT32_MAX));
    std::vector<float> mix(2 * cri::kStreamOutputFrames);
    for (uint32_t i = 0; i <= entries.size() && i < kMaxEntries; ++i) {
        adxt_StartMemIdx(setup.player, image.data(), imageSize, static_cast<int32_t>(i));
        if (adxt_GetStat(setup.player) == ADXT_STAT_PREP) cri::MixStreams(mix.data(), cri::kStreamOutputFrames);
        adxt_Stop(setup.player);
    }
    volatile uint32_t sink = sum + static_cast<uint32_t>(mix[0]);
    (void)sink;
}

}  // namespace fuzz_afs

VO_FUZZ_TARGET(afs)
