// Node-bound primitives: QmxQdtPrimitive wraps a QmxPrimitive and QmxQdtDynamicPrimitive a
// QmxDynamicPrimitive, both configured from their node (texture and material essences, the
// node's own texture, blend mode and depth flags). They also decide whether the node's vertices
// draw alone or merged with like nodes into one call: a batch group the sort manager hands over,
// or the node's sibling group when the node data asks for it (flag 0x100).
//
// The batch group is the sort manager's open batch: CountBatchItems (the group's size, this node
// first), NextBatchItem (the others, with a cursor that starts at -1), MarkDrawn (releases a
// cursor position) and ResetBatchCursor (rewind).
#pragma once

#include <cstdint>

#include "effect/core/draw/qmx_node_batch.h"
#include "effect/core/qmx_base.h"
#include "platform/d3d9/d3dx_math.h"

class QmxDynamicPrimitive;
class QmxPrimitive;
class QmxQuimbel;
class QmxQuimbelSortManager;

class QmxQdtDynamicPrimitive : public QmxBase {
public:
    // Failed without a node or when the dynamic primitive cannot be made.
    explicit QmxQdtDynamicPrimitive(QmxQuimbel* node);
    // No node: blend mode 3, depth test and write on, spare value 32 (the text layout's form).
    QmxQdtDynamicPrimitive();
    ~QmxQdtDynamicPrimitive() override;
    QmxQdtDynamicPrimitive(const QmxQdtDynamicPrimitive&) = delete;
    QmxQdtDynamicPrimitive& operator=(const QmxQdtDynamicPrimitive&) = delete;

    // 1: the caller adds its vertices to GetPrimitive() and calls Draw. 0: nothing more to do
    // (failed, no room, or the vertices were drawn in a batch already).
    virtual int32_t Begin(QmxQuimbelSortManager* group, uint32_t format, int32_t vertexCount, uint32_t drawFlags,
                          uint32_t kind, const D3DXMATRIX* world, uint8_t spare);
    // Draws when a direct begin has happened.
    virtual void Draw();
    // The name the node types call the draw by.
    void End() { Draw(); }

    QmxDynamicPrimitive* GetPrimitive() const { return m_Primitive; }
    uint32_t GetTextureCount() const { return m_Textures.count; }
    QmxQuimbel* GetNode() const { return m_Node; }

private:
    int32_t DirectBegin(int32_t vertexCount, uint32_t drawFlags, uint32_t kind, const D3DXMATRIX* world,
                        uint8_t spare);
    int32_t DrawGroup(QmxQuimbelSortManager* group, int32_t count, uint32_t drawFlags, uint32_t kind, uint8_t spare);

    QmxQuimbel* m_Node = nullptr;
    qmxbatch::NodeTextures m_Textures;
    uint32_t m_Format = 0;
    uint32_t m_DrawPending = 0;
    uint32_t m_Reserved = 0;
    QmxDynamicPrimitive* m_Primitive = nullptr;
};

class QmxQdtPrimitive : public QmxBase {
public:
    // Failed without a node, with vertex count 0 or when the primitive fails.
    QmxQdtPrimitive(QmxQuimbel* node, uint32_t format, uint32_t vertexCount, uint32_t kind, uint32_t drawFlags);
    ~QmxQdtPrimitive() override;
    QmxQdtPrimitive(const QmxQdtPrimitive&) = delete;
    QmxQdtPrimitive& operator=(const QmxQdtPrimitive&) = delete;

    // The owner has filled the wrapped primitive's vertices (and may have set its draw range).
    void Draw(QmxQuimbelSortManager* group, const D3DXMATRIX* world, int32_t value);

    QmxPrimitive* GetPrimitive() const { return m_Primitive; }
    uint32_t GetTextureCount() const { return m_Textures.count; }

private:
    void DrawGroup(QmxQuimbelSortManager* group, int32_t value);

    QmxQuimbel* m_Node = nullptr;
    uint32_t m_Format = 0;
    uint32_t m_VertexCount = 0;
    uint32_t m_DrawFlags = 0;
    uint32_t m_Kind = 0;
    qmxbatch::NodeTextures m_Textures;
    QmxPrimitive* m_Primitive = nullptr;
};
