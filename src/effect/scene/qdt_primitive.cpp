/*
 * Scatters a fixed number of textured sprites at random when the node is built, and afterwards
 * changes only their matrix, colour and texture coordinates. The sprites live in one of two
 * stores, chosen by the record: quads borrowed from the draw manager, or vertices in a static
 * primitive the node owns. Update refreshes whichever store exists and Draw hands it on with the
 * world matrix. For the static store, the node also remembers the colour and coordinates last
 * written, so that AppendToBatch can copy the sprites into a shared batch.
 */
#include "effect/scene/qdt_primitive.h"

#include <cmath>

#include "effect/core/draw/esc_texture.h"
#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/draw/qmx_qdt_primitive.h"
#include "effect/core/draw/qmx_vertex_format.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/qmx_camera.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_math.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qmx_quimbel_draw_manager.h"

namespace {

constexpr uint32_t kPrimitiveLayoutPT = 1;
constexpr float kPrimitiveOffsetEpsilon = 1e-7f;

// The corner order of one sprite: top-left, bottom-left, top-right, top-right, bottom-left,
// bottom-right (0 = left/top, 1 = right/bottom).
constexpr int kPrimitiveCornerU[6] = {0, 0, 1, 1, 0, 1};
constexpr int kPrimitiveCornerV[6] = {0, 1, 0, 0, 1, 1};

// Takes a random point in a cube around the origin and scales it to unit length, which favours
// directions towards the cube's corners. A point exactly at the origin stays zero.
QmxVector PrimitiveRandomDirection() {
    QmxVector v;
    v.x = QmxRandFloat(2.0f) - 1.0f;
    v.y = QmxRandFloat(2.0f) - 1.0f;
    v.z = QmxRandFloat(2.0f) - 1.0f;
    v.w = 0.0f;
    return qmx::NormalizedUnlessZeroOrUnit(v);
}

}  // namespace

QdtPrimitive::QdtPrimitive(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                           const QmxMakeParams* parameters)
    : QdtDrawable(parent, control, record, parameters) {
    // After a failed base the pointers keep their null defaults, which the destructor and the
    // batch methods test for.
    if (IsFailed()) return;
    m_Material = FindMaterial(0);
    m_Info = TypeRecord<_qdtPrimitiveInfo>();
    if (m_Material == nullptr || m_Info == nullptr) {
        Fail();
        return;
    }
    // Height per unit of width: a record of width 4 and height 2 gives 0.5, so a sprite drawn 3
    // wide becomes 1.5 high.
    m_Aspect = m_Info->keepAspect != 0 ? m_Info->height / m_Info->width : 1.0f;
    m_VerticesPerSprite = 6;
    m_Topology = 0;
    const int32_t count = m_Info->spriteCount;
    if (m_Info->useDrawManager != 0) {
        QmxQuimbelDrawManager* manager = QmxGetQuimbelDrawManager();
        m_Sprites = manager != nullptr ? manager->AllocQuads(count) : nullptr;
        if (m_Sprites == nullptr) {
            Fail();
            return;
        }
        BuildSprites(count);
        return;
    }
    if (!BuildStatic(count)) Fail();
}

// The quads go back to the manager that lent them, provided it still exists. The accessor was
// obtained through the static primitive, so it is only reset, not deleted.
QdtPrimitive::~QdtPrimitive() {
    FreeWorldMatrix();
    if (m_Sprites != nullptr) {
        QmxQuimbelDrawManager* manager = QmxGetQuimbelDrawManager();
        if (manager != nullptr) manager->FreeQuads(m_Sprites);
        m_Sprites = nullptr;
    }
    delete m_Static;
    m_Static = nullptr;
    m_Accessor = nullptr;
}

// A negative minimum means a fixed width, and then no random number is drawn.
float QdtPrimitive::DrawWidth() const {
    return m_Info->widthMin < 0.0f ? m_Info->width : QmxRandFloatRange(m_Info->widthMin, m_Info->width);
}

// Keeping the aspect takes precedence: the record's minimum height is then ignored, and the height
// follows the width drawn for the same sprite.
float QdtPrimitive::DrawHeight(float width) const {
    if (m_Info->keepAspect != 0) return width * m_Aspect;
    return m_Info->heightMin < 0.0f ? m_Info->height : QmxRandFloatRange(m_Info->heightMin, m_Info->height);
}

// Draws angle, width, height and then position for each sprite. BuildStatic draws position first
// and angle last, so the same random sequence gives a different cloud in each store.
void QdtPrimitive::BuildSprites(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        QmxParticleQuad& q = m_Sprites[i];
        q.uLeft = 0.0f;
        q.vTop = 0.0f;
        q.uRight = 1.0f;
        q.vBottom = 1.0f;
        q.angle = static_cast<uint32_t>(QmxRandIntRange(m_Info->angleMin, m_Info->angle));
        q.width = DrawWidth();
        q.height = DrawHeight(q.width);
        q.colour = 0xFFFFFFFFu;
        const QmxVector c = ScatterPoint(*m_Info);
        q.x = c.x;
        q.y = c.y;
        q.z = c.z;
    }
}

