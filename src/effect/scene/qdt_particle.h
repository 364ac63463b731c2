// QdtParticle (node type 101, "Particle"): a 3D particle emitter. Each frame it moves its live
// particles, kills them by the record's death test, emits bursts at a (random) interval from one
// of its emission shapes and writes a camera-facing quad or a point sprite per particle (and per
// companion) into a draw-manager buffer. Tiny-data slot 0 is the emission switch (2: on with the
// burst count from slot 1), slot 1 the burst count override.
//
// _qdtParticleInfo (220 bytes, read in place; vectors are x, y, z and an unread word):
//     0 velocity end          16 velocity start        32 acceleration end   48 acceleration start
//    64 companion offset end  80 companion offset start
//    96 draw mode (0 quads, 1 shaded quads, 2/3 points)  100 coordinate mode (bit 0 rotate velocity,
//       bit 1 world-space particles)  104 emission shape  108 S1  112 S2  116 S3
//   120 maximum particles  124 initial emission switch  128 interval  132 interval start
//   136 burst count  140 burst count start (< 0 fixed)  144 end mode (1 count, 2 time)  148 end limit
//   152 width  156 width start (< 0 fixed)  160 height (< 0 the width)  164 height start (< 0 fixed)
//   168 prewarm steps  172 death mode  176 limit  180 limit start (< -100000 fixed)
//   184 angle end  188 angle start  192 spin end  196 spin start  200 velocity aligned
//   204 scale by node  208 radial velocity  212 drag  216 companion count
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/scene/qdt_drawable.h"
#include "effect/scene/qmx_particle_records.h"

inline constexpr uint32_t QMX_NODE_TYPE_PARTICLE = 101;

struct QmxInfoVector {
    float x, y, z;
    uint32_t unread;
};
static_assert(sizeof(QmxInfoVector) == 16);

struct _qdtParticleInfo {
    QmxInfoVector velocityEnd;          // 0
    QmxInfoVector velocityStart;        // 16
    QmxInfoVector accelerationEnd;      // 32
    QmxInfoVector accelerationStart;    // 48
    QmxInfoVector companionOffsetEnd;   // 64
    QmxInfoVector companionOffsetStart; // 80
    int32_t drawMode;                   // 96
    int32_t coordinateMode;             // 100
    int32_t emissionShape;              // 104
    float shape1;                       // 108
    float shape2;                       // 112
    float shape3;                       // 116
    int32_t maximumParticles;           // 120
    uint32_t initialEmission;           // 124
    float interval;                     // 128
    float intervalStart;                // 132
    int32_t burstCount;                 // 136
    int32_t burstCountStart;            // 140
    int32_t endMode;                    // 144
    float endLimit;                     // 148
    float width;                        // 152
    float widthStart;                   // 156
    float height;                       // 160
    float heightStart;                  // 164
    int32_t prewarmSteps;               // 168
    int32_t deathMode;                  // 172
    float limit;                        // 176
    float limitStart;                   // 180
    int32_t angleEnd;                   // 184
    int32_t angleStart;                 // 188
    int32_t spinEnd;                    // 192
    int32_t spinStart;                  // 196
    int32_t velocityAligned;            // 200
    int32_t scaleByNode;                // 204
    int32_t radialVelocity;             // 208
    float drag;                         // 212
    int32_t companionCount;             // 216
};
static_assert(sizeof(_qdtParticleInfo) == 220);
static_assert(offsetof(_qdtParticleInfo, drawMode) == 96);
static_assert(offsetof(_qdtParticleInfo, companionCount) == 216);

class QdtParticle : public QdtDrawable {
public:
    QdtParticle(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                const QmxMakeParams* parameters);
    ~QdtParticle() override;

    static uint32_t TypeId() { return QMX_NODE_TYPE_PARTICLE; }
    static QmxQuimbel* Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                              const void* parameters) {
        return QdtCreateNode<QdtParticle>(parent, control, record, parameters);
    }

    uint32_t GetType() override { return QMX_NODE_TYPE_PARTICLE; }
    void Update(QmxQuimbel* parent) override;
    void Draw(QmxQuimbel* parent, QmxQuimbelSortManager* sorter, int32_t passCode) override;
    const char* GetName() override { return "Particle"; }
    int32_t GetBatchVertexCount() override { return m_EntriesWritten * 6; }

    void SetEmission(uint32_t on, int32_t count);
    // The vertex list of emission shape 10 (4 floats per vertex, x, y, z used); kept, not copied.
    void SetEmitterVertices(const QmxVector* vertices, int32_t count);

    int32_t GetLiveCount() const { return m_LiveCount; }
    int32_t GetEmittedCount() const { return m_EmittedCount; }
    int32_t GetEntriesWritten() const { return m_EntriesWritten; }
    int32_t GetPoolSize() const { return m_PoolSize; }
    int32_t GetCapacity() const { return m_Capacity; }
    float GetCurrentInterval() const { return m_Interval; }
    const _qdtParticleItem* GetLiveHead() const { return m_LiveHead; }
    const QmxParticleQuad* GetQuads() const { return m_Quads; }
    const QmxParticlePoint* GetPoints() const { return m_Points; }

private:
    bool Build();
    void FreeBuffers();
    void StepParticles(float dt);
    void SweepDead();
    bool EndAllows() const;
    bool CanEmit(float dt) const;
    int32_t RecordBurst() const;
    float NextInterval() const;
    int32_t EmitOne();
    QmxVector EmissionOffset();
    void BuildDrawData();
    int32_t ScreenVelocityAngle(const _qdtParticleItem& p) const;
    void Prewarm();

    const _qdtParticleInfo* m_Info = nullptr;
    QmxParticleQuad* m_Quads = nullptr;
    QmxParticlePoint* m_Points = nullptr;
    _qdtParticleItem* m_Pool = nullptr;
    _qdtParticleItem* m_LiveHead = nullptr;
    _qdtParticleItem* m_FreeHead = nullptr;
    EscMaterial* m_Material = nullptr;
    const QmxVector* m_Vertices = nullptr;
    int32_t m_VertexCount = 0;
    int32_t m_EntriesWritten = 0;
    int32_t m_PoolSize = 0;
    int32_t m_Capacity = 0;
    int32_t m_LiveCount = 0;
    int32_t m_EmittedCount = 0;
    float m_Elapsed = 0.0f;
    float m_Timer = 0.0f;
    float m_Interval = 0.0f;
    float m_Accumulator = 0.0f;
    int32_t m_DragEnabled = 0;
};
