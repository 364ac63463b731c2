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

}  // namespace prj
