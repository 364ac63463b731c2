/*
 * Builds the nodes that carry a transform for their children. The shared base first has its record
 * checked against the loaded data, then takes a world matrix and turns drawing off; a failure at
 * either step sets the failed bit. QdtNull goes on to run its subtree forward inside its
 * constructor, while the feel nodes add nothing to the base.
 */
#include "effect/scene/qdt_group.h"

#include <cstring>

#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_log.h"
#include "effect/core/qmx_qdt_data_control.h"
#include "effect/scene/qmx_quimbel_internal.h"

// Returns null alike for a missing record, a missing data control and a record that does not fit
// in the node data, so callers need one test only.
const uint8_t* QmxQdtTypeRecord(const QmxQuimbel* node, uint64_t bytes) {
    const QmxNodeRecord* record = node->GetRecord();
    QmxQdtDataControl* control = node->GetDataControl();
    if (record == nullptr || !record->typeData || control == nullptr) return nullptr;
    if (!control->HoldsNodeData(record->typeData.offset, bytes)) return nullptr;
    return record->typeData.get();
}

// The record lookup reads the node's record and data control through this, which works because the
// QmxQuimbel base is constructed before the member.
QdtGroupNode::QdtGroupNode(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                           const QmxMakeParams* parameters, uint64_t recordBytes)
    : QmxQuimbel(parent, control, record, parameters), m_TypeRecord(QmxQdtTypeRecord(this, recordBytes)) {
    if (m_TypeRecord == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    auto* world = static_cast<QmxMatrix*>(qmx::BufferAlloc(sizeof(QmxMatrix)));
    if (world == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    qmx::scene::SetIdentity(world);
    SetWorldMatrixStorage(world);
    SetDrawDisabled(1);
}

QdtGroupNode::~QdtGroupNode() {
    qmx::BufferFree(GetWorldMatrix());
    SetWorldMatrixStorage(nullptr);
}

QdtNull::QdtNull(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                 const QmxMakeParams* parameters)
    : QdtGroupNode(parent, control, record, parameters, sizeof(QmxQdtNullInfo)) {
    if (IsFailed()) return;
    QmxQdtNullInfo info;
    // Copying the bytes out avoids any demand on the alignment of the record in the data.
    std::memcpy(&info, m_TypeRecord, sizeof info);
    int32_t frames = info.prerollFrames;
    // A count of 5000 runs 3600 frames; zero or a negative count skips the loop.
    if (frames > QMX_NULL_PREROLL_LIMIT) {
        QmxLogPrintf("QdtNull: a pre-roll of %d frames is cut to %d\n", frames, QMX_NULL_PREROLL_LIMIT);
        frames = QMX_NULL_PREROLL_LIMIT;
    }
    // Each turn is one whole frame over the subtree, with the passes in this order. The object is
    // already a QdtNull here, but overrides of a class derived from it would not be reached yet.
    for (int32_t i = 0; i < frames; ++i) {
        StartPass(this, nullptr);
        UpdatePass(this, nullptr);
        FinishPass(this, nullptr);
        // The sweep deletes a dead chain head; a node that timed out during its own construction
        // is left for its parent's sweep instead.
        if (!IsLive()) break;
        SweepPass(this, nullptr);
    }
}

// A node whose construction failed still comes back as a non-null pointer, so the caller has to
// test the failed bit.
QmxQuimbel* QdtNull::Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                            const void* parameters) {
    return new QdtNull(parent, control, static_cast<const QmxNodeRecord*>(record),
                       static_cast<const QmxMakeParams*>(parameters));
}

// The feel record has no fields; one word of it must be there.
QdtFeelRoot::QdtFeelRoot(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                         const QmxMakeParams* parameters)
    : QdtGroupNode(parent, control, record, parameters, 4) {}

QmxQuimbel* QdtFeelRoot::Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                                const void* parameters) {
    return new QdtFeelRoot(parent, control, static_cast<const QmxNodeRecord*>(record),
                           static_cast<const QmxMakeParams*>(parameters));
}

// Shares type number 800 with QdtFeelRoot, so only GetName tells the two apart. Its record must
// also hold at least 4 bytes.
QdtFeelWindow::QdtFeelWindow(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                             const QmxMakeParams* parameters)
    : QdtGroupNode(parent, control, record, parameters, 4) {}

QmxQuimbel* QdtFeelWindow::Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                                  const void* parameters) {
    return new QdtFeelWindow(parent, control, static_cast<const QmxNodeRecord*>(record),
                             static_cast<const QmxMakeParams*>(parameters));
}
