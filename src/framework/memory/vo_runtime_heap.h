// The run-time heap behind VoMemAlloc when no default heap is set: raw blocks from block-heap
// segments carved out of the memory arena, each with a "!USE" header in front of its data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vomem {

// Data aligned to `alignment`, or null (errno ENOMEM) when the arena is exhausted.
void* RuntimeAlloc(size_t size, uint32_t alignment, uint32_t ownerTag);
// Releases a "!USE" block whose reference count is 0: its tag becomes "FREE" and it waits in a
// short quarantine, so that a second free still finds the readable "FREE" header.
void RuntimeRelease(void* p);
// Releases every quarantined block (the heap does this before it gives up on a request).
void RuntimeFlushQuarantine();

// The blocks handed out and not yet released (quarantined blocks are released), with their
// data sizes.
struct RuntimeUsage {
    uint64_t usedBytes;
    uint64_t usedBlocks;
};
RuntimeUsage RuntimeGetUsage();

}  // namespace vomem
