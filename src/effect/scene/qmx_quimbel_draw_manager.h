// QmxQuimbelDrawManager: turns the particle buffers of effect nodes into dynamic vertex batches.
// A node draws its buffer at once or queues it (bit 0x100 of its node data flags); the queues are
// drawn once per frame by Flush, one batch per node data record, and emptied by Reset. Quads are
// billboarded on the processor in view space, so one world matrix (the inverse view) serves a
// whole batch.
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"
#include "effect/core/qmx_vector.h"
#include "effect/scene/qmx_particle_records.h"

class QmxDynamicPrimitive;
class QmxQuimbel;
class QmxQuimbelSortManager;

inline constexpr uint32_t QMX_TAG_DRAW_MANAGER = VoMakeTag("QMDM");
inline constexpr int32_t QMX_DRAW_ITEM_QUEUED = 0;
inline constexpr int32_t QMX_DRAW_ITEM_CHOSEN = 1;
inline constexpr int32_t QMX_DRAW_ITEM_DRAWN = 2;

struct QuadBatchItem {
    QmxQuimbel* node;
    int32_t vertexCount;
    QmxParticleQuad* quads;
    int32_t quadCount;
    QmxMatrix matrix;
    int32_t state;
};

struct ShadedQuadBatchItem {
    QmxQuimbel* node;
    int32_t vertexCount;
    QmxParticleQuad* quads;
    int32_t quadCount;
    QmxMatrix matrix;
    float light[4];
    int32_t state;
};

struct PointBatchItem {
    QmxQuimbel* node;
    QmxParticlePoint* points;
    int32_t pointCount;
    QmxMatrix matrix;
    float pointSize;
    int32_t state;
};

class QmxQuimbelDrawManager : public QmxBase {
public:
    // Failed when an item array cannot be had (the later ones are not tried).
    explicit QmxQuimbelDrawManager(int32_t capacity);
    ~QmxQuimbelDrawManager() override;
    QmxQuimbelDrawManager(const QmxQuimbelDrawManager&) = delete;
    QmxQuimbelDrawManager& operator=(const QmxQuimbelDrawManager&) = delete;

    // Buffers from the work heap; null when it is exhausted or the count is negative or too large.
    virtual QmxParticleQuad* AllocQuads(int32_t count);
    // 0 for a null buffer.
    virtual int32_t FreeQuads(QmxParticleQuad* quads);
    // A full queue drops the item; a null matrix is the identity, a null light (-1, 1, 1).
    virtual void QueueQuads(QmxQuimbel* node, QmxParticleQuad* quads, int32_t count, const QmxMatrix* matrix);
    virtual void QueueShadedQuads(QmxQuimbel* node, QmxParticleQuad* quads, int32_t count, const QmxMatrix* matrix,
                                  const float* light);
    virtual void DrawQuads(QmxQuimbel* node, const QmxParticleQuad* quads, int32_t count, const QmxMatrix* matrix);
    virtual void DrawShadedQuads(QmxQuimbel* node, const QmxParticleQuad* quads, int32_t count,
                                 const QmxMatrix* matrix, const float* light);
    virtual QmxParticlePoint* AllocPoints(int32_t count);
    virtual int32_t FreePoints(QmxParticlePoint* points);
    virtual void QueuePoints(QmxQuimbel* node, QmxParticlePoint* points, int32_t count, const QmxMatrix* matrix,
                             float pointSize);
    virtual void DrawPoints(QmxQuimbel* node, const QmxParticlePoint* points, int32_t count, const QmxMatrix* matrix,
                            float pointSize);
    virtual void Reset();
    virtual int32_t AppendNodes(QmxQuimbelSortManager* sorter, QmxQuimbel* first);
    virtual int32_t DrawNodeBatch(QmxQuimbelSortManager* sorter, QmxQuimbel* first, int32_t count,
                                  class QmxQdtDynamicPrimitive* batch, uint32_t format, uint32_t textureArgument,
                                  uint32_t options, uint32_t topology, uint8_t mode);
    virtual void FlushPoints();
    virtual void FlushQuads();
    virtual void FlushShadedQuads();

    void Flush();

    int32_t GetCapacity() const { return m_Capacity; }
    int32_t GetPointCount() const { return m_PointCount; }
    int32_t GetQuadCount() const { return m_QuadCount; }
    int32_t GetShadedQuadCount() const { return m_ShadedQuadCount; }
    const QuadBatchItem* GetQuadItems() const { return m_QuadItems; }
    const ShadedQuadBatchItem* GetShadedQuadItems() const { return m_ShadedQuadItems; }
    const PointBatchItem* GetPointItems() const { return m_PointItems; }
    bool IsQuadQueueEmpty() const { return m_QuadHead == nullptr; }

private:
    PointBatchItem* m_PointHead = nullptr;
    QuadBatchItem* m_QuadHead = nullptr;
    ShadedQuadBatchItem* m_ShadedQuadHead = nullptr;
    int32_t m_PointCount = 0;
    int32_t m_QuadCount = 0;
    int32_t m_ShadedQuadCount = 0;
    int32_t m_Capacity = 0;
    QuadBatchItem* m_QuadItems = nullptr;
    ShadedQuadBatchItem* m_ShadedQuadItems = nullptr;
    PointBatchItem* m_PointItems = nullptr;
};

void QmxSetQuimbelDrawManager(QmxQuimbelDrawManager* manager);
QmxQuimbelDrawManager* QmxGetQuimbelDrawManager();

namespace qmxdm {

// The corners of a camera-facing quad in view space: six vertices of two triangles around the
// view-space centre of the quad (p x m), with normals from light when it is given.
void EmitQuad(QmxDynamicPrimitive* batch, const QmxParticleQuad& quad, const QmxMatrix& m, const float* light);
// The environment's view matrix (identity without an environment).
QmxMatrix CurrentView();

}  // namespace qmxdm
