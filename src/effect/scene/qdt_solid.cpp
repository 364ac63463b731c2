/*
 * Builds a solid's mesh during construction, then keeps its colours and texture coordinates
 * current and draws it or copies it into a batch. The constructor looks up material, texture and
 * record and hands over to the builder for the record's shape, which calls MakeMesh before writing
 * vertices. Update rewrites vertex data when the material or texture reports a change, and calls
 * Prepare after such a rewrite. m_Solid owns the accessor that m_Accessor points to, so the two
 * are set and cleared together.
 */
#include "effect/scene/qdt_solid.h"

#include "effect/core/draw/esc_texture.h"
#include "effect/core/draw/qmx_directx_device.h"
#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/draw/qmx_qdt_primitive.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/qmx_buffer_heap.h"
#include "effect/scene/qdt_solid_accessor.h"

namespace {

// Compared with the record's lighting word; other values select a layout without normals.
constexpr int32_t kSolidLightingNormals = 6;

}  // namespace

QdtSolid::QdtSolid(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                   const QmxMakeParams* parameters)
    : QdtDrawable(parent, control, record, parameters) {
    if (IsFailed()) return;
    m_Material = FindMaterial(0);
    m_Texture = FindTexture(0);
    m_Info = TypeRecord<_qdtSolidInfo>();
    if (m_Material == nullptr || m_Texture == nullptr || m_Info == nullptr) {
        Fail();
        return;
    }
    bool built = true;
    switch (m_Info->shape) {
    case QDT_SOLID_SPHERE: built = BuildSphere(); break;
    case QDT_SOLID_BOX: built = BuildBox(); break;
    case QDT_SOLID_SHARD: built = BuildShard(); break;
    case QDT_SOLID_CYLINDER: built = BuildCylinder(); break;
    case QDT_SOLID_RING: built = BuildRing(); break;
    case QDT_SOLID_CONE: built = BuildCone(); break;
    default: return;  // a live node without a mesh
    }
    // A builder can fail after MakeMesh has stored m_Solid, for instance when a side array cannot
    // be allocated. Deleting m_Solid also frees the accessor, hence the cleared pointer. The side
    // arrays stay until the destructor.
    if (!built) {
        delete m_Solid;
        m_Solid = nullptr;
        m_Accessor = nullptr;
        m_VertexCount = 0;
        Fail();
        return;
    }
    m_Solid->GetPrimitive()->GetPrimitive()->Prepare();
}

QdtSolid::~QdtSolid() {
    FreeWorldMatrix();
    delete m_Solid;
    m_Solid = nullptr;
    qmx::BufferFree(m_UnitUv);
    qmx::BufferFree(m_Alpha);
}

// Cylinder and ring need a colour per vertex; the other shapes take one for the whole mesh.
// Lighting 6 gives a ring PNCT and a sphere PNT, while lighting 0 gives them PCT and PT.
uint32_t QdtSolid::LayoutFor(const _qdtSolidInfo& info) {
    const bool coloured = info.shape == QDT_SOLID_CYLINDER || info.shape == QDT_SOLID_RING;
    if (info.lighting == kSolidLightingNormals) return coloured ? QDT_SOLID_LAYOUT_PNCT : QDT_SOLID_LAYOUT_PNT;
    return coloured ? QDT_SOLID_LAYOUT_PCT : QDT_SOLID_LAYOUT_PT;
}

// On failure m_Solid stays set for the constructor to delete, while m_Accessor and m_VertexCount
// keep their initial values.
bool QdtSolid::MakeMesh(uint32_t vertexCount, uint32_t topology) {
    m_Solid = new _qdtSolidPrimitive(this, LayoutFor(*m_Info), vertexCount, topology);
    if (m_Solid->IsFailed()) return false;
    m_Accessor = m_Solid->GetAccessor();
    m_VertexCount = vertexCount;
    return true;
}

// The builder must have allocated two floats per vertex in m_UnitUv; vertex 3 uses slots 6 and 7.
// The mesh receives the unscaled pair until WriteScaledUvs runs.
void QdtSolid::SetUnitUv(uint32_t i, float u, float v) {
    m_UnitUv[2 * i] = u;
    m_UnitUv[2 * i + 1] = v;
    m_Accessor->SetTexCoord(i, u, v);
}

