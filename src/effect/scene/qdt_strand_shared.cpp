/*
 * Supplies vector, camera, resampling, strip and allocation helpers for ribbon-like effect nodes.
 * The functions keep no state of their own: the camera comes from the global environment and the
 * rest from the arguments. A position history is resampled into ring points, linearly or along a
 * spline that falls back to the linear version, and BeginStrip opens the primitive that takes the
 * vertices. Matrices act on row vectors, with the translation in row 3.
 */
#include "effect/scene/qdt_strand_shared.h"

#include <cmath>

#include "effect/core/draw/qmx_directx_device.h"
#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/draw/qmx_qdt_primitive.h"
#include "effect/core/qmx_camera.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_base.h"
#include "effect/core/qmx_interpolation.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qdt_line.h"
#include "effect/scene/qdt_thunder.h"

namespace qmxstrand {

namespace {

constexpr uint32_t kStrandVertexFormat = 2;  // position, ARGB colour, one texture coordinate
constexpr float kStrandOffsetEpsilon = 1e-7f;

}  // namespace

QmxVector CameraPosition() {
    QmxVector v{0.0f, 0.0f, 0.0f, 0.0f};
    if (g_QmxEnv != nullptr && g_QmxEnv->GetCamera() != nullptr) g_QmxEnv->GetCamera()->GetPosition(&v);
    v.w = 0.0f;
    return v;
}

QmxVector CameraTarget() {
    QmxVector v{0.0f, 0.0f, 0.0f, 0.0f};
    if (g_QmxEnv != nullptr && g_QmxEnv->GetCamera() != nullptr) g_QmxEnv->GetCamera()->GetTarget(&v);
    v.w = 0.0f;
    return v;
}

QmxVector RandomDirection() {
    QmxVector d{0.0f, 0.0f, 0.0f, 0.0f};
    d.x = QmxRandFloat(2.0f) - 1.0f;
    d.y = QmxRandFloat(2.0f) - 1.0f;
    d.z = QmxRandFloat(2.0f) - 1.0f;
    return Normalized(d);
}

float Length(const QmxVector& v) {
    return std::sqrt(qmx::LengthSq(v));
}

QmxVector Normalized(const QmxVector& v) {
    const float length = Length(v);
    // The negated test also catches a NaN length, which a plain length <= 0 test would let through
    // to the division.
    if (!(length > 0.0f)) return {v.x, v.y, v.z, 0.0f};
    return {v.x / length, v.y / length, v.z / length, 0.0f};
}

QmxVector Lerp(const QmxVector& a, const QmxVector& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 0.0f};
}

QmxVector Rotate(const QmxVector& v, const QmxMatrix& m) {
    QmxVector out{0.0f, 0.0f, 0.0f, 0.0f};
    out.x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0];
    out.y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1];
    out.z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2];
    return out;
}

QmxVector Transform(const QmxVector& p, const QmxMatrix& m) {
    const QmxVector r = Rotate(p, m);
    return {r.x + m.m[3][0], r.y + m.m[3][1], r.z + m.m[3][2], 0.0f};
}

QmxMatrix MultiplyAffine(const QmxMatrix& a, const QmxMatrix& b) {
    QmxMatrix out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] + a.m[r][3] * b.m[3][c];
    return out;
}

void ApplyCameraOffset(QmxMatrix* world, float offset) {
    if (!(std::fabs(offset) > kStrandOffsetEpsilon) || g_QmxEnv == nullptr || g_QmxEnv->GetCamera() == nullptr)
        return;
    // The direction is the camera position as seen from the origin, read in the node's local axes.
    // For a camera at (0, 0, 10) and offset 2, v is (0, 0, 2) and the translation gains twice row
    // 2 of the world matrix. A negative offset passes the test above too and moves the node the
    // other way.
    const QmxVector v = qmx::Scale(qmx::NormalizedUnlessZeroOrUnit(CameraPosition()), offset);
    for (int c = 0; c < 3; ++c)
        world->m[3][c] += v.x * world->m[0][c] + v.y * world->m[1][c] + v.z * world->m[2][c];
    world->m[3][3] = 1.0f;
}

