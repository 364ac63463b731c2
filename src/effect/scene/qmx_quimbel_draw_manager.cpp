/*
 * Holds three fixed-size queues of particle work (quads, shaded quads, points) and the pointer to
 * the current manager, which is not owned. The constructor allocates the item arrays once; each
 * queue call then fills the slot at that queue's count. Items keep only the address of the
 * particle buffer, so a buffer must stay valid until its queue is drawn or dropped. Flush draws
 * and empties the queues in a fixed order, while Reset empties them without drawing.
 */
#include "effect/scene/qmx_quimbel_draw_manager.h"

#include <cstring>

#include "effect/core/qmx_buffer_heap.h"

namespace {

QmxQuimbelDrawManager* g_QuimbelDrawManager = nullptr;

// Sizes from data are checked in 64 bits: a negative count or one whose bytes pass 32 bits is
// refused like an exhausted heap.
void* DrawManagerAllocArray(int64_t count, uint64_t recordSize) {
    // The sign is tested before the cast, which would turn -1 into a huge unsigned count. Zero
    // passes, so the heap is then asked for 0 bytes.
    if (count < 0) return nullptr;
    const uint64_t bytes = static_cast<uint64_t>(count) * recordSize;
    if (bytes > 0xFFFFFFFFu) return nullptr;
    return qmx::BufferAlloc(bytes);
}

void DrawManagerCopyMatrix(QmxMatrix* out, const QmxMatrix* matrix) {
    if (matrix != nullptr) {
        *out = *matrix;
        return;
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out->m[r][c] = r == c ? 1.0f : 0.0f;
}

}  // namespace

void QmxSetQuimbelDrawManager(QmxQuimbelDrawManager* manager) {
    g_QuimbelDrawManager = manager;
}

QmxQuimbelDrawManager* QmxGetQuimbelDrawManager() {
    return g_QuimbelDrawManager;
}

// Each array is tried only when the one before it was obtained, so a non-null m_PointItems proves
// that all three exist and one test decides the failed flag. Arrays obtained before a failure stay
// with the object until the destructor frees them.
QmxQuimbelDrawManager::QmxQuimbelDrawManager(int32_t capacity) : m_Capacity(capacity) {
    SetTag(QMX_TAG_DRAW_MANAGER);
    m_QuadItems = static_cast<QuadBatchItem*>(DrawManagerAllocArray(capacity, sizeof(QuadBatchItem)));
    if (m_QuadItems != nullptr)
        m_ShadedQuadItems =
            static_cast<ShadedQuadBatchItem*>(DrawManagerAllocArray(capacity, sizeof(ShadedQuadBatchItem)));
    if (m_ShadedQuadItems != nullptr)
        m_PointItems = static_cast<PointBatchItem*>(DrawManagerAllocArray(capacity, sizeof(PointBatchItem)));
    if (m_PointItems == nullptr) AddFlags(QMX_FLAG_FAILED);
}

QmxQuimbelDrawManager::~QmxQuimbelDrawManager() {
    Reset();
    qmx::BufferFree(m_QuadItems);
    qmx::BufferFree(m_ShadedQuadItems);
    qmx::BufferFree(m_PointItems);
    m_QuadItems = nullptr;
    m_ShadedQuadItems = nullptr;
    m_PointItems = nullptr;
    // Only the registered manager clears the pointer, so destroying an old one after its
    // replacement was set leaves the replacement in place.
    if (g_QuimbelDrawManager == this) g_QuimbelDrawManager = nullptr;
}

QmxParticleQuad* QmxQuimbelDrawManager::AllocQuads(int32_t count) {
    return static_cast<QmxParticleQuad*>(DrawManagerAllocArray(count, sizeof(QmxParticleQuad)));
}

int32_t QmxQuimbelDrawManager::FreeQuads(QmxParticleQuad* quads) {
    if (quads == nullptr) return 0;
    qmx::BufferFree(quads);
    return 1;
}

QmxParticlePoint* QmxQuimbelDrawManager::AllocPoints(int32_t count) {
    return static_cast<QmxParticlePoint*>(DrawManagerAllocArray(count, sizeof(QmxParticlePoint)));
}

int32_t QmxQuimbelDrawManager::FreePoints(QmxParticlePoint* points) {
    if (points == nullptr) return 0;
    qmx::BufferFree(points);
    return 1;
}

// A manager whose arrays are missing drops every item.
void QmxQuimbelDrawManager::QueueQuads(QmxQuimbel* node, QmxParticleQuad* quads, int32_t count,
                                       const QmxMatrix* matrix) {
    if (m_QuadItems == nullptr || m_QuadCount >= m_Capacity) return;
    QuadBatchItem* item = &m_QuadItems[m_QuadCount];
    item->node = node;
    // Two triangles with no shared vertices: 10 quads give 60 vertices.
    item->vertexCount = count * 6;
    item->quads = quads;
    item->quadCount = count;
    // The matrix is copied, so the caller may pass a temporary. The quads above are not copied.
    DrawManagerCopyMatrix(&item->matrix, matrix);
    item->state = QMX_DRAW_ITEM_QUEUED;
    // The head only marks the queue as non-empty. Items are not linked; they are found by their
    // index in the array.
    if (m_QuadHead == nullptr) m_QuadHead = item;
    ++m_QuadCount;
}

void QmxQuimbelDrawManager::QueueShadedQuads(QmxQuimbel* node, QmxParticleQuad* quads, int32_t count,
                                             const QmxMatrix* matrix, const float* light) {
    if (m_ShadedQuadItems == nullptr || m_ShadedQuadCount >= m_Capacity) return;
    ShadedQuadBatchItem* item = &m_ShadedQuadItems[m_ShadedQuadCount];
    item->node = node;
    item->vertexCount = count * 6;
    item->quads = quads;
    item->quadCount = count;
    DrawManagerCopyMatrix(&item->matrix, matrix);
    // Callers hand x, y and z; the fourth word is padding.
    const float defaultLight[3] = {-1.0f, 1.0f, 1.0f};
    // Exactly three floats are read, so a caller's array needs no fourth element.
    std::memcpy(item->light, light != nullptr ? light : defaultLight, 3 * sizeof(float));
    item->light[3] = 0.0f;
    item->state = QMX_DRAW_ITEM_QUEUED;
    if (m_ShadedQuadHead == nullptr) m_ShadedQuadHead = item;
    ++m_ShadedQuadCount;
}

void QmxQuimbelDrawManager::QueuePoints(QmxQuimbel* node, QmxParticlePoint* points, int32_t count,
                                        const QmxMatrix* matrix, float pointSize) {
    if (m_PointItems == nullptr || m_PointCount >= m_Capacity) return;
    PointBatchItem* item = &m_PointItems[m_PointCount];
    item->node = node;
    item->points = points;
    item->pointCount = count;
    DrawManagerCopyMatrix(&item->matrix, matrix);
    item->pointSize = pointSize;
    item->state = QMX_DRAW_ITEM_QUEUED;
    if (m_PointHead == nullptr) m_PointHead = item;
    ++m_PointCount;
}

// The item arrays are kept for reuse, and the particle buffers the items pointed to are not freed
// here.
void QmxQuimbelDrawManager::Reset() {
    m_PointHead = nullptr;
    m_QuadHead = nullptr;
    m_ShadedQuadHead = nullptr;
    m_PointCount = 0;
    m_QuadCount = 0;
    m_ShadedQuadCount = 0;
}

void QmxQuimbelDrawManager::Flush() {
    if (IsFailed()) return;
    if (m_PointHead != nullptr) FlushPoints();
    // Head and count are cleared together once the queue is drawn, so the next item goes to slot
    // 0. Without this, the drawn items would keep using up capacity.
    m_PointHead = nullptr;
    m_PointCount = 0;
    if (m_QuadHead != nullptr) FlushQuads();
    m_QuadHead = nullptr;
    m_QuadCount = 0;
    if (m_ShadedQuadHead != nullptr) FlushShadedQuads();
    m_ShadedQuadHead = nullptr;
    m_ShadedQuadCount = 0;
}
