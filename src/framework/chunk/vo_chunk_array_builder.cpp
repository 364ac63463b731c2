#include "framework/chunk/vo_chunk_array_builder.h"

#include <cstring>
#include <new>

#include "framework/base/vo_debug.h"
#include "framework/chunk/vo_chunk_bytes.h"
#include "framework/memory/vo_memory.h"

using namespace vochunk;

VoChunkArray::VoChunkArray() = default;

VoChunkArray::~VoChunkArray() {
    for (List& list : m_Lists)
        for (Entry& entry : list.entries) VoMemFree(entry.chunk);
    VoMemFree(m_UserHeader);
}

int32_t VoChunkArray::AddEntry(const VoChunk* chunk, uint32_t list) {
    if (!m_Valid) return 0;
    Entry entry{nullptr, 0, 0};
    if (chunk != nullptr) {
        uint64_t size = uint64_t{Load32(chunk, 8)} + Load32(chunk, 4);
        if (size > 0xFFFFFFFFu) {
            VoPrintError("VoChunkArray: chunk of %llu bytes is too large",
                         static_cast<unsigned long long>(size));
            return 0;
        }
        entry.size = static_cast<uint32_t>(size);
        entry.chunk = static_cast<uint8_t*>(VoMemAlloc(entry.size, 0));
        if (entry.chunk == nullptr) {
            m_Valid = false;
            return 0;
        }
        std::memcpy(entry.chunk, chunk, entry.size);
    }
    try {
        if (list >= m_Lists.size()) m_Lists.resize(uint64_t{list} + 1);
        m_Lists[list].entries.push_back(entry);
    } catch (const std::bad_alloc&) {
        VoPrintError("VoChunkArray: no memory for list %u", list);
        VoMemFree(entry.chunk);
        m_Valid = false;
        return 0;
    }
    return 1;
}

int32_t VoChunkArray::SetUserHeader(const void* data, uint32_t size) {
    if (!m_Valid || data == nullptr || size == 0) return 0;
    auto* copy = static_cast<uint8_t*>(VoMemAlloc(size, 0));
    if (copy == nullptr) return 0;
    std::memcpy(copy, data, size);
    VoMemFree(m_UserHeader);
    m_UserHeader = copy;
    m_UserHeaderSize = size;
    return 1;
}

int32_t VoChunkArray::SetAlignment(uint32_t alignment) {
    if (alignment == 0 || alignment % 4 != 0) return 0;
    m_Alignment = alignment;
    return 1;
}

uint32_t VoChunkArray::Align(uint64_t value) const {
    return static_cast<uint32_t>((value + m_Alignment - 1) / m_Alignment * m_Alignment);
}

uint32_t VoChunkArray::GetSize() const {
    if (m_Lists.empty()) return 0;
    uint64_t entries = 0;
    for (const List& list : m_Lists) entries += list.entries.size();
    uint64_t listTable = 8 + 8 * uint64_t{m_Lists.size()} + 4 * entries;
    uint64_t total = Align(listTable + m_UserHeaderSize + 16);
    for (const List& list : m_Lists)
        for (const Entry& entry : list.entries) total += Align(entry.size);
    return static_cast<uint32_t>(total + 16);
}

int32_t VoChunkArray::SetOutput(void* buffer) {
    m_Output = static_cast<uint8_t*>(buffer);
    if (m_Output != nullptr) std::memset(m_Output, 0, GetSize());
    return 1;
}

int32_t VoChunkArray::Write() {
    if (m_Lists.empty() || m_Output == nullptr) return 0;
    const uint64_t listCount = m_Lists.size();
    uint64_t entryCount = 0;
    for (const List& list : m_Lists) entryCount += list.entries.size();

    uint64_t before = 0;
    for (List& list : m_Lists) {
        list.tableOffset = list.entries.empty()
                               ? 0
                               : static_cast<uint32_t>(m_UserHeaderSize + 8 * listCount + 4 * before + 24);
        before += list.entries.size();
    }
    uint32_t offset = Align(m_UserHeaderSize + 8 * listCount + 4 * entryCount + 24);
    for (List& list : m_Lists) {
        for (Entry& entry : list.entries) {
            if (entry.chunk == nullptr) continue;
            entry.offset = offset;
            offset = Align(uint64_t{offset} + entry.size);
        }
    }
    uint32_t total = GetSize();

    uint8_t* out = m_Output;
    Store32(out, 0, VO_CHUNK_TAG_VOCA);
    Store32(out, 4, total - m_UserHeaderSize - 32);
    Store32(out, 8, m_UserHeaderSize + 16);
    Store32(out, 12, 0);
    if (m_UserHeaderSize != 0) std::memcpy(out + 16, m_UserHeader, m_UserHeaderSize);
    uint64_t table = m_UserHeaderSize + 16;
    Store32(out, table, static_cast<uint32_t>(listCount));
    Store32(out, table + 4, 0);
    uint64_t word = table + 8 + 8 * listCount;
    for (uint64_t k = 0; k < listCount; ++k) {
        const List& list = m_Lists[k];
        Store32(out, table + 8 + 8 * k, list.tableOffset);
        Store32(out, table + 12 + 8 * k, static_cast<uint32_t>(list.entries.size()));
        for (const Entry& entry : list.entries) {
            Store32(out, word, entry.chunk != nullptr ? entry.offset : 0);
            word += 4;
        }
    }
    for (const List& list : m_Lists)
        for (const Entry& entry : list.entries)
            if (entry.chunk != nullptr) std::memcpy(out + entry.offset, entry.chunk, entry.size);
    VoChunkWriteEnd(out + total - 16);
    return 1;
}
