#include "effect/core/qmx_heap_trace.h"

#include <cstring>

#include "effect/core/qmx_block_heap.h"
#include "effect/core/qmx_block_heap_layout.h"
#include "effect/core/qmx_random.h"

namespace {

class HeapLock {
public:
    explicit HeapLock(VoSynchCriticalSection& lock) : m_Lock(lock) { m_Lock.Lock(); }
    ~HeapLock() { m_Lock.Unlock(); }
    HeapLock(const HeapLock&) = delete;
    HeapLock& operator=(const HeapLock&) = delete;

private:
    VoSynchCriticalSection& m_Lock;
};

}  // namespace

QmxHeapTrace::QmxHeapTrace(void* area, uint32_t size, uint32_t defaultAlignment)
    : QmxHeap(size, defaultAlignment) {
    if (QmxBlockHeapInit(area, size, defaultAlignment)) m_Area = area;
}

void QmxHeapTrace::Fill(void* address, uint32_t size) {
    auto* bytes = static_cast<uint8_t*>(address);
    if (m_FillMask == 0) {
        std::memset(bytes, m_FillByte, size);
        return;
    }
    uint8_t constant = static_cast<uint8_t>(m_FillByte & ~m_FillMask);
    for (uint32_t i = 0; i < size; ++i) {
        m_FillState ^= static_cast<uint32_t>(QmxRandInt(255));
        bytes[i] = static_cast<uint8_t>((m_FillState & m_FillMask) | constant);
    }
}

void* QmxHeapTrace::Alloc(uint32_t size) {
    return AllocAlignedTraced(size, 0, nullptr, 0);
}

void* QmxHeapTrace::AllocTraced(uint32_t size, const char* source, int32_t line) {
    return AllocAlignedTraced(size, 0, source, line);
}

void* QmxHeapTrace::AllocAligned(uint32_t size, uint32_t alignment) {
    return AllocAlignedTraced(size, alignment, nullptr, 0);
}

void* QmxHeapTrace::AllocAlignedTraced(uint32_t size, uint32_t alignment, const char* source, int32_t line) {
    if (m_Area == nullptr) return nullptr;
    HeapLock lock(m_Lock);
    void* payload = QmxBlockHeapAlloc(m_Area, size, alignment, source, line);
    if (payload == nullptr) return nullptr;
    if ((m_FillFlags & QMX_HEAP_FILL_ALLOC) != 0) Fill(payload, size);
    m_BytesInUse += static_cast<int32_t>(QmxBlockHeapSizeOf(payload, source, line) + qmx::kBlockHeaderSize);
    if (m_BytesInUse > m_PeakBytesInUse) m_PeakBytesInUse = m_BytesInUse;
    return payload;
}

int32_t QmxHeapTrace::Free(void* address) {
    return FreeTraced(address, nullptr, 0);
}

int32_t QmxHeapTrace::FreeTraced(void* address, const char* source, int32_t line) {
    HeapLock lock(m_Lock);
    uint32_t size = QmxBlockHeapSizeOf(address, source, line);
    qmx::HeapBlockHeader* block = qmx::ReadableBlock(address);
    // Only a block in use gets the free fill; anything else is refused below.
    if ((m_FillFlags & QMX_HEAP_FILL_FREE) != 0 && block != nullptr && block->IsUsed()) Fill(address, size);
    if (!QmxBlockHeapFree(address, source, line)) return 0;
    int32_t released = static_cast<int32_t>(size + qmx::kBlockHeaderSize);
    m_BytesInUse -= released;
    return -released;
}

int32_t QmxHeapTrace::GetInfo(QmxHeapInfo* info) {
    if (m_Area == nullptr) {
        std::memset(info, 0, sizeof *info);
        return 1;
    }
    HeapLock lock(m_Lock);
    QmxBlockHeapStats(this, m_Area, info);
    return 1;
}

uint32_t QmxHeapTrace::GetAreaSize() {
    return m_Area != nullptr ? static_cast<qmx::HeapAreaHeader*>(m_Area)->size : 0;
}

uint32_t QmxHeapTrace::GetDefaultAlignment() {
    return m_Area != nullptr ? static_cast<qmx::HeapAreaHeader*>(m_Area)->alignment : 0;
}

const char* QmxHeapTrace::GetBlockSource(void* address, const char* source, int32_t line) {
    HeapLock lock(m_Lock);
    return QmxBlockHeapSourceOf(address, source, line);
}

int32_t QmxHeapTrace::GetBlockLine(void* address, const char* source, int32_t line) {
    HeapLock lock(m_Lock);
    return QmxBlockHeapLineOf(address, source, line);
}

uint32_t QmxHeapTrace::GetBlockSize(void* address, const char* source, int32_t line) {
    HeapLock lock(m_Lock);
    return QmxBlockHeapSizeOf(address, source, line);
}

void QmxHeapTrace::DumpBlocks() {
    HeapLock lock(m_Lock);
    QmxBlockHeapDump(m_Area);
}
