// QdtSolid (node type 106, "Solid"): a small mesh generated once from the record (sphere, box,
// shard, cylinder, ring or cone), held in a static primitive and drawn with the node's world
// matrix. Colours and texture coordinates follow the material and texture when they change.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/scene/qdt_drawable.h"

class _qdtSolidPrimitive;
class _qdtSolidVertexAccessorBase;

inline constexpr uint32_t QMX_NODE_TYPE_SOLID = 106;

// A record word that is a float for some shapes and an integer for others.
union QdtSolidSize {
    float f;
    int32_t i;
};

struct _qdtSolidInfo {
    int32_t lighting;         // 0x00 6: layouts with normals
    int32_t shape;            // 0x04 0 sphere, 1 box, 2 shard, 3 cylinder, 4 ring, 5 cone
    float size1;              // 0x08
    QdtSolidSize size2;       // 0x0c
    QdtSolidSize size3;       // 0x10
    int32_t ringUvRepeat;     // 0x14
    int32_t unused18;         // 0x18
    int32_t topAlpha;         // 0x1c
    int32_t bottomAlpha;      // 0x20
    int32_t uvMode;           // 0x24
    int32_t sides;            // 0x28
    int32_t options;          // 0x2c bit 0: cylinder caps
    int32_t normalOptions;    // 0x30 bit 1: flat cylinder normals
};
static_assert(sizeof(_qdtSolidInfo) == 0x34);
static_assert(offsetof(_qdtSolidInfo, size3) == 0x10);
static_assert(offsetof(_qdtSolidInfo, normalOptions) == 0x30);

enum QdtSolidShape : int32_t {
    QDT_SOLID_SPHERE = 0,
    QDT_SOLID_BOX = 1,
    QDT_SOLID_SHARD = 2,
    QDT_SOLID_CYLINDER = 3,
    QDT_SOLID_RING = 4,
    QDT_SOLID_CONE = 5,
};

class QdtSolid : public QdtDrawable {
public:
    QdtSolid(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
             const QmxMakeParams* parameters);
    ~QdtSolid() override;

    static uint32_t TypeId() { return QMX_NODE_TYPE_SOLID; }
    static QmxQuimbel* Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                              const void* parameters) {
        return QdtCreateNode<QdtSolid>(parent, control, record, parameters);
    }

    uint32_t GetType() override { return QMX_NODE_TYPE_SOLID; }
    void Update(QmxQuimbel* parent) override;
    void Draw(QmxQuimbel* parent, QmxQuimbelSortManager* sorter, int32_t passCode) override;
    const char* GetName() override { return "Solid"; }
    int32_t IsBatchable() override { return m_Batchable ? 1 : 0; }
    int32_t GetBatchVertexCount() override { return int32_t(m_VertexCount); }
    void AppendToBatch(void* batch) override;

    // Null for a shape without a mesh or a failed node.
    _qdtSolidPrimitive* GetSolidPrimitive() const { return m_Solid; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetVerticesPerUnit() const { return m_VerticesPerUnit; }
    // The layout code a record selects (1 PT, 2 PCT, 3 PNT, 4 PNCT).
    static uint32_t LayoutFor(const _qdtSolidInfo& info);

private:
    bool MakeMesh(uint32_t vertexCount, uint32_t topology);
    bool BuildSphere();
    bool BuildBox();
    bool BuildShard();
    bool BuildCylinder();
    bool BuildRing();
    bool BuildCone();
    void WriteBoxUvs(float u0, float v0, float u1, float v1);
    void WriteScaledUvs();
    bool RefreshColour(bool perVertex);
    bool RefreshBox();
    void SetUnitUv(uint32_t i, float u, float v);

    const _qdtSolidInfo* m_Info = nullptr;
    EscMaterial* m_Material = nullptr;
    EscTexture* m_Texture = nullptr;
    _qdtSolidPrimitive* m_Solid = nullptr;
    _qdtSolidVertexAccessorBase* m_Accessor = nullptr;
    uint32_t m_VertexCount = 0;
    uint32_t m_VerticesPerUnit = 0;
    bool m_Batchable = false;
    // Whole-primitive colour of the PT/PNT shapes, for the batch copies.
    uint32_t m_Colour = 0xFFFFFFFFu;
    // Texture coordinates before the texture rectangle (cylinder and ring), and the vertex alphas
    // the cylinder's rings keep when the material colour changes.
    float* m_UnitUv = nullptr;
    uint8_t* m_Alpha = nullptr;
};
