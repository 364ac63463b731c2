// Reading a 64 MiB host file through the file server against a plain read() loop.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/base/vo_debug.h"
#include "framework/file/vo_file.h"
#include "framework/file/vo_file_server.h"

namespace {

// 67,108,864 bytes, which still fits the signed 32-bit type.
constexpr int32_t kFileSize = 64 << 20;

// Writes and closes the test file before the file server starts, then maps the device name
// "bench+" to its directory, so the server benchmarks and the plain loop read the same file.
struct BenchFile {
    BenchFile() {
        // The process id keeps two runs at the same time out of each other's directory.
        directory = (std::filesystem::temp_directory_path() / ("vo_file_bench_" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(directory);
        path = directory + "/big.bin";
        std::vector<char> data(kFileSize);
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31);
        FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(data.data(), 1, data.size(), out);
        std::fclose(out);
        VoSetOutputFlags(0);
        VoFileServerCreate();
        VoFileServerAssign("bench+", 1, (directory + "/").c_str(), 0);
    }
    // The server goes first, while the directory it was assigned still exists.
    ~BenchFile() {
        VoFileServerDestroy();
        std::filesystem::remove_all(directory);
    }
    std::string directory;
    std::string path;
};

BenchFile& File() {
    static BenchFile file;
    return file;
}

// One buffer serves all three benchmarks, so they read into the same memory and only the first
// call allocates it.
std::vector<char>& Buffer() {
    static std::vector<char> buffer(kFileSize);
    return buffer;
}

void BM_PlainReadLoop(benchmark::State& state) {
    const std::string& path = File().path;
    for (auto _ : state) {
        // Opening and closing are part of the timed loop, just as the server benchmarks construct
        // their VoFile in each iteration.
        int fd = ::open(path.c_str(), O_RDONLY);
        size_t done = 0;
        // A read may return fewer bytes than asked for, so the loop goes on from where the last
        // one stopped; 0 or an error ends it.
        while (done < static_cast<size_t>(kFileSize)) {
            ssize_t got = ::read(fd, Buffer().data() + done, kFileSize - done);
            if (got <= 0) break;
            done += static_cast<size_t>(got);
        }
        ::close(fd);
        benchmark::DoNotOptimize(Buffer().data());
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void BM_FileServerReadSynch(benchmark::State& state) {
    // Called for its side effect: the file and the server must exist before the loop starts.
    File();
    for (auto _ : state) {
        VoFile file("bench+", "big.bin");
        if (file.ReadSynch(Buffer().data(), 0, 0) != 1) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(Buffer().data());
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

// Starts the read, then keeps calling the server's service function on this thread until the file
// is no longer busy. The error check has to wait for that, because the outcome is not known
// earlier.
void BM_FileServerReadAsync(benchmark::State& state) {
    File();
    for (auto _ : state) {
        VoFile file("bench+", "big.bin");
        file.ReadAsync(Buffer().data(), 0, 0);
        while (file.GetBackend()->IsBusy()) VoFileServerService();
        if (file.IsError()) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(Buffer().data());
    }
    // Bytes are counted as whole files per iteration, which gives all three rows a comparable
    // rate.
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

BENCHMARK(BM_PlainReadLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileServerReadSynch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileServerReadAsync)->Unit(benchmark::kMillisecond);

}  // namespace