// Cylinder and ring coordinates laid into the texture rectangle.
void QdtSolid::WriteScaledUvs() {
    // Scales from the stored unit values, not from the mesh, so repeated changes do not compound.
    // With u running from 0.5 to 1.0, a unit u of 0.25 becomes 0.625.
    const float* r = m_Texture->m_Values;
    for (uint32_t i = 0; i < m_VertexCount; ++i)
        m_Accessor->SetTexCoord(i, r[0] + m_UnitUv[2 * i] * (r[2] - r[0]), r[1] + m_UnitUv[2 * i + 1] * (r[3] - r[1]));
}

bool QdtSolid::RefreshColour(bool perVertex) {
    if (m_Material->IsColorDirty() == 0) return false;
    const uint32_t colour = m_Material->GetColor();
    m_Material->ClearColorDirty();
    if (!perVertex) {
        m_Accessor->SetPrimitiveColor(colour);
        // AppendToBatch reads the colour from here instead of from the vertices.
        m_Colour = colour;
        return true;
    }
    // The cylinder keeps its ring alphas as a share of the material's alpha.
    for (uint32_t i = 0; i < m_VertexCount; ++i) {
        uint32_t c = colour;
        // Material alpha 128 with vertex alpha 128 gives 128 * 128 / 255 = 64, and vertex alpha
        // 255 leaves the material's alpha unchanged. A ring has no alpha array and takes the
        // colour as it is.
        if (m_Alpha != nullptr) c = (colour & 0x00FFFFFFu) | (((colour >> 24) * m_Alpha[i] / 255u) << 24);
        m_Accessor->SetColor(i, c);
    }
    return true;
}

bool QdtSolid::RefreshBox() {
    bool changed = RefreshColour(false);
    // In other UV modes the grid of cells laid out by BuildBox stays as built.
    if (m_Texture->IsChanged() != 0 && m_Info->uvMode == 0) {
        const float* r = m_Texture->m_Values;
        WriteBoxUvs(r[0], r[1], r[2], r[3]);
        m_Texture->ClearChanged();
        changed = true;
    }
    return changed;
}

void QdtSolid::Update(QmxQuimbel*) {
    if (IsFailed()) return;
    ComputeWorldMatrix();
    ApplyMomentums();
    if (m_Solid == nullptr) return;
    bool changed = false;
    switch (m_Info->shape) {
    case QDT_SOLID_BOX: changed = RefreshBox(); break;
    case QDT_SOLID_CYLINDER:
    case QDT_SOLID_RING:
        if (m_Texture->IsChanged() != 0) {
            WriteScaledUvs();
            m_Texture->ClearChanged();
            changed = true;
        }
        // RefreshColour stands first so that it runs even when the texture has changed; the other
        // way round, the short circuit would skip the colour.
        changed = RefreshColour(true) || changed;
        break;
    default: changed = RefreshColour(false); break;
    }
    if (changed) m_Solid->GetPrimitive()->GetPrimitive()->Prepare();
}

void QdtSolid::Draw(QmxQuimbel*, QmxQuimbelSortManager* sorter, int32_t passCode) {
    if (IsFailed() || m_Solid == nullptr) return;
    m_Solid->GetPrimitive()->Draw(sorter, reinterpret_cast<const D3DXMATRIX*>(GetWorldMatrix()), passCode);
}

void QdtSolid::AppendToBatch(void* batch) {
    if (m_Solid == nullptr || batch == nullptr) return;
    auto* target = static_cast<QmxDynamicPrimitive*>(batch);
    const QmxVertexBatch& source = m_Solid->GetPrimitive()->GetPrimitive()->GetBatch();
    const auto* world = reinterpret_cast<const D3DXMATRIX*>(GetWorldMatrix());
    // The batchable shapes use PT or PNT: the texture coordinate is the last two words.
    const uint32_t words = source.wordsPerVertex;
    const auto* data = static_cast<const float*>(source.data);
    // Position is read from words 0 to 2 and the texture coordinate from the last two, so with 8
    // words per vertex u and v are words 6 and 7.
    if (data == nullptr || words < 6) return;
    for (uint32_t i = 0; i < m_VertexCount && i < source.capacity; ++i) {
        const float* v = data + size_t(i) * words;
        target->AddPCTTransformed(v[0], v[1], v[2], m_Colour, v[words - 2], v[words - 1], world);
    }
}
