// QdtLine (node type 108, "Line"): emits strands at a fixed interval from an emitter shape. A
// strand's head moves with its own velocity and acceleration, the rest follows the head's past
// positions, and each strand is drawn as a camera-facing ribbon coloured by a curve over its age.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/core/qmx_vector.h"
#include "effect/scene/qdt_drawable.h"
#include "framework/memory/ptr32.h"

class QmxDynamicPrimitive;
class QmxQdtDynamicPrimitive;

inline constexpr uint32_t QMX_NODE_TYPE_LINE = 108;

struct _qdtLineColorKey {
    float duration;   // from the previous key; the first key's only adds to the curve length
    uint32_t colour;  // ARGB
};
static_assert(sizeof(_qdtLineColorKey) == 8);

struct _qdtLineInfo {
    uint32_t colorKeyCount;            // 0x00
    Ptr32<_qdtLineColorKey> colorKeys; // 0x04
    int32_t copied;                    // 0x08
    int32_t points;                    // 0x0c
    int32_t emitterShape;              // 0x10
    float origin[3];                   // 0x14
    int32_t coordinateMode;            // 0x20
    int32_t cameraRelative;            // 0x24
    float radius;                      // 0x28
    float radiusMin;                   // 0x2c
    float radiusMax;                   // 0x30
    float box[3];                      // 0x34
    uint32_t unread40;                 // 0x40
    float width;                       // 0x44
    float emissionTime;                // 0x48
    float interval;                    // 0x4c
    int32_t strandsPerEmission;        // 0x50
    float life;                        // 0x54
    uint32_t unread58;                 // 0x58
    int32_t velocityMode;              // 0x5c
    float velocityMin[3];              // 0x60
    uint32_t unread6c;                 // 0x6c
    float velocityMax[3];              // 0x70
    uint32_t unread7c;                 // 0x7c
    float speedMin;                    // 0x80
    float speedMax;                    // 0x84
    float accelerationMin[3];          // 0x88
    uint32_t unread94;                 // 0x94
    float accelerationMax[3];          // 0x98
    uint32_t unreadA4;                 // 0xa4
    float velocityRate;                // 0xa8
    int32_t scaleClamp;                // 0xac
    int32_t colorLoop;                 // 0xb0
};
static_assert(sizeof(_qdtLineInfo) == 180);
static_assert(offsetof(_qdtLineInfo, width) == 0x44);
static_assert(offsetof(_qdtLineInfo, velocityMode) == 0x5c);
static_assert(offsetof(_qdtLineInfo, accelerationMax) == 0x98);
static_assert(offsetof(_qdtLineInfo, colorLoop) == 0xb0);

// One strand (work heap) with its history block (points entries, also from the work heap).
struct _qdtLineItem {
    _qdtLineItem* prev;
    _qdtLineItem* next;
    int32_t dead;
    int32_t points;
    QmxVector* history;  // points entries, entry 0 the head
    int32_t copied;
    QmxQuimbel* owner;
    QmxVector acceleration;
    QmxVector velocity;
    float age;
    float life;
    float rate;
    int32_t clamp;
    float halfWidth;

    void Step(float dt);
};

class QdtLine : public QdtDrawable {
public:
    QdtLine(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
            const QmxMakeParams* parameters);
    ~QdtLine() override;

    static uint32_t TypeId() { return QMX_NODE_TYPE_LINE; }
    static QmxQuimbel* Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                              const void* parameters) {
        return QdtCreateNode<QdtLine>(parent, control, record, parameters);
    }

    uint32_t GetType() override { return QMX_NODE_TYPE_LINE; }
    void Update(QmxQuimbel* parent) override;
    void Draw(QmxQuimbel* parent, QmxQuimbelSortManager* sorter, int32_t passCode) override;
    const char* GetName() override { return "Line"; }
    int32_t GetBatchVertexCount() override;

    // The curve colour at age t multiplied by the material colour.
    uint32_t EvalColor(float t) const;
    bool EmitStrand();
    void SweepStrands();

    const _qdtLineItem* GetStrands() const { return m_Strands; }
    int32_t GetLiveCount() const { return m_LiveCount; }
    float GetCurveLength() const { return m_CurveLength; }

private:
    QmxVector EmitterOrigin() const;
    QmxVector StartPoint(const QmxVector& origin) const;
    QmxVector StartVelocity(const QmxVector& start, const QmxVector& origin) const;
    void DrawRibbon(QmxDynamicPrimitive* strip, const _qdtLineItem& strand, const QmxVector& view) const;
    void FreeStrand(_qdtLineItem* strand);

    const _qdtLineInfo* m_Info = nullptr;
    const _qdtLineColorKey* m_Keys = nullptr;
    EscMaterial* m_Material = nullptr;
    QmxQdtDynamicPrimitive* m_Primitive = nullptr;
    _qdtLineItem* m_Strands = nullptr;
    float m_EmissionTimer = 0.0f;
    float m_Elapsed = 0.0f;
    int32_t m_LiveCount = 0;
    float m_CurveLength = 0.0f;
};
