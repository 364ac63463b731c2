// The draw manager's drawing: immediate draws, the grouped flush of each queue and the node
// batches of the sort manager.
#include <cmath>
#include <cstdint>

#include "effect/core/draw/qmx_directx_device.h"
#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/draw/qmx_qdt_primitive.h"
#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_clock.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_math.h"
#include "effect/scene/qmx_matrix_inverse_affine.h"
#include "effect/scene/qmx_performance_analyzer.h"
#include "effect/scene/qmx_quimbel.h"
#include "effect/scene/qmx_quimbel_draw_manager.h"
#include "effect/scene/qmx_quimbel_internal.h"
#include "effect/scene/qmx_quimbel_sort_manager.h"

namespace {

constexpr uint32_t kDrawManagerFormatColour = 2;
constexpr uint32_t kDrawManagerFormatNormal = 4;
constexpr uint32_t kDrawManagerOptionsDirect = 16;
constexpr uint8_t kDrawManagerMode = 2;

// Depends on QmxMatrix having the memory layout of D3DXMATRIX, 16 floats row by row, since nothing
// is converted.
const D3DXMATRIX* AsDeviceMatrix(const QmxMatrix* m) {
    return reinterpret_cast<const D3DXMATRIX*>(m);
}

// M = item matrix x V: quad centres go straight to view space.
QmxMatrix ItemToView(const QmxMatrix& item, const QmxMatrix& view) {
    // PreMultiply works in place with its second argument applied first, so starting from a copy
    // of the view gives item x view. Swapping the two would apply the view before the item's own
    // placement.
    QmxMatrix m = view;
    qmx::scene::PreMultiply(&m, &item);
    return m;
}

// With a matrix, each point is handed over together with it for transforming; with null, the
// points go in as they are and the batch's world matrix has to place them.
void EmitPoints(QmxDynamicPrimitive* batch, const QmxParticlePoint* points, int32_t count, const QmxMatrix* m) {
    for (int32_t i = 0; i < count; ++i) {
        const QmxParticlePoint& p = points[i];
        batch->AddPCTTransformed(p.x, p.y, p.z, p.colour, 0.0f, 0.0f, m != nullptr ? AsDeviceMatrix(m) : nullptr);
    }
}

void EmitQuads(QmxDynamicPrimitive* batch, const QmxParticleQuad* quads, int32_t count, const QmxMatrix& m,
               const float* light) {
    for (int32_t i = 0; i < count; ++i) qmxdm::EmitQuad(batch, quads[i], m, light);
}

// The two passes of one queue's flush, repeated until every item is handled: choose the items of
// the first unhandled item's node data record, then draw them in queue order into one batch.
template <class Item, class CountOf, class BeginGroup, class EmitItem>
void FlushQueue(Item* items, int32_t count, CountOf countOf, BeginGroup beginGroup, EmitItem emitItem) {
    // Each item moves from queued to chosen to drawn. With items whose records are A, B, A, the
    // first round chooses items 0 and 2 and draws them as one batch, leaving handled at 2; the
    // second round draws item 1. Groups therefore come out in the order of their first item, not
    // strictly in queue order.
    int32_t handled = 0;
    while (handled < count) {
        // A separate flag is needed because null is a valid key: items without a node, or whose
        // node has no record, form a group of their own.
        bool haveKey = false;
        const QmxNodeRecord* key = nullptr;
        int32_t sum = 0;
        for (int32_t i = 0; i < count; ++i) {
            Item& item = items[i];
            if (item.state != QMX_DRAW_ITEM_QUEUED) continue;
            const QmxNodeRecord* record = item.node != nullptr ? item.node->GetRecord() : nullptr;
            if (!haveKey) {
                haveKey = true;
                key = record;
            }
            if (record != key) continue;
            item.state = QMX_DRAW_ITEM_CHOSEN;
            // The total must be known before the batch begins, which is why choosing and drawing
            // are separate passes.
            sum += countOf(item);
        }
        // Leaves the loop when nothing is queued although handled is still short of count;
        // otherwise it would spin forever.
        if (!haveKey) return;
        QmxQdtDynamicPrimitive* batch = nullptr;
        bool began = false;
        // The group's time is reported for the queue's last node, as the analyser's logs expect.
        QmxPerformanceAnalyzer* analyzer = QmxGetActivePerformanceAnalyzer();
        int64_t groupStart = 0;
        for (int32_t i = 0; i < count; ++i) {
            Item& item = items[i];
            if (item.state != QMX_DRAW_ITEM_CHOSEN) continue;
            // Marked and counted before the batch is known to have begun, so a group whose begin
            // fails is dropped instead of being tried again without end.
            item.state = QMX_DRAW_ITEM_DRAWN;
            ++handled;
            if (batch == nullptr) {
                batch = new QmxQdtDynamicPrimitive(item.node);
                // The group's first item supplies the batch's node and any setting that applies to
                // the whole batch, such as the point size.
                began = batch != nullptr && beginGroup(batch, item, sum) != 0;
                // Taken after the batch has begun, so the reported time covers adding the vertices
                // and End, but not the setup.
                if (analyzer != nullptr) groupStart = QmxGetMicroseconds();
            }
            if (began) emitItem(batch->GetPrimitive(), item);
        }
        if (began) batch->End();
        if (analyzer != nullptr)
            analyzer->AddNodeTime(items[count - 1].node, 0,
                                  static_cast<int32_t>(static_cast<uint32_t>(QmxGetMicroseconds() - groupStart)), 0);
        delete batch;
    }
}

}  // namespace

