// The malloc heap's live-block records: an open-addressing table keyed by block address, with
// linear probing and deletion by shifting back (no tombstones), so that recording a block costs
// no allocation of its own; the slot array only grows, doubling at a quarter load so that probe
// runs stay short.
#pragma once

#include <cstddef>
#include <cstdint>

namespace prj {

struct AllocationRecord {
    const char* m_Tag = nullptr;
    uint32_t m_Size = 0;
    uint32_t m_UsableSize = 0;
    uint32_t m_Serial = 0;  // allocation count at the call; the first allocation is 1
    uint8_t m_Mark = 0;
};

class RecordTable {
public:
    RecordTable() = default;
    ~RecordTable();
    RecordTable(const RecordTable&) = delete;
    RecordTable& operator=(const RecordTable&) = delete;

    enum class Added { kNew, kPresent, kNoRoom };
    // Adds a record under a non-zero key unless one exists (the existing one stays); kNoRoom when
    // the slot array cannot grow.
    Added Insert(uintptr_t key, const AllocationRecord& record);
    AllocationRecord* Find(uintptr_t key);
    const AllocationRecord* Find(uintptr_t key) const;
    // Removes the key's record, giving its size; false when there is none.
    bool Erase(uintptr_t key, uint32_t* size);
    void Clear();
    size_t Size() const { return m_Count; }

private:
    struct Slot {
        uintptr_t key;  // 0: empty
        AllocationRecord record;
    };
    size_t Home(uintptr_t key) const;
    size_t IndexOf(uintptr_t key) const;  // slot holding the key, or m_Capacity
    bool Grow();

    Slot* m_Slots = nullptr;
    size_t m_Capacity = 0;  // a power of two, or 0
    size_t m_Count = 0;
    unsigned m_Shift = 64;  // 64 - log2(capacity): the hash's top bits pick the home slot
};

// Inline: one insertion and one erasure per malloc-heap call.
inline size_t RecordTable::Home(uintptr_t key) const {
    // Blocks are at least 16-byte aligned; multiplicative hashing spreads the remaining bits.
    const uint64_t mixed = static_cast<uint64_t>(key >> 4) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(mixed >> m_Shift);
}

inline size_t RecordTable::IndexOf(uintptr_t key) const {
    if (m_Capacity == 0 || key == 0) return m_Capacity;
    for (size_t i = Home(key);; i = (i + 1) & (m_Capacity - 1)) {
        if (m_Slots[i].key == key) return i;
        if (m_Slots[i].key == 0) return m_Capacity;
    }
}

inline RecordTable::Added RecordTable::Insert(uintptr_t key, const AllocationRecord& record) {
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

inline AllocationRecord* RecordTable::Find(uintptr_t key) {
    const size_t at = IndexOf(key);
    return at != m_Capacity ? &m_Slots[at].record : nullptr;
}

inline const AllocationRecord* RecordTable::Find(uintptr_t key) const {
    const size_t at = IndexOf(key);
    return at != m_Capacity ? &m_Slots[at].record : nullptr;
}

inline bool RecordTable::Erase(uintptr_t key, uint32_t* size) {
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

}  // namespace prj
