// QdtLocusFlag (node type 102, "Locus Flag"): a sheet trailing behind two moving points. Each edge
// is a point given relative to this node or to another node of the tree; once per time unit both
// points go into their own histories, and every frame both are resampled into ring points,
// optionally spread apart, and drawn as one strip whose long sides are the two tracks. The belt
// state of tiny-data slot 0 (QdtLocusBelt) governs the flag the same way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/core/qmx_vector.h"
#include "effect/scene/qdt_drawable.h"

class QmxInterpolationKBSpline;
class QmxQdtDynamicPrimitive;

inline constexpr uint32_t QMX_NODE_TYPE_LOCUS_FLAG = 102;

struct _qdtLocusFlagEdge {
    int32_t referenceKind;    // 0x00 0 none, 1 parent, 2-4 search from this node, parent, root
    int32_t referenceId;      // 0x04
    int32_t translationOnly;  // 0x08
    int32_t partIndex;        // 0x0c
    int32_t spreadMode;       // 0x10 0 none, 1 linear, 2 sine
    float spreadAmount;       // 0x14
    float offset[3];          // 0x18
    uint32_t unread24;        // 0x24
    uint32_t colour;          // 0x28 ARGB
};
static_assert(sizeof(_qdtLocusFlagEdge) == 44);

struct _qdtLocusFlagInfo {
    int32_t interpolation;      // 0x00
    int32_t historyLength;      // 0x04 L
    int32_t segments;           // 0x08 S
    int32_t headAlpha;          // 0x0c
    int32_t tailAlpha;          // 0x10
    float textureLength;        // 0x14
    float cameraPull;           // 0x18
    _qdtLocusFlagEdge edgeA;    // 0x1c
    _qdtLocusFlagEdge edgeB;    // 0x48
    int32_t distanceTexturing;  // 0x74
};
static_assert(sizeof(_qdtLocusFlagInfo) == 120);
static_assert(offsetof(_qdtLocusFlagInfo, edgeB) == 0x48);
static_assert(offsetof(_qdtLocusFlagInfo, distanceTexturing) == 0x74);

struct QmxFlagEdge {
    QmxVector a;
    QmxVector b;
    float u;
    uint32_t colourA;
    uint32_t colourB;
    uint32_t baseA;
    uint32_t baseB;
};
static_assert(sizeof(QmxFlagEdge) == 52);

class QdtLocusFlag : public QdtDrawable {
public:
    QdtLocusFlag(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                 const QmxMakeParams* parameters);
    ~QdtLocusFlag() override;

    static uint32_t TypeId() { return QMX_NODE_TYPE_LOCUS_FLAG; }
    static QmxQuimbel* Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                              const void* parameters) {
        return QdtCreateNode<QdtLocusFlag>(parent, control, record, parameters);
    }

    uint32_t GetType() override { return QMX_NODE_TYPE_LOCUS_FLAG; }
    void Update(QmxQuimbel* parent) override;
    void Draw(QmxQuimbel* parent, QmxQuimbelSortManager* sorter, int32_t passCode) override;
    const char* GetName() override { return "Locus Flag"; }
    int32_t GetBatchVertexCount() override;

    // The edge's point this frame; false when its reference cannot be reached (no point).
    bool EdgePoint(const _qdtLocusFlagEdge& edge, QmxVector* out);

    const QmxVector* GetHistory(int edge) const { return edge == 0 ? m_HistoryA : m_HistoryB; }
    const QmxFlagEdge* GetEdges() const { return m_Edges; }
    int32_t GetValidCount() const { return m_Valid; }
    int32_t GetRingCount() const { return m_RingCount; }
    float GetScroll() const { return m_Scroll; }

private:
    bool Build();
    void Release();
    void Record(bool all);
    void BuildEdges();
    void Spread();
    void SetTextureCoordinates();

    const _qdtLocusFlagInfo* m_Info = nullptr;
    EscMaterial* m_Material = nullptr;
    EscTexture* m_Texture = nullptr;
    QmxVector* m_HistoryA = nullptr;
    QmxVector* m_HistoryB = nullptr;
    QmxVector* m_RingA = nullptr;
    QmxVector* m_RingB = nullptr;
    QmxInterpolationKBSpline* m_SplineA = nullptr;
    QmxInterpolationKBSpline* m_SplineB = nullptr;
    QmxMatrix m_Scratch{};
    int32_t m_Length = 0;
    int32_t m_Segments = 0;
    int32_t m_RingCount = 0;
    int32_t m_Valid = 0;
    float m_Accumulated = 0.0f;
    QmxQdtDynamicPrimitive* m_Primitive = nullptr;
    QmxFlagEdge* m_Edges = nullptr;
    float m_VA = 0.0f;
    float m_VB = 1.0f;
    float m_Scroll = 0.0f;
};
