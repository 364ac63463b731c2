// QdtDrawable: what every drawable node type shares. Its constructor runs the node base and gives
// the node its own identity world matrix from the work heap (the base's world-matrix step fills
// it each frame); its node-type record is read in place from the node data and never written. A
// construction failure sets the failed bit and leaves the node for its owner to discard. A node
// type frees its own buffers in its destructor and may free the world matrix earlier in its own
// order with FreeWorldMatrix; whatever is left goes in this destructor, before the base's.
#pragma once

#include <cstdint>

#include "effect/scene/qmx_quimbel.h"

class EscMaterial;
class EscTexture;

class QdtDrawable : public QmxQuimbel {
public:
    QdtDrawable(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                const QmxMakeParams* parameters);
    ~QdtDrawable() override;

protected:
    // The node-type record of the node data; null without node data or without a record.
    template <class Record>
    const Record* TypeRecord() const {
        const QmxNodeRecord* node = GetRecord();
        return node != nullptr ? reinterpret_cast<const Record*>(node->typeData.get()) : nullptr;
    }
    void Fail() { AddFlags(QMX_FLAG_FAILED); }
    void FreeWorldMatrix();
    // Essence n of the material (101) or texture (300) type, or null.
    EscMaterial* FindMaterial(int32_t n = 0);
    EscTexture* FindTexture(int32_t n = 0);
};

// The registration pair of a drawable node type: the factory runs the constructor in memory from
// the runtime allocator and gives null only when there is none.
template <class Node>
QmxQuimbel* QdtCreateNode(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                          const void* parameters) {
    return new Node(parent, control, static_cast<const QmxNodeRecord*>(record),
                    static_cast<const QmxMakeParams*>(parameters));
}

// Bytes of the node-type record that a drawable node type reads in place; 0 for other types. The
// checked tree walk holds such a record inside the loaded data before a node is made from it.
uint32_t QdtTypeRecordSize(uint32_t typeId);

// Whether the loaded data holds `bytes` at `offset`.
using QdtHeldCheck = bool (*)(void* context, uint32_t offset, uint64_t bytes);
// The arrays a node-type record points to (strand key arrays, keyed-emitter key lists, lens
// flare elements), checked against the loaded data: null when all are held, else why not.
const char* QdtTypeRecordArraysRefusal(uint32_t typeId, const void* record, QdtHeldCheck held, void* context);

// An emitter made from its record runs its whole update `prewarm` times at once, each step over
// its particle pool: the checked walk refuses more steps, or more particle updates in all, than these.
inline constexpr int64_t QDT_MAX_PREWARM_STEPS = 3600;
inline constexpr uint64_t QDT_MAX_PREWARM_UPDATES = uint64_t{1} << 21;
// Null when the work a node-type record asks for at make time is within those bounds, else why not.
const char* QdtTypeRecordWorkRefusal(uint32_t typeId, const void* record);
