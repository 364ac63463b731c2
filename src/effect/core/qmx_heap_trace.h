// QmxHeapTrace: the runtime's heap implementation, a block heap over a caller's area inside the
// memory arena that records each allocation's source name and line, counts the bytes in use and
// their peak, and can fill blocks with a debug pattern. One lock per heap: reader threads allocate
// from the work heap while the main thread allocates too.
#pragma once

#include <cstdint>

#include "effect/core/qmx_heap.h"
#include "framework/synch/vo_synch.h"

class QmxHeapTrace : public QmxHeap {
public:
    // The area must lie in the arena; a refused area leaves GetArea() null and every allocation null.
    QmxHeapTrace(void* area, uint32_t size, uint32_t defaultAlignment);
    ~QmxHeapTrace() override = default;

    void* Alloc(uint32_t size) override;
    void* AllocTraced(uint32_t size, const char* source, int32_t line) override;
    void* AllocAligned(uint32_t size, uint32_t alignment) override;
    void* AllocAlignedTraced(uint32_t size, uint32_t alignment, const char* source, int32_t line) override;
    int32_t Free(void* address) override;
    int32_t FreeTraced(void* address, const char* source, int32_t line) override;
    int32_t GetInfo(QmxHeapInfo* info) override;
    uint32_t GetAreaSize() override;
    uint32_t GetDefaultAlignment() override;
    const char* GetBlockSource(void* address, const char* source, int32_t line) override;
    int32_t GetBlockLine(void* address, const char* source, int32_t line) override;
    uint32_t GetBlockSize(void* address, const char* source, int32_t line) override;
    void DumpBlocks() override;

private:
    void Fill(void* address, uint32_t size);

    VoSynchCriticalSection m_Lock;
};
