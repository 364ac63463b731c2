// Checked reading of a behaviour's parameter block and the arrays and names it points to. Effect
// data is read in place, so before a constructor trusts a block, each block, array (count x
// stride, in 64 bits, negative counts refused) and zero-terminated name must lie inside the node
// table chunk of the node's data control. A refusal fails the behaviour with one message naming
// the type id, the behaviour id and the field. Nodes without a data control read program-built
// records, which are trusted.
#pragma once

#include <cstdint>

#include "effect/behaviour/qmx_momentum.h"
#include "framework/memory/ptr32.h"

class QmxQdtDataControl;

namespace qmx::mom {

class RecordAccess {
public:
    RecordAccess(QmxMomentum* behaviour, const QmxQuimbel* node);

    // The record's parameter block as T; null (without a message) when the record has none or
    // when it was refused.
    template <class T>
    const T* Block(const char* field) {
        return static_cast<const T*>(CheckedBlock(sizeof(T), field));
    }
    // The array of `count` records of T a slot points to: null for a count of 0, a refusal for a
    // negative count, a null slot with a positive count, or an array outside the data.
    template <class T>
    const T* Array(const Ptr32<T>& slot, int32_t count, const char* field) {
        return static_cast<const T*>(CheckedArray(slot.offset, count, sizeof(T), field));
    }
    // The parameter block and the entry array it names by its `entries` and `entryCount` fields;
    // false (the behaviour failed) when the block is missing or either is refused.
    template <class Params, class Entry>
    bool BlockWithEntries(const Params** params, const Entry** entries, const char* arrayField) {
        *params = Block<Params>("parameter block");
        if (*params == nullptr) {
            m_Behaviour->AddFlags(QMX_FLAG_FAILED);
            return false;
        }
        *entries = Array((*params)->entries, (*params)->entryCount, arrayField);
        return !m_Refused;
    }
    // A zero-terminated name; null when the slot is null or the name does not end in the data.
    const char* Name(const Ptr32<char>& slot, const char* field);

    // True once anything was refused (the behaviour is then failed).
    bool Refused() const { return m_Refused; }
    // Fails the behaviour with the message for `field` (also for checks of the types' own).
    void Refuse(const char* field, const char* why);

private:
    const void* CheckedBlock(uint64_t bytes, const char* field);
    const void* CheckedArray(uint32_t offset, int32_t count, uint64_t stride, const char* field);
    bool Holds(uint32_t offset, uint64_t bytes) const;

    QmxMomentum* m_Behaviour;
    const QmxQdtDataControl* m_Control;
    bool m_Refused = false;
};

// Zeroed per-entry state of `count` records from the runtime's buffer heap (freed with
// qmx::BufferFree); null for a count of 0. A failed allocation fails the behaviour.
void* AllocateStateBytes(QmxMomentum* behaviour, int32_t count, uint64_t stride);
template <class T>
T* AllocateStates(QmxMomentum* behaviour, int32_t count) {
    return static_cast<T*>(AllocateStateBytes(behaviour, count, sizeof(T)));
}

}  // namespace qmx::mom
