/*
 * Serves allocation for the whole process from the default heap when one is set, and otherwise
 * from the run-time heap through RuntimeAlloc and RuntimeRelease. Both kinds of block have a
 * header of the same layout in front of the data, so the queries step from a data pointer back to
 * its header and tell the kinds apart by tag and heap field. The reference count lives in that
 * header too. The default heap pointer and the fill settings are process-wide state that the
 * allocation and free paths read on each call.
 */
#include "framework/memory/vo_memory.h"

#include <cerrno>
#include <cstring>

#include "framework/base/vo_debug.h"
#include "framework/base/vo_error_trap.h"
#include "framework/base/vo_random.h"
#include "framework/memory/vo_heap.h"
#include "framework/memory/vo_heap_layout.h"
#include "framework/memory/vo_runtime_heap.h"
#include "platform/win32/memory_status.h"

using namespace vomem;

namespace {

// Not owned: the heap must stay valid while it is set here, because allocations and frees call
// through it.
VoHeap* g_defaultHeap = nullptr;
uint32_t g_fillFlags = 0;
int32_t g_fillState = 0;
uint8_t g_fillValue = 0;
uint8_t g_fillMask = 0;

// A run-time block has 0 in its heap field, because RuntimeAlloc clears the header. Tag and heap
// field must therefore agree before a header is accepted.
bool IsHeapBlock(const BlockHeader* h, uint32_t tag) {
    return h->tag == tag && h->heap != 0;
}
bool IsRuntimeUsed(const BlockHeader* h) {
    return h->tag == kRuntimeUsed && h->heap == 0;
}

// The header of a used heap or run-time-heap block (or of a free heap block when allowed);
// anything else traps.
BlockHeader* QueryHeader(const void* p, uint32_t ownerTag, bool allowFree) {
    BlockHeader* h = ReadableHeader(p);
    if (h != nullptr &&
        (IsHeapBlock(h, kBlockUsed) || IsRuntimeUsed(h) || (allowFree && IsHeapBlock(h, kBlockFree))))
        return h;
    // This call must not return: the callers use the result without a null test.
    VoErrorTrapf(VO_TRAP_CLASS_BLOCK_HEAP, "Illegal heap block @ %x", ownerTag);
}

void PrintMemoryReport(size_t size) {
    // Saved first, because the calls below may change errno before the last line prints it.
    int error = errno;
    MEMORYSTATUS status{};
    status.dwLength = sizeof(status);
    GlobalMemoryStatus(&status);
    VoPrintInfo("lHighWaterCount = %x (%dMB)", status.dwTotalVirtual,
                static_cast<int>(status.dwTotalVirtual >> 20));
    VoPrintInfo("lTotalCount     = %x (%dMB)", status.dwAvailVirtual,
                static_cast<int>(status.dwAvailVirtual >> 20));
    VoPrintInfo("[Win32]Available virtual address space is %uMB", status.dwAvailVirtual >> 20);
    VoPrintInfo("MemoryLoad %d/100", static_cast<int>(status.dwMemoryLoad));
    // The '+' flag of these lines has no effect on unsigned conversions, so it is left out.
    auto line = [](const char* format, DWORD total, DWORD avail) {
        VoPrintInfo(format, total >> 20, avail >> 20, (total - avail) >> 20);
    };
    line("TotalPhys %5uMB - AvailPhys %5uMB = UsedPhys %5uMB", status.dwTotalPhys, status.dwAvailPhys);
    line("TotalVrt  %5uMB - AvailVrtl %5uMB = UsedVrtl %5uMB", status.dwTotalVirtual, status.dwAvailVirtual);
    line("TotalPage %5uMB - AvailPage %5uMB = UsedPage %5uMB", status.dwTotalPageFile,
         status.dwAvailPageFile);
    VoPrintInfo("Allocsize = %x  (%dMB) \n", static_cast<unsigned>(size), static_cast<int>(size >> 20));
    VoPrintInfo("_sys_errlist[%d]= %s\n", error, strerror(error));
}

void* AllocFromDefault(size_t size, uint32_t ownerTag) {
    // Alloc takes a 32-bit size. Without this test a request for 0x100000010 bytes would be cut to
    // 0x10 and give a block far too small.
    if (size > 0xFFFFFFFFu) {
        VoPrintInfo("voheap alloc fail @ %x", ownerTag);
        return nullptr;
    }
    return g_defaultHeap->Alloc(static_cast<uint32_t>(size), ownerTag);
}

void* AllocRuntime(size_t size, uint32_t alignment, uint32_t ownerTag, bool report) {
    void* p = RuntimeAlloc(size, alignment, ownerTag);
    if (p == nullptr) {
        // VoMemAlloc asks for the full memory report; VoMemAllocAligned gets only the one-line
        // message.
        if (report) PrintMemoryReport(size);
        VoPrintInfo("voheap alloc fail @ %x", ownerTag);
        return nullptr;
    }
    if (g_fillFlags & VO_MEM_FILL_AT_ALLOC)
        g_fillState = VoMemDebugFill(p, g_fillState, g_fillValue, g_fillMask);
    return p;
}

}  // namespace

