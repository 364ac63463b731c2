// Qdt2DParticle2 (node type 209, "Particle2"): the screen-space keyed particle emitter. Sizes are
// whole pixels, companions are drawn once per pool entry at construction, and every update
// rewrites one quad buffer that the node's own batch draws as rotated rectangles. Emission
// shapes: 2 rectangle (centred), 3 ring, 6 along the node's path, 10 vertex list.
#pragma once

#include <cstdint>

#include "effect/scene/qdt_keyed_emitter.h"

class Qdt2DParticle2 : public QdtKeyedEmitter {
public:
    Qdt2DParticle2(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                   const QmxMakeParams* parameters);
    ~Qdt2DParticle2() override;

    static uint32_t TypeId() { return QMX_NODE_TYPE_2D_PARTICLE2; }
    static QmxQuimbel* Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                              const void* parameters) {
        return QdtCreateNode<Qdt2DParticle2>(parent, control, record, parameters);
    }

    uint32_t GetType() override { return QMX_NODE_TYPE_2D_PARTICLE2; }
    void Update(QmxQuimbel* parent) override;
    void Draw(QmxQuimbel* parent, QmxQuimbelSortManager* sorter, int32_t passCode) override;
    const char* GetName() override { return "Particle2"; }

    int32_t GetEntriesWritten() const { return m_EntriesWritten; }
    const QmxParticleQuad* GetQuads() const { return m_Quads; }

protected:
    QmxVector StartOffset(int32_t s, int32_t i, _qdtParticle2Item* p) override;
    int32_t VelocityAngle(const QmxVector& position, const QmxVector& motion) const override;

private:
    bool Build();
    void DrawPoolCompanions();
    void BuildDrawData();
    void WriteVertices();

    const _qdt2DParticle2Info* m_Info = nullptr;
    QmxParticleQuad* m_Quads = nullptr;
    int32_t m_Capacity = 0;
    int32_t m_EntriesWritten = 0;
};
