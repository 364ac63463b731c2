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
    bool HasRoom() const { return m_Room != 0; }
    Added InsertWithRoom(RecordKey key, const AllocationRecord& record);
    AllocationRecord* Find(uintptr_t key);
    const AllocationRecord* Find(uintptr_t key) const;
    // Removes the record of a non-zero key, giving its size; false when there is none.
    bool Erase(RecordKey key, uint32_t* size);
    bool Erase(uintptr_t key, uint32_t* size) { return key != 0 && Erase(KeyOf(key), size); }
    void Clear();
    size_t Size() const { return m_Capacity / kLoadDivisor - m_Room; }

private:
    struct Slot {
        uintptr_t key;  // 0: empty
        AllocationRecord record;
    };
    static_assert(sizeof(Slot) == 32, "a probe position is the hash's top bits times 32");
    static constexpr unsigned kSlotShift = 5;
    // The slot array grows when it would be fuller than this fraction, so that probe runs stay short.
    static constexpr size_t kLoadDivisor = 4;

    // Probe positions are byte offsets into the slot array, so that a step is one add and mask.
    size_t HomeOffset(uint64_t hash) const {
        return static_cast<size_t>(hash >> m_OffsetShift) & m_OffsetMask;
    }
    size_t Next(size_t offset) const { return (offset + sizeof(Slot)) & m_OffsetMask; }
    Slot& At(size_t offset) const {
        return *reinterpret_cast<Slot*>(reinterpret_cast<char*>(m_Slots) + offset);
    }
    // Offset of the slot holding a non-zero key, or kMissing.
    size_t OffsetOf(RecordKey key) const;
    static constexpr size_t kMissing = ~size_t{0};
    // Out of line: rare, and inlined it would crowd the registers of every insertion.
    [[gnu::noinline]] bool Grow();

    // Until the first record, one empty slot that is never written: a probe of an empty table
    // finds it empty with no check of its own.
    static Slot s_NoSlots;
    Slot* m_Slots = &s_NoSlots;
    size_t m_OffsetMask = 0;                   // (capacity - 1) * sizeof(Slot)
    unsigned m_OffsetShift = 64 - kSlotShift;  // the hash's top log2(capacity) bits, times 32
    uint32_t m_Room = 0;                       // records that fit before the array must grow
    size_t m_Capacity = 0;                     // slots: a power of two, or 0 before the first record
};

// Inline: one insertion and one erasure per malloc-heap call.
inline size_t RecordTable::OffsetOf(RecordKey key) const {
    for (size_t at = HomeOffset(key.hash);; at = Next(at)) {
        const uintptr_t held = At(at).key;
        if (held == key.key) return at;
        if (held == 0) return kMissing;
    }
}

[[gnu::always_inline]] inline RecordTable::Added RecordTable::Insert(RecordKey key,
                                                                     const AllocationRecord& record) {
    if (key.key == 0) return Added::kNoRoom;
    if (!HasRoom() && !Grow()) return Added::kNoRoom;
    return InsertWithRoom(key, record);
}

[[gnu::always_inline]] inline RecordTable::Added RecordTable::InsertWithRoom(RecordKey key,
                                                                             const AllocationRecord& record) {
    size_t at = HomeOffset(key.hash);
    for (uintptr_t held; (held = At(at).key) != 0; at = Next(at)) {
        if (held == key.key) return Added::kPresent;
    }
    // Field by field: the caller builds the record in narrow stores, and one wide copy of it
    // would stall on store forwarding.
    Slot& slot = At(at);
    slot.key = key.key;
    slot.record.m_Tag = record.m_Tag;
    slot.record.m_Size = record.m_Size;
    slot.record.m_UsableSize = record.m_UsableSize;
    slot.record.m_Serial = record.m_Serial;
    slot.record.m_Mark = record.m_Mark;
    --m_Room;
    return Added::kNew;
}

inline AllocationRecord* RecordTable::Find(uintptr_t key) {
    if (key == 0) return nullptr;
    const size_t at = OffsetOf(KeyOf(key));
    return at != kMissing ? &At(at).record : nullptr;
}

inline const AllocationRecord* RecordTable::Find(uintptr_t key) const {
    if (key == 0) return nullptr;
    const size_t at = OffsetOf(KeyOf(key));
    return at != kMissing ? &At(at).record : nullptr;
}

[[gnu::always_inline]] inline bool RecordTable::Erase(RecordKey key, uint32_t* size) {
    // Local copies: the slot stores below could otherwise be taken to change them.
    char* const slots = reinterpret_cast<char*>(m_Slots);
    const size_t mask = m_OffsetMask;
    const unsigned shift = m_OffsetShift;
    const auto at = [slots](size_t offset) -> Slot& { return *reinterpret_cast<Slot*>(slots + offset); };
    size_t hole = static_cast<size_t>(key.hash >> shift) & mask;
    for (uintptr_t held; (held = at(hole).key) != key.key; hole = (hole + sizeof(Slot)) & mask) {
        if (held == 0) return false;
    }
    *size = at(hole).record.m_Size;
    // Shift back every later entry of the probe run whose home does not lie in (hole, entry].
    for (size_t i = (hole + sizeof(Slot)) & mask; at(i).key != 0; i = (i + sizeof(Slot)) & mask) {
        const size_t home = static_cast<size_t>(KeyOf(at(i).key).hash >> shift) & mask;
        const bool stays = hole <= i ? (hole < home && home <= i) : (hole < home || home <= i);
        if (stays) continue;
        at(hole) = at(i);
        hole = i;
    }
    at(hole).key = 0;
    ++m_Room;
    return true;
}

}  // namespace prj