bool QdtPrimitive::BuildStatic(int32_t count) {
    // Computed in 64 bits so the range test sees the true product; the largest count accepted is
    // 357913941.
    const int64_t vertices = int64_t(count) * 6;
    if (count < 0 || vertices > 0x7FFFFFFF) return false;
    m_Static = new QmxQdtPrimitive(this, kPrimitiveLayoutPT, static_cast<uint32_t>(vertices), m_Topology, 0);
    // A primitive that failed stays in m_Static, and the destructor deletes it.
    if (m_Static == nullptr || m_Static->IsFailed() || m_Static->GetPrimitive() == nullptr) return false;
    m_Accessor = m_Static->GetPrimitive()->GetAccessorPT();
    if (m_Accessor == nullptr) return false;
    m_Accessor->FillColor(0xFFFFFFFFu);
    // Must match what FillColor wrote, since AppendToBatch uses this copy instead of reading the
    // vertices.
    m_StaticColour = 0xFFFFFFFFu;
    for (int32_t s = 0; s < count; ++s) {
        const uint32_t b = uint32_t(s) * 6;
        const QmxVector c = ScatterPoint(*m_Info);
        const float width = DrawWidth();
        const float hw = width * 0.5f;
        const float hh = DrawHeight(width) * 0.5f;
        const int32_t angle = QmxRandIntRange(m_Info->angleMin, m_Info->angle);
        float x1, y1, x2, y2;
        qmxdm::QuadCorners(angle, hw, hh, &x1, &y1, &x2, &y2);
        // The node's y axis points up, so the top corners add their y offset, the reverse of the
        // pixel quads. The coordinates written here equal the defaults of m_StaticUv.
        m_Accessor->SetVertex(b + 0, c.x - x1, c.y + y1, c.z, 0.0f, 0.0f);
        m_Accessor->SetVertex(b + 1, c.x - x2, c.y - y2, c.z, 0.0f, 1.0f);
        m_Accessor->SetVertex(b + 2, c.x + x2, c.y + y2, c.z, 1.0f, 0.0f);
        m_Accessor->SetVertex(b + 3, c.x + x2, c.y + y2, c.z, 1.0f, 0.0f);
        m_Accessor->SetVertex(b + 4, c.x - x2, c.y - y2, c.z, 0.0f, 1.0f);
        m_Accessor->SetVertex(b + 5, c.x + x1, c.y - y1, c.z, 1.0f, 1.0f);
    }
    m_Static->GetPrimitive()->Prepare();
    return true;
}

QmxVector QdtPrimitive::ScatterPoint(const _qdtPrimitiveInfo& info) {
    // Drawn before the shape is looked at, so even an unknown shape, which yields the origin, uses
    // up this draw.
    const float r = QmxRandFloatRange(info.radiusMin, info.radius);
    QmxVector p{0.0f, 0.0f, 0.0f, 0.0f};
    switch (info.scatterShape) {
    case 0:
    case 1: {
        const QmxVector d = PrimitiveRandomDirection();
        p = qmx::Scale(d, r);
        // Mirrors the lower half of the sphere upwards, so no point has to be rejected and
        // redrawn.
        if (info.scatterShape == 1) p.y = std::fabs(p.y);
        break;
    }
    case 2:
    case 3:
    case 4: {
        const int32_t a = QmxRandInt(0xFFFE);
        float s = 0.0f, c = 1.0f;
        QmxSinCosAngle(a, &s, &c);
        // The three rings differ only in the axes that receive cosine and sine. With r = 2 and a
        // quarter turn, shape 2 gives (0, 2, 0), shape 3 gives (0, 0, 2) and shape 4 gives (2, 0,
        // 0).
        if (info.scatterShape == 2) p = {r * c, r * s, 0.0f, 0.0f};
        else if (info.scatterShape == 3) p = {0.0f, r * c, r * s, 0.0f};
        else p = {r * s, 0.0f, r * c, 0.0f};
        break;
    }
    default:
        break;
    }
    return p;
}

// Needs a valid accessor, which Update has checked. The caller must run Prepare afterwards.
void QdtPrimitive::SetStaticUvs(float u0, float v0, float u1, float v1) {
    m_StaticUv[0] = u0, m_StaticUv[1] = v0, m_StaticUv[2] = u1, m_StaticUv[3] = v1;
    const int32_t count = m_Info->spriteCount;
    for (int32_t s = 0; s < count; ++s)
        for (int i = 0; i < 6; ++i)
            m_Accessor->SetTexCoord(uint32_t(s) * 6 + uint32_t(i), kPrimitiveCornerU[i] != 0 ? u1 : u0,
                                    kPrimitiveCornerV[i] != 0 ? v1 : v0);
}

