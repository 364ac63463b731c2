/*
 * Wraps malloc and free as a BlockSource and recognises that source by its two function addresses;
 * the context is unused, so it is not compared.
 */
#include "util/heap/block_source.h"

#include <cstdlib>

namespace prj {
namespace {

void* MallocAllocate(void*, size_t size) {
    return std::malloc(size);
}
void MallocRelease(void*, void* block) {
    std::free(block);
}

}  // namespace

BlockSource MallocBlockSource() {
    return BlockSource{MallocAllocate, MallocRelease, nullptr};
}

bool IsMallocBlockSource(const BlockSource& source) {
    return source.allocate == MallocAllocate && source.release == MallocRelease;
}

}  // namespace prj
