// Row-vector affine composition shared by the scene graphics layer and the effect runtime.
#pragma once

#include "scenegfx/math/ka_math_types.h"

// m := a x m in place, for affine matrices of sixteen floats (a applies first): rows 0 to 2
// become a's 3x3 rows through m's 3x3, the translation becomes a's translation through m's 3x3
// plus m's translation; words 3, 7 and 11 become 0 and word 15 becomes 1. a may be m.
void MatrixPreMultiplyAffine(float* m, const float* a);

inline void MatrixPreMultiplyAffine(KaMatrix* m, const KaMatrix* a) {
    MatrixPreMultiplyAffine(m->m, a->m);
}
