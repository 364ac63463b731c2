// Qdt2DPrimitive (node type 200, "2D Primitive"): one textured, coloured quad in screen pixels.
// The corners come from the record; the world matrix adds its translation and, when asked, its
// 2x2 rotation about a pivot. The vertices are rewritten only when the world matrix changed or
// the texture coordinates must be refreshed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/scene/qdt_drawable.h"

class QmxQdtPrimitive;
class QmxVertexAccessorPT;

inline constexpr uint32_t QMX_NODE_TYPE_2D_PRIMITIVE = 200;

struct _qdt2DPrimitiveInfo {
    int32_t shapeMode;      // 0 rectangle, 1 free quad, 2 centred rectangle, 3 centred free quad
    int32_t x, y;           // modes 1 and 3: point 0
    float z;                // every vertex; also the sort distance
    int32_t width, height;  // modes 1 and 3: point 1
    float ul, vt, ur, vb;   // texture rectangle, written into the first texture at construction
    int32_t point2x, point2y;
    int32_t point3x, point3y;
    uint32_t pivotBits;     // 3 x 3 grid, bit 0 top-left ... bit 8 bottom-right
    int32_t rotate;         // nonzero: the world matrix's 2x2 part turns the quad about the pivot
    int32_t uvMode;         // 0 texture rectangle, 1 screen-mapped flipped, 2 screen-mapped, 3 once
};
static_assert(sizeof(_qdt2DPrimitiveInfo) == 68);
static_assert(offsetof(_qdt2DPrimitiveInfo, pivotBits) == 56);

// The environment's screen size in pixels (1024 x 768 without an environment).
void QdtScreenSize(float* width, float* height);

class Qdt2DPrimitive : public QdtDrawable {
public:
    Qdt2DPrimitive(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                   const QmxMakeParams* parameters);
    ~Qdt2DPrimitive() override;

    static uint32_t TypeId() { return QMX_NODE_TYPE_2D_PRIMITIVE; }
    static QmxQuimbel* Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                              const void* parameters) {
        return QdtCreateNode<Qdt2DPrimitive>(parent, control, record, parameters);
    }

    uint32_t GetType() override { return QMX_NODE_TYPE_2D_PRIMITIVE; }
    void Update(QmxQuimbel* parent) override;
    void Draw(QmxQuimbel* parent, QmxQuimbelSortManager* sorter, int32_t passCode) override;
    float GetCameraDistanceSq(const QmxCameraRecord* camera) override;
    float GetCameraDepthSq(const QmxCameraRecord* camera) override { return GetCameraDistanceSq(camera); }
    const char* GetName() override { return "2D Primitive"; }
    int32_t GetScreenArea() override;
    int32_t IsCulled(float radius) override;

    struct Corner {
        float x, y, z;
    };
    const Corner& GetPlacedCorner(int n) const { return m_Placed[n]; }
    float GetRawCornerX(int n) const { return m_Raw[n][0]; }
    float GetRawCornerY(int n) const { return m_Raw[n][1]; }
    float GetPivotX() const { return m_Pivot[0]; }
    float GetPivotY() const { return m_Pivot[1]; }
    QmxQdtPrimitive* GetQuad() const { return m_Quad; }

private:
    bool Build();
    void BuildCorners();
    void PlaceCorners(const QmxMatrix& world);
    void WriteVertices(const QmxMatrix& world, bool refresh);

    const _qdt2DPrimitiveInfo* m_Info = nullptr;
    EscMaterial* m_Material = nullptr;
    EscTexture* m_Texture = nullptr;
    EscTexture* m_SecondTexture = nullptr;
    QmxQdtPrimitive* m_Quad = nullptr;
    QmxVertexAccessorPT* m_Accessor = nullptr;
    float m_Raw[4][2] = {};
    Corner m_Placed[4] = {};
    float m_Pivot[2] = {};
    float m_Uv[4][2] = {};
    bool m_Refresh = false;
    bool m_OnceDone = false;
    float m_LastWorld[16] = {};
};
