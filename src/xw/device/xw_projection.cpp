#include "xw/device/xw_projection.h"

#include "xw/cull/xw_cull.h"
#include "xw/device/xw_screen.h"
#include "xw/transform/xw_transform.h"

namespace {
XwMatrix g_xwProjection{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}

void xwSetProjection(const XwMatrix* matrix, int32_t kind) {
    g_xwProjection = *matrix;
    xwGetScreen()->m_ProjectionKind = kind;
    xwTransformSetProjection(&g_xwProjection);
    xwUpdateCullPlanes();
}

const XwMatrix* xwGetProjection() { return &g_xwProjection; }

int32_t xwGetProjectionKind() { return xwGetScreen()->m_ProjectionKind; }

float xwProjectDepth(float z) {
    // Row 3 column 4 (element 11) scales z into w; row 3 column 3 and row 4 column 3 give depth.
    const float w = g_xwProjection.m[11] * z;
    if (w == 0.0f) {
        return 1.0f;
    }
    return (g_xwProjection.m[10] * z + g_xwProjection.m[14]) / w;
}
