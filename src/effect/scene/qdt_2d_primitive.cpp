/*
 * Draws one textured quad at pixel positions. Construction turns the record into four raw corners
 * and a pivot and writes a first set of vertices; Update then derives placed corners from the raw
 * ones and the current world matrix, and rewrites the vertices when needed. The raw corners stay
 * fixed after construction, so each placement starts afresh and rounding errors do not build up.
 * Culling and the screen area read the placed corners, so they reflect the last placement.
 */
#include "effect/scene/qdt_2d_primitive.h"

#include <cmath>
#include <cstring>

#include "effect/core/draw/esc_texture.h"
#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/draw/qmx_qdt_primitive.h"
#include "effect/core/draw/qmx_vertex_format.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/qmx_env.h"

namespace {

constexpr uint32_t kQuadLayoutPT = 1;
constexpr uint32_t kQuadVertices = 6;
constexpr uint32_t kQuadTopologyList = 0;
// The two triangles of the quad over its corners (0 top-left, 1 bottom-left, 2 top-right,
// 3 bottom-right).
constexpr int kQuadVertexCorner[kQuadVertices] = {0, 1, 2, 2, 1, 3};

}  // namespace

void QdtScreenSize(float* width, float* height) {
    uint32_t w = 1024, h = 768;
    if (g_QmxEnv != nullptr) g_QmxEnv->GetScreenSize(&w, &h);
    *width = float(w);
    *height = float(h);
}

Qdt2DPrimitive::Qdt2DPrimitive(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                               const QmxMakeParams* parameters)
    : QdtDrawable(parent, control, record, parameters) {
    if (IsFailed()) return;
    if (!Build()) Fail();
}

Qdt2DPrimitive::~Qdt2DPrimitive() {
    // The quad is owned here, also when Build failed after creating it. m_Accessor came from the
    // quad's primitive and is not freed separately.
    delete m_Quad;
    m_Quad = nullptr;
    FreeWorldMatrix();
}

bool Qdt2DPrimitive::Build() {
    m_Info = TypeRecord<_qdt2DPrimitiveInfo>();
    if (m_Info == nullptr) return false;
    m_Material = FindMaterial(0);
    m_Texture = FindTexture(0);
    m_SecondTexture = FindTexture(1);
    // The second texture is optional; only the material and the first texture are required.
    if (m_Material == nullptr || m_Texture == nullptr) return false;
    m_Quad = new QmxQdtPrimitive(this, kQuadLayoutPT, kQuadVertices, kQuadTopologyList, QMX_DRAW_SCREEN);
    if (m_Quad->IsFailed() || m_Quad->GetPrimitive() == nullptr) return false;
    m_Accessor = m_Quad->GetPrimitive()->GetAccessorPT();
    if (m_Accessor == nullptr || GetWorldMatrix() == nullptr) return false;
    for (Corner& c : m_Placed) c.z = m_Info->z;
    BuildCorners();
    m_Texture->m_Values[0] = m_Info->ul;
    m_Texture->m_Values[1] = m_Info->vt;
    m_Texture->m_Values[2] = m_Info->ur;
    m_Texture->m_Values[3] = m_Info->vb;
    // In uvMode 0 this flag is what makes Update load the rectangle into m_Uv. The write below
    // passes false for refresh, so the first vertices still carry zero texture coordinates.
    m_Texture->MarkChanged();
    for (int n = 0; n < 4; ++n) m_Placed[n].x = m_Raw[n][0], m_Placed[n].y = m_Raw[n][1];
    const QmxMatrix& world = *GetWorldMatrix();
    WriteVertices(world, false);
    std::memcpy(m_LastWorld, &world, sizeof(m_LastWorld));
    return true;
}

