// Qdt2DParticle (node type 201, "2D Particle"): the screen-space particle emitter. Particles
// live in pixels (y downwards) at one depth, move in the screen plane and are drawn as rotated
// rectangles through the node's own screen-space batch.
//
// _qdt2DParticleInfo (172 bytes, read in place):
//     0 coordinate mode (2, 3: emission through the world matrix, drawn without its translation)
//     4 emission shape (0 ring, 2 rectangle)   8 S1   12 S2   16 maximum particles
//    20 interval   24 interval start (< 0 fixed)   28 burst count   32 burst count start (< 0 fixed)
//    36 end mode (1 count, 2 time)   40 end limit   44 width   48 width start (< 0 fixed)
//    52 height (< 0 the width)   56 height start (< 0 fixed)   60 prewarm steps   64 death mode
//    68 limit   72 limit start (< -100000 fixed)   76 angle end   80 angle start   84 spin end
//    88 spin start   92 velocity aligned   96 scale by node   100 depth   104 radial velocity
//   108 velocity end x   112 velocity end y   (116, 120 unread)   124 velocity start x
//   128 velocity start y   (132, 136 unread)   140 acceleration along velocity   144 stop at reversal
//   148 acceleration end x   152 acceleration end y   (156, 160 unread)   164 acceleration start x
//   168 acceleration start y
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/scene/qdt_drawable.h"
#include "effect/scene/qmx_particle_records.h"

class QmxQdtDynamicPrimitive;

inline constexpr uint32_t QMX_NODE_TYPE_2D_PARTICLE = 201;

struct _qdt2DParticleInfo {
    int32_t coordinateMode;     // 0
    int32_t emissionShape;      // 4
    float shape1;               // 8
    float shape2;               // 12
    int32_t maximumParticles;   // 16
    float interval;             // 20
    float intervalStart;        // 24
    int32_t burstCount;         // 28
    int32_t burstCountStart;    // 32
    int32_t endMode;            // 36
    float endLimit;             // 40
    float width;                // 44
    float widthStart;           // 48
    float height;               // 52
    float heightStart;          // 56
    int32_t prewarmSteps;       // 60
    int32_t deathMode;          // 64
    float limit;                // 68
    float limitStart;           // 72
    int32_t angleEnd;           // 76
    int32_t angleStart;         // 80
    int32_t spinEnd;            // 84
    int32_t spinStart;          // 88
    int32_t velocityAligned;    // 92
    int32_t scaleByNode;        // 96
    float depth;                // 100
    int32_t radialVelocity;     // 104
    float velocityEndX;         // 108
    float velocityEndY;         // 112
    uint32_t unread116[2];      // 116
    float velocityStartX;       // 124
    float velocityStartY;       // 128
    uint32_t unread132[2];      // 132
    int32_t alongVelocity;      // 140
    int32_t stopAtReversal;     // 144
    float accelerationEndX;     // 148
    float accelerationEndY;     // 152
    uint32_t unread156[2];      // 156
    float accelerationStartX;   // 164
    float accelerationStartY;   // 168
};
static_assert(sizeof(_qdt2DParticleInfo) == 172);
static_assert(offsetof(_qdt2DParticleInfo, depth) == 100);
static_assert(offsetof(_qdt2DParticleInfo, alongVelocity) == 140);
static_assert(offsetof(_qdt2DParticleInfo, accelerationStartY) == 168);

class Qdt2DParticle : public QdtDrawable {
public:
    Qdt2DParticle(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                  const QmxMakeParams* parameters);
    ~Qdt2DParticle() override;

    static uint32_t TypeId() { return QMX_NODE_TYPE_2D_PARTICLE; }
    static QmxQuimbel* Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                              const void* parameters) {
        return QdtCreateNode<Qdt2DParticle>(parent, control, record, parameters);
    }

    uint32_t GetType() override { return QMX_NODE_TYPE_2D_PARTICLE; }
    void Update(QmxQuimbel* parent) override;
    void Draw(QmxQuimbel* parent, QmxQuimbelSortManager* sorter, int32_t passCode) override;
    float GetCameraDistanceSq(const QmxCameraRecord*) override { return GetDepth(); }
    float GetCameraDepthSq(const QmxCameraRecord*) override { return GetDepth(); }
    const char* GetName() override { return "2D Particle"; }

    void SetEmission(int32_t on) { m_Emission = on; }
    float GetDepth() const { return m_Info != nullptr ? -m_Info->depth : 0.0f; }

    int32_t GetLiveCount() const { return m_LiveCount; }
    int32_t GetEmittedCount() const { return m_EmittedCount; }
    int32_t GetEntriesWritten() const { return m_EntriesWritten; }
    const _qdt2DParticleItem* GetLiveHead() const { return m_LiveHead; }
    const QmxParticleQuad* GetQuads() const { return m_Quads; }

private:
    bool Build();
    void StepOne(_qdt2DParticleItem* p, float dt);
    bool IsEnded() const;
    int32_t RecordBurst() const;
    float NextInterval() const;
    int32_t EmitOne();
    void BuildDrawData();
    void WriteVertices();
    void Prewarm();

    QmxParticleQuad* m_Quads = nullptr;
    _qdt2DParticleItem* m_Pool = nullptr;
    _qdt2DParticleItem* m_LiveHead = nullptr;
    _qdt2DParticleItem* m_FreeHead = nullptr;
    EscMaterial* m_Material = nullptr;
    EscTexture* m_Texture = nullptr;
    const _qdt2DParticleInfo* m_Info = nullptr;
    int32_t m_EntriesWritten = 0;
    int32_t m_LiveCount = 0;
    int32_t m_EmittedCount = 0;
    float m_Elapsed = 0.0f;
    float m_Timer = 0.0f;
    float m_Accumulator = 0.0f;
    float m_Interval = 0.0f;
    int32_t m_Emission = 1;
    QmxQdtDynamicPrimitive* m_Batch = nullptr;
    int32_t m_VerticesPerParticle = 6;
};
