// The shared shape of the environment nodes that set drawing state around their subtree
// (camera, light, fog): DrawPost runs, and the node owns its world-matrix buffer and tiny data.
#pragma once

#include <cstdint>

#include "effect/scene/qmx_quimbel.h"

class QdtEnvironmentNode : public QmxQuimbel {
public:
    QdtEnvironmentNode(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                       const QmxMakeParams* parameters);
    ~QdtEnvironmentNode() override;

protected:
    // An identity world-matrix buffer (when asked) and tinyCount tiny-data slots; false (and the
    // node failed) when either cannot be had.
    bool TakeBuffers(bool worldMatrix, int32_t tinyCount);
    bool IsDebug() const;
};
