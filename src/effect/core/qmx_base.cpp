#include "effect/core/qmx_base.h"

#include "effect/core/qmx_heap.h"

QmxHeap* QmxAllocator::s_bufferHeap = nullptr;

void* QmxAllocator::operator new(size_t size, uint32_t alignment, const char* source, int32_t line) noexcept {
    QmxHeap* heap = QmxGetMainHeap();
    if (heap == nullptr || size > UINT32_MAX) return nullptr;
    return heap->AllocAlignedTraced(static_cast<uint32_t>(size), alignment, source, line);
}

void* QmxAllocator::operator new(size_t size) noexcept {
    return operator new(size, 0, nullptr, 0);
}

void* QmxAllocator::operator new[](size_t size) noexcept {
    return operator new(size, 0, nullptr, 0);
}

void* QmxAllocator::operator new[](size_t size, uint32_t alignment, const char* source,
                                   int32_t line) noexcept {
    return operator new(size, alignment, source, line);
}

void QmxAllocator::operator delete(void* address, const char* source, int32_t line) noexcept {
    QmxHeap* heap = QmxGetMainHeap();
    if (heap != nullptr && address != nullptr) heap->FreeTraced(address, source, line);
}

void QmxAllocator::operator delete(void* address) noexcept {
    operator delete(address, nullptr, 0);
}

void QmxAllocator::operator delete[](void* address) noexcept {
    operator delete(address, nullptr, 0);
}

void QmxAllocator::operator delete(void* address, uint32_t, const char* source, int32_t line) noexcept {
    operator delete(address, source, line);
}

void QmxAllocator::operator delete[](void* address, uint32_t, const char* source, int32_t line) noexcept {
    operator delete(address, source, line);
}

QmxBase::QmxBase() : m_Tag(QMX_TAG_BASE), m_Flags(0), m_Spare(0xFFFF) {
    s_bufferHeap = QmxGetWorkHeap();
}

QmxBase::QmxBase(const QmxBase& other) : m_Tag(other.m_Tag), m_Flags(other.m_Flags), m_Spare(other.m_Spare) {
    s_bufferHeap = QmxGetWorkHeap();
}

QmxBase& QmxBase::operator=(const QmxBase& other) {
    m_Tag = other.m_Tag;
    m_Flags = other.m_Flags;
    m_Spare = other.m_Spare;
    return *this;
}

void* QmxBase::DeleteThis(uint32_t flags) {
    void* address = this;
    if ((flags & 1) != 0)
        delete this;
    else
        this->~QmxBase();
    return address;
}
