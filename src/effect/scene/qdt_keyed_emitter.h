// QdtKeyedEmitter: what the keyed 3D and 2D particle emitters (types 205, 209) share. A particle
// is described by the record's key lists: colour and size keys over its life, motion channels,
// a speed curve scaling the motion, an emitter-wide drift path and texture cells. Random values
// come from the runtime generator (random mode 0) or from the noise table at a per-node seed
// plus a fixed offset per value (modes 1 and 2), so a seeded emitter repeats its pattern.
//
// Both type records are read through one view of their common fields; the node types supply the
// emission shapes, the velocity-aligned angle and their own drawing.
#pragma once

#include <cstdint>

#include "effect/scene/qdt_drawable.h"
#include "effect/scene/qdt_particle2_records.h"

class QmxQdtDynamicPrimitive;

inline constexpr uint32_t QMX_PARTICLE2_DEAD = 0x1;
inline constexpr uint32_t QMX_PARTICLE2_KEY_ENTERED = 0x10000;

// One channel's values drawn for a particle: the value, the wave period and three phases.
struct QdtParticle2ChannelValue {
    QmxVector value;
    float wavePeriod;
    float phase[3];  // degrees
};

// One particle of a keyed emitter's pool. The 2D emitter keeps whole sizes in the half-size fields.
struct _qdtParticle2Item {
    QmxVector position;
    uint32_t colour;  // final
    float halfWidth, halfHeight;
    float uLeft, vTop, uRight, vBottom;
    int32_t angle;
    QmxVector sortPosition;  // view space, for the depth sort
    QmxVector displacement;  // accumulated motion
    QmxVector startOffset;
    _qdtParticle2Item* previous;
    _qdtParticle2Item* next;
    QdtParticle2ChannelValue* channels;
    QmxVector* companions;
    float baseHalfWidth, baseHalfHeight;
    float age;
    int32_t spin;
    uint32_t keyColour, previousKeyColour;
    float colourTime;
    int32_t colourKey;
    float sizeFactors[4];  // width, previous width, height, previous height
    float sizeTime;
    int32_t sizeKey;
    float cellTime;
    int32_t cell;
    float speedTime;
    int32_t speedKey;
    int32_t pair;
    uint32_t flags;
    int32_t poolIndex;
};
using _qdt2DParticle2Item = _qdtParticle2Item;

// The fields both keyed records share.
struct QdtKeyedRecord {
    int32_t colourKeyCount = 0;
    const _qdtParticle2ColorKey* colourKeys = nullptr;
    int32_t sizeKeyCount = 0;
    const _qdtParticle2SizeKey* sizeKeys = nullptr;
    int32_t channelCount = 0;
    const _qdtParticle2Channel* channels = nullptr;
    int32_t pathKeyCount = 0;
    const _qdtParticle2PathKey* pathKeys = nullptr;
    int32_t speedKeyCount = 0;
    const _qdtParticle2SpeedKey* speedKeys = nullptr;
    int32_t emissionShape = 0;
    float shape1 = 0, shape2 = 0, bulge = 0, pathStep = 0;
    int32_t coordinateMode = 0, randomMode = 0, maximumParticles = 0;
    uint32_t initialEmission = 0;
    int32_t prewarmUpdates = 0;
    float interval = 0, intervalStart = 0;
    int32_t burstCount = 0, burstCountStart = 0, endMode = 0;
    float endLimit = 0;
    int32_t deathMode = 0;
    float deathLimit = 0;
    float width = 0, widthStart = 0, height = 0, heightStart = 0;
    int32_t angleEnd = 0, angleStart = 0, spinEnd = 0, spinStart = 0;
    int32_t velocityAligned = 0, colourBlendMode = 0, colourKeysLoop = 0, scaleByNode = 0, sizeKeysLoop = 0;
    int32_t cellColumns = 0, cellRows = 0, cellMode = 0, lastCell = 0;
    float framesPerCell = 0;
    int32_t cellsLoop = 0, speedKeysLoop = 0, companionCount = 0;
    QmxVector companionEnd{}, companionStart{};
};

