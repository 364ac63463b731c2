// Work memory for the kit's players: registered memory areas and heaps, tried by priority
// (lower values first), with the framework's allocator as the fallback.
#pragma once

#include <cstdint>

#include "sound/movie/ml_sfd_control.h"

class VoHeap;

inline constexpr int32_t MLSFD_WORK_SYSTEM = 0;
inline constexpr int32_t MLSFD_WORK_HEAP = 1;
inline constexpr int32_t MLSFD_WORK_AREA = 2;

struct MlSfdHeapRecord {
    VoHeap* heap;
    uint32_t maxSum;
    uint32_t maxOne;
    uint32_t minOne;
    uint32_t inUse;
    MlSfdHeapRecord* next;
    MlSfdHeapRecord* previous;
    int32_t priority;
};

struct MlSfdAreaRecord {
    uint8_t* start;
    uint32_t size;
    uint32_t maxOne;
    uint32_t minOne;
    uint32_t inUse;
    MlSfdAreaRecord* next;
    MlSfdAreaRecord* previous;
    int32_t priority;
};

struct MlSfdAllocRecord {
    int32_t type;
    void* address;
    uint32_t size;
    void* raw;
    uint32_t rawSize;
    MlSfdAllocRecord* next;
    MlSfdAllocRecord* previous;
};

class MlSfdWork : public virtual MlSfdControl {
public:
    MlSfdWork();
    // Tears the player down first, so its work returns here; a block still handed out is an
    // invariant failure.
    ~MlSfdWork() override;

    int32_t NeedsKitAllocator(int32_t size) override;
    void* AllocWork(int32_t size, int32_t alignment) override;
    void FreeWork(void* address) override;

    int32_t RegistHeap(VoHeap* heap, uint32_t maxSum, uint32_t maxOne, uint32_t minOne, int32_t priority);
    int32_t RegistMemory(void* address, uint32_t size, uint32_t maxOne, uint32_t minOne, int32_t priority);
    int32_t UnregistHeap(VoHeap* heap);
    int32_t UnregistMemory(void* address);

    const MlSfdHeapRecord* GetHeaps() const { return m_Heaps; }
    const MlSfdAreaRecord* GetAreas() const { return m_Areas; }
    const MlSfdAllocRecord* GetAllocations() const { return m_Allocations; }
    void DumpWork() const;

private:
    void* AllocFromArea(MlSfdAllocRecord* record, uint32_t size, uint32_t alignment);
    void* AllocFromHeap(MlSfdAllocRecord* record, uint32_t size, uint32_t alignment);

    MlSfdHeapRecord* m_Heaps = nullptr;
    MlSfdAreaRecord* m_Areas = nullptr;
    MlSfdAllocRecord* m_Allocations = nullptr;
};
