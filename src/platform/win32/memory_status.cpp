#include "platform/win32/memory_status.h"

#include <malloc.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace {

std::mutex g_queryMutex;
win32::AddressSpaceQuery g_query;

DWORD Clamp32(uint64_t value) {
    return static_cast<DWORD>(std::min<uint64_t>(value, 0xFFFFFFFFull));
}

}  // namespace

namespace win32 {

void SetAddressSpaceQuery(AddressSpaceQuery query) {
    std::lock_guard<std::mutex> lock(g_queryMutex);
    g_query = std::move(query);
}

uint64_t ResidentSetBytes() {
    // statm: total and resident sizes in pages, first.
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (file == nullptr) return 0;
    unsigned long long total = 0;
    unsigned long long resident = 0;
    const bool read = std::fscanf(file, "%llu %llu", &total, &resident) == 2;
    std::fclose(file);
    const long page = sysconf(_SC_PAGESIZE);
    return read && page > 0 ? resident * static_cast<uint64_t>(page) : 0;
}

uint64_t MallocInUseBytes() {
    const struct mallinfo2 info = mallinfo2();
    return uint64_t{info.uordblks} + info.hblkhd;
}

}  // namespace win32

void GlobalMemoryStatus(MEMORYSTATUS* status) {
    if (status == nullptr) return;
    *status = MEMORYSTATUS{};
    status->dwLength = sizeof(MEMORYSTATUS);

    struct sysinfo info {};
    if (sysinfo(&info) == 0) {
        uint64_t unit = info.mem_unit == 0 ? 1 : info.mem_unit;
        uint64_t total = info.totalram * unit;
        uint64_t avail = (info.freeram + info.bufferram) * unit;
        uint64_t swapTotal = info.totalswap * unit;
        uint64_t swapFree = info.freeswap * unit;
        status->dwMemoryLoad = total == 0 ? 0 : static_cast<DWORD>(100 - avail * 100 / total);
        status->dwTotalPhys = Clamp32(total);
        status->dwAvailPhys = Clamp32(avail);
        status->dwTotalPageFile = Clamp32(total + swapTotal);
        status->dwAvailPageFile = Clamp32(avail + swapFree);
    }

    uint64_t totalVirtual = 0x7FFE0000ull;
    uint64_t availVirtual = totalVirtual;
    win32::AddressSpaceQuery query;
    {
        std::lock_guard<std::mutex> lock(g_queryMutex);
        query = g_query;
    }
    if (query) query(&totalVirtual, &availVirtual);
    status->dwTotalVirtual = Clamp32(totalVirtual);
    status->dwAvailVirtual = Clamp32(availVirtual);
}
