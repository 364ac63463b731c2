/*
 * Draws the items of a vertex essence as one coloured, textured strip. Update pushes the texture
 * offset and any new material colour into the essence, and Draw then copies its items into a
 * primitive that lives for that call only. Update therefore has to come before Draw for a frame to
 * show current values. A node that failed in construction does neither.
 */
#include "effect/scene/qdt_multi_primitive.h"

#include "effect/core/draw/esc_texture.h"
#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/draw/qmx_qdt_primitive.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/essence/esc_matrix.h"

namespace {

constexpr uint32_t kMultiFormatPCT = 2;
constexpr uint32_t kMultiDirect = 2;
constexpr uint32_t kMultiStrip = 1;
constexpr int32_t kMultiBlendReplace = 0;
constexpr float kMultiPixelFarZ = -1.0f;

}  // namespace

QdtMultiPrimitive::QdtMultiPrimitive(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                                     const QmxMakeParams* parameters)
    : QdtDrawable(parent, control, record, parameters) {
    if (IsFailed()) return;
    m_Vertices = static_cast<EscVertex*>(FindEssence(EscVertex::kTypeId, 0));
    m_Material = FindMaterial(0);
    m_Texture = FindTexture(0);
    m_Info = TypeRecord<_qdtMultiPrimitiveInfo>();
    // Update and Draw test only IsFailed before using these four pointers, so a node missing one
    // must fail here.
    if (m_Vertices == nullptr || m_Material == nullptr || m_Texture == nullptr || m_Info == nullptr) {
        Fail();
        return;
    }
    // The record's count is kept as given; the draw always uses the essence's item count.
    m_VertexCount = m_Info->vertexCount != 0 ? m_Info->vertexCount : int32_t(m_Vertices->GetCount());
    // Done once, on the essence's items: a z of 0.5 becomes -1, while a z of -3 stays.
    if (m_Info->pixelMode == 2) {
        for (uint32_t i = 0; i < m_Vertices->GetCount(); ++i) {
            EscVertexRecord* item = m_Vertices->GetVertex(i);
            if (item->z > kMultiPixelFarZ) item->z = kMultiPixelFarZ;
        }
    }
}

QdtMultiPrimitive::~QdtMultiPrimitive() {
    FreeWorldMatrix();
}

void QdtMultiPrimitive::Update(QmxQuimbel*) {
    if (IsFailed()) return;
    ComputeWorldMatrix();
    ApplyMomentums();
    m_Vertices->OffsetUV(m_Texture->m_Values[0], m_Texture->m_Values[1]);
    const uint32_t colour = m_Material->GetColor();
    // The items are recoloured only when the material's colour differs from the last one given,
    // which saves a pass over the vertices in frames without a change.
    if (colour != m_LastColour) {
        m_Vertices->BlendColors(colour, kMultiBlendReplace);
        m_LastColour = colour;
    }
}

void QdtMultiPrimitive::Draw(QmxQuimbel*, QmxQuimbelSortManager* sorter, int32_t passCode) {
    if (IsFailed()) return;
    const uint32_t count = m_Vertices->GetCount();
    // Begin takes a signed count, so a larger one is refused before the cast.
    if (count == 0 || count > uint32_t(INT32_MAX) || m_Vertices->GetVertex(0) == nullptr) return;
    const bool pixel = m_Info->pixelMode != 0;
    QmxQdtDynamicPrimitive primitive(this);
    if (primitive.IsFailed()) return;
    // When Begin returns 0 nothing was opened, so the function leaves without adding vertices or
    // calling End.
    if (primitive.Begin(sorter, kMultiFormatPCT, int32_t(count), pixel ? kMultiDirect : 0, kMultiStrip,
                        reinterpret_cast<const D3DXMATRIX*>(GetWorldMatrix()), uint8_t(passCode)) == 0)
        return;
    QmxDynamicPrimitive* out = primitive.GetPrimitive();
    // Adds exactly the number of vertices announced to Begin.
    for (uint32_t i = 0; i < count; ++i) {
        const EscVertexRecord& v = *m_Vertices->GetVertex(i);
        if (pixel) out->AddPixelVertexColorUV(v.x, v.y, v.z, v.color, v.u, v.v);
        else out->AddVertexColorUV(v.x, v.y, v.z, v.color, v.u, v.v);
    }
    primitive.End();
}
