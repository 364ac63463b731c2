/*
 * Manages the slot array's life: growing it, emptying it and releasing it.
 */
#include "util/heap/record_table.h"

#include <cstdlib>

namespace prj {
namespace {

constexpr size_t kFirstCapacity = 64;

}  // namespace

RecordTable::Slot RecordTable::s_NoSlots{};

RecordTable::~RecordTable() {
    // At capacity 0 m_Slots points at the static empty slot, which must not be passed to free.
    if (m_Capacity != 0) std::free(m_Slots);
}

bool RecordTable::Grow() {
    const size_t capacity = m_Capacity == 0 ? kFirstCapacity : m_Capacity * 2;
    auto* slots = static_cast<Slot*>(std::calloc(capacity, sizeof(Slot)));
    if (slots == nullptr) return false;
    Slot* old = m_Slots;
    const size_t oldCapacity = m_Capacity;
    m_Slots = slots;
    m_Capacity = capacity;
    // For 64 slots the mask is 2016 and the shift 53: the hash's top 6 bits, times 32.
    m_OffsetMask = (capacity - 1) * sizeof(Slot);
    m_OffsetShift = 64 - static_cast<unsigned>(__builtin_ctzll(capacity)) - kSlotShift;
    m_Room += static_cast<uint32_t>((capacity - oldCapacity) / kLoadDivisor);
    for (size_t i = 0; i < oldCapacity; ++i) {
        if (old[i].key == 0) continue;
        // Homes depend on the capacity, so every record is placed anew.
        size_t at = HomeOffset(KeyOf(old[i].key).hash);
        while (At(at).key != 0) at = Next(at);
        At(at) = old[i];
    }
    if (oldCapacity != 0) std::free(old);
    return true;
}

void RecordTable::Clear() {
    for (size_t i = 0; i < m_Capacity; ++i) m_Slots[i].key = 0;
    m_Room = static_cast<uint32_t>(m_Capacity / kLoadDivisor);
}

}  // namespace prj
