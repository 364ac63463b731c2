// In-place inverse of a 4x4 affine matrix (row-vector convention: the translation is row 3).
#pragma once

#include "effect/core/qmx_vector.h"

// The 3x3 part is inverted by cofactors and the translation becomes -(translation x inverse).
// A zero determinant leaves an all-zero matrix whose last element is 1.
void MatrixInverseAffine(QmxMatrix* matrix);
