// The memory arena: one 4 GiB range of address space that holds every work area, heap and loaded
// file image, so that records with 32-bit pointer slots can address each other by arena offset.
//
// The range is reserved without access at first use and committed page-wise as ranges are carved.
// Offset 0 is null: the first page is never handed out.
#pragma once

#include <cstddef>
#include <cstdint>

namespace arena {

inline constexpr uint64_t kArenaSize = 1ull << 32;
inline constexpr size_t kPageSize = 4096;

// Base address of the reserved range; set once by Init (or the first carve).
extern uintptr_t g_base;

// Reserves the range once per process; later calls do nothing. Returns false when the
// reservation fails (the message names the error).
bool Init();

inline bool Contains(const void* p) {
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    return g_base != 0 && a >= g_base && a - g_base < kArenaSize;
}
// True when the whole range [p, p + size) lies in the arena.
bool ContainsRange(const void* p, size_t size);

inline uint32_t OffsetOf(const void* p) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p) - g_base);
}
inline void* AtOffset(uint32_t offset) {
    return offset == 0 ? nullptr : reinterpret_cast<void*>(g_base + offset);
}

// Carves a committed, zero-filled, page-aligned range of at least `size` bytes; null when the
// arena has no free range of that size. The pages take memory only once touched.
void* AllocatePages(size_t size);
// Returns a range from AllocatePages and makes it inaccessible again. Its touched pages may be
// kept (up to 256 MiB over all returned ranges) and are cleared when a later carve covers them,
// so a carve always sees zeros.
// A pointer that is not the start of a carved range is ignored and returns false.
bool FreePages(void* p);
// Size of a carved range (its rounded size), or 0 when p does not start one.
size_t CarvedSize(const void* p);
// True when [p, p + size) lies inside one carved (readable) range.
bool IsCarved(const void* p, size_t size);

// Called by FreePages with each range it returns ([start, start + length)), under the arena's
// lock and before the range becomes inaccessible, so that a record of ranges known to be carved
// can forget it instead of asking IsCarved again. The hook must not call into the arena. One
// hook per process; null removes it.
using ReleaseHook = void (*)(uintptr_t start, uint64_t length);
void SetReleaseHook(ReleaseHook hook);

// Bytes of the arena not carved (the first page excluded).
uint64_t FreeBytes();
// Resident bytes of returned ranges still kept for a later carve.
uint64_t KeptBytes();
// Resident bytes of the carved ranges (pages a heap touched once stay resident after a free);
// 0 when the kernel cannot tell.
uint64_t CarvedResidentBytes();

}  // namespace arena
