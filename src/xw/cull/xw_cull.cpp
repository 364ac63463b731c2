#include "xw/cull/xw_cull.h"

#include <cmath>

#include "xw/device/xw_projection.h"
#include "xw/device/xw_screen.h"

namespace {

XwCullPlane g_planes[4] = {};

XwCullPlane UnitPlane(float sign, float s) {
    const float n = 1.0f / std::sqrt(1.0f + s * s);
    return {sign * n, sign * s * n};
}

bool Orthographic() {
    return xwGetProjectionKind() == 1;
}

// Classifies the distances of one volume: extent is its radius or projected half size.
struct Classifier {
    bool outside = false;
    bool crossed = false;
    void Side(float d, float extent) {
        if (d > extent) {
            outside = true;
        } else if (d > -extent) {
            crossed = true;
        }
    }
};

// Shared by the sphere and the box: extent(plane) gives the volume's half size on each normal.
template <class Extent>
int32_t Classify(const XwVector3& v, Extent extent) {
    const XwScreen* s = xwGetScreen();
    const float zNear = s->m_CullNear, zFar = s->m_CullFar;
    const float depth = extent(-1);
    if (v.z > depth - zNear) return XW_CULL_OUTSIDE;
    bool nearMark = v.z > -zNear - depth;
    bool farMark = v.z < depth - zFar;
    if (v.z < -zFar - depth) return XW_CULL_OUTSIDE;
    Classifier c;
    if (Orthographic()) {
        c.Side(v.y - (g_planes[XW_CULL_TOP].a + g_planes[XW_CULL_TOP].b), extent(XW_CULL_TOP));
        c.Side((g_planes[XW_CULL_BOTTOM].a + g_planes[XW_CULL_BOTTOM].b) - v.y, extent(XW_CULL_BOTTOM));
        c.Side(v.x - (g_planes[XW_CULL_RIGHT].a + g_planes[XW_CULL_RIGHT].b), extent(XW_CULL_RIGHT));
        c.Side((g_planes[XW_CULL_LEFT].a + g_planes[XW_CULL_LEFT].b) - v.x, extent(XW_CULL_LEFT));
    } else {
        for (int side = XW_CULL_TOP; side <= XW_CULL_LEFT; ++side) {
            const XwCullPlane& p = g_planes[side];
            const float lateral = side <= XW_CULL_BOTTOM ? v.y : v.x;
            c.Side(p.a * lateral + p.b * v.z, extent(side));
        }
    }
    if (c.outside) return XW_CULL_OUTSIDE;
    if (!c.crossed && !nearMark && !farMark) return XW_CULL_INSIDE;
    return (nearMark ? XW_CULL_NEAR : 0) | (farMark ? XW_CULL_FAR : 0);
}

XwVector3 Transform(const XwMatrix* m, const XwVector3* p) {
    const float* e = m->m;
    return {e[0] * p->x + e[4] * p->y + e[8] * p->z + e[12], e[1] * p->x + e[5] * p->y + e[9] * p->z + e[13],
            e[2] * p->x + e[6] * p->y + e[10] * p->z + e[14]};
}

float Dot3(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

}  // namespace

void xwSetCullRange(float zNear, float zFar) {
    XwScreen* s = xwGetScreen();
    s->m_CullNear = zNear;
    s->m_CullFar = zFar;
}

void xwSetCullRect(const float* rect) {
    XwScreen* s = xwGetScreen();
    s->m_RectLeft = rect[0];
    s->m_RectTop = rect[1];
    s->m_RectRight = rect[2];
    s->m_RectBottom = rect[3];
    s->m_CullLeft = rect[0] - s->m_HalfWidth;
    s->m_CullTop = rect[1] - s->m_HalfHeight;
    s->m_CullRight = rect[2] - s->m_HalfWidth;
    s->m_CullBottom = rect[3] - s->m_HalfHeight;
    xwUpdateCullPlanes();
}

void xwUpdateCullPlanes() {
    const XwScreen* s = xwGetScreen();
    const float* p = xwGetProjection()->m;
    const float hw = s->m_HalfWidth, hh = s->m_HalfHeight;
    if (Orthographic()) {
        g_planes[XW_CULL_TOP] = {-s->m_CullTop / (hh * p[5]), -p[13] / p[5]};
        g_planes[XW_CULL_BOTTOM] = {-s->m_CullBottom / (hh * p[5]), -p[13] / p[5]};
        g_planes[XW_CULL_RIGHT] = {s->m_CullRight / (hw * p[0]), -p[12] / p[0]};
        g_planes[XW_CULL_LEFT] = {s->m_CullLeft / (hw * p[0]), -p[12] / p[0]};
        return;
    }
    g_planes[XW_CULL_TOP] = UnitPlane(1.0f, (p[9] - s->m_CullTop / hh) / p[5]);
    g_planes[XW_CULL_BOTTOM] = UnitPlane(-1.0f, (p[9] - s->m_CullBottom / hh) / p[5]);
    g_planes[XW_CULL_RIGHT] = UnitPlane(1.0f, (s->m_CullRight / hw + p[8]) / p[0]);
    g_planes[XW_CULL_LEFT] = UnitPlane(-1.0f, (s->m_CullLeft / hw + p[8]) / p[0]);
}

const XwCullPlane* xwGetCullPlanes() {
    return g_planes;
}

int32_t xwCullSphere(const XwVector3* centre, float radius, const XwMatrix* matrix) {
    const XwVector3 v = Transform(matrix, centre);
    return Classify(v, [radius](int) { return radius; });
}

int32_t xwCullBox(const XwVector3* centre, float hx, float hy, float hz, const XwMatrix* matrix) {
    const XwVector3 v = Transform(matrix, centre);
    const float* m = matrix->m;
    const float h[3] = {hx, hy, hz};
    const bool ortho = Orthographic();
    // Half size along one view axis (0 x, 1 y, 2 z).
    auto along = [&](int axis) {
        return std::fabs(m[axis] * hx) + std::fabs(m[4 + axis] * hy) + std::fabs(m[8 + axis] * hz);
    };
    auto extent = [&](int side) {
        if (side < 0) return along(2);
        const int lateral = side <= XW_CULL_BOTTOM ? 1 : 0;
        if (ortho) return along(lateral);
        const XwCullPlane& p = g_planes[side];
        float e = 0.0f;
        for (int i = 0; i < 3; ++i)
            e += std::fabs(p.a * m[4 * i + lateral] * h[i] + p.b * m[4 * i + 2] * h[i]);
        return e;
    };
    return Classify(v, extent);
}

float xwMatrixMaxScale(const XwMatrix* matrix) {
    const float* x = &matrix->m[0];
    const float* y = &matrix->m[4];
    const float* z = &matrix->m[8];
    const float lengthSq = std::fmax(Dot3(x, x), std::fmax(Dot3(y, y), Dot3(z, z)));
    const float shear =
        std::fmax(std::fabs(Dot3(x, y)), std::fmax(std::fabs(Dot3(x, z)), std::fabs(Dot3(y, z))));
    return std::sqrt(lengthSq + 2.0f * shear);
}

float xwRsqrt(float x) {
    return 1.0f / std::sqrt(x);
}

float xwSignedSqrt(float x) {
    return x >= 0.0f ? std::sqrt(x) : -std::sqrt(-x);
}