namespace qmxdm {

QmxMatrix CurrentView() {
    if (g_QmxEnv != nullptr) return *g_QmxEnv->GetViewMatrix();
    QmxMatrix identity;
    qmx::scene::SetIdentity(&identity);
    return identity;
}

void EmitQuad(QmxDynamicPrimitive* batch, const QmxParticleQuad& q, const QmxMatrix& m, const float* light) {
    // The centre is multiplied as a row vector, with the translation in row 3. Only the centre
    // goes through the matrix: a scale or rotation in it moves the quad but does not resize or
    // turn it. All six vertices share this z, so the quad lies parallel to the view plane.
    const float x = q.x * m.m[0][0] + q.y * m.m[1][0] + q.z * m.m[2][0] + m.m[3][0];
    const float y = q.x * m.m[0][1] + q.y * m.m[1][1] + q.z * m.m[2][1] + m.m[3][1];
    const float z = q.x * m.m[0][2] + q.y * m.m[1][2] + q.z * m.m[2][2] + m.m[3][2];
    const float hw = q.width * 0.5f;
    const float hh = q.height * 0.5f;
    float e, f, g, h;
    qmxdm::QuadCorners(static_cast<int32_t>(q.angle), hw, hh, &e, &f, &g, &h);
    // Vertices 3 and 4 repeat 2 and 1, the diagonal the two triangles share. Opposite corners
    // mirror each other about the centre: 0 and 5 use (e, f), 1 and 2 use (g, h). With x = 10 and
    // e = 2, vertices 0 and 5 lie at 8 and 12. The texture arrays below follow the same order:
    // left top, left bottom, right top, then right bottom last.
    const float px[6] = {x - e, x - g, x + g, x + g, x - g, x + e};
    const float py[6] = {y + f, y - h, y + h, y + h, y - h, y - f};
    const float pu[6] = {q.uLeft, q.uLeft, q.uRight, q.uRight, q.uLeft, q.uRight};
    const float pv[6] = {q.vTop, q.vBottom, q.vTop, q.vTop, q.vBottom, q.vBottom};
    if (light == nullptr) {
        for (int i = 0; i < 6; ++i) batch->AddVertexColorUV(px[i], py[i], z, q.colour, pu[i], pv[i]);
        return;
    }
    float rx = light[0], ry = light[1];
    // The light's x and y turn with the quad so that the shading follows its rotation. For a light
    // of (-1, 1) and a quarter turn (s = 1, c = 0), rx = -1 and ry = -1. At angle 0 the rotation
    // would change nothing, so the call is skipped.
    if (q.angle != 0) {
        float s = 0.0f, c = 1.0f;
        QmxSinCosAngle(static_cast<int32_t>(q.angle), &s, &c);
        rx = light[0] * c - light[1] * s;
        ry = light[1] * c + light[0] * s;
    }
    // Each corner gets its own signs, so the normals differ across the flat quad. With rx = -1 and
    // ry = 1, vertex 0 gets (1, 1), vertex 1 (1, -1), vertex 2 (-1, 1) and vertex 5 (-1, -1). The
    // z part is the light's own for all of them.
    const float nx[6] = {-rx, -rx, rx, rx, -rx, rx};
    const float ny[6] = {ry, -ry, ry, ry, -ry, -ry};
    for (int i = 0; i < 6; ++i)
        batch->AddVertexNormalColorUV(px[i], py[i], z, nx[i], ny[i], light[2], q.colour, pu[i], pv[i]);
}

}  // namespace qmxdm

