#include "framework/fifo/vo_fifo.h"

#include <algorithm>
#include <cstring>

VoFIFO::VoFIFO(void* buffer, uint32_t capacity)
    : m_Buffer(static_cast<uint8_t*>(buffer)),
      m_Capacity(buffer != nullptr ? capacity : 0),
      m_WriteIndex(0),
      m_ReadIndex(0),
      m_Empty(1),
      m_TotalRead(0) {
    if (buffer == nullptr) AddFlags(VO_FLAG_FAILED);
}

uint32_t VoFIFO::GetCount() const {
    if (m_Empty) return 0;
    if (m_WriteIndex > m_ReadIndex) return m_WriteIndex - m_ReadIndex;
    return m_Capacity - m_ReadIndex + m_WriteIndex;
}

uint32_t VoFIFO::Write(const void* data, uint32_t count) {
    if (data == nullptr) return 0;
    const uint8_t* source = static_cast<const uint8_t*>(data);
    uint32_t written = 0;
    // At most two pieces: up to the end of the buffer (or the read index), then from its start.
    for (int piece = 0; piece < 2 && written < count; ++piece) {
        uint32_t end = m_Empty || m_WriteIndex > m_ReadIndex ? m_Capacity : m_ReadIndex;
        uint32_t chunk = std::min(count - written, end - m_WriteIndex);
        if (chunk == 0) break;
        std::memcpy(m_Buffer + m_WriteIndex, source + written, chunk);
        written += chunk;
        m_WriteIndex += chunk;
        if (m_WriteIndex == m_Capacity) m_WriteIndex = 0;
        // Only a write that stored something makes the ring non-empty: with equal indices a
        // cleared flag would claim a full buffer of stale bytes.
        m_Empty = 0;
    }
    return written;
}

uint32_t VoFIFO::Read(void* data, uint32_t count) {
    if (data == nullptr) return 0;
    uint8_t* target = static_cast<uint8_t*>(data);
    uint32_t read = 0;
    for (int piece = 0; piece < 2 && read < count && !m_Empty; ++piece) {
        uint32_t end = m_WriteIndex > m_ReadIndex ? m_WriteIndex : m_Capacity;
        uint32_t chunk = std::min(count - read, end - m_ReadIndex);
        std::memcpy(target + read, m_Buffer + m_ReadIndex, chunk);
        read += chunk;
        m_ReadIndex += chunk;
        if (m_ReadIndex == m_Capacity) m_ReadIndex = 0;
        if (m_ReadIndex == m_WriteIndex) m_Empty = 1;
    }
    m_TotalRead += read;
    return read;
}
