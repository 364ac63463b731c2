// QdtParticle2 (node type 205, "Particle2"): the keyed 3D particle emitter. Its draw buffer is
// built in Draw with exactly the live particles (depth-sorted on request) and handed to the draw
// manager; it lives until the next update. Emission shapes: 0 sphere, 1 upper hemisphere, 2 box,
// 3 ring, 6 along the node's path, 7 between part points of the matrix parent, 10 vertex list.
#pragma once

#include <cstdint>

#include "effect/scene/qdt_keyed_emitter.h"

class QdtParticle2 : public QdtKeyedEmitter {
public:
    QdtParticle2(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                 const QmxMakeParams* parameters);
    ~QdtParticle2() override;

    static uint32_t TypeId() { return QMX_NODE_TYPE_PARTICLE2; }
    static QmxQuimbel* Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                              const void* parameters) {
        return QdtCreateNode<QdtParticle2>(parent, control, record, parameters);
    }

    uint32_t GetType() override { return QMX_NODE_TYPE_PARTICLE2; }
    void Update(QmxQuimbel* parent) override;
    void Draw(QmxQuimbel* parent, QmxQuimbelSortManager* sorter, int32_t passCode) override;
    const char* GetName() override { return "Particle2"; }
    int32_t GetBatchVertexCount() override { return m_EntriesWritten * 6; }

    int32_t GetEntriesWritten() const { return m_EntriesWritten; }
    const QmxParticleQuad* GetQuads() const { return m_Quads; }
    const QmxParticlePoint* GetPoints() const { return m_Points; }
    const float* GetLightDirection() const { return m_Light; }

protected:
    QmxVector StartOffset(int32_t s, int32_t i, _qdtParticle2Item* p) override;
    int32_t VelocityAngle(const QmxVector& position, const QmxVector& motion) const override;
    void BeforeParticles() override;
    QmxVector PairDrift(const _qdtParticle2Item& p) const override;
    void DrawCompanions(_qdtParticle2Item* p) override;

private:
    bool Build();
    void FreeDrawBuffers();
    void BuildDrawData();
    void SortByDepth(const QmxMatrix& sortMatrix);
    QmxVector PairPoint(int32_t part, const QmxInfoVector& point) const;

    const _qdtParticle2Info* m_Info = nullptr;
    QmxParticleQuad* m_Quads = nullptr;
    QmxParticlePoint* m_Points = nullptr;
    QmxVector* m_PairDrift = nullptr;     // per pair: drift, then last midpoint
    float m_Light[3] = {-1.0f, 1.0f, 1.0f};
    int32_t m_EntriesWritten = 0;
};
