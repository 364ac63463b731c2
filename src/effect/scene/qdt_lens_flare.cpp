/*
 * Draws a row of textured squares in screen space, placed relative to one projected world point.
 * The constructor resolves the record, material and texture and fixes the vertex count. Update
 * projects the point and decides whether the flare is hidden; Draw relies on that stored position
 * and flag, so nothing is drawn until an Update has found the point visible. Draw picks a new base
 * alpha each time, lets FlareAlpha adjust it by distance, and scales it by each element's own
 * alpha.
 */
#include "effect/scene/qdt_lens_flare.h"

#include <cmath>

#include "effect/core/draw/esc_texture.h"
#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/draw/qmx_qdt_primitive.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/qmx_camera.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_math.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qdt_2d_primitive.h"

namespace {

constexpr float kFlareEpsilon = 1e-7f;
constexpr uint32_t kFlareFormatPCT = 2;
constexpr uint32_t kFlareDirect = 2;
constexpr uint32_t kFlareStrip = 1;
constexpr int32_t kFlareVerticesPerElement = 6;

// Truncation toward zero that stays defined for any float.
int32_t FlareTruncate(float value) {
    // The negated test also catches NaN, which fails every comparison and becomes 0; values at or
    // below the lower bound become INT32_MIN.
    if (!(value > -2147483648.0f)) return value != value ? 0 : INT32_MIN;
    if (value >= 2147483647.0f) return INT32_MAX;
    return int32_t(value);
}

// Multiplies one 8-bit channel of both colours and leaves the result at its shift, ready to be
// ORed: 128 with 255 stays 128, 128 with 128 gives 64.
uint32_t FlareChannel(uint32_t a, uint32_t b, int shift) {
    return (((a >> shift) & 0xFFu) * ((b >> shift) & 0xFFu) / 255u) << shift;
}

}  // namespace

bool QdtLensFlareElementBytes(const _qdtLensFlareInfo& info, uint64_t* bytes) {
    if (info.elementCount < 0) return false;
    *bytes = uint64_t(info.elementCount) * sizeof(_qdtLensFlareElement);
    return true;
}

QdtLensFlare::QdtLensFlare(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                           const QmxMakeParams* parameters)
    : QdtDrawable(parent, control, record, parameters) {
    if (IsFailed()) return;
    m_Info = TypeRecord<_qdtLensFlareInfo>();
    m_Material = FindMaterial(0);
    m_Texture = FindTexture(0);
    if (m_Info == nullptr || m_Material == nullptr || m_Texture == nullptr) {
        Fail();
        return;
    }
    // The product is taken in 64 bits, so a huge element count is caught by the INT32_MAX test
    // instead of wrapping. A count of zero is accepted even without an element array.
    const int64_t vertices = int64_t(m_Info->elementCount) * kFlareVerticesPerElement;
    if (m_Info->elementCount < 0 || vertices > INT32_MAX || (m_Info->elementCount > 0 && !m_Info->elements)) {
        Fail();
        return;
    }
    m_Elements = m_Info->elements.get();
    m_VertexCount = int32_t(vertices);
    m_Primitive = new QmxQdtDynamicPrimitive(this);
    if (m_Primitive->IsFailed()) Fail();
}

QdtLensFlare::~QdtLensFlare() {
    delete m_Primitive;
    m_Primitive = nullptr;
    FreeWorldMatrix();
}

void QdtLensFlare::Update(QmxQuimbel*) {
    if (IsFailed()) return;
    float w = 0.0f, h = 0.0f;
    QdtScreenSize(&w, &h);
    ComputeWorldMatrix();
    ApplyMomentums();
    // Hidden is set first, so every early return below leaves the flare hidden.
    m_Hidden = true;
    QmxCameraRecord* camera = g_QmxEnv != nullptr ? g_QmxEnv->GetCamera() : nullptr;
    if (camera == nullptr) return;
    const QmxMatrix& world = *GetWorldMatrix();
    const QmxVector p{world.m[3][0], world.m[3][1], world.m[3][2], 1.0f};
    const int32_t onScreen = g_QmxEnv->WorldToScreen(&p, 0.0f, &m_ScreenX, &m_ScreenY);
    if (onScreen == 0) {
        const float margin = m_Info->margin;
        if (margin < kFlareEpsilon) return;
        // The distance past the nearest screen edge, per axis, and 0 within the screen. On an 800
        // by 600 screen the point (830, -40) gives 30 and 40, so 50 px in all: a margin of 50
        // keeps it and 49 hides it.
        const float dx = m_ScreenX > w ? m_ScreenX - w : m_ScreenX < 0.0f ? std::fabs(m_ScreenX) : 0.0f;
        const float dy = m_ScreenY > h ? m_ScreenY - h : m_ScreenY < 0.0f ? std::fabs(m_ScreenY) : 0.0f;
        if (dx * dx + dy * dy > margin * margin) return;
    }
    QmxVector eye{}, target{};
    camera->GetPosition(&eye);
    camera->GetTarget(&target);
    const float dot = (p.x - eye.x) * (target.x - eye.x) + (p.y - eye.y) * (target.y - eye.y) +
                      (p.z - eye.z) * (target.z - eye.z);
    // A negative dot product puts the point behind the plane through the eye at right angles to
    // the view.
    m_Hidden = dot < 0.0f;
}

