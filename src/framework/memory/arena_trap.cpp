/*
 * Reports the pointer that Ptr32::set could not store, and never returns.
 */
#include "framework/base/vo_error_trap.h"
#include "framework/memory/ptr32.h"

namespace arena {

void TrapOutsideArena(const void* p) {
    VoErrorTrapf(VO_TRAP_CLASS_GENERAL, "Ptr32: %p lies outside the memory arena.", p);
}

}  // namespace arena
