/*
 * A lock-free linear congruential generator over one shared state.
 */
#include "framework/base/vo_random.h"

#include <atomic>

namespace {
// Never reseeded; advanced from whichever thread allocates, hence atomic.
std::atomic<uint64_t> g_state{0};
}  // namespace

int32_t VoRandom() {
    uint64_t current = g_state.load(std::memory_order_relaxed);
    uint64_t next;
    do {
        // A failed exchange reloads current, so next is computed again and no two callers take the
        // same step. From state 0 the first result is 0.
        next = current * 6364136223846793005ull + 1;
    } while (!g_state.compare_exchange_weak(current, next, std::memory_order_relaxed));
    return static_cast<int32_t>((next >> 32) & 0x7FFFFFFFu);
}

void VoRandomResetForTest() {
    g_state.store(0, std::memory_order_relaxed);
}
