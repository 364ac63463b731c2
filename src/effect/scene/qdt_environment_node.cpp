/*
 * Holds the buffers shared by nodes that set drawing state around their subtree. A derived
 * constructor calls TakeBuffers once and stops if it returns false; the destructor here releases
 * whatever was stored.
 */
#include "effect/scene/qdt_environment_node.h"

#include "effect/core/qm_variant.h"
#include "effect/core/qmx_buffer_heap.h"
#include "effect/scene/qmx_quimbel_internal.h"

QdtEnvironmentNode::QdtEnvironmentNode(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                                       const QmxMakeParams* parameters)
    : QmxQuimbel(parent, control, record, parameters) {
    // With this bit cleared the node gets its DrawPost call, where a derived type can undo what
    // its Draw set.
    SetStatus(GetStatus() & ~QMX_ST_NO_DRAW_POST);
}

QdtEnvironmentNode::~QdtEnvironmentNode() {
    delete[] GetTinyData();
    SetTinyDataStorage(nullptr, 0);
    qmx::BufferFree(GetWorldMatrix());
    SetWorldMatrixStorage(nullptr);
}

bool QdtEnvironmentNode::TakeBuffers(bool worldMatrix, int32_t tinyCount) {
    auto* world = worldMatrix ? static_cast<QmxMatrix*>(qmx::BufferAlloc(sizeof(QmxMatrix))) : nullptr;
    auto* tiny = new QmVariant[tinyCount];
    // A null matrix is a failure only when one was asked for. Nothing is stored until both buffers
    // are there, so a failed node keeps neither.
    if ((worldMatrix && world == nullptr) || tiny == nullptr) {
        qmx::BufferFree(world);
        delete[] tiny;
        AddFlags(QMX_FLAG_FAILED);
        return false;
    }
    if (world != nullptr) {
        qmx::scene::SetIdentity(world);
        SetWorldMatrixStorage(world);
    }
    SetTinyDataStorage(tiny, tinyCount);
    return true;
}

bool QdtEnvironmentNode::IsDebug() const {
    return GetRecord() != nullptr && (GetRecord()->flags & QMX_NODE_FLAG_DEBUG) != 0;
}
