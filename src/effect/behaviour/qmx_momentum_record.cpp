/*
 * Turns the offsets and counts of a behaviour record into pointers, and does so only after the
 * range check of the data control has passed. Every failed check goes through Refuse, which marks
 * the behaviour failed and stays set, so a caller may do several reads and ask once at the end.
 * State memory for the entries fails the behaviour through the same flag.
 */
#include "effect/behaviour/qmx_momentum_record.h"

#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_log.h"
#include "effect/core/qmx_node_record.h"
#include "effect/core/qmx_qdt_data_control.h"
#include "effect/scene/qmx_quimbel.h"
#include "framework/memory/arena.h"

namespace qmx::mom {

RecordAccess::RecordAccess(QmxMomentum* behaviour, const QmxQuimbel* node)
    : m_Behaviour(behaviour), m_Control(node != nullptr ? node->GetDataControl() : nullptr) {}

bool RecordAccess::Holds(uint32_t offset, uint64_t bytes) const {
    if (m_Control == nullptr) return true;
    return m_Control->HoldsNodeData(offset, bytes);
}

void RecordAccess::Refuse(const char* field, const char* why) {
    // Only the first refusal is logged, as later ones often follow from it. GetType is pure
    // virtual in QmxMomentum, so this must not run before the constructor of the class that
    // defines it.
    if (!m_Refused) {
        QmxLogPrintf("QmxMomentum: type %u behaviour %d: %s %s\n", m_Behaviour->GetType(),
                     m_Behaviour->GetMomentumId(), field, why);
    }
    m_Refused = true;
    m_Behaviour->AddFlags(QMX_FLAG_FAILED);
}

const void* RecordAccess::CheckedBlock(uint64_t bytes, const char* field) {
    const QmxMomReference* reference = m_Behaviour->GetReference();
    if (reference == nullptr || !reference->parameters) return nullptr;
    if (!Holds(reference->parameters.offset, bytes)) {
        Refuse(field, "lies outside the effect data");
        return nullptr;
    }
    return reference->parameters.get();
}

const void* RecordAccess::CheckedArray(uint32_t offset, int32_t count, uint64_t stride, const char* field) {
    if (count < 0) {
        Refuse(field, "has a negative count");
        return nullptr;
    }
    // Tested before the offset, so an empty array may have a null slot without failing the
    // behaviour.
    if (count == 0) return nullptr;
    if (offset == 0) {
        Refuse(field, "is null with a count above 0");
        return nullptr;
    }
    if (!Holds(offset, uint64_t(count) * stride)) {
        Refuse(field, "lies outside the effect data");
        return nullptr;
    }
    return arena::AtOffset(offset);
}

const char* RecordAccess::Name(const Ptr32<char>& slot, const char* field) {
    if (!slot) return nullptr;
    if (m_Control != nullptr && !m_Control->HoldsNodeText(slot.offset)) {
        Refuse(field, "does not end inside the effect data");
        return nullptr;
    }
    return slot.get();
}

void* AllocateStateBytes(QmxMomentum* behaviour, int32_t count, uint64_t stride) {
    // A negative count also gives null here without failing the behaviour.
    if (count <= 0) return nullptr;
    void* states = qmx::BufferAllocZero(uint64_t(count) * stride);
    if (states == nullptr) behaviour->AddFlags(QMX_FLAG_FAILED);
    return states;
}

}  // namespace qmx::mom
