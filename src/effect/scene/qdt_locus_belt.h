// QdtLocusBelt (node type 103, "Locus Belt"): a ribbon trailing behind the node. Once per time
// unit the node's position goes into a fixed-length history; every frame the history is resampled
// into ring points (linearly or along a spline), each ring point gets a left and a right edge point
// facing the camera, and the ribbon is drawn as one strip narrowing and fading toward the tail.
// Tiny-data slot 0 holds the belt state: 0 reset, 1 follow, 3 frozen, any other value release.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/core/qmx_vector.h"
#include "effect/scene/qdt_drawable.h"

class QmxInterpolationKBSpline;
class QmxQdtDynamicPrimitive;

inline constexpr uint32_t QMX_NODE_TYPE_LOCUS_BELT = 103;

struct _qdtLocusBeltInfo {
    int32_t spaceMode;           // 0x00 1: drawn with the draw matrix
    int32_t interpolation;       // 0x04 0 linear, 1 spline
    int32_t historyLength;       // 0x08 L
    int32_t segments;            // 0x0c S
    float headWidth;             // 0x10
    float tailWidth;             // 0x14
    int32_t headAlpha;           // 0x18
    int32_t tailAlpha;           // 0x1c
    float textureLength;         // 0x20
    float cameraPull;            // 0x24
    int32_t sideMode;            // 0x28
    int32_t distanceTexturing;   // 0x2c
};
static_assert(sizeof(_qdtLocusBeltInfo) == 48);
static_assert(offsetof(_qdtLocusBeltInfo, distanceTexturing) == 0x2c);

// Belt states in tiny-data slot 0 (any other value releases the trail).
inline constexpr int32_t QMX_BELT_RESET = 0;
inline constexpr int32_t QMX_BELT_FOLLOW = 1;
inline constexpr int32_t QMX_BELT_FROZEN = 3;

struct QmxBeltEdge {
    QmxVector left;
    QmxVector right;
    float u;
    uint32_t colour;
};
static_assert(sizeof(QmxBeltEdge) == 40);

class QdtLocusBelt : public QdtDrawable {
public:
    QdtLocusBelt(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                 const QmxMakeParams* parameters);
    ~QdtLocusBelt() override;

    static uint32_t TypeId() { return QMX_NODE_TYPE_LOCUS_BELT; }
    static QmxQuimbel* Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                              const void* parameters) {
        return QdtCreateNode<QdtLocusBelt>(parent, control, record, parameters);
    }

    uint32_t GetType() override { return QMX_NODE_TYPE_LOCUS_BELT; }
    void Update(QmxQuimbel* parent) override;
    void Draw(QmxQuimbel* parent, QmxQuimbelSortManager* sorter, int32_t passCode) override;
    const char* GetName() override { return "Locus Belt"; }
    int32_t IsBatchable() override { return 1; }
    int32_t GetBatchVertexCount() override;
    void AppendToBatch(void* batch) override;

    const QmxVector* GetHistory() const { return m_History; }
    const QmxVector* GetRing() const { return m_Ring; }
    const QmxBeltEdge* GetEdges() const { return m_Edges; }
    int32_t GetValidCount() const { return m_Valid; }
    int32_t GetRingCount() const { return m_RingCount; }
    int32_t GetVertexCount() const { return m_VertexCount; }
    float GetHeadHalfWidth() const { return m_HeadHalfWidth; }
    float GetScroll() const { return m_Scroll; }
    const QmxMatrix* GetDrawMatrix() const { return m_DrawMatrix; }

private:
    bool Build();
    void BuildEdges(float dt);
    void SetColours();
    void SetTextureCoordinates();
    int32_t State() const;

    const _qdtLocusBeltInfo* m_Info = nullptr;
    EscMaterial* m_Material = nullptr;
    EscTexture* m_Texture = nullptr;
    QmxQdtDynamicPrimitive* m_Primitive = nullptr;
    QmxVector* m_History = nullptr;
    QmxVector* m_Ring = nullptr;
    QmxBeltEdge* m_Edges = nullptr;
    QmxInterpolationKBSpline* m_Spline = nullptr;
    QmxMatrix* m_DrawMatrix = nullptr;
    QmxVector m_LastSide{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_Length = 0;
    int32_t m_Segments = 0;
    int32_t m_RingCount = 0;
    int32_t m_LargestVertexCount = 0;
    int32_t m_VertexCount = 0;
    int32_t m_Valid = 0;
    float m_HeadHalfWidth = 0.0f;
    float m_HalfWidthStep = 0.0f;
    float m_AlphaStep = 0.0f;
    float m_Accumulated = 0.0f;
    bool m_VertexCountChanged = false;
    float m_LeftV = 0.0f;
    float m_RightV = 1.0f;
    float m_Scroll = 0.0f;
};
