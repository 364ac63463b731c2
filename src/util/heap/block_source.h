// Where the malloc heap takes its blocks from. The default is the C run-time's malloc and free;
// the program installs another source for heaps whose blocks must lie in a particular range.
#pragma once

#include <cstddef>

namespace prj {

struct BlockSource {
    // Returns size bytes or null; release is never called with null.
    void* (*allocate)(void* context, size_t size) = nullptr;
    void (*release)(void* context, void* block) = nullptr;
    void* context = nullptr;
};

BlockSource MallocBlockSource();
// True for the source MallocBlockSource gives, which a heap may then call as malloc and free
// directly instead of through the function pointers.
bool IsMallocBlockSource(const BlockSource& source);

}  // namespace prj
