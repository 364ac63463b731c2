#include "effect/core/qmx_heap.h"

#include "effect/core/qmx_random.h"

namespace {

QmxHeap* g_MainHeap = nullptr;
QmxHeap* g_WorkHeap = nullptr;
QmxHeap* g_StringHeap = nullptr;

}  // namespace

QmxHeap::QmxHeap(uint32_t areaSize, uint32_t defaultAlignment)
    : m_AreaSize(areaSize), m_DefaultAlignment(defaultAlignment), m_FillState(QmxRandInt(255)) {}

int32_t QmxHeap::GetInfo(QmxHeapInfo*) {
    return 0;
}

uint32_t QmxHeap::GetAreaSize() {
    return m_AreaSize;
}

uint32_t QmxHeap::GetDefaultAlignment() {
    return m_DefaultAlignment;
}

const char* QmxHeap::GetBlockSource(void*, const char*, int32_t) {
    return nullptr;
}

int32_t QmxHeap::GetBlockLine(void*, const char*, int32_t) {
    return 0;
}

uint32_t QmxHeap::GetBlockSize(void*, const char*, int32_t) {
    return 0;
}

void QmxHeap::DumpBlocks() {}

QmxHeap* QmxSetMainHeap(QmxHeap* heap) {
    g_MainHeap = heap;
    return heap;
}

void QmxSetWorkHeap(QmxHeap* heap) {
    g_WorkHeap = heap;
}

void QmxSetStringHeap(QmxHeap* heap) {
    g_StringHeap = heap;
}

QmxHeap* QmxGetMainHeap() {
    return g_MainHeap;
}

QmxHeap* QmxGetWorkHeap() {
    return g_WorkHeap;
}

QmxHeap* QmxGetStringHeap() {
    return g_StringHeap;
}

QmxHeap* QmxSettleHeaps() {
    if (g_MainHeap == nullptr) return nullptr;
    if (g_WorkHeap == nullptr) g_WorkHeap = g_MainHeap;
    if (g_StringHeap == nullptr) g_StringHeap = g_MainHeap;
    return g_StringHeap;
}

void QmxReleaseHeaps() {
    if (g_MainHeap != nullptr) g_MainHeap->DumpBlocks();
    if (g_WorkHeap != nullptr && g_WorkHeap != g_MainHeap) g_WorkHeap->DumpBlocks();
    // A string heap shared with a separate work heap is listed once.
    if (g_StringHeap != nullptr && g_StringHeap != g_MainHeap && g_StringHeap != g_WorkHeap)
        g_StringHeap->DumpBlocks();
    g_MainHeap = nullptr;
    g_WorkHeap = nullptr;
    g_StringHeap = nullptr;
}

void* QmxWorkAlloc(uint32_t size, uint32_t alignment, const char* source, int32_t line) {
    return g_WorkHeap != nullptr ? g_WorkHeap->AllocAlignedTraced(size, alignment, source, line) : nullptr;
}

int32_t QmxWorkFree(void* address, const char* source, int32_t line) {
    return g_WorkHeap != nullptr ? g_WorkHeap->FreeTraced(address, source, line) : 0;
}

void* QmxStringAlloc(uint32_t size, uint32_t alignment, const char* source, int32_t line) {
    return g_StringHeap != nullptr ? g_StringHeap->AllocAlignedTraced(size, alignment, source, line)
                                   : nullptr;
}

int32_t QmxStringFree(void* address, const char* source, int32_t line) {
    return g_StringHeap != nullptr ? g_StringHeap->FreeTraced(address, source, line) : 0;
}
