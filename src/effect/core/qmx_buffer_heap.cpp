#include "effect/core/qmx_buffer_heap.h"

#include <cstring>

#include "effect/core/qmx_base.h"
#include "effect/core/qmx_heap.h"

namespace qmx {

void* BufferAlloc(uint64_t size) {
    QmxHeap* heap = QmxAllocator::s_bufferHeap;
    if (heap == nullptr || size > UINT32_MAX) return nullptr;
    return heap->Alloc(static_cast<uint32_t>(size));
}

void* BufferAllocZero(uint64_t size) {
    void* block = BufferAlloc(size);
    if (block != nullptr) std::memset(block, 0, static_cast<size_t>(size));
    return block;
}

void BufferFree(void* address) {
    QmxHeap* heap = QmxAllocator::s_bufferHeap;
    if (heap != nullptr && address != nullptr) heap->Free(address);
}

char* BufferCopyText(const char* text) {
    if (text == nullptr) return nullptr;
    uint64_t size = static_cast<uint64_t>(std::strlen(text)) + 1;
    char* copy = static_cast<char*>(BufferAlloc(size));
    if (copy != nullptr) std::memcpy(copy, text, static_cast<size_t>(size));
    return copy;
}

}  // namespace qmx
