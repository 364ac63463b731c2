// Raw records of the runtime services (list entries, tables, name copies) come from the buffer
// heap: the work heap as of the latest runtime object built.
#pragma once

#include <cstdint>

namespace qmx {

// Null without a buffer heap, when the heap is full or when size does not fit 32 bits.
void* BufferAlloc(uint64_t size);
// Zero-filled.
void* BufferAllocZero(uint64_t size);
// Null is ignored.
void BufferFree(void* address);
// A copy of text with its NUL; null for null text or without memory.
char* BufferCopyText(const char* text);

template <typename T>
T* BufferNewRecord() {
    return static_cast<T*>(BufferAllocZero(sizeof(T)));
}

}  // namespace qmx