void* VoMemAlloc(size_t size, uint32_t ownerTag) {
    if (g_defaultHeap != nullptr) return AllocFromDefault(size, ownerTag);
    return AllocRuntime(size, 32, ownerTag, true);
}

void* VoMemAllocAligned(size_t size, uint32_t alignment, uint32_t ownerTag) {
    if (g_defaultHeap != nullptr) return AllocFromDefault(size, ownerTag);
    return AllocRuntime(size, alignment, ownerTag, false);
}

void VoMemFree(void* p, uint32_t ownerTag) {
    if (g_defaultHeap != nullptr) {
        g_defaultHeap->Free(p, ownerTag);
        return;
    }
    if (p == nullptr) return;
    BlockHeader* h = ReadableHeader(p);
    bool heapBlock = h != nullptr && IsHeapBlock(h, kBlockUsed);
    // The header is checked here because RuntimeRelease does no checking of its own. A run-time
    // block that was already released carries the free tag and ends up in this trap.
    if (h == nullptr || (!heapBlock && !IsRuntimeUsed(h))) {
        VoPrintError("Illegal free call @ %x.", ownerTag);
        VoErrorTrapClass(VO_TRAP_CLASS_BLOCK_HEAP, nullptr);
    }
    // The fill must come before the release, since it looks up the size through QueryHeader, which
    // refuses a run-time block once RuntimeRelease has changed its tag. With references left the
    // block stays in use, so its contents are kept.
    if ((g_fillFlags & VO_MEM_FILL_AT_FREE) && h->refCount == 0)
        g_fillState = VoMemDebugFill(p, g_fillState, g_fillValue, g_fillMask);
    if (heapBlock) {
        VoHlFree(p, ownerTag);
    } else if (h->refCount != 0) {
        // A new run-time block starts at count 0, so it takes one free more than the references
        // added: after two VoMemAddRef calls, the third free releases it.
        h->refCount--;
    } else {
        RuntimeRelease(p);
    }
}

void* VoMemAddRef(void* p, uint32_t ownerTag) {
    BlockHeader* h = QueryHeader(p, ownerTag, false);
    // One more reference would wrap the count to 0, and the next free would then release a block
    // still in use.
    if (h->refCount == 0xFFFFFFFFu) {
        VoPrintInfo("INFO: Too many references. @ %x", ownerTag);
        return nullptr;
    }
    h->refCount++;
    return p;
}

uint32_t VoMemGetRefCount(const void* p, uint32_t ownerTag) {
    return QueryHeader(p, ownerTag, false)->refCount;
}

uint32_t VoMemGetSize(const void* p, uint32_t ownerTag) {
    // The one query that also accepts a free heap block.
    return QueryHeader(p, ownerTag, true)->size;
}

uint32_t VoMemGetOwner(const void* p, uint32_t ownerTag) {
    return QueryHeader(p, ownerTag, false)->ownerTag;
}

uint64_t VoMemGetSerial(const void* p, uint32_t ownerTag) {
    return QueryHeader(p, ownerTag, false)->serial.get();
}

int32_t VoMemGetState(const void* p) {
    BlockHeader* h = ReadableHeader(p);
    if (h == nullptr) return VO_MEM_STATE_NONE;
    if (IsHeapBlock(h, kBlockUsed) || IsRuntimeUsed(h)) return VO_MEM_STATE_USED;
    if (IsHeapBlock(h, kBlockFree)) return VO_MEM_STATE_FREE;
    return VO_MEM_STATE_NONE;
}

void* VoMemNextBlock(const void* p, uint32_t ownerTag) {
    return VoHlNextBlock(p, ownerTag);
}

void VoMemGetStats(VoHeapStats* out, uint32_t ownerTag) {
    if (g_defaultHeap != nullptr) {
        g_defaultHeap->GetStats(out, ownerTag);
    } else if (out != nullptr) {
        *out = VoHeapStats{};
    }
}

void VoMemSetDefaultHeap(VoHeap* heap) {
    g_defaultHeap = heap;
}

VoHeap* VoMemGetDefaultHeap() {
    return g_defaultHeap;
}

void VoMemSetDebugFill(uint32_t flags) {
    g_fillFlags = flags;
}

void VoMemSetDebugFillPattern(uint8_t value, uint8_t randomMask) {
    g_fillValue = value;
    g_fillMask = randomMask;
}

void VoMemResetDefaults() {
    // Only forgets the heap; it is neither destroyed nor emptied.
    g_defaultHeap = nullptr;
    g_fillFlags = 0;
    g_fillState = 0;
    g_fillValue = 0;
    g_fillMask = 0;
}

int32_t VoMemDebugFill(void* p, int32_t state, uint8_t value, uint8_t randomMask) {
    uint32_t size = VoMemGetSize(p, 0);
    auto* bytes = static_cast<uint8_t*>(p);
    if (randomMask == 0) {
        std::memset(bytes, value, size);
        return state;
    }
    for (uint32_t i = 0; i < size; ++i) {
        state ^= VoRandom();
        // Bits outside the mask come from the value and the rest from the state: value 0xA5 with
        // mask 0x0F gives 0xA0 plus the low four bits of the state.
        bytes[i] = static_cast<uint8_t>((value & ~randomMask) | (randomMask & state));
    }
    return state;
}
