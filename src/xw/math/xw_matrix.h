// Matrix routines of the graphics library. Composites are stated in the column-vector order:
// out = m x R means R acts first. out may equal an input everywhere.
#pragma once

#include <cstdint>

#include "xw/math/xw_math_types.h"

void xwMatrixIdentity(XwMatrix* m);
void xwMatrixCopy(XwMatrix* dst, const XwMatrix* src);
// a x b: b applied first (D3DXMatrixMultiply(out, b, a)).
void xwMatrixMultiply(XwMatrix* out, const XwMatrix* a, const XwMatrix* b);
// General inverse. Always 1: a singular matrix leaves out as it was.
int32_t xwMatrixInverse(XwMatrix* out, const XwMatrix* m);
// Inverse of a rotation-plus-translation matrix.
void xwMatrixInverseRigid(XwMatrix* out, const XwMatrix* m);
void xwMatrixTranspose(XwMatrix* out, const XwMatrix* m);
void xwMatrixTranslation(XwMatrix* out, float x, float y, float z);
void xwMatrixScaling(XwMatrix* out, float sx, float sy, float sz);
void xwMatrixRotationX(XwMatrix* out, int32_t angle);
void xwMatrixRotationY(XwMatrix* out, int32_t angle);
void xwMatrixRotationZ(XwMatrix* out, int32_t angle);
void xwMatrixRotationAxis(XwMatrix* out, float x, float y, float z, int32_t angle);
void xwMatrixRotationQuaternion(XwMatrix* out, const XwQuaternion* q);
void xwMatrixRotationXSinCos(XwMatrix* out, float s, float c);
void xwMatrixRotationYSinCos(XwMatrix* out, float s, float c);
void xwMatrixRotationZSinCos(XwMatrix* out, float s, float c);
// Rz(z) x Ry(y) x Rx(x) and the two other orders.
void xwMatrixRotateZYX(XwMatrix* out, int32_t x, int32_t y, int32_t z);
void xwMatrixRotateYZX(XwMatrix* out, int32_t x, int32_t y, int32_t z);
void xwMatrixRotateYXZ(XwMatrix* out, int32_t x, int32_t y, int32_t z);
// out = m x R(angle), computing only the two rows the rotation mixes.
void xwMatrixRotateX(XwMatrix* out, const XwMatrix* m, int32_t angle);
void xwMatrixRotateY(XwMatrix* out, const XwMatrix* m, int32_t angle);
void xwMatrixRotateZ(XwMatrix* out, const XwMatrix* m, int32_t angle);
void xwMatrixRotateXBySinCos(XwMatrix* out, const XwMatrix* m, float s, float c);
void xwMatrixRotateYBySinCos(XwMatrix* out, const XwMatrix* m, float s, float c);
void xwMatrixRotateZBySinCos(XwMatrix* out, const XwMatrix* m, float s, float c);
// out = m x Rz(z) x Ry(y) x Rx(x) (and the other orders), skipping zero angles.
void xwMatrixApplyZYX(XwMatrix* out, const XwMatrix* m, int32_t x, int32_t y, int32_t z);
void xwMatrixApplyYZX(XwMatrix* out, const XwMatrix* m, int32_t x, int32_t y, int32_t z);
void xwMatrixApplyYXZ(XwMatrix* out, const XwMatrix* m, int32_t x, int32_t y, int32_t z);
void xwMatrixMultiplyQuaternion(XwMatrix* out, const XwMatrix* m, const XwQuaternion* q);
void xwMatrixMultiplyAxisRotation(XwMatrix* out, const XwMatrix* m, float x, float y, float z, int32_t angle);
// out = m x S and out = m x T.
void xwMatrixScale(XwMatrix* out, const XwMatrix* m, float sx, float sy, float sz);
void xwMatrixTranslate(XwMatrix* out, const XwMatrix* m, float x, float y, float z);
void xwMatrixSetTranslation(XwMatrix* m, const float* xyz);
void xwMatrixSetTranslation4(XwMatrix* m, const float* xyzw);
void xwMatrixOrthoOffCenter(XwMatrix* out, float left, float right, float bottom, float top, float zNear,
                            float zFar);
void xwMatrixPerspectiveFov(XwMatrix* out, int32_t fovAngle, float aspect, float zNear, float zFar);
void xwMatrixPerspectiveOffCenter(XwMatrix* out, float left, float right, float bottom, float top,
                                  float zNear, float zFar);