QdtKeyedRecord QdtKeyedRecordOf(const _qdtParticle2Info& info);
QdtKeyedRecord QdtKeyedRecordOf(const _qdt2DParticle2Info& info);

// How the two node types differ inside the shared steps.
struct QdtKeyedForm {
    float sizeScale;          // 0.5: the 3D record's sizes are full, its particles keep halves
    bool channelZ;            // channels draw z (the 2D emitter's z is 0)
    int32_t angleSeedOffset;  // s + this for the angle, + 1 for the spin
    bool halfRate;            // the pool doubles and bursts halve on half-rate nodes
};

class QdtKeyedEmitter : public QdtDrawable {
public:
    QdtKeyedEmitter(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                    const QmxMakeParams* parameters);
    ~QdtKeyedEmitter() override;

    // Tiny-data slot 0 (unsigned switch; 2: bursts of slot 1) and slot 1.
    void SetEmission(uint32_t on, int32_t count);
    // The vertex list of emission shape 10 (x, y, z of 4 floats each); kept, not copied.
    void SetEmitterVertices(const QmxVector* vertices, int32_t count);

    // The record's random values: runtime generator (mode 0), noise table at index (1, 2), else 0.
    float RandRange(int32_t index, float start, float end) const;
    int32_t RandIntRange(int32_t index, int32_t start, int32_t end) const;
    // 0 in mode 0; the sibling number (1) or the truncated birth time (2) plus the anchor argument.
    int32_t SeedBase() const;
    // s + k, wrapping instead of overflowing (the noise table reads the low byte only).
    static int32_t Seed(int32_t s, int32_t k) {
        return static_cast<int32_t>(static_cast<uint32_t>(s) + static_cast<uint32_t>(k));
    }

    const _qdtParticle2Item* GetLiveHead() const { return m_LiveHead; }
    const _qdtParticle2Item* GetPool() const { return m_Pool; }
    int32_t GetLiveCount() const;
    int32_t GetPoolSize() const { return m_PoolSize; }
    int32_t GetEmittedCount() const { return m_EmittedCount; }
    int32_t GetLastCell() const { return m_LastCell; }
    float GetFramesPerCell() const { return m_FramesPerCell; }
    float GetCurrentInterval() const { return m_Interval; }
    QmxQdtDynamicPrimitive* GetBatch() const { return m_Batch; }

protected:
    // Construction shared by both types; false fails the node (the caller releases).
    bool BuildKeyed(const QdtKeyedRecord& record, const QdtKeyedForm& form);
    void ReleaseKeyed();
    // The end of a node type's construction: fails the node, or runs the prewarm updates.
    void CompleteBuild(bool built);
    // One update's particle work: sweep, particles, emission.
    void StepKeyed();
    void Prewarm();
    bool IsHalfRate() const;

    // The start offset of shape values other than the shared ones; false leaves it zero.
    virtual QmxVector StartOffset(int32_t s, int32_t i, _qdtParticle2Item* p) = 0;
    virtual int32_t VelocityAngle(const QmxVector& position, const QmxVector& motion) const = 0;
    // Per update before the particles (the 3D pair drift), and its share for one particle.
    virtual void BeforeParticles() {}
    virtual QmxVector PairDrift(const _qdtParticle2Item&) const { return QmxVector{}; }
    // Offsets drawn per emission (3D); the 2D type draws them once at construction.
    virtual void DrawCompanions(_qdtParticle2Item*) {}

