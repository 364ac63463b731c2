// QdtMultiPrimitive (node type 204, "Multi Primitive"): the vertices of its vertex essence drawn
// as one strip, batched with other nodes or directly at half-pixel-adjusted positions. The node
// feeds the essence the texture offset and the material colour; the draw reads the essence's
// private copy of the items, so the effect data stays as loaded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/scene/qdt_drawable.h"

class EscVertex;

inline constexpr uint32_t QMX_NODE_TYPE_MULTI_PRIMITIVE = 204;

struct _qdtMultiPrimitiveInfo {
    uint8_t pixelMode;  // 0 batched; nonzero pixel vertices, drawn directly; 2 also clamps z to -1
    uint8_t pad[3];
    int32_t vertexCount;  // 0: the essence's item count
};
static_assert(sizeof(_qdtMultiPrimitiveInfo) == 8);
static_assert(offsetof(_qdtMultiPrimitiveInfo, vertexCount) == 4);

class QdtMultiPrimitive : public QdtDrawable {
public:
    QdtMultiPrimitive(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                      const QmxMakeParams* parameters);
    ~QdtMultiPrimitive() override;

    static uint32_t TypeId() { return QMX_NODE_TYPE_MULTI_PRIMITIVE; }
    static QmxQuimbel* Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                              const void* parameters) {
        return QdtCreateNode<QdtMultiPrimitive>(parent, control, record, parameters);
    }

    uint32_t GetType() override { return QMX_NODE_TYPE_MULTI_PRIMITIVE; }
    void Update(QmxQuimbel* parent) override;
    void Draw(QmxQuimbel* parent, QmxQuimbelSortManager* sorter, int32_t passCode) override;
    const char* GetName() override { return "Multi Primitive"; }

    int32_t GetVertexCount() const { return m_VertexCount; }

private:
    const _qdtMultiPrimitiveInfo* m_Info = nullptr;
    EscVertex* m_Vertices = nullptr;
    EscMaterial* m_Material = nullptr;
    EscTexture* m_Texture = nullptr;
    int32_t m_VertexCount = 0;
    // The colour last given to the essence; -1 at first, so an all-white material gives none.
    uint32_t m_LastColour = 0xFFFFFFFFu;
};
