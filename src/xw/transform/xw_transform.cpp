#include "xw/transform/xw_transform.h"

namespace {
XwMatrix g_xwTransformProjection{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}

void xwTransformSetProjection(const XwMatrix* projection) { g_xwTransformProjection = *projection; }

const XwMatrix* xwTransformGetProjection() { return &g_xwTransformProjection; }
