#include <map>

#include "platform/cri/cri_audio_internal.h"

struct CriAuHeap {
    // With functions: the caller's allocator. Without: first fit over the work area, the used
    // ranges kept here as {offset: size}.
    bool usesFunctions;
    CriAuAllocatorFunctions functions;
    uint8_t* work;
    uint64_t size;
    std::map<uint64_t, uint64_t> used;
};

CriError criAuHeap_CreateWithAllocator(const CriAuAllocatorFunctions* functions, CriAuHeapHn* heap) {
    if (heap == nullptr || functions == nullptr || functions->allocate == nullptr ||
        functions->allocateAligned == nullptr || functions->allocateNamed == nullptr || functions->free == nullptr)
        return cri::AudioError(CRIERR_INVALID_PARAMETER, "heap: incomplete allocator functions");
    *heap = new CriAuHeap{true, *functions, nullptr, 0, {}};
    return CRIERR_OK;
}

CriError criAuHeap_Create(void* work, uint32_t size, CriAuHeapHn* heap) {
    if (heap == nullptr || work == nullptr || size == 0)
        return cri::AudioError(CRIERR_INVALID_PARAMETER, "heap: no work area");
    *heap = new CriAuHeap{false, {}, static_cast<uint8_t*>(work), size, {}};
    return CRIERR_OK;
}

void criAuHeap_Destroy(CriAuHeapHn heap) {
    delete heap;
}

void* criAuHeap_Alloc(CriAuHeapHn heap, const char* name, uint32_t size, uint32_t alignment) {
    if (heap == nullptr || size == 0) return nullptr;
    if (alignment == 0) alignment = 1;
    if ((alignment & (alignment - 1)) != 0) {
        cri::AudioError(CRIERR_INVALID_PARAMETER, "heap: alignment %u is not a power of two", alignment);
        return nullptr;
    }
    void* memory = nullptr;
    if (heap->usesFunctions) {
        if (name != nullptr)
            memory = heap->functions.allocateNamed(heap->functions.object, name, size, alignment);
        else if (alignment > 1)
            memory = heap->functions.allocateAligned(heap->functions.object, size, alignment);
        else
            memory = heap->functions.allocate(heap->functions.object, size);
    } else {
        const uint64_t base = reinterpret_cast<uintptr_t>(heap->work);
        uint64_t gapStart = 0;
        auto place = [&](uint64_t gapEnd) {
            uint64_t start = ((base + gapStart + alignment - 1) & ~uint64_t{alignment - 1}) - base;
            return start + size <= gapEnd ? start : UINT64_MAX;
        };
        uint64_t found = UINT64_MAX;
        for (const auto& [offset, length] : heap->used) {
            found = place(offset);
            if (found != UINT64_MAX) break;
            gapStart = offset + length;
        }
        if (found == UINT64_MAX) found = place(heap->size);
        if (found != UINT64_MAX) {
            heap->used.emplace(found, size);
            memory = heap->work + found;
        }
    }
    if (memory == nullptr)
        cri::AudioError(CRIERR_FAILED_TO_ALLOCATE_MEMORY, "heap: no memory for %u bytes (%s)", size,
                        name != nullptr ? name : "kit object");
    return memory;
}

void criAuHeap_Free(CriAuHeapHn heap, void* memory) {
    if (heap == nullptr || memory == nullptr) return;
    if (heap->usesFunctions) {
        heap->functions.free(heap->functions.object, memory);
        return;
    }
    auto found = heap->used.find(static_cast<uint8_t*>(memory) - heap->work);
    if (found != heap->used.end()) heap->used.erase(found);
}
