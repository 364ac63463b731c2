// Free vector functions of the scene graphics layer on four-float vectors (x, y, z unless the
// name says 4). A null second operand means "in place on dst". Transforms read the matrix with
// row vectors.
#pragma once

#include <cstdint>

#include "scenegfx/math/ka_math_types.h"

void KaVecAdd(KaVector* dst, const KaVector* a, const KaVector* b);
void KaVecSub(KaVector* dst, const KaVector* a, const KaVector* b);
void KaVecScale(KaVector* dst, float s, const KaVector* src);
// With b null: dst = dst x a.
void KaVecCross(KaVector* dst, const KaVector* a, const KaVector* b);
float KaVecDot(const KaVector* a, const KaVector* b);
float KaVecLengthByDot(const KaVector* v);
// Declared with KaVector: KaVecLength, KaVecLerp (all four components) and KaVecNormalize, which
// leaves a vector of squared length 0 or 1 as it is (a four-word copy when dst is not src).
void KaVecCopy(KaVector* dst, const KaVector* src);
void KaVecCopy4(KaVector* dst, const KaVector* src);
void KaVec4Set(KaVector* dst, float x, float y, float z, float w);
void KaVec4Add(KaVector* dst, const KaVector* a, const KaVector* b);
void KaVec4Sub(KaVector* dst, const KaVector* a, const KaVector* b);
void KaVec4Scale(KaVector* dst, float s, const KaVector* src);
void KaVec2Set(KaVector2* dst, float x, float y);
void KaVec2Copy(KaVector2* dst, const KaVector2* src);

// (x, y, z, 1) x m and (x, y, z) x 3x3 part; w := 1.
void KaVecTransformCoord(KaVector* dst, const KaMatrix* m, const KaVector* v);
void KaVecTransformNormal(KaVector* dst, const KaMatrix* m, const KaVector* v);
void KaVecTransformCoordArray(KaVector* dst, const KaMatrix* m, const KaVector* src, int32_t count);
void KaVecTransformNormalArray(KaVector* dst, const KaMatrix* m, const KaVector* src, int32_t count);
// (x, y, z, w) x m with all four rows (w taken as 1 when dst is the source), then x and y scaled by
// 1 / w when w >= 1, else by 2 - w.
void KaVecProject(KaVector* dst, const KaMatrix* m, const KaVector* v);
void KaVecProjectArray(KaVector* dst, const KaMatrix* m, const KaVector* src, int32_t count);