int32_t QdtLensFlare::FlareAlpha(const _qdtLensFlareInfo& info, int32_t b, float r, float w) {
    int64_t alpha = b;
    const float inner = info.innerRadius, outer = info.outerRadius;
    if (inner > kFlareEpsilon && r <= inner) {
        // With inner radius 100, r 25, b 100 and inner alpha 200, three quarters of the difference
        // is added: 175.
        alpha = int64_t(b) + FlareTruncate((inner - r) / inner * float(int64_t(info.innerAlpha) - b));
        if (alpha > info.innerAlpha) alpha = info.innerAlpha;
    } else if (outer > kFlareEpsilon && r >= outer) {
        // A screen no wider than twice the outer radius leaves no fall-off range.
        const float range = w * 0.5f - outer;
        if (range > kFlareEpsilon) {
            // With w 800, outer radius 200, r 300, b 100 and outer alpha 20, the point is halfway
            // through the fall-off, so the alpha is 60. Towards the corners r can exceed half the
            // width, where the lower bound holds it at the outer alpha.
            alpha = int64_t(b) - FlareTruncate((r - outer) / range * float(int64_t(b) - info.outerAlpha));
            if (alpha < info.outerAlpha) alpha = info.outerAlpha;
        }
    }
    return int32_t(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha);
}

void QdtLensFlare::Draw(QmxQuimbel*, QmxQuimbelSortManager* sorter, int32_t passCode) {
    if (IsFailed() || m_Hidden || (m_Texture->GetFlags() & QMX_FLAG_READY) == 0) return;
    float w = 0.0f, h = 0.0f;
    QdtScreenSize(&w, &h);
    const uint32_t mc = m_Material->GetColor();
    const float gx = w * 0.5f - m_ScreenX, gy = h * 0.5f - m_ScreenY;
    const float r = std::sqrt(gx * gx + gy * gy);
    // A fresh draw on each call makes the brightness flicker, and all elements of that call share
    // it.
    const int32_t b = QmxRandIntRange(m_Info->lowestAlpha, m_Info->highestAlpha);
    const uint32_t alpha = uint32_t(FlareAlpha(*m_Info, b, r, w));
    if (m_Primitive->Begin(sorter, kFlareFormatPCT, m_VertexCount, kFlareDirect, kFlareStrip, nullptr,
                           uint8_t(passCode)) == 0)
        return;
    QmxDynamicPrimitive* out = m_Primitive->GetPrimitive();
    const float z = m_Info->z;
    for (int32_t i = 0; i < m_Info->elementCount; ++i) {
        const _qdtLensFlareElement& e = m_Elements[i];
        // Positions above 1 land beyond the centre: from x 100 with the centre at 400, position 2
        // gives x 700.
        const float x = m_ScreenX + e.position * gx, y = m_ScreenY + e.position * gy;
        const float s = e.size * 0.5f;
        // The material tints red, green and blue only; its alpha is left out.
        const uint32_t colour = FlareChannel(e.colour, mc, 16) | FlareChannel(e.colour, mc, 8) |
                                FlareChannel(e.colour, mc, 0) | (((e.colour >> 24) * alpha / 255u) << 24);
        // The first and last corners are sent twice. The triangles this adds have no area, so one
        // strip can hold separate squares. The six vertices must match kFlareVerticesPerElement,
        // from which the batch size is computed.
        out->AddPixelVertexColorUV(x - s, y - s, z, colour, e.ul, e.vt);
        out->AddPixelVertexColorUV(x - s, y - s, z, colour, e.ul, e.vt);
        out->AddPixelVertexColorUV(x - s, y + s, z, colour, e.ul, e.vb);
        out->AddPixelVertexColorUV(x + s, y - s, z, colour, e.ur, e.vt);
        out->AddPixelVertexColorUV(x + s, y + s, z, colour, e.ur, e.vb);
        out->AddPixelVertexColorUV(x + s, y + s, z, colour, e.ur, e.vb);
    }
    m_Primitive->End();
}
