#include "util/heap/record_table.h"

#include <cstdlib>

namespace prj {
namespace {

constexpr size_t kFirstCapacity = 64;

}  // namespace

RecordTable::~RecordTable() {
    std::free(m_Slots);
}

size_t RecordTable::Home(uintptr_t key) const {
    // Blocks are at least 16-byte aligned; multiplicative hashing spreads the remaining bits.
    const uint64_t mixed = static_cast<uint64_t>(key >> 4) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(mixed >> m_Shift);
}

size_t RecordTable::IndexOf(uintptr_t key) const {
    if (m_Capacity == 0 || key == 0) return m_Capacity;
    for (size_t i = Home(key);; i = (i + 1) & (m_Capacity - 1)) {
        if (m_Slots[i].key == key) return i;
        if (m_Slots[i].key == 0) return m_Capacity;
    }
}

bool RecordTable::Grow() {
    const size_t capacity = m_Capacity == 0 ? kFirstCapacity : m_Capacity * 2;
    auto* slots = static_cast<Slot*>(std::calloc(capacity, sizeof(Slot)));
    if (slots == nullptr) return false;
    Slot* old = m_Slots;
    const size_t oldCapacity = m_Capacity;
    m_Slots = slots;
    m_Capacity = capacity;
    m_Shift = 64 - static_cast<unsigned>(__builtin_ctzll(capacity));
    for (size_t i = 0; i < oldCapacity; ++i) {
        if (old[i].key == 0) continue;
        size_t at = Home(old[i].key);
        while (m_Slots[at].key != 0) at = (at + 1) & (m_Capacity - 1);
        m_Slots[at] = old[i];
    }
    std::free(old);
    return true;
}

RecordTable::Added RecordTable::Insert(uintptr_t key, const AllocationRecord& record) {
    if (key == 0) return Added::kNoRoom;
    if ((m_Count + 1) * 4 > m_Capacity && !Grow()) return Added::kNoRoom;
    size_t at = Home(key);
    for (; m_Slots[at].key != 0; at = (at + 1) & (m_Capacity - 1)) {
        if (m_Slots[at].key == key) return Added::kPresent;
    }
    // Field by field: the caller builds the record in narrow stores, and one wide copy of it
    // would stall on store forwarding.
    Slot& slot = m_Slots[at];
    slot.key = key;
    slot.record.m_Tag = record.m_Tag;
    slot.record.m_Size = record.m_Size;
    slot.record.m_UsableSize = record.m_UsableSize;
    slot.record.m_Serial = record.m_Serial;
    slot.record.m_Mark = record.m_Mark;
    ++m_Count;
    return Added::kNew;
}

AllocationRecord* RecordTable::Find(uintptr_t key) {
    const size_t at = IndexOf(key);
    return at != m_Capacity ? &m_Slots[at].record : nullptr;
}

const AllocationRecord* RecordTable::Find(uintptr_t key) const {
    const size_t at = IndexOf(key);
    return at != m_Capacity ? &m_Slots[at].record : nullptr;
}

bool RecordTable::Erase(uintptr_t key, uint32_t* size) {
    size_t hole = IndexOf(key);
    if (hole == m_Capacity) return false;
    *size = m_Slots[hole].record.m_Size;
    // Shift back every later entry of the probe run whose home does not lie in (hole, entry].
    const size_t mask = m_Capacity - 1;
    for (size_t i = (hole + 1) & mask; m_Slots[i].key != 0; i = (i + 1) & mask) {
        const size_t home = Home(m_Slots[i].key);
        const bool stays = hole <= i ? (hole < home && home <= i) : (hole < home || home <= i);
        if (stays) continue;
        m_Slots[hole] = m_Slots[i];
        hole = i;
    }
    m_Slots[hole].key = 0;
    --m_Count;
    return true;
}

void RecordTable::Clear() {
    for (size_t i = 0; i < m_Capacity; ++i) m_Slots[i].key = 0;
    m_Count = 0;
}

}  // namespace prj
