// The effect runtime's heap interface and its three roles. The main heap holds runtime objects,
// the work heap raw buffers and file data, the string heap string text; the work and string roles
// fall back to the main heap once the heaps are settled.
#pragma once

#include <cstdint>

// Filled by QmxHeap::GetInfo.
struct QmxHeapInfo {
    uint32_t areaSize;
    uint32_t blockCount;
    uint32_t usedPayload;
    uint32_t usedBytes;  // payload + one header per used block
    uint32_t largestUsedPayload;
    uint32_t usedBlockCount;
    uint32_t freePayload;
    uint32_t freeBytes;  // payload + one header per free block
    uint32_t largestFreePayload;
    uint32_t freeBlockCount;
    uint32_t peakBytesInUse;
};
static_assert(sizeof(QmxHeapInfo) == 44);

// Fill flags of a heap.
inline constexpr uint32_t QMX_HEAP_FILL_ALLOC = 1;
inline constexpr uint32_t QMX_HEAP_FILL_FREE = 2;

// An ordinary object (process allocator), not a runtime object.
class QmxHeap {
public:
    // The area is set by the implementation once it accepted it.
    QmxHeap(uint32_t areaSize, uint32_t defaultAlignment);
    virtual ~QmxHeap() = default;
    QmxHeap(const QmxHeap&) = delete;
    QmxHeap& operator=(const QmxHeap&) = delete;

    virtual void* Alloc(uint32_t size) = 0;
    virtual void* AllocTraced(uint32_t size, const char* source, int32_t line) = 0;
    virtual void* AllocAligned(uint32_t size, uint32_t alignment) = 0;
    virtual void* AllocAlignedTraced(uint32_t size, uint32_t alignment, const char* source, int32_t line) = 0;
    // -(payload + header) of the freed block; 0 when the address is not a live block.
    virtual int32_t Free(void* address) = 0;
    virtual int32_t FreeTraced(void* address, const char* source, int32_t line) = 0;
    virtual int32_t GetInfo(QmxHeapInfo* info);
    virtual uint32_t GetAreaSize();
    virtual uint32_t GetDefaultAlignment();
    virtual const char* GetBlockSource(void* address, const char* source, int32_t line);
    virtual int32_t GetBlockLine(void* address, const char* source, int32_t line);
    virtual uint32_t GetBlockSize(void* address, const char* source, int32_t line);
    virtual void DumpBlocks();

    void* GetArea() const { return m_Area; }
    int32_t GetBytesInUse() const { return m_BytesInUse; }
    int32_t GetPeakBytesInUse() const { return m_PeakBytesInUse; }
    void SetFillFlags(uint32_t flags) { m_FillFlags = flags; }
    void SetFillPattern(uint8_t fillByte, uint8_t fillMask) {
        m_FillByte = fillByte;
        m_FillMask = fillMask;
    }

protected:
    void* m_Area = nullptr;  // null when setting up the area was refused
    uint32_t m_AreaSize;
    uint32_t m_DefaultAlignment;
    uint32_t m_FillFlags = 0;
    uint32_t m_FillState;
    int32_t m_BytesInUse = 0;
    int32_t m_PeakBytesInUse = 0;
    uint8_t m_FillByte = 0;
    uint8_t m_FillMask = 0;
};

QmxHeap* QmxSetMainHeap(QmxHeap* heap);
void QmxSetWorkHeap(QmxHeap* heap);
void QmxSetStringHeap(QmxHeap* heap);
QmxHeap* QmxGetMainHeap();
QmxHeap* QmxGetWorkHeap();
QmxHeap* QmxGetStringHeap();
// Null (and nothing changed) without a main heap; otherwise unset work and string roles become
// the main heap, and the string heap is returned.
QmxHeap* QmxSettleHeaps();
// Dumps the leftover blocks of each distinct heap among the roles (main first), then clears them.
void QmxReleaseHeaps();

void* QmxWorkAlloc(uint32_t size, uint32_t alignment, const char* source, int32_t line);
int32_t QmxWorkFree(void* address, const char* source, int32_t line);
void* QmxStringAlloc(uint32_t size, uint32_t alignment, const char* source, int32_t line);
int32_t QmxStringFree(void* address, const char* source, int32_t line);
