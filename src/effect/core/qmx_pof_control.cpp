#include "effect/core/qmx_pof_control.h"

#include <cstring>

#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_chunk.h"
#include "framework/memory/arena.h"

QmxPofControl::QmxPofControl(QmxChunkHeader* base) : m_Base(reinterpret_cast<uint8_t*>(base)) {}

QmxPofControl::~QmxPofControl() {
    FreeList(m_Slots);
}

void QmxPofControl::FreeList(Slot* head) {
    while (head != nullptr) {
        Slot* next = head->next;
        qmx::BufferFree(head);
        head = next;
    }
}

int32_t QmxPofControl::AddOffset(uint32_t offset) {
    if (m_Base == nullptr) return 0;
    uint8_t* slot = m_Base + offset;
    uint32_t content;
    std::memcpy(&content, slot, 4);
    if (content == 0) return 1;
    const int32_t result = AddSlot(slot);
    if (result != 0) {
        content -= arena::OffsetOf(m_Base);
        std::memcpy(slot, &content, 4);
    }
    return result;
}

int32_t QmxPofControl::AddSlot(void* slot) {
    if (m_Base == nullptr || slot == nullptr || Contains(slot)) return 0;
    Slot* record = qmx::BufferNewRecord<Slot>();
    if (record == nullptr) return 0;
    record->address = static_cast<uint8_t*>(slot);
    Slot** tail = &m_Slots;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = record;
    return 1;
}

int32_t QmxPofControl::Contains(const void* slot) const {
    for (const Slot* s = m_Slots; s != nullptr; s = s->next) {
        if (s->address == slot) return 1;
    }
    return 0;
}

bool QmxPofControl::Sort() {
    Slot* sorted = nullptr;
    Slot** tail = &sorted;
    for (;;) {
        Slot* lowest = nullptr;
        for (Slot* s = m_Slots; s != nullptr; s = s->next) {
            if (s->taken == 0 && (lowest == nullptr || s->address < lowest->address)) lowest = s;
        }
        if (lowest == nullptr) break;
        lowest->taken = 1;
        Slot* copy = qmx::BufferNewRecord<Slot>();
        if (copy == nullptr) {
            FreeList(sorted);
            FreeList(m_Slots);
            m_Slots = nullptr;
            return false;
        }
        copy->address = lowest->address;
        *tail = copy;
        tail = &copy->next;
    }
    FreeList(m_Slots);
    m_Slots = sorted;
    return true;
}

void QmxPofControl::Build() {
    if (m_Base == nullptr || m_Slots == nullptr || !Sort()) return;
    m_TableSize = 0;
    const uint8_t* previous = m_Base;
    for (Slot* s = m_Slots; s != nullptr; s = s->next) {
        s->distance = static_cast<uint32_t>((s->address - previous) >> 2);
        if (s->distance < 0x40) {
            s->width = 1;
            m_TableSize += 1;
        } else if (s->distance < 0x4000) {
            s->width = 2;
            m_TableSize += 2;
        } else {
            s->width = 3;
            m_TableSize += 4;
        }
        previous = s->address;
    }
    m_TableSize = (m_TableSize + 4 + 3) & ~3u;
}

int32_t QmxPofControl::WriteTable(void* out) const {
    if (m_Base == nullptr || m_Slots == nullptr || out == nullptr) return 0;
    auto* p = static_cast<uint8_t*>(out);
    std::memset(p, 0, m_TableSize);
    std::memcpy(p, &m_TableSize, 4);
    p += 4;
    for (const Slot* s = m_Slots; s != nullptr; s = s->next) {
        if (s->width == 1) {
            *p++ = static_cast<uint8_t>(0x40 | s->distance);
        } else if (s->width == 2) {
            const uint32_t entry = 0x8000u | s->distance;
            *p++ = static_cast<uint8_t>(entry >> 8);
            *p++ = static_cast<uint8_t>(entry);
        } else {
            const uint32_t entry = 0xC0000000u | s->distance;
            for (int shift = 24; shift >= 0; shift -= 8) *p++ = static_cast<uint8_t>(entry >> shift);
        }
    }
    return 1;
}

int32_t QmxPofControl::WriteChunk(void* out) const {
    if (out == nullptr) return 0;
    QmxChunkHeader header{};
    header.Init();
    header.SetTag(QMX_CHUNK_POF0);
    header.SetSize(m_TableSize);
    std::memcpy(out, &header, sizeof header);
    WriteTable(static_cast<uint8_t*>(out) + QMX_CHUNK_HEADER_SIZE);
    return 1;
}
