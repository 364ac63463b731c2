#include "framework/memory/arena.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>

#include "framework/memory/vo_asan.h"
#include "platform/win32/memory_status.h"

namespace arena {

uintptr_t g_base = 0;

namespace {

std::mutex g_mutex;
ReleaseHook g_releaseHook = nullptr;  // guarded by g_mutex
using RangeMap = std::map<uint64_t, uint64_t>;
struct RangeBooks {
    // Free ranges by start offset -> length, and carved ranges by start offset -> length.
    RangeMap free;
    RangeMap carved;
    // Returned ranges whose touched pages were kept (inaccessible) for the next carve, by start
    // offset -> length. Faulting a page in again costs more than clearing it, and heaps are carved
    // and returned many times over.
    RangeMap kept;
};
// Never destroyed: static objects of other files carve and return ranges in their constructors
// and destructors, which may run before this file's objects are made or after they would go.
RangeBooks& Books() {
    static RangeBooks* books = new RangeBooks();
    return *books;
}
std::atomic<uint64_t> g_freeBytes{0};
// The bytes of touched pages the kept ranges held when returned.
uint64_t g_keptBytes = 0;
constexpr uint64_t kKeptBytesLimit = 256ull << 20;

bool InitLocked() {
    if (g_base != 0) return true;
    void* p = mmap(nullptr, kArenaSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
        fprintf(stderr, "arena: cannot reserve 4 GiB of address space: %s\n", strerror(errno));
        return false;
    }
    g_base = reinterpret_cast<uintptr_t>(p);
    Books().free[kPageSize] = kArenaSize - kPageSize;
    g_freeBytes = kArenaSize - kPageSize;
    win32::SetAddressSpaceQuery([](uint64_t* total, uint64_t* available) {
        *total = kArenaSize - kPageSize;
        *available = FreeBytes();
    });
    return true;
}

uint64_t RoundToPages(size_t size) {
    uint64_t s = size == 0 ? 1 : size;
    return (s + kPageSize - 1) & ~static_cast<uint64_t>(kPageSize - 1);
}

void* AddressOf(uint64_t offset) {
    return reinterpret_cast<void*>(g_base + offset);
}

// Calls visit(offset, length, resident) for the runs of pages of [offset, offset + length) that
// are resident or not; false when the kernel cannot tell.
template <typename Visit>
bool ForEachResidencyRun(uint64_t offset, uint64_t length, Visit visit) {
    constexpr uint64_t kChunkPages = 4096;
    unsigned char flags[kChunkPages];
    for (uint64_t done = 0; done < length;) {
        uint64_t pages = std::min<uint64_t>((length - done) / kPageSize, kChunkPages);
        if (mincore(AddressOf(offset + done), pages * kPageSize, flags) != 0) return false;
        for (uint64_t i = 0; i < pages;) {
            bool resident = (flags[i] & 1) != 0;
            uint64_t j = i + 1;
            while (j < pages && ((flags[j] & 1) != 0) == resident) ++j;
            visit(offset + done + i * kPageSize, (j - i) * kPageSize, resident);
            i = j;
        }
        done += pages * kPageSize;
    }
    return true;
}

// Drops the pages of a range and makes it inaccessible.
void DropPages(uint64_t offset, uint64_t length) {
    mmap(AddressOf(offset), length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1,
         0);
}

// Makes a returned range inaccessible, keeping its touched pages while the kept total allows.
void ReleasePagesLocked(uint64_t offset, uint64_t length) {
    uint64_t resident = 0;
    bool known = ForEachResidencyRun(offset, length, [&](uint64_t, uint64_t run, bool inCore) {
        if (inCore) resident += run;
    });
    if (!known || g_keptBytes + resident > kKeptBytesLimit ||
        mprotect(AddressOf(offset), length, PROT_NONE) != 0) {
        DropPages(offset, length);
        return;
    }
    if (resident == 0) return;
    Books().kept[offset] = length;
    g_keptBytes += resident;
}

// Clears what a newly carved range still holds from kept ranges it overlaps: resident pages are
// zeroed, the others dropped (they may sit in swap).
void ClearKeptLocked(uint64_t offset, uint64_t length) {
    auto it = Books().kept.upper_bound(offset);
    if (it != Books().kept.begin()) --it;
    while (it != Books().kept.end() && it->first < offset + length) {
        uint64_t keptStart = it->first;
        uint64_t keptEnd = keptStart + it->second;
        if (keptEnd <= offset) {
            ++it;
            continue;
        }
        uint64_t start = std::max(keptStart, offset);
        uint64_t end = std::min(keptEnd, offset + length);
        bool known = ForEachResidencyRun(start, end - start, [&](uint64_t run, uint64_t runLength, bool inCore) {
            if (inCore) {
                memset(AddressOf(run), 0, runLength);
                g_keptBytes -= std::min(g_keptBytes, runLength);
            } else {
                madvise(AddressOf(run), runLength, MADV_DONTNEED);
            }
        });
        if (!known) madvise(AddressOf(start), end - start, MADV_DONTNEED);
        it = Books().kept.erase(it);
        if (keptStart < start) Books().kept[keptStart] = start - keptStart;
        if (end < keptEnd) it = Books().kept.emplace(end, keptEnd - end).first;
    }
    if (Books().kept.empty()) g_keptBytes = 0;
}

}  // namespace

bool Init() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return InitLocked();
}

