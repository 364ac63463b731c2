/*
 * Copies an input into an arena block followed by 64 poisoned bytes; on failure the block stays
 * null, which ok() reports.
 */
#include "fuzz_arena.h"

#include <cstring>

#include "framework/memory/arena.h"
#include "framework/memory/vo_asan.h"
#include "framework/memory/vo_memory.h"

namespace {

constexpr size_t kPoisonedTail = 64;

}  // namespace

bool FuzzArenaReady() {
    static const bool ready = arena::Init();
    return ready;
}

FuzzArenaCopy::FuzzArenaCopy(const uint8_t* data, size_t size, uint32_t alignment) : m_Size(size) {
    if (!FuzzArenaReady() || size > (size_t{1} << 30)) return;
    m_Block = static_cast<uint8_t*>(VoMemAllocAligned(size + kPoisonedTail, alignment));
    if (m_Block == nullptr) return;
    // memcpy must not get a null pointer, which an empty input may carry.
    if (size != 0) memcpy(m_Block, data, size);
    vomem::Poison(m_Block + size, kPoisonedTail);
}

FuzzArenaCopy::~FuzzArenaCopy() {
    if (m_Block == nullptr) return;
    // Lift the poison first, since the allocator may reuse these bytes.
    vomem::Unpoison(m_Block + m_Size, kPoisonedTail);
    VoMemFree(m_Block);
}
