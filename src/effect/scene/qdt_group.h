// The transform-group node types: they carry a world matrix and behaviours for their subtree but
// draw nothing of their own. QdtNull can run its subtree forward a number of frames when it is
// made; QdtFeelRoot and QdtFeelWindow are the nodes of the feel cores.
//
// Null record _qdtNullInfo (at the node record's 0x5c):
//   0x00 s32 pre-roll frame count (<= 0 none)
// Feel nodes need a record of their own but read nothing of it.
#pragma once

#include <cstdint>

#include "effect/scene/qmx_quimbel.h"

inline constexpr uint32_t QMX_NODE_TYPE_NULL = 3;
inline constexpr uint32_t QMX_NODE_TYPE_FEEL = 800;

// A pre-roll count beyond this many frames is taken as this many.
inline constexpr int32_t QMX_NULL_PREROLL_LIMIT = 3600;

struct QmxQdtNullInfo {
    int32_t prerollFrames;  // 0x00
};
static_assert(sizeof(QmxQdtNullInfo) == 4);

// The node-type record at the record's 0x5c when the first `bytes` of it lie inside the node data
// the node's data control bound; else null.
const uint8_t* QmxQdtTypeRecord(const QmxQuimbel* node, uint64_t bytes);

// Shared shape: a world-matrix buffer, draw hooks off, failed without a node-type record.
class QdtGroupNode : public QmxQuimbel {
public:
    QdtGroupNode(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                 const QmxMakeParams* parameters, uint64_t recordBytes);
    ~QdtGroupNode() override;

    void Update(QmxQuimbel*) override {
        ComputeWorldMatrix();
        ApplyMomentums();
    }

protected:
    const uint8_t* m_TypeRecord;
};

class QdtNull : public QdtGroupNode {
public:
    QdtNull(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
            const QmxMakeParams* parameters);
    static uint32_t TypeId() { return QMX_NODE_TYPE_NULL; }
    static QmxQuimbel* Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                              const void* parameters);

    uint32_t GetType() override { return QMX_NODE_TYPE_NULL; }
    float GetCameraDistanceSq(const QmxCameraRecord*) override { return -1.0f; }
    float GetCameraDepthSq(const QmxCameraRecord*) override { return -1.0f; }
    const char* GetName() override { return "Null"; }
};

class QdtFeelRoot : public QdtGroupNode {
public:
    QdtFeelRoot(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                const QmxMakeParams* parameters);
    static uint32_t TypeId() { return QMX_NODE_TYPE_FEEL; }
    static QmxQuimbel* Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                              const void* parameters);

    uint32_t GetType() override { return QMX_NODE_TYPE_FEEL; }
    const char* GetName() override { return "FeelRoot"; }
};

class QdtFeelWindow : public QdtGroupNode {
public:
    QdtFeelWindow(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                  const QmxMakeParams* parameters);
    static uint32_t TypeId() { return QMX_NODE_TYPE_FEEL; }
    static QmxQuimbel* Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                              const void* parameters);

    uint32_t GetType() override { return QMX_NODE_TYPE_FEEL; }
    const char* GetName() override { return "FeelWindow"; }
};
