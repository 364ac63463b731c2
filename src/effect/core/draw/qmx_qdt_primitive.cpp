/*
 * Configures graphics primitives from a node and draws its vertices either alone or merged with
 * other nodes. The constructors take textures, render state and materials from the node; each
 * later draw binds the textures again. The dynamic class chooses its route in Begin: after 1 the
 * caller adds vertices and calls Draw, while the group route fills and draws everything itself and
 * returns 0. The other class holds its vertices in a wrapped primitive and chooses the route in
 * Draw. Both group routes walk the sort manager's open batch from this node onward and mark the
 * members they take as drawn.
 */
#include "effect/core/draw/qmx_qdt_primitive.h"

#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/qmx_heap.h"
#include "effect/scene/qmx_quimbel.h"
#include "effect/scene/qmx_quimbel_sort_manager.h"

namespace {

// Draw flags that always begin directly: screen space and 0x10.
constexpr uint32_t kQdtDirectFlags = QMX_DRAW_SCREEN | 0x10;

// Both conditions are needed, and callers ask only when no sort group was passed, since a group
// takes precedence over siblings.
bool QdtBatchesWithSiblings(QmxQuimbel* node) {
    return node->IsBatchable() != 0 && node->IsSiblingBatch() != 0;
}

}  // namespace