void ResampleLinear(const QmxVector* history, int32_t valid, QmxVector* ring, int32_t n, float stretch,
                    bool toLast) {
    ring[0] = history[0];
    const int32_t inner = toLast ? n - 1 : n;
    for (int32_t i = 1; i < inner; ++i) {
        // With n = 5, valid = 4 and stretch 1, i = 1 gives f = 0.25 * 3 = 0.75, three quarters of
        // the way from history[0] to history[1]. A stretch above 1 can take f past valid - 1; k
        // then stays on the last pair and the blend extrapolates beyond it.
        const float f = float(i) / float(n - 1) * stretch * float(valid - 1);
        int32_t k = int32_t(std::floor(f));
        // Rounding can put f on the last entry; the blend then stays on the last pair.
        if (k > valid - 2) k = valid - 2;
        if (k < 0) k = 0;
        ring[i] = Lerp(history[k], history[k + 1], f - float(k));
    }
    if (toLast) ring[n - 1] = history[valid - 1];
}

void ResampleSpline(QmxInterpolationKBSpline* spline, const QmxVector* history, int32_t valid, QmxVector* ring,
                    int32_t n, float stretch, bool toLast) {
    // The spline is reused as it is while its point count matches. Otherwise SetPoints is tried
    // first and Resize only when that returns 0. The count is then read again, and a mismatch
    // hands the whole job to ResampleLinear.
    if (spline->GetPointCount() != valid && spline->SetPoints(nullptr, valid) == 0) spline->Resize(valid);
    if (spline->GetPointCount() != valid) {
        ResampleLinear(history, valid, ring, n, stretch, toLast);
        return;
    }
    // Key times equal history indices, so Evaluate takes the same parameter that ResampleLinear
    // calls f.
    for (int32_t i = 0; i < valid; ++i)
        spline->SetPoint(i, float(i), history[i].x, history[i].y, history[i].z, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    spline->Prepare();
    // With valid = 4, n = 7 and stretch 1 the step is 0.5, so ring[3] is evaluated at time 1.5,
    // between history[1] and history[2].
    const float step = float(valid - 1) / float(n - 1) * stretch;
    ring[0] = history[0];
    const int32_t inner = toLast ? n - 1 : n;
    for (int32_t i = 1; i < inner; ++i) {
        QmxVector p{0.0f, 0.0f, 0.0f, 0.0f};
        spline->Evaluate(float(i) * step, &p.x, &p.y, &p.z);
        ring[i] = p;
    }
    if (toLast) ring[n - 1] = history[valid - 1];
}

QmxDynamicPrimitive* BeginStrip(QmxQdtDynamicPrimitive* primitive, void* sorter, int32_t vertexCount,
                                const QmxMatrix* matrix, int32_t passCode) {
    if (primitive == nullptr || vertexCount <= 0) return nullptr;
    if (primitive->Begin(static_cast<QmxQuimbelSortManager*>(sorter), kStrandVertexFormat, vertexCount, 0,
                         QMX_KIND_TRIANGLE_STRIP, reinterpret_cast<const D3DXMATRIX*>(matrix),
                         static_cast<uint8_t>(passCode)) == 0)
        return nullptr;
    return primitive->GetPrimitive();
}

QmxQdtDynamicPrimitive* MakeDynamicPrimitive(QmxQuimbel* node) {
    auto* primitive = new QmxQdtDynamicPrimitive(node);
    // A primitive that failed in its constructor is deleted here, so the caller receives either a
    // working one to own or null.
    if (primitive != nullptr && primitive->IsFailed()) {
        delete primitive;
        return nullptr;
    }
    return primitive;
}

QmxVector* NewPoints(int64_t count) {
    if (count < 1 || count >= (int64_t(1) << 28)) return nullptr;
    // This is storage only, with no constructor run on the entries. Release it through
    // DeletePoints, which hands it back to the same allocator.
    return static_cast<QmxVector*>(QmxAllocator::operator new[](size_t(count) * sizeof(QmxVector)));
}

void DeletePoints(QmxVector* points) {
    if (points != nullptr) QmxAllocator::operator delete[](points);
}

bool KeyArrayOf(uint32_t typeId, const void* typeRecord, uint32_t* offset, uint64_t* bytes) {
    if (typeRecord == nullptr) return false;
    if (typeId == QMX_NODE_TYPE_LINE) {
        const auto* info = static_cast<const _qdtLineInfo*>(typeRecord);
        *offset = info->colorKeys.offset;
        *bytes = uint64_t(info->colorKeyCount) * sizeof(_qdtLineColorKey);
        return true;
    }
    if (typeId == QMX_NODE_TYPE_THUNDER) {
        const auto* info = static_cast<const _qdtThunderInfo*>(typeRecord);
        // A negative count would become a huge unsigned size in the cast below. When the function
        // returns false, both outputs are left unwritten.
        if (info->keyCount < 0) return false;
        *offset = info->keys.offset;
        *bytes = uint64_t(info->keyCount) * sizeof(_qdtThunderKey);
        return true;
    }
    return false;
}

}  // namespace qmxstrand
