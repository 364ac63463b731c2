// QdtThunder (node type 105, "Thunder"): a lightning bolt. Keys (random positions between two
// bounds, optionally attached to another node or one of its parts) define the path; the path is cut
// into a fixed number of segments, every point is displaced at random at a flicker interval, and
// the bolt is drawn as a camera-facing strip. It grows in, holds, then shrinks away from its start.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/core/qmx_vector.h"
#include "effect/scene/qdt_drawable.h"
#include "framework/memory/ptr32.h"

class QmxDynamicPrimitive;
class QmxInterpolationKBSpline;
class QmxQdtDynamicPrimitive;

inline constexpr uint32_t QMX_NODE_TYPE_THUNDER = 105;

struct _qdtThunderKey {
    float boundA[3];         // 0x00
    uint32_t unread0c;       // 0x0c
    float boundB[3];         // 0x10 each axis QmxRandFloatRange(B, A)
    uint32_t unread1c;       // 0x1c
    int32_t referenceId;     // 0x20 >= 0 attaches the key to that node; -1 none
    int32_t searchStart;     // 0x24 0 this node, 1 the parent, 2 the root
    int32_t partIndex;       // 0x28 >= 0 the reference's sub-part matrix
    uint32_t colourA;        // 0x2c
    uint32_t colourB;        // 0x30
    float widthFactor;       // 0x34
    float widthFactorMin;    // 0x38 >= 0: QmxRandFloatRange(min, factor)
};
static_assert(sizeof(_qdtThunderKey) == 60);

struct _qdtThunderInfo {
    int32_t keyCount;              // 0x00 K >= 2
    Ptr32<_qdtThunderKey> keys;    // 0x04
    int32_t interpolation;         // 0x08 0 linear, 1 spline
    int32_t segments;              // 0x0c S
    float flickerInterval;         // 0x10
    float width;                   // 0x14
    float widthMin;                // 0x18
    int32_t pointedStart;          // 0x1c
    int32_t pointedEnd;            // 0x20
    float jitter;                  // 0x24
    int32_t pinStart;              // 0x28
    int32_t pinEnd;                // 0x2c
    float textureRepeat;           // 0x30
    float growTime;                // 0x34
    float holdTime;                // 0x38
    float shrinkTime;              // 0x3c
    float cameraOffset;            // 0x40
};
static_assert(sizeof(_qdtThunderInfo) == 68);
static_assert(offsetof(_qdtThunderInfo, cameraOffset) == 0x40);

struct QmxThunderPoint {
    QmxVector base;
    QmxVector displaced;
    float halfWidth;
    uint32_t colour;
    float widthFactor;
};
static_assert(sizeof(QmxThunderPoint) == 44);

inline constexpr int32_t QMX_THUNDER_GROW = 0;
inline constexpr int32_t QMX_THUNDER_HOLD = 1;
inline constexpr int32_t QMX_THUNDER_SHRINK = 2;
inline constexpr int32_t QMX_THUNDER_DONE = 3;

class QdtThunder : public QdtDrawable {
public:
    QdtThunder(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
               const QmxMakeParams* parameters);
    ~QdtThunder() override;

    static uint32_t TypeId() { return QMX_NODE_TYPE_THUNDER; }
    static QmxQuimbel* Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                              const void* parameters) {
        return QdtCreateNode<QdtThunder>(parent, control, record, parameters);
    }

    uint32_t GetType() override { return QMX_NODE_TYPE_THUNDER; }
    void Update(QmxQuimbel* parent) override;
    void Draw(QmxQuimbel* parent, QmxQuimbelSortManager* sorter, int32_t passCode) override;
    const char* GetName() override { return "Thunder"; }
    int32_t IsBatchable() override { return 1; }
    int32_t GetBatchVertexCount() override;
    void AppendToBatch(void* batch) override { AppendStrip(static_cast<QmxDynamicPrimitive*>(batch)); }

    void BuildPoints(bool all);
    void BuildWidths();
    void UpdateColors();
    void Jitter(float dt);
    void AppendStrip(QmxDynamicPrimitive* batch);

    const QmxThunderPoint* GetPoints() const { return m_Points; }
    int32_t GetPointCount() const { return m_PointCount; }
    int32_t GetPhase() const { return m_Phase; }
    int32_t GetVisibleCount() const { return m_VisibleCount; }
    int32_t GetVisibleStart() const { return m_VisibleStart; }
    bool Regenerates() const { return m_Regenerate; }

private:
    // The key's random position (drawn now), brought into this node's frame when attached.
    QmxVector KeyPosition(int32_t k);
    bool KeyReference(const _qdtThunderKey& key, QmxVector* position);
    void StepPhase(float dt);
    float RandomHalfWidth() const;
    // Visits the strip's vertices in order (position, colour, u, v).
    template <class Visit>
    void WriteStrip(Visit&& visit) const;

    const _qdtThunderInfo* m_Info = nullptr;
    const _qdtThunderKey* m_Keys = nullptr;
    EscMaterial* m_Material = nullptr;
    EscTexture* m_Texture = nullptr;
    QmxThunderPoint* m_Points = nullptr;
    QmxInterpolationKBSpline* m_Spline = nullptr;
    QmxQdtDynamicPrimitive* m_Primitive = nullptr;
    int32_t m_KeyCount = 0;
    int32_t m_Segments = 0;
    int32_t m_PointCount = 0;
    int32_t m_LargestCount = 0;
    int32_t m_VisibleCount = 0;
    int32_t m_VisibleStart = 0;
    int32_t m_Phase = QMX_THUNDER_HOLD;
    float m_FlickerTimer = -1.0f;
    float m_PhaseTimer = 0.0f;
    float m_Progress = 0.0f;
    float m_Rate = 0.0f;
    bool m_Regenerate = false;
    int32_t m_TipIndex[2] = {-1, -1};
    QmxVector m_Tip[2] = {};
};