void Qdt2DPrimitive::BuildCorners() {
    const _qdt2DPrimitiveInfo& r = *m_Info;
    // Integer sums in 64 bits so damaged data cannot overflow.
    const int64_t x = r.x, y = r.y, w = r.width, h = r.height;
    int64_t corner[4][2];
    switch (r.shapeMode) {
    case 1:
    case 3: {
        // In these modes width and height are not a size but the coordinates of point 1. Mode 3
        // therefore subtracts half of point 1 from all four points: with point 1 at (100, 60),
        // each moves by (-50, -30).
        const int64_t points[4][2] = {{x, y}, {w, h}, {r.point2x, r.point2y}, {r.point3x, r.point3y}};
        // Integer halving truncates toward zero.
        const int64_t hx = r.shapeMode == 3 ? w / 2 : 0, hy = r.shapeMode == 3 ? h / 2 : 0;
        for (int n = 0; n < 4; ++n) corner[n][0] = points[n][0] - hx, corner[n][1] = points[n][1] - hy;
        break;
    }
    default: {
        // With x = 0 and w = 101, mode 2 gives cx = 50 and corners at -50 and 51, so an odd width
        // leaves its extra pixel on the right.
        const int64_t cx = r.shapeMode == 2 ? (x + w) / 2 : 0, cy = r.shapeMode == 2 ? (y + h) / 2 : 0;
        const int64_t box[4][2] = {{x, y}, {x, y + h}, {x + w, y}, {x + w, y + h}};
        for (int n = 0; n < 4; ++n) corner[n][0] = box[n][0] - cx, corner[n][1] = box[n][1] - cy;
        break;
    }
    }
    for (int n = 0; n < 4; ++n) m_Raw[n][0] = float(corner[n][0]), m_Raw[n][1] = float(corner[n][1]);
    // Pivot tests in order; a later match wins.
    const uint32_t bits = r.pivotBits;
    float px = 0.0f, py = 0.0f;
    // The x masks select grid columns and the y masks rows. For a 100 x 40 rectangle at the
    // origin, bit 4 (0x010) matches both middle tests and gives the pivot (50, 20). With no bit
    // set the pivot stays at (0, 0).
    if ((bits & 0x049u) != 0) px = m_Raw[0][0];
    if ((bits & 0x092u) != 0) px = m_Raw[0][0] + (m_Raw[2][0] - m_Raw[0][0]) * 0.5f;
    if ((bits & 0x024u) != 0 || (bits & 0x100u) != 0) px = m_Raw[2][0];
    if ((bits & 0x007u) != 0) py = m_Raw[0][1];
    if ((bits & 0x038u) != 0) py = m_Raw[0][1] + (m_Raw[3][1] - m_Raw[0][1]) * 0.5f;
    if ((bits & 0x0C0u) != 0 || (bits & 0x100u) != 0) py = m_Raw[3][1];
    // Modes 2 and 3 move the corners so that the pivot becomes the local origin, and the world
    // translation then positions that point. The pivot must be zeroed with it, or PlaceCorners
    // would apply it a second time.
    if (r.shapeMode == 2 || r.shapeMode == 3) {
        for (auto& c : m_Raw) c[0] -= px, c[1] -= py;
        px = py = 0.0f;
    }
    m_Pivot[0] = px;
    m_Pivot[1] = py;
}

void Qdt2DPrimitive::PlaceCorners(const QmxMatrix& world) {
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f;
    // Corners are row vectors, so x multiplies the first matrix row and y the second. With rows
    // (0, 1) and (-1, 0) and pivot (50, 20), corner (0, 0) has the offset (-50, -20) and lands at
    // (70, -30). The world translation is left to WriteVertices.
    if (m_Info->rotate != 0) a = world.m[0][0], b = world.m[0][1], c = world.m[1][0], d = world.m[1][1];
    const float px = m_Pivot[0], py = m_Pivot[1];
    for (int n = 0; n < 4; ++n) {
        const float x = m_Raw[n][0] - px, y = m_Raw[n][1] - py;
        m_Placed[n].x = x * a + y * c + px;
        m_Placed[n].y = x * b + y * d + py;
    }
}