namespace {

// One batch of quads drawn at once in view space: the inverse view is the batch's world matrix.
void DrawQuadsNow(QmxQuimbel* node, const QmxParticleQuad* quads, int32_t count, const QmxMatrix* matrix,
                  uint32_t format, const float* light) {
    if (quads == nullptr || count <= 0) return;
    auto* batch = new QmxQdtDynamicPrimitive(node);
    if (batch == nullptr) return;
    const QmxMatrix view = qmxdm::CurrentView();
    // The vertices are already in view space, so the inverse view as world matrix cancels the view
    // transform applied when the batch is drawn. The inversion works in place, hence the copy: the
    // plain view is still needed to bring the centres into view space.
    QmxMatrix inverse = view;
    MatrixInverseAffine(&inverse);
    QmxMatrix item;
    if (matrix != nullptr) item = *matrix;
    else qmx::scene::SetIdentity(&item);
    const QmxMatrix m = ItemToView(item, view);
    // Begin is given the full vertex count, 6 per quad. If it returns 0, nothing is added and End
    // is not called, but the batch is still deleted.
    if (batch->Begin(nullptr, format, count * 6, kDrawManagerOptionsDirect, QMX_KIND_TRIANGLE_LIST,
                     AsDeviceMatrix(&inverse), kDrawManagerMode) != 0) {
        EmitQuads(batch->GetPrimitive(), quads, count, m, light);
        batch->End();
    }
    delete batch;
}

}  // namespace

void QmxQuimbelDrawManager::DrawQuads(QmxQuimbel* node, const QmxParticleQuad* quads, int32_t count,
                                      const QmxMatrix* matrix) {
    DrawQuadsNow(node, quads, count, matrix, kDrawManagerFormatColour, nullptr);
}

void QmxQuimbelDrawManager::DrawShadedQuads(QmxQuimbel* node, const QmxParticleQuad* quads, int32_t count,
                                            const QmxMatrix* matrix, const float* light) {
    // A null light takes the default direction (-1, 1, 1), whose length is about 1.73, and goes
    // through the same normalising call as a caller's light.
    QmxVector direction = light != nullptr ? QmxVector{light[0], light[1], light[2], 0.0f}
                                           : QmxVector{-1.0f, 1.0f, 1.0f, 0.0f};
    direction = qmx::NormalizedUnlessZeroOrUnit(direction);
    const float normalised[4] = {direction.x, direction.y, direction.z, 0.0f};
    DrawQuadsNow(node, quads, count, matrix, kDrawManagerFormatNormal, normalised);
}

void QmxQuimbelDrawManager::DrawPoints(QmxQuimbel* node, const QmxParticlePoint* points, int32_t count,
                                       const QmxMatrix* matrix, float pointSize) {
    if (points == nullptr || count <= 0) return;
    auto* batch = new QmxQdtDynamicPrimitive(node);
    if (batch == nullptr) return;
    // A single item needs only one matrix, so it becomes the batch's world matrix and the points
    // are added untransformed. FlushPoints does the opposite, because its batches mix items.
    QmxMatrix world;
    if (matrix != nullptr) world = *matrix;
    else qmx::scene::SetIdentity(&world);
    // The size is set on the primitive before Begin, as in the queued path.
    if (batch->GetPrimitive() != nullptr) batch->GetPrimitive()->SetPointSize(pointSize);
    if (batch->Begin(nullptr, kDrawManagerFormatColour, count, 0, QMX_KIND_POINT_LIST, AsDeviceMatrix(&world),
                     kDrawManagerMode) != 0) {
        EmitPoints(batch->GetPrimitive(), points, count, nullptr);
        batch->End();
    }
    delete batch;
}

void QmxQuimbelDrawManager::FlushPoints() {
    FlushQueue(
        m_PointItems, m_PointCount, [](const PointBatchItem& item) { return item.pointCount; },
        [](QmxQdtDynamicPrimitive* batch, const PointBatchItem& item, int32_t sum) {
            // One batch has one point size, so the first item's size holds for every item of the
            // same node data record, even if the others were queued with different sizes.
            if (batch->GetPrimitive() != nullptr) batch->GetPrimitive()->SetPointSize(item.pointSize);
            return batch->Begin(nullptr, kDrawManagerFormatColour, sum, kDrawManagerOptionsDirect,
                                QMX_KIND_POINT_LIST, nullptr, kDrawManagerMode);
        },
        [](QmxDynamicPrimitive* primitive, const PointBatchItem& item) {
            // Items in a batch can have different matrices, so each item's points carry their own
            // and the batch gets no world matrix.
            EmitPoints(primitive, item.points, item.pointCount, &item.matrix);
        });
}

void QmxQuimbelDrawManager::FlushQuads() {
    // The view is read once per flush, so all groups share one view and one inverse.
    const QmxMatrix view = qmxdm::CurrentView();
    QmxMatrix inverse = view;
    MatrixInverseAffine(&inverse);
    FlushQueue(
        m_QuadItems, m_QuadCount, [](const QuadBatchItem& item) { return item.quadCount; },
        [&inverse](QmxQdtDynamicPrimitive* batch, const QuadBatchItem&, int32_t sum) {
            // The sum counts quads, so it is scaled to vertices here: items of 3 and 5 quads open
            // a batch of 48.
            return batch->Begin(nullptr, kDrawManagerFormatColour, sum * 6, kDrawManagerOptionsDirect,
                                QMX_KIND_TRIANGLE_LIST, AsDeviceMatrix(&inverse), kDrawManagerMode);
        },
        [&view](QmxDynamicPrimitive* primitive, const QuadBatchItem& item) {
            EmitQuads(primitive, item.quads, item.quadCount, ItemToView(item.matrix, view), nullptr);
        });
}

