#include "framework/memory/arena.h"

#include <sys/mman.h>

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
uint64_t g_releases = 0;

namespace {

std::mutex g_mutex;
// Free ranges by start offset -> length, and carved ranges by start offset -> length.
std::map<uint64_t, uint64_t> g_free;
std::map<uint64_t, uint64_t> g_carved;
std::atomic<uint64_t> g_freeBytes{0};

bool InitLocked() {
    if (g_base != 0) return true;
    void* p = mmap(nullptr, kArenaSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
        fprintf(stderr, "arena: cannot reserve 4 GiB of address space: %s\n", strerror(errno));
        return false;
    }
    g_base = reinterpret_cast<uintptr_t>(p);
    g_free[kPageSize] = kArenaSize - kPageSize;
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
    for (auto it = g_free.begin(); it != g_free.end(); ++it) {
        if (it->second < need) continue;
        uint64_t offset = it->first;
        uint64_t rest = it->second - need;
        g_free.erase(it);
        if (rest != 0) g_free[offset + need] = rest;
        void* p = reinterpret_cast<void*>(g_base + offset);
        if (mprotect(p, need, PROT_READ | PROT_WRITE) != 0) {
            fprintf(stderr, "arena: cannot commit %llu bytes: %s\n", static_cast<unsigned long long>(need),
                    strerror(errno));
            g_free[offset] = need;  // neighbours were split off above; merging is not needed for a retry
            return nullptr;
        }
        // Heaps poison their free space; a range carved again starts clean.
        if (vomem::IsPoisoned(p, need)) vomem::Unpoison(p, need);
        g_carved[offset] = need;
        g_freeBytes -= need;
        return p;
    }
    return nullptr;
}

bool FreePages(void* p) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!Contains(p)) return false;
    uint64_t offset = reinterpret_cast<uintptr_t>(p) - g_base;
    auto carved = g_carved.find(offset);
    if (carved == g_carved.end()) return false;
    uint64_t length = carved->second;
    g_carved.erase(carved);
    __atomic_fetch_add(&g_releases, 1, __ATOMIC_RELEASE);
    // Drop the pages (a later carve sees zeros) and make stale accesses fault.
    mmap(p, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
    g_freeBytes += length;

    auto next = g_free.lower_bound(offset);
    if (next != g_free.end() && offset + length == next->first) {
        length += next->second;
        next = g_free.erase(next);
    }
    if (next != g_free.begin()) {
        auto prev = std::prev(next);
        if (prev->first + prev->second == offset) {
            prev->second += length;
            return true;
        }
    }
    g_free[offset] = length;
    return true;
}

size_t CarvedSize(const void* p) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!Contains(p)) return 0;
    auto it = g_carved.find(reinterpret_cast<uintptr_t>(p) - g_base);
    return it == g_carved.end() ? 0 : static_cast<size_t>(it->second);
}

bool IsCarved(const void* p, size_t size) {
    if (!ContainsRange(p, size)) return false;
    uint64_t offset = reinterpret_cast<uintptr_t>(p) - g_base;
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_carved.upper_bound(offset);
    if (it == g_carved.begin()) return false;
    --it;
    return offset - it->first <= it->second && size <= it->second - (offset - it->first);
}

uint64_t FreeBytes() {
    return g_freeBytes;
}

}  // namespace arena
