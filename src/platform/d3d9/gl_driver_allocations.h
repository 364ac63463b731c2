// A scope in which the GL driver's allocations are not counted as leaks.
#pragma once

#include "util/memory/address_sanitizer.h"

#if defined(VO_ASAN)
#include <sanitizer/lsan_interface.h>
#endif

namespace d3d9::gl {

// The GL driver and SDL's video layer keep allocations made while a context is created, a program
// is compiled or a draw builds its pipeline variant, for the life of the process; the leak
// checker is not to count them.
struct DriverAllocations {
#if defined(VO_ASAN)
    DriverAllocations() { __lsan_disable(); }
    ~DriverAllocations() { __lsan_enable(); }
#else
    DriverAllocations() {}  // user-provided: a scope guard, not an unused variable
#endif
};

}  // namespace d3d9::gl