QmxQdtDynamicPrimitive::QmxQdtDynamicPrimitive(QmxQuimbel* node) : m_Node(node) {
    if (node == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    // Render state and materials are applied here once; Begin repeats only the texture binding.
    m_Textures = qmxbatch::TexturesOf(node);
    m_Primitive = new QmxDynamicPrimitive();
    if (m_Primitive == nullptr || m_Primitive->IsFailed()) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    qmxbatch::BindTextures(m_Textures, nullptr, m_Primitive);
    qmxbatch::Apply(qmxbatch::RenderStateOf(node), m_Primitive);
    qmxbatch::ApplyMaterials(node, m_Primitive);
}

// m_Node stays null, so Begin takes the direct route whatever group it is given.
QmxQdtDynamicPrimitive::QmxQdtDynamicPrimitive() {
    m_Primitive = new QmxDynamicPrimitive();
    if (m_Primitive == nullptr || m_Primitive->IsFailed()) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    qmxbatch::Apply(qmxbatch::RenderStateOf(nullptr), m_Primitive);
}

QmxQdtDynamicPrimitive::~QmxQdtDynamicPrimitive() {
    delete m_Primitive;
}

int32_t QmxQdtDynamicPrimitive::Begin(QmxQuimbelSortManager* group, uint32_t format, int32_t vertexCount,
                                      uint32_t drawFlags, uint32_t kind, const D3DXMATRIX* world, uint8_t spare) {
    if (IsFailed() || m_Primitive == nullptr) return 0;
    m_Format = format;
    qmxbatch::BindTextures(m_Textures, m_Node, m_Primitive);
    // The null test must come before the batching tests below, which dereference m_Node.
    if (m_Node == nullptr || (drawFlags & kQdtDirectFlags) != 0)
        return DirectBegin(vertexCount, drawFlags, kind, world, spare);
    if (group == nullptr) {
        if (QdtBatchesWithSiblings(m_Node))
            return qmxbatch::DrawSiblingBatch(m_Node, m_Textures, format, drawFlags, kind, spare);
        return DirectBegin(vertexCount, drawFlags, kind, world, spare);
    }
    // The count includes this node, so 1 means it has no partner. A batchable node with count 3
    // goes to DrawGroup; with count 1 it begins directly.
    const int32_t count = group->CountBatchItems();
    if (m_Node->IsBatchable() != 0 && count > 1) return DrawGroup(group, count, drawFlags, kind, spare);
    return DirectBegin(vertexCount, drawFlags, kind, world, spare);
}

int32_t QmxQdtDynamicPrimitive::DirectBegin(int32_t vertexCount, uint32_t drawFlags, uint32_t kind,
                                            const D3DXMATRIX* world, uint8_t spare) {
    // Only the direct route sets the flag that Draw tests; DrawGroup draws the primitive itself
    // and leaves the flag alone.
    m_DrawPending = 1;
    return m_Primitive->Begin(m_Format, vertexCount, m_Textures.count, drawFlags, kind, world, spare);
}

// Collects the members first, because the primitive's Begin needs the total vertex count before
// anything is appended. Every path returns 0, so the caller adds no vertices of its own.
int32_t QmxQdtDynamicPrimitive::DrawGroup(QmxQuimbelSortManager* group, int32_t count, uint32_t drawFlags,
                                          uint32_t kind, uint8_t spare) {
    auto** nodes = static_cast<QmxQuimbel**>(
        QmxWorkAlloc(static_cast<uint32_t>(uint64_t(count) * sizeof(QmxQuimbel*)), 0, __FILE__, __LINE__));
    if (nodes == nullptr) return 0;
    int32_t stored = 0;
    uint64_t sum = 0;
    for (QmxQuimbel* member = m_Node; member != nullptr && stored < count;) {
        nodes[stored++] = member;
        const int32_t n = member->GetBatchVertexCount();
        // Counts of zero or less add nothing: 4, -1 and 6 sum to 10. The 64-bit sum is clamped
        // only when passed to Begin.
        if (n > 0) sum += static_cast<uint64_t>(n);
        // Leaves before fetching again, so no member is taken and marked drawn without a slot in
        // the array. A count of 3 makes two fetches.
        if (stored == count) break;
        // Still -1 after the call means no position was reported, so there is nothing to mark.
        int32_t cursor = -1;
        member = group->NextBatchItem(&cursor);
        if (cursor != -1) group->MarkDrawn(cursor);
    }
    // The world matrix is null here: one call covers several nodes, so the caller's matrix is not
    // applied.
    if (m_Primitive->Begin(m_Format, qmxbatch::ClampVertexSum(sum), m_Textures.count, drawFlags, kind, nullptr,
                           spare) != 0) {
        for (int32_t i = 0; i < stored; ++i) nodes[i]->AppendToBatch(m_Primitive);
        m_Primitive->Draw();
    }
    QmxWorkFree(nodes, __FILE__, __LINE__);
    return 0;
}

void QmxQdtDynamicPrimitive::Draw() {
    if (IsFailed() || m_Primitive == nullptr || m_DrawPending == 0) return;
    m_Primitive->Draw();
}

QmxQdtPrimitive::QmxQdtPrimitive(QmxQuimbel* node, uint32_t format, uint32_t vertexCount, uint32_t kind,
                                 uint32_t drawFlags)
    : m_Node(node), m_Format(format), m_VertexCount(vertexCount), m_DrawFlags(drawFlags), m_Kind(kind) {
    if (node == nullptr || vertexCount == 0) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_Textures = qmxbatch::TexturesOf(node);
    m_Primitive = new QmxPrimitive(format, vertexCount, m_Textures.count, kind, drawFlags);
    if (m_Primitive == nullptr || m_Primitive->IsFailed()) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    qmxbatch::BindTextures(m_Textures, nullptr, m_Primitive);
    qmxbatch::Apply(qmxbatch::RenderStateOf(node), m_Primitive);
    qmxbatch::ApplyMaterials(node, m_Primitive);
}

QmxQdtPrimitive::~QmxQdtPrimitive() {
    delete m_Primitive;
}

void QmxQdtPrimitive::Draw(QmxQuimbelSortManager* group, const D3DXMATRIX* world, int32_t value) {
    if (IsFailed() || m_Primitive == nullptr) return;
    // Screen-space draws are tested first and so never join a batch.
    if ((m_DrawFlags & QMX_DRAW_SCREEN) != 0) {
        qmxbatch::BindTextures(m_Textures, m_Node, m_Primitive);
        m_Primitive->Prepare();
        m_Primitive->DrawScreen(world, value);
        return;
    }
    if (group != nullptr && group->CountBatchItems() > 1 && m_Node->IsBatchable() != 0) {
        DrawGroup(group, value);
        return;
    }
    if (group == nullptr && QdtBatchesWithSiblings(m_Node)) {
        qmxbatch::DrawSiblingBatch(m_Node, m_Textures, m_Format, m_DrawFlags, m_Kind, static_cast<uint8_t>(value));
        return;
    }
    // Reached also when a group holds one item or the node is not batchable; siblings are
    // considered only without a group.
    qmxbatch::BindTextures(m_Textures, m_Node, m_Primitive);
    m_Primitive->Prepare();
    m_Primitive->Draw(world, value);
}

// Walks the group twice, once to size the batch and once to fill it. The vertices come from
// AppendToBatch into a temporary primitive, not from the wrapped one.
void QmxQdtPrimitive::DrawGroup(QmxQuimbelSortManager* group, int32_t value) {
    uint64_t sum = 0;
    group->ResetBatchCursor();
    for (QmxQuimbel* member = m_Node; member != nullptr; member = group->NextBatchItem(nullptr)) {
        const int32_t n = member->GetBatchVertexCount();
        if (n > 0) sum += static_cast<uint64_t>(n);
    }
    // The sizing pass used up the cursor without marking anything; rewinding lets the second pass
    // meet the same members.
    group->ResetBatchCursor();
    auto* batch = new QmxDynamicPrimitive();
    if (batch == nullptr) return;
    qmxbatch::BindTextures(m_Textures, m_Node, batch);
    qmxbatch::Apply(qmxbatch::RenderStateOf(m_Node), batch);
    if (batch->Begin(m_Format, qmxbatch::ClampVertexSum(sum), m_Textures.count, m_DrawFlags, m_Kind, nullptr,
                     static_cast<uint8_t>(value)) != 0) {
        QmxQuimbel* member = m_Node;
        while (member != nullptr) {
            member->AppendToBatch(batch);
            int32_t cursor = -1;
            member = group->NextBatchItem(&cursor);
            if (cursor != -1) group->MarkDrawn(cursor);
        }
        batch->Draw();
    }
    delete batch;
}
