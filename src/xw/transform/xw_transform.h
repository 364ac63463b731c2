// The shader transform state: the matrices the standard shader reads.
#pragma once

#include "xw/math/xw_math_types.h"

// The projection P of the transform state (a copy of the current projection).
void xwTransformSetProjection(const XwMatrix* projection);
const XwMatrix* xwTransformGetProjection();
