// A small runtime heap for effect tests: arena pages under a QmxHeapTrace, installed in the heap
// roles for the fixture's lifetime (the previous roles come back afterwards).
#pragma once

#include <cstdint>

#include "effect/core/qmx_heap_trace.h"

namespace testsupport {

class EffectHeap {
public:
    // With install, the heap becomes the main heap and the work and string roles fall back to it.
    explicit EffectHeap(uint32_t size = 1u << 20, uint32_t alignment = 32, bool install = true);
    ~EffectHeap();
    EffectHeap(const EffectHeap&) = delete;
    EffectHeap& operator=(const EffectHeap&) = delete;

    QmxHeapTrace& Heap() { return *m_Heap; }
    void* Area() const { return m_Area; }
    uint32_t Size() const { return m_Size; }
    int32_t BytesInUse() const { return m_Heap->GetBytesInUse(); }
    QmxHeapInfo Info();

private:
    uint32_t m_Size;
    void* m_Area;
    QmxHeapTrace* m_Heap;
    QmxHeap* m_SavedMain;
    QmxHeap* m_SavedWork;
    QmxHeap* m_SavedString;
};

}  // namespace testsupport
