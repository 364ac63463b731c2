// Node world matrices besides the recursive walk: iterative walks over a world-matrix array (one
// matrix per node), single-node evaluation up the parent links, the palette from world matrices,
// and matrix helpers. base null means the identity.
#pragma once

#include <cstdint>

#include "xw/math/xw_math_types.h"

struct XwObject;
struct XwMotion;
struct XwNodePose;

void xwCalcNodeMatrices(XwMatrix* world, const XwObject* object, const XwMatrix* base);
// Nothing for a motion of another kind; xwCalcNodeMatrices when the wrap does not apply.
void xwCalcNodeMatricesMotion(XwMatrix* world, const XwObject* object, const XwMotion* motion, float frame,
                              const XwMatrix* base);
inline void xwCalcNodeMatricesWithMotion(XwMatrix* world, const XwObject* object, const XwMotion* motion, float frame,
                                         const XwMatrix* base) { xwCalcNodeMatricesMotion(world, object, motion, frame, base); }
void xwCalcNodeMatricesFromPoses(XwMatrix* world, const XwObject* object, const XwNodePose* poses,
                                 const XwMatrix* base);
// The same, calling visit(node, its world matrix, context) right after each node that is not a
// chain member is built, before its children read it.
using XwNodeMatrixVisitor = void (*)(int32_t node, XwMatrix* world, void* context);
void xwCalcNodeMatricesFromPosesVisit(XwMatrix* world, const XwObject* object, const XwNodePose* poses,
                                      const XwMatrix* base, XwNodeMatrixVisitor visit, void* context);
void xwCalcPalette(XwMatrix* palette, const XwObject* object, const XwMatrix* world, const XwMatrix* base);
// Recovers each node's world matrix from the palette and runs the node culling test (scale 1).
void xwCullNodesFromPalette(uint32_t* flags, const XwMatrix* palette, const XwObject* object, int32_t mode);

void xwCalcNodeMatrix(XwMatrix* out, const XwObject* object, int32_t node, const XwMatrix* base);
// Writes nothing for a motion of another kind; xwCalcNodeMatrix when the wrap does not apply.
void xwCalcNodeWorldMatrix(XwMatrix* out, const XwObject* object, int32_t node, const XwMotion* motion,
                           float frame, const XwMatrix* base);
inline void xwCalcObjectMatrices(XwMatrix* out, const XwObject* object, int32_t node, const XwMotion* motion, float frame,
                                 const XwMatrix* base) { xwCalcNodeWorldMatrix(out, object, node, motion, frame, base); }
void xwCalcNodeMatrixFromPoses(XwMatrix* out, const XwObject* object, int32_t node, const XwNodePose* poses,
                               const XwMatrix* base);

// projection x m for an affine m and a projection with only elements 0, 5, 10, 11, 12..15 set.
void xwMatrixMulProjection(XwMatrix* out, const XwMatrix* projection, const XwMatrix* m);
// m x S(sx, sy, sz) and m x T(tx, ty, tz).
void xwMatrixPostScale(XwMatrix* out, float sx, float sy, float sz, const XwMatrix* m);
void xwMatrixPostTranslate(XwMatrix* out, float tx, float ty, float tz, const XwMatrix* m);
// out[i] = m x in[i]; copies of m without an input array.
void xwMatrixMultiplyArray(XwMatrix* out, const XwMatrix* m, const XwMatrix* in, int32_t n);