void Qdt2DPrimitive::WriteVertices(const QmxMatrix& world, bool refresh) {
    const float tx = world.m[3][0], ty = world.m[3][1];
    float w = 0.0f, h = 0.0f;
    QdtScreenSize(&w, &h);
    // Without a refresh the vertices are still rewritten, using the coordinates kept in m_Uv.
    if (refresh) {
        if (m_Info->uvMode == 0) {
            const float* r = m_Texture->m_Values;
            const float uv[4][2] = {{r[0], r[1]}, {r[0], r[3]}, {r[2], r[1]}, {r[2], r[3]}};
            std::memcpy(m_Uv, uv, sizeof(m_Uv));
            m_Texture->ClearChanged();
        } else {
            for (int n = 0; n < 4; ++n) {
                // Screen mapping needs the placed corners, so PlaceCorners has to run first. On a
                // 1024 x 768 screen, the point (512, 192) gives u = 0.5 and v = 0.25, or v = 0.75
                // in mode 1.
                m_Uv[n][0] = (m_Placed[n].x + tx) / w;
                const float v = (m_Placed[n].y + ty) / h;
                m_Uv[n][1] = m_Info->uvMode == 1 ? 1.0f - v : v;
            }
        }
    }
    for (uint32_t i = 0; i < kQuadVertices; ++i) {
        const int n = kQuadVertexCorner[i];
        m_Accessor->SetVertex(i, m_Placed[n].x + tx, m_Placed[n].y + ty, m_Placed[n].z, m_Uv[n][0], m_Uv[n][1]);
    }
    m_Quad->GetPrimitive()->Prepare();
}

void Qdt2DPrimitive::Update(QmxQuimbel*) {
    if (IsFailed()) return;
    ComputeWorldMatrix();
    ApplyMomentums();
    // Handled before the early return below, so that a colour change reaches the accessor even
    // when the quad has not moved.
    if (m_Material->IsColorDirty() != 0) {
        m_Accessor->FillColor(m_Material->GetColor());
        m_Material->ClearColorDirty();
    }
    switch (m_Info->uvMode) {
    case 0: m_Refresh = m_Texture->IsChanged() != 0; break;
    case 1:
    case 2: m_Refresh = true; break;
    case 3:
        // Mode 3 maps to the screen at the first Update only; afterwards the quad carries those
        // coordinates along as it moves.
        m_Refresh = !m_OnceDone;
        m_OnceDone = true;
        break;
    default: m_Refresh = false; break;
    }
    const QmxMatrix& world = *GetWorldMatrix();
    // The comparison is bytewise, so 0.0 turning into -0.0 counts as a change and merely costs a
    // rewrite. Modes 1 and 2 always set m_Refresh and so never return here.
    if (std::memcmp(m_LastWorld, &world, sizeof(m_LastWorld)) == 0 && !m_Refresh) return;
    PlaceCorners(world);
    WriteVertices(world, m_Refresh);
    std::memcpy(m_LastWorld, &world, sizeof(m_LastWorld));
}

void Qdt2DPrimitive::Draw(QmxQuimbel*, QmxQuimbelSortManager* sorter, int32_t passCode) {
    if (IsFailed()) return;
    m_Quad->Draw(sorter, nullptr, passCode);
}

float Qdt2DPrimitive::GetCameraDistanceSq(const QmxCameraRecord*) {
    if (IsFailed() || GetWorldMatrix() == nullptr) return 0.0f;
    // The camera is ignored: the sort key is the depth alone. Squaring drops the sign, so depths
    // of -3 and 3 both give 9.
    const float z = m_Info->z + GetWorldMatrix()->m[3][2];
    return std::fabs(z * z);
}

int32_t Qdt2DPrimitive::GetScreenArea() {
    if (IsFailed()) return 0;
    auto distance = [](const Corner& p, const Corner& q) {
        const float dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    const float area = distance(m_Placed[0], m_Placed[3]) * distance(m_Placed[0], m_Placed[1]);
    // Converting a float outside the int32_t range is undefined, hence the clamp. The literal
    // rounds up to 2147483648.0f, so the largest value that passes is 2147483520, which still
    // fits.
    return std::isfinite(area) && area < 2147483647.0f ? int32_t(area) : 0x7FFFFFFF;
}

int32_t Qdt2DPrimitive::IsCulled(float) {
    if (IsFailed()) return 1;
    float w = 0.0f, h = 0.0f;
    QdtScreenSize(&w, &h);
    const float tx = GetWorldMatrix()->m[3][0], ty = GetWorldMatrix()->m[3][1];
    // The comparisons are strict, so a quad that just touches a screen edge is kept. The
    // translation is added here because the placed corners do not include it.
    if (m_Placed[0].x + tx > w || m_Placed[2].x + tx < 0.0f) return 1;
    if (m_Placed[1].y + ty < 0.0f || m_Placed[0].y + ty > h) return 1;
    return 0;
}
