// The effect runtime's heap for the fuzz targets: a traced heap on arena pages installed as the
// runtime's only heap (no work or string heap), so that a target can require every run to give
// back what it took.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "effect/core/qmx_heap.h"
#include "effect/core/qmx_heap_trace.h"
#include "framework/memory/arena.h"
#include "fuzz_arena.h"
#include "fuzz_target.h"

// A new traced heap of `bytes` on fresh arena pages (given back in `area` when asked) as the
// runtime's main heap; null when the pages cannot be had.
inline QmxHeapTrace* FuzzInstallEffectHeap(uint32_t bytes, void** areaOut = nullptr) {
    if (!FuzzArenaReady()) return nullptr;
    void* area = arena::AllocatePages(bytes);
    if (area == nullptr) return nullptr;
    if (areaOut != nullptr) *areaOut = area;
    auto* heap = new QmxHeapTrace(area, bytes, 32);
    QmxSetMainHeap(heap);
    QmxSetWorkHeap(nullptr);
    QmxSetStringHeap(nullptr);
    QmxSettleHeaps();
    return heap;
}

// The process's 64 MiB effect heap, installed on first use with the engine's output quieted.
inline QmxHeapTrace& FuzzEffectHeap() {
    static QmxHeapTrace* heap = [] {
        FuzzQuietEngineOutput();
        QmxHeapTrace* installed = FuzzInstallEffectHeap(64u << 20);
        if (installed == nullptr) {
            fprintf(stderr, "fuzz: no arena pages for the effect heap\n");
            abort();
        }
        return installed;
    }();
    return *heap;
}
