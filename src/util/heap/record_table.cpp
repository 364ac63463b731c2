#include "util/heap/record_table.h"

#include <cstdlib>

namespace prj {
namespace {

constexpr size_t kFirstCapacity = 64;

}  // namespace

RecordTable::~RecordTable() {
    std::free(m_Slots);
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
        size_t at = Home(KeyOf(old[i].key).hash);
        while (m_Slots[at].key != 0) at = (at + 1) & (m_Capacity - 1);
        m_Slots[at] = old[i];
    }
    std::free(old);
    return true;
}

void RecordTable::Clear() {
    for (size_t i = 0; i < m_Capacity; ++i) m_Slots[i].key = 0;
    m_Count = 0;
}

}  // namespace prj