void QdtPrimitive::Update(QmxQuimbel*) {
    if (IsFailed()) return;
    ComputeWorldMatrix();
    ApplyMomentums();
    QmxMatrix* world = GetWorldMatrix();
    // Comes after the momentums because it edits the finished matrix in place. An offset within
    // the epsilon counts as none.
    if (std::fabs(m_Info->cameraOffset) > kPrimitiveOffsetEpsilon && world != nullptr && g_QmxEnv != nullptr &&
        g_QmxEnv->GetCamera() != nullptr) {
        QmxVector v{};
        g_QmxEnv->GetCamera()->GetPosition(&v);
        v.w = 0.0f;
        // The direction is that of the camera's position vector, taken from the origin.
        // Multiplying it by the matrix rows treats it as a local offset: with an identity matrix,
        // a camera at (0, 0, 5) and an offset of 2, the translation gains 2 in z.
        v = qmx::Scale(qmx::NormalizedUnlessZeroOrUnit(v), m_Info->cameraOffset);
        for (int c = 0; c < 3; ++c)
            world->m[3][c] += v.x * world->m[0][c] + v.y * world->m[1][c] + v.z * world->m[2][c];
        world->m[3][3] = 1.0f;
    }
    const uint32_t colour = m_Material->GetColor();
    if (m_Static != nullptr && m_Accessor != nullptr) {
        // Collects colour and texture changes so that Prepare runs at most once per update, and
        // not at all when neither has changed.
        bool commit = false;
        if (m_Material->IsColorDirty() != 0) {
            m_Accessor->FillColor(colour);
            m_StaticColour = colour;
            m_Material->ClearColorDirty();
            commit = true;
        }
        EscTexture* texture = FindTexture(0);
        if (texture != nullptr && texture->IsChanged() != 0) {
            SetStaticUvs(texture->m_Values[0], texture->m_Values[1], texture->m_Values[2], texture->m_Values[3]);
            texture->ClearChanged();
            commit = true;
        }
        if (commit) m_Static->GetPrimitive()->Prepare();
        return;
    }
    if (m_Sprites == nullptr) return;
    const int32_t count = m_Info->spriteCount;
    // Each quad carries its own colour, so a material change is copied to them all before the mark
    // is cleared.
    if (m_Material->IsColorDirty() != 0) {
        for (int32_t i = 0; i < count; ++i) m_Sprites[i].colour = colour;
        m_Material->ClearColorDirty();
    }
    // The texture's mark stays: something else clears it, until then the UVs are copied each frame.
    EscTexture* texture = FindTexture(0);
    if (texture != nullptr && texture->IsChanged() != 0) {
        for (int32_t i = 0; i < count; ++i) {
            m_Sprites[i].uLeft = texture->m_Values[0];
            m_Sprites[i].vTop = texture->m_Values[1];
            m_Sprites[i].uRight = texture->m_Values[2];
            m_Sprites[i].vBottom = texture->m_Values[3];
        }
    }
}

void QdtPrimitive::Draw(QmxQuimbel*, QmxQuimbelSortManager* sorter, int32_t passCode) {
    if (IsFailed()) return;
    const QmxMatrix* world = GetWorldMatrix();
    if (m_Static != nullptr) {
        // The cast relies on both matrix types having the same memory layout.
        m_Static->Draw(sorter, reinterpret_cast<const D3DXMATRIX*>(world), passCode);
        return;
    }
    QmxQuimbelDrawManager* manager = QmxGetQuimbelDrawManager();
    if (manager == nullptr || m_Sprites == nullptr) return;
    // The manager is given a pointer to the node's quads; batch records are queued and others are
    // drawn directly.
    if (IsBatchRecord() != 0) manager->QueueQuads(this, m_Sprites, m_Info->spriteCount, world);
    else manager->DrawQuads(this, m_Sprites, m_Info->spriteCount, world);
}

int32_t QdtPrimitive::GetBatchVertexCount() {
    // m_Info is null when construction stopped early, so this can be asked of a failed node.
    return m_Info != nullptr ? m_Info->spriteCount * 6 : 0;
}

// Copies the static vertices, passing the world matrix along with each one. It tests the pointers
// itself instead of the failed flag, and a node whose sprites are in the draw manager adds
// nothing.
void QdtPrimitive::AppendToBatch(void* batch) {
    if (m_Static == nullptr || m_Accessor == nullptr || batch == nullptr || m_Info == nullptr) return;
    auto* target = static_cast<QmxDynamicPrimitive*>(batch);
    const auto* world = reinterpret_cast<const D3DXMATRIX*>(GetWorldMatrix());
    const uint32_t vertices = uint32_t(m_Info->spriteCount) * 6;
    for (uint32_t i = 0; i < vertices; ++i) {
        // The corner selects the stored coordinates: vertex 8 is corner 2, top-right, and takes u
        // from m_StaticUv[2] and v from m_StaticUv[1].
        const int corner = int(i % 6);
        target->AddPCTTransformed(m_Accessor->GetX(i), m_Accessor->GetY(i), m_Accessor->GetZ(i), m_StaticColour,
                                  m_StaticUv[kPrimitiveCornerU[corner] != 0 ? 2 : 0],
                                  m_StaticUv[kPrimitiveCornerV[corner] != 0 ? 3 : 1], world);
    }
}