bool ContainsRange(const void* p, size_t size) {
    if (!Contains(p)) return false;
    uint64_t offset = reinterpret_cast<uintptr_t>(p) - g_base;
    return size <= kArenaSize - offset;
}

void* AllocatePages(size_t size) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!InitLocked()) return nullptr;
    if (size > kArenaSize) return nullptr;
    uint64_t need = RoundToPages(size);
    for (auto it = Books().free.begin(); it != Books().free.end(); ++it) {
        if (it->second < need) continue;
        uint64_t offset = it->first;
        uint64_t rest = it->second - need;
        Books().free.erase(it);
        if (rest != 0) Books().free[offset + need] = rest;
        void* p = reinterpret_cast<void*>(g_base + offset);
        if (mprotect(p, need, PROT_READ | PROT_WRITE) != 0) {
            fprintf(stderr, "arena: cannot commit %llu bytes: %s\n", static_cast<unsigned long long>(need),
                    strerror(errno));
            Books().free[offset] = need;  // neighbours were split off above; merging is not needed for a retry
            return nullptr;
        }
        // Heaps poison their free space; a range carved again starts clean.
        if (vomem::IsPoisoned(p, need)) vomem::Unpoison(p, need);
        ClearKeptLocked(offset, need);
        Books().carved[offset] = need;
        g_freeBytes -= need;
        return p;
    }
    return nullptr;
}

void SetReleaseHook(ReleaseHook hook) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_releaseHook = hook;
}

bool FreePages(void* p) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!Contains(p)) return false;
    uint64_t offset = reinterpret_cast<uintptr_t>(p) - g_base;
    auto carved = Books().carved.find(offset);
    if (carved == Books().carved.end()) return false;
    uint64_t length = carved->second;
    Books().carved.erase(carved);
    if (g_releaseHook != nullptr) g_releaseHook(g_base + offset, length);
    // Stale accesses fault; a later carve sees zeros.
    ReleasePagesLocked(offset, length);
    g_freeBytes += length;

    auto next = Books().free.lower_bound(offset);
    if (next != Books().free.end() && offset + length == next->first) {
        length += next->second;
        next = Books().free.erase(next);
    }
    if (next != Books().free.begin()) {
        auto prev = std::prev(next);
        if (prev->first + prev->second == offset) {
            prev->second += length;
            return true;
        }
    }
    Books().free[offset] = length;
    return true;
}

size_t CarvedSize(const void* p) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!Contains(p)) return 0;
    auto it = Books().carved.find(reinterpret_cast<uintptr_t>(p) - g_base);
    return it == Books().carved.end() ? 0 : static_cast<size_t>(it->second);
}

bool IsCarved(const void* p, size_t size) {
    if (!ContainsRange(p, size)) return false;
    uint64_t offset = reinterpret_cast<uintptr_t>(p) - g_base;
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = Books().carved.upper_bound(offset);
    if (it == Books().carved.begin()) return false;
    --it;
    return offset - it->first <= it->second && size <= it->second - (offset - it->first);
}

uint64_t FreeBytes() {
    return g_freeBytes;
}

uint64_t KeptBytes() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_keptBytes;
}

uint64_t CarvedResidentBytes() {
    std::lock_guard<std::mutex> lock(g_mutex);
    uint64_t resident = 0;
    for (const auto& [offset, length] : Books().carved) {
        const bool known = ForEachResidencyRun(offset, length, [&](uint64_t, uint64_t run, bool inCore) {
            if (inCore) resident += run;
        });
        if (!known) return 0;
    }
    return resident;
}

}  // namespace arena
