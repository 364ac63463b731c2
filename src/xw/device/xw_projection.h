// The current projection: installed by device init and xwSetProjection, read by the culling code,
// the transform state and xwProjectDepth.
#pragma once

#include <cstdint>

#include "xw/math/xw_math_types.h"

// Stores the projection and its kind (1 = orthographic), copies it into the transform state and
// recomputes the cull planes.
void xwSetProjection(const XwMatrix* matrix, int32_t kind);
const XwMatrix* xwGetProjection();
int32_t xwGetProjectionKind();
// The depth the current projection gives a view-space z; 1 when the projected w is 0.
float xwProjectDepth(float z);
