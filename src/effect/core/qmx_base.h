// The base of every effect-runtime object. QmxAllocator routes new and delete of runtime objects
// to the main heap (null when there is none or it is full, never an exception); QmxBase adds a
// four-character type tag, a word of state flags and a spare word.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/base/vo_base.h"

class QmxHeap;

inline constexpr uint16_t QMX_FLAG_BUSY = 1;
inline constexpr uint16_t QMX_FLAG_FAILED = 2;
inline constexpr uint16_t QMX_FLAG_READY = 4;
inline constexpr uint16_t QMX_FLAG_ACTIVE = 8;

inline constexpr uint32_t QMX_TAG_BASE = VoMakeTag("BASE");

class QmxAllocator {
public:
    // Aligned traced allocation from the main heap; alignment 0 means the heap's default.
    static void* operator new(size_t size, uint32_t alignment, const char* source, int32_t line) noexcept;
    static void* operator new(size_t size) noexcept;
    static void* operator new[](size_t size) noexcept;
    static void* operator new[](size_t size, uint32_t alignment, const char* source, int32_t line) noexcept;
    // Traced free to the main heap; nothing without one.
    static void operator delete(void* address, const char* source, int32_t line) noexcept;
    static void operator delete(void* address) noexcept;
    static void operator delete[](void* address) noexcept;
    static void operator delete(void* address, uint32_t alignment, const char* source, int32_t line) noexcept;
    static void operator delete[](void* address, uint32_t alignment, const char* source,
                                  int32_t line) noexcept;

    // The heap of the runtime classes' raw buffers: the work heap as of the latest object built.
    static QmxHeap* s_bufferHeap;
};

class QmxBase : public QmxAllocator {
public:
    QmxBase();
    QmxBase(const QmxBase& other);
    QmxBase& operator=(const QmxBase& other);
    virtual ~QmxBase() = default;

    // Runs the destructor chain, and releases the memory when bit 0 of flags is set (clear for
    // objects inside arrays or on the stack). Returns the object's address.
    void* DeleteThis(uint32_t flags);

    uint32_t GetTag() const { return m_Tag; }
    void SetTag(uint32_t tag) { m_Tag = tag; }
    uint16_t GetFlags() const { return m_Flags; }
    void SetFlags(uint16_t flags) { m_Flags = flags; }
    void AddFlags(uint16_t flags) { m_Flags = static_cast<uint16_t>(m_Flags | flags); }
    void ClearFlags(uint16_t flags) { m_Flags = static_cast<uint16_t>(m_Flags & ~flags); }
    bool IsFailed() const { return (m_Flags & QMX_FLAG_FAILED) != 0; }
    bool IsBusy() const { return (m_Flags & QMX_FLAG_BUSY) != 0; }
    bool IsReady() const { return (m_Flags & QMX_FLAG_READY) != 0; }
    uint16_t GetSpare() const { return m_Spare; }

protected:
    uint32_t m_Tag;
    uint16_t m_Flags;
    uint16_t m_Spare;
};