    // A random unit direction from s+7, s+8, s+9 (normalised unless its squared length is 0 or 1).
    QmxVector RandomDirection(int32_t s) const;
    // Shape 10: the next vertex of the list plus a random direction times a radius from start
    // to end (s+10); zero without a list.
    QmxVector VertexOffset(int32_t s, float radiusStart, float radiusEnd);
    const QmxVector& ShapeHistory(int32_t k) const { return m_History[k]; }
    int32_t GetHistoryCount() const { return m_HistoryCount; }

    const QdtKeyedRecord& Keyed() const { return m_Keyed; }
    _qdtParticle2Item* Pool() const { return m_Pool; }
    _qdtParticle2Item* LiveHead() const { return m_LiveHead; }
    void SetLiveHead(_qdtParticle2Item* head) { m_LiveHead = head; }
    EscMaterial* Material() const { return m_Material; }
    EscTexture* Texture() const { return m_Texture; }

private:
    bool AllocPool(int64_t size);
    bool ReadyPath(int32_t seed);
    void SweepDead();
    void UpdateParticles(int32_t seed);
    void StepParticle(_qdtParticle2Item* p, float dt, const QmxVector& drift);
    void EmitStep(int32_t seed);
    bool CanEmit(float dt);
    int32_t EmitOne(int32_t s, int32_t i, int32_t n);
    void DrawChannels(int32_t s, _qdtParticle2Item* p, QmxVector* motion) const;
    void PlaceAlongPath(int32_t i, int32_t n, QmxVector* offset) const;
    QmxVector StepPath(int32_t seed, float dt);
    void NewPathValue(int32_t seed);
    void StartColour(_qdtParticle2Item* p) const;
    void StepColour(_qdtParticle2Item* p) const;
    void EvalColourKey(const _qdtParticle2ColorKey& key, _qdtParticle2Item* p) const;
    void StartSize(_qdtParticle2Item* p) const;
    void StepSize(_qdtParticle2Item* p) const;
    void StepCell(_qdtParticle2Item* p) const;
    void SetCellRectangle(_qdtParticle2Item* p) const;
    float SpeedFactor(_qdtParticle2Item* p) const;

    QdtKeyedRecord m_Keyed;
    QdtKeyedForm m_Form{0.5f, true, 18, true};
    EscMaterial* m_Material = nullptr;
    EscTexture* m_Texture = nullptr;
    _qdtParticle2Item* m_Pool = nullptr;
    _qdtParticle2Item* m_LiveHead = nullptr;
    _qdtParticle2Item* m_FreeHead = nullptr;
    QmxVector* m_PathValues = nullptr;
    QmxVector m_History[3] = {};  // current, previous, older
    QmxVector m_Bulge{};
    QmxVector m_LastDrift{};
    const QmxVector* m_Vertices = nullptr;
    int32_t m_VertexCount = 0;
    int32_t m_HistoryCount = 0;
    int32_t m_PathKey = 0;
    int32_t m_LastCell = 0;
    int32_t m_Columns = 1;
    int32_t m_Rows = 1;
    int32_t m_EmittedCount = 0;
    int32_t m_PoolSize = 0;
    float m_Elapsed = 0.0f;
    float m_Timer = 0.0f;
    float m_PathTime = 0.0f;
    float m_Accumulator = 0.0f;
    float m_Interval = 0.0f;
    float m_HalfWidth = 0.0f, m_HalfWidthStart = 0.0f, m_HalfHeight = 0.0f, m_HalfHeightStart = 0.0f;
    float m_FramesPerCell = 0.0f;
    float m_InverseColumns = 1.0f, m_InverseRows = 1.0f;
    float m_DeathLimitSq = 0.0f;
    uint32_t m_MaterialColour = 0xFFFFFFFFu;
    float m_ScaleX = 1.0f, m_ScaleY = 1.0f;
    QmxQdtDynamicPrimitive* m_Batch = nullptr;
};

// The arrays a keyed record points to, each as (offset, bytes); false for a negative count.
bool QdtKeyedArraysHeld(uint32_t typeId, const void* record, QdtHeldCheck held, void* context);
