// Three- and four-component vector helpers shared by the node, culling and skinning code. Vector4
// results get w = 1 unless stated. Matrices apply to vectors in the column-vector reading.
#pragma once

#include <cstdint>

#include "xw/math/xw_math_types.h"

void xwVec3Add(XwVector3* out, const XwVector3* a, const XwVector3* b);
void xwVec4Add(XwVector4* out, const XwVector4* a, const XwVector4* b);
void xwMatrixGetTranslation(XwVector3* out, const XwMatrix* m);
void xwMatrixGetTranslation4(XwVector4* out, const XwMatrix* m);
void xwVec3Copy(XwVector3* out, const XwVector3* a);
XwVector4* xwVec4Copy(XwVector4* out, const XwVector4* a);
void xwVec3Cross(XwVector3* out, const XwVector3* a, const XwVector3* b);
void xwVec4Cross(XwVector4* out, const XwVector4* a, const XwVector4* b);
float xwVec4DistanceSq(const XwVector4* a, const XwVector4* b);
float xwVec3DistanceSq(const XwVector3* a, const XwVector3* b);
float xwVec3Distance(const XwVector3* a, const XwVector3* b);
float xwVec3Distance2(const XwVector3* a, const XwVector3* b);
float xwVec3Dot(const XwVector3* a, const XwVector3* b);
float xwVec4Dot3(const XwVector4* a, const XwVector4* b);
float xwVec3LengthSq(const XwVector3* a);
float xwVec4LengthSq3(const XwVector4* a);
float xwVec3Length(const XwVector3* a);
float xwVec4Length3(const XwVector4* a);
// 1, or 0 for a zero vector (out := 0).
int32_t xwVec3Normalize(XwVector3* out, const XwVector3* a);
// xyz normalised, w = 1; 0 for a zero xyz, with all four components := 0.
int32_t xwVec4Normalize3(XwVector4* out, const XwVector4* a);
// out = a + v * s; returns a.
const XwVector3* xwVec3MulAdd(XwVector3* out, const XwVector3* a, const XwVector3* v, float s);
void xwVec4MulAdd(XwVector4* out, const XwVector4* a, const XwVector4* v, float s);
void xwVec3Scale(XwVector3* out, const XwVector3* a, float s);
void xwVec4Scale3(XwVector4* out, const XwVector4* a, float s);
// (x, y, z, 1); the first takes the components as raw 32-bit words.
void xwVec4Set(XwVector4* out, uint32_t x, uint32_t y, uint32_t z);
void xwVec4SetF(XwVector4* out, float x, float y, float z);
void xwVec3Sub(XwVector3* out, const XwVector3* a, const XwVector3* b);
void xwVec4Sub3(XwVector4* out, const XwVector4* a, const XwVector4* b);
// The 3x3 part of m applied to v.
void xwVec3Rotate(XwVector3* out, const XwMatrix* m, const XwVector3* v);
void xwVec3Rotate2(XwVector3* out, const XwMatrix* m, const XwVector3* v);
void xwVec4Rotate3(XwVector4* out, const XwMatrix* m, const XwVector4* v);
// The same plus m's translation.
void xwVec3Transform(XwVector3* out, const XwMatrix* m, const XwVector3* v);
void xwVec3Transform2(XwVector3* out, const XwMatrix* m, const XwVector3* v);
void xwVec4Transform3(XwVector4* out, const XwMatrix* m, const XwVector4* v);
uint32_t xwFill32(uint32_t* words, int32_t n, uint32_t value);
