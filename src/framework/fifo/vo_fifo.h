// VoFIFO: a byte ring buffer over caller memory (buffered file reads fill it). No lock: a ring
// shared between threads needs an outside one.
#pragma once

#include <cstdint>

#include "framework/base/vo_base.h"

class VoFIFO : public VoBase {
public:
    // The buffer stays the caller's. A null buffer gives a ring of capacity 0 and VO_FLAG_FAILED.
    VoFIFO(void* buffer, uint32_t capacity);

    // Copies as much as fits and returns the bytes written (0 when full).
    uint32_t Write(const void* data, uint32_t count);
    // Copies out as much as is stored and returns the bytes read (0 when empty).
    uint32_t Read(void* data, uint32_t count);
    // Bytes stored: the capacity when full, 0 when empty.
    uint32_t GetCount() const;
    uint32_t GetFreeSpace() const { return m_Capacity - GetCount(); }
    uint32_t GetCapacity() const { return m_Capacity; }
    // Bytes read since construction, modulo 2^64.
    uint64_t GetTotalRead() const { return m_TotalRead; }

private:
    uint8_t* m_Buffer;
    uint32_t m_Capacity;
    uint32_t m_WriteIndex;
    uint32_t m_ReadIndex;
    int32_t m_Empty;  // 1 when empty; equal indices mean full otherwise
    uint64_t m_TotalRead;
};
