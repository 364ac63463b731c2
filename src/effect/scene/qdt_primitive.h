// QdtPrimitive (node type 100, "Primitive"): a cloud of sprites scattered once around the node's
// origin. Either the draw manager draws them as camera-facing quads, or the node's own static
// primitive holds them as flat quads in the node's XY plane.
//
// _qdtPrimitiveInfo (52 bytes, read in place):
//   0x00 i32 scatter shape (0 sphere, 1 upper hemisphere, 2 ring XY, 3 ring YZ, 4 ring ZX)
//   0x04 f32 radius          0x08 f32 radius min       0x0c i32 sprite count
//   0x10 f32 width           0x14 f32 width min (< 0: fixed)
//   0x18 f32 height          0x1c f32 height min (< 0: fixed)
//   0x20 i32 keep aspect     0x24 i32 angle            0x28 i32 angle min
//   0x2c f32 camera offset   0x30 i32 use draw manager
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/scene/qdt_drawable.h"
#include "effect/scene/qmx_particle_records.h"

class QmxQdtPrimitive;
class QmxVertexAccessorPT;

inline constexpr uint32_t QMX_NODE_TYPE_PRIMITIVE = 100;

struct _qdtPrimitiveInfo {
    int32_t scatterShape;  // 0x00
    float radius;          // 0x04
    float radiusMin;       // 0x08
    int32_t spriteCount;   // 0x0c
    float width;           // 0x10
    float widthMin;        // 0x14
    float height;          // 0x18
    float heightMin;       // 0x1c
    int32_t keepAspect;    // 0x20
    int32_t angle;         // 0x24
    int32_t angleMin;      // 0x28
    float cameraOffset;    // 0x2c
    int32_t useDrawManager;  // 0x30
};
static_assert(sizeof(_qdtPrimitiveInfo) == 52);
static_assert(offsetof(_qdtPrimitiveInfo, useDrawManager) == 0x30);

class QdtPrimitive : public QdtDrawable {
public:
    QdtPrimitive(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                 const QmxMakeParams* parameters);
    ~QdtPrimitive() override;

    static uint32_t TypeId() { return QMX_NODE_TYPE_PRIMITIVE; }
    static QmxQuimbel* Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                              const void* parameters) {
        return QdtCreateNode<QdtPrimitive>(parent, control, record, parameters);
    }

    uint32_t GetType() override { return QMX_NODE_TYPE_PRIMITIVE; }
    void Update(QmxQuimbel* parent) override;
    void Draw(QmxQuimbel* parent, QmxQuimbelSortManager* sorter, int32_t passCode) override;
    const char* GetName() override { return "Primitive"; }
    int32_t IsBatchable() override { return 1; }
    int32_t GetBatchVertexCount() override;
    void AppendToBatch(void* batch) override;

    // A point of the scatter shape; draws the radius first, then the shape's own values.
    static QmxVector ScatterPoint(const _qdtPrimitiveInfo& info);

    const QmxParticleQuad* GetSprites() const { return m_Sprites; }
    QmxQdtPrimitive* GetStaticPrimitive() const { return m_Static; }

private:
    void BuildSprites(int32_t count);
    bool BuildStatic(int32_t count);
    float DrawWidth() const;
    float DrawHeight(float width) const;
    void SetStaticUvs(float u0, float v0, float u1, float v1);

    const _qdtPrimitiveInfo* m_Info = nullptr;
    EscMaterial* m_Material = nullptr;
    QmxParticleQuad* m_Sprites = nullptr;
    QmxQdtPrimitive* m_Static = nullptr;
    QmxVertexAccessorPT* m_Accessor = nullptr;
    int32_t m_VerticesPerSprite = 6;
    uint8_t m_Topology = 0;
    float m_Aspect = 1.0f;
    // What the static primitive's vertices hold, for the batch copies.
    uint32_t m_StaticColour = 0xFFFFFFFFu;
    float m_StaticUv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
};
