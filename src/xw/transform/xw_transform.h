// The shader transform state: the matrices the standard shader reads (view, world and their
// products with the projection, the normal matrix, bone palettes and texture matrices) and the
// four hooks through which the scene layer takes part in every sub-mesh draw.
// Library globals; render thread only.
#pragma once

#include <cstdint>

#include "xw/math/xw_math_types.h"

struct XwDrawState;
struct XwObject;
struct XwSubMesh;

inline constexpr int32_t kXwBoneSlots = 16;
inline constexpr int32_t kXwTextureMatrixSlots = 16;

// The projection P of the transform state (a copy of the current projection, kept by
// xwSetProjection); changing it does not recompute the products.
void xwTransformSetProjection(const XwMatrix* projection);
const XwMatrix* xwTransformGetProjection();

// V := matrix (identity for null); VP := P x V.
void xwSetViewMatrix(const XwMatrix* matrix);
// W := matrix (identity for null); WV := V x W, N := normal matrix of WV, WVP := P x WV.
void xwSetWorldMatrix(const XwMatrix* matrix);
// The world matrix from the sub-mesh's palette entry (identity for matrix index -1).
void xwSetSubMeshWorld(const XwDrawState* draw);
// Bone matrices from the vertex array's palette table, at most kXwBoneSlots of them.
void xwUploadBonePalette(const XwDrawState* draw);
void xwSetPaletteMatrices(const XwMatrix* palette);
const XwMatrix* xwGetPaletteMatrices();
void xwSetTextureMatrix(int32_t slot, const XwMatrix* matrix);

// The inverse-transpose of the upper 3 x 3 in the first three columns of out (zero when
// singular); the other elements of out are left alone.
void xwNormalMatrix(XwMatrix* out, const XwMatrix* matrix);
// The cofactor matrix of the upper 3 x 3, in the same elements.
void xwAdjugate3x3(XwMatrix* out, const XwMatrix* matrix);

const XwMatrix* xwGetViewMatrix();
const XwMatrix* xwGetViewProjectionMatrix();
const XwMatrix* xwGetWorldMatrix();
const XwMatrix* xwGetWorldViewMatrix();
const XwMatrix* xwGetNormalMatrix();
const XwMatrix* xwGetWorldViewProjectionMatrix();
// kXwBoneSlots bone matrices, then kXwBoneSlots normal matrices.
const XwMatrix* xwGetBoneMatrices();
const XwMatrix* xwGetBoneNormalMatrices();
int32_t xwGetBoneCount();
float xwGetBoneCountFloat();
const XwMatrix* xwGetTextureMatrices();
// The slots the shader receives: the device's texture stages (0 without a device).
int32_t xwGetTextureMatrixCount();
// Every matrix back to the identity, no palette, no bones (device init and tests).
void xwResetTransformState();

// Draw hooks: null by default.
using XwMaterialHook = int32_t (*)(XwDrawState* draw);
using XwAfterDrawHook = int32_t (*)(XwDrawState* draw);
using XwSubMeshHook = int32_t (*)(const XwObject* object, const XwSubMesh* subMesh, XwDrawState* draw);
void xwSetMaterialHook(XwMaterialHook hook);
XwMaterialHook xwGetMaterialHook();
void xwSetAfterDrawHook(XwAfterDrawHook hook);
XwAfterDrawHook xwGetAfterDrawHook();
void xwSetBeginHook(XwSubMeshHook hook);
XwSubMeshHook xwGetBeginHook();
// The per-mesh callback of the effect runtime is the begin hook.
inline void xwSetMeshCallback(XwSubMeshHook hook) { xwSetBeginHook(hook); }
void xwSetPassHook(XwSubMeshHook hook);
XwSubMeshHook xwGetPassHook();
// Callers: without a hook, the material hook's result is xwApplyMaterial's, the after-draw and
// pass hooks give 1, the begin hook 0.
int32_t xwCallMaterialHook(XwDrawState* draw);
int32_t xwCallAfterDrawHook(XwDrawState* draw);
int32_t xwCallBeginHook(const XwObject* object, const XwSubMesh* subMesh, XwDrawState* draw);
int32_t xwCallPassHook(const XwObject* object, const XwSubMesh* subMesh, XwDrawState* draw);
