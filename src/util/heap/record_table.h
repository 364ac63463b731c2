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

// A block's key with the hash its probe starts from: computed before the table is locked, so that
// the locked part of a call is the probe itself.
struct RecordKey {
    uintptr_t key;
    uint64_t hash;
};

class RecordTable {
public:
    static RecordKey KeyOf(uintptr_t key) {
        // Blocks are at least 16-byte aligned; multiplicative hashing spreads the remaining bits.
        uint64_t hash = static_cast<uint64_t>(key >> 4) * 0x9E3779B97F4A7C15ull;
        // Opaque to the optimiser, so that it does not move the multiply to the hash's first use,
        // which lies inside the heap's lock.
        asm("" : "+r"(hash));
        return {key, hash};
    }

    RecordTable() = default;
    ~RecordTable();
    RecordTable(const RecordTable&) = delete;
    RecordTable& operator=(const RecordTable&) = delete;

    enum class Added { kNew, kPresent, kNoRoom };
    // Adds a record under a non-zero key unless one exists (the existing one stays); kNoRoom when
    // the slot array cannot grow.
    Added Insert(RecordKey key, const AllocationRecord& record);
    Added Insert(uintptr_t key, const AllocationRecord& record) { return Insert(KeyOf(key), record); }
    // Whether one more record fits without growing the slot array, and Insert of a non-zero key
    // for when it does.
    bool HasRoom() const { return (m_Count + 1) * 4 <= m_Capacity; }
    Added InsertWithRoom(RecordKey key, const AllocationRecord& record);
    AllocationRecord* Find(uintptr_t key);
    const AllocationRecord* Find(uintptr_t key) const;
    // Removes the key's record, giving its size; false when there is none.
    bool Erase(RecordKey key, uint32_t* size);
    bool Erase(uintptr_t key, uint32_t* size) { return Erase(KeyOf(key), size); }
    void Clear();
    size_t Size() const { return m_Count; }

private:
    struct Slot {
        uintptr_t key;  // 0: empty
        AllocationRecord record;
    };
    size_t Home(uint64_t hash) const { return static_cast<size_t>(hash >> m_Shift); }
    size_t IndexOf(RecordKey key) const;  // slot holding the key, or m_Capacity
    // Out of line: rare, and inlined it would crowd the registers of every insertion.
    [[gnu::noinline]] bool Grow();

    Slot* m_Slots = nullptr;
    size_t m_Capacity = 0;  // a power of two, or 0
    size_t m_Count = 0;
    unsigned m_Shift = 64;  // 64 - log2(capacity): the hash's top bits pick the home slot
};

// Inline: one insertion and one erasure per malloc-heap call.
inline size_t RecordTable::IndexOf(RecordKey key) const {
    if (m_Capacity == 0 || key.key == 0) return m_Capacity;
    for (size_t i = Home(key.hash);; i = (i + 1) & (m_Capacity - 1)) {
        if (m_Slots[i].key == key.key) return i;
        if (m_Slots[i].key == 0) return m_Capacity;
    }
}

[[gnu::always_inline]] inline RecordTable::Added RecordTable::Insert(RecordKey key, const AllocationRecord& record) {
    if (key.key == 0) return Added::kNoRoom;
    if (!HasRoom() && !Grow()) return Added::kNoRoom;
    return InsertWithRoom(key, record);
}

[[gnu::always_inline]] inline RecordTable::Added RecordTable::InsertWithRoom(RecordKey key,
                                                                             const AllocationRecord& record) {
    size_t at = Home(key.hash);
    for (; m_Slots[at].key != 0; at = (at + 1) & (m_Capacity - 1)) {
        if (m_Slots[at].key == key.key) return Added::kPresent;
    }
    // Field by field: the caller builds the record in narrow stores, and one wide copy of it
    // would stall on store forwarding.
    Slot& slot = m_Slots[at];
    slot.key = key.key;
    slot.record.m_Tag = record.m_Tag;
    slot.record.m_Size = record.m_Size;
    slot.record.m_UsableSize = record.m_UsableSize;
    slot.record.m_Serial = record.m_Serial;
    slot.record.m_Mark = record.m_Mark;
    ++m_Count;
    return Added::kNew;
}

inline AllocationRecord* RecordTable::Find(uintptr_t key) {
    const size_t at = IndexOf(KeyOf(key));
    return at != m_Capacity ? &m_Slots[at].record : nullptr;
}

inline const AllocationRecord* RecordTable::Find(uintptr_t key) const {
    const size_t at = IndexOf(KeyOf(key));
    return at != m_Capacity ? &m_Slots[at].record : nullptr;
}

[[gnu::always_inline]] inline bool RecordTable::Erase(RecordKey key, uint32_t* size) {
    size_t hole = IndexOf(key);
    if (hole == m_Capacity) return false;
    *size = m_Slots[hole].record.m_Size;
    // Shift back every later entry of the probe run whose home does not lie in (hole, entry].
    const size_t mask = m_Capacity - 1;
    for (size_t i = (hole + 1) & mask; m_Slots[i].key != 0; i = (i + 1) & mask) {
        const size_t home = Home(KeyOf(m_Slots[i].key).hash);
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
