// Posing a model object's node hierarchy into a skinning palette, with or without a node motion,
// filling an optional per-node flags array with visibility and culling results.
#pragma once

#include <cstdint>

#include "xw/math/xw_math_types.h"
#include "xw/math/xw_matrix_stack.h"

struct XwObject;
struct XwMotion;

// Walks from node 0 without motion; the stack top is loaded with the base (identity when null).
void xwPoseObject(XwMatrix* palette, uint32_t* flags, const XwObject* object, const XwMatrix* base,
                  XwMatrixStack* stack, int32_t cullMode);
// Nothing without the node-motion kind; xwPoseObject when the motion's wrap does not apply.
void xwPoseObjectMotion(XwMatrix* palette, uint32_t* flags, const XwObject* object, const XwMotion* motion,
                        float frame, const XwMatrix* base, XwMatrixStack* stack, int32_t cullMode);
