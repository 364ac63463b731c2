// GlobalMemoryStatus with the 32-bit program's field widths.
#pragma once

#include <functional>

#include "platform/win32/win32_types.h"

struct MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad;    // percent of physical memory in use
    DWORD dwTotalPhys;     // bytes, clamped to 0xFFFFFFFF as on a 32-bit process
    DWORD dwAvailPhys;
    DWORD dwTotalPageFile;
    DWORD dwAvailPageFile;
    DWORD dwTotalVirtual;  // the program's address space (the memory arena once it exists)
    DWORD dwAvailVirtual;
};
static_assert(sizeof(MEMORYSTATUS) == 32);

// Physical figures from sysinfo; virtual figures from the registered address-space query.
void GlobalMemoryStatus(MEMORYSTATUS* status);

namespace win32 {

// Reports the program's address space (total and available bytes); the memory arena registers
// itself. Without one, the 2 GiB user space of a 32-bit process is reported as all available.
using AddressSpaceQuery = std::function<void(uint64_t* total, uint64_t* available)>;
void SetAddressSpaceQuery(AddressSpaceQuery query);

// The process's resident set in bytes; 0 when the system does not say.
uint64_t ResidentSetBytes();
// Bytes the C library's allocator has handed out and not taken back (every library's, the
// graphics driver's among them).
uint64_t MallocInUseBytes();

}  // namespace win32
