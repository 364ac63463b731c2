// The effect runtime's right-handed look-at view matrix, used by the runtime camera and the
// camera node.
#pragma once

#include "effect/core/qmx_vector.h"

// z = eye - target, x = up x z (both normalised unless their squared length is exactly 0 or 1),
// y = z x x; rows (x.x, y.x, z.x, 0), (x.y, y.y, z.y, 0), (x.z, y.z, z.z, 0) and
// (-x.eye, -y.eye, -z.eye, 1). Only x, y and z of the vectors are read.
void QmxMatrixLookAt(QmxMatrix* out, const QmxVector* eye, const QmxVector* target, const QmxVector* up);
