#include "effect/core/qmx_fils.h"

#include "effect/core/qmx_chunk.h"
#include "effect/core/qmx_log.h"

QmxFilsWalk::QmxFilsWalk(const QmxChunkHeader* fils)
    : m_Base(reinterpret_cast<const uint8_t*>(fils)), m_Available(UINT64_MAX), m_Who(""),
      m_At(fils != nullptr ? fils->childOffset : 0), m_Checked(false) {
    m_Done = fils == nullptr || m_At == 0;
}

QmxFilsWalk::QmxFilsWalk(const QmxChunkHeader* fils, uint64_t available, const char* who)
    : m_Base(reinterpret_cast<const uint8_t*>(fils)), m_Available(available), m_Who(who), m_At(0), m_Checked(true) {
    if (fils == nullptr || available < QMX_CHUNK_HEADER_SIZE) {
        m_Done = true;
        m_Damaged = fils != nullptr;
        if (m_Damaged) QmxLogPrintf("%s: file list header past the end of the block\n", m_Who);
        return;
    }
    m_At = fils->childOffset;
    m_Done = m_At == 0;
    if (!m_Done && m_At < QMX_CHUNK_HEADER_SIZE) Refuse("first file inside the list header");
}

bool QmxFilsWalk::Refuse(const char* why) {
    QmxLogPrintf("%s: file list damaged: %s\n", m_Who, why);
    m_Damaged = true;
    m_Done = true;
    m_Stop = nullptr;
    return false;
}

QmxChunkHeader* QmxFilsWalk::NextFile() {
    if (m_Done) return nullptr;
    if (m_Checked) {
        if (m_At % 4 != 0) return Refuse("chunk offset not a multiple of 4"), nullptr;
        if (m_At > m_Available || m_Available - m_At < QMX_CHUNK_HEADER_SIZE)
            return Refuse("chunk header past the end of the block"), nullptr;
    }
    auto* chunk = reinterpret_cast<QmxChunkHeader*>(const_cast<uint8_t*>(m_Base) + m_At);
    const uint32_t tag = chunk->GetTag();
    if (tag == QMX_CHUNK_FLNM || tag == QMX_CHUNK_EOFC) {
        m_Stop = chunk;
        m_Done = true;
        return nullptr;
    }
    const uint64_t next = chunk->siblingOffset;
    if (m_Checked) {
        if (QmxChunkCheckOne(chunk, m_Available - m_At, m_Who) == 0) return Refuse("file chunk past the end"), nullptr;
        if (next < uint64_t{chunk->headerSize} + chunk->size) return Refuse("next offset inside the file chunk"), nullptr;
    }
    if (next == 0) m_Done = true;
    m_At += next;
    return chunk;
}