void QmxQuimbelDrawManager::FlushShadedQuads() {
    const QmxMatrix view = qmxdm::CurrentView();
    QmxMatrix inverse = view;
    MatrixInverseAffine(&inverse);
    FlushQueue(
        m_ShadedQuadItems, m_ShadedQuadCount, [](const ShadedQuadBatchItem& item) { return item.quadCount; },
        [&inverse](QmxQdtDynamicPrimitive* batch, const ShadedQuadBatchItem&, int32_t sum) {
            return batch->Begin(nullptr, kDrawManagerFormatNormal, sum * 6, kDrawManagerOptionsDirect,
                                QMX_KIND_TRIANGLE_LIST, AsDeviceMatrix(&inverse), kDrawManagerMode);
        },
        [&view](QmxDynamicPrimitive* primitive, const ShadedQuadBatchItem& item) {
            // The light goes into the vertex normals, so items with different lights can still
            // share a batch.
            EmitQuads(primitive, item.quads, item.quadCount, ItemToView(item.matrix, view), item.light);
        });
}

namespace {

// Collects the sort manager's current batch from its first node, releasing each cursor position
// once the next node is known.
int32_t CollectBatchNodes(QmxQuimbelSortManager* sorter, QmxQuimbel* first, QmxQuimbel** nodes, int32_t limit) {
    // An index returned by NextBatchItem is marked one round later, after its node is stored and
    // before the sorter is asked again. The first node came from the caller without an index, so
    // it is not marked here. With a limit of 2 and nodes A, B, C, A and B are stored and B's index
    // is marked; C is fetched but neither stored nor marked.
    int32_t n = 0;
    int32_t previousIndex = -1;
    for (QmxQuimbel* node = first; node != nullptr && n < limit;) {
        nodes[n++] = node;
        if (previousIndex != -1) sorter->MarkDrawn(previousIndex);
        int32_t index = -1;
        node = sorter->NextBatchItem(&index);
        previousIndex = index;
    }
    return n;
}

}  // namespace

int32_t QmxQuimbelDrawManager::DrawNodeBatch(QmxQuimbelSortManager* sorter, QmxQuimbel* first, int32_t count,
                                             QmxQdtDynamicPrimitive* batch, uint32_t format, uint32_t,
                                             uint32_t options, uint32_t topology, uint8_t mode) {
    if (sorter == nullptr || first == nullptr || count <= 0 || batch == nullptr) return 0;
    // Allocated before the sorter is touched, so a failed allocation returns 0 with no node marked
    // as drawn.
    auto* nodes = static_cast<QmxQuimbel**>(qmx::BufferAlloc(uint64_t(count) * sizeof(QmxQuimbel*)));
    if (nodes == nullptr) return 0;
    // Collecting moves the sorter on, so the nodes are kept in an array: they are needed twice,
    // first to total the vertices for Begin and then to add them.
    const int32_t n = CollectBatchNodes(sorter, first, nodes, count);
    int32_t vertices = 0;
    for (int32_t i = 0; i < n; ++i) vertices += nodes[i]->GetBatchVertexCount();
    // When Begin refuses, the nodes have already been taken from the sorter, and the call still
    // returns 1. The batch itself stays with the caller.
    if (batch->Begin(nullptr, format, vertices, options, topology, nullptr, mode) != 0) {
        for (int32_t i = 0; i < n; ++i) nodes[i]->AppendToBatch(batch->GetPrimitive());
        batch->End();
    }
    qmx::BufferFree(nodes);
    return 1;
}

int32_t QmxQuimbelDrawManager::AppendNodes(QmxQuimbelSortManager* sorter, QmxQuimbel* first) {
    if (sorter == nullptr || first == nullptr) return 0;
    int32_t previousIndex = -1;
    for (QmxQuimbel* node = first; node != nullptr;) {
        // Nodes are given no primitive here, so AppendToBatch has to cope with null. The walk is
        // the one in CollectBatchNodes, but without a limit, and each node is handled before its
        // index is marked.
        node->AppendToBatch(nullptr);
        if (previousIndex != -1) sorter->MarkDrawn(previousIndex);
        int32_t index = -1;
        node = sorter->NextBatchItem(&index);
        previousIndex = index;
    }
    return 1;
}
