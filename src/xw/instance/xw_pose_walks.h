// The recursive posing walk fed by a pose array, and the walk that blends two node motions.
#pragma once

#include <cstdint>

#include "xw/math/xw_math_types.h"
#include "xw/math/xw_matrix_stack.h"

struct XwObject;
struct XwMotion;
struct XwNodePose;

void xwPoseObjectFromPoses(XwMatrix* palette, uint32_t* flags, const XwObject* object,
                           const XwNodePose* poses, const XwMatrix* base, XwMatrixStack* stack,
                           int32_t cullMode);
// weight 0 poses with motion 1, weight 1 with motion 2; a motion that does not apply at its frame
// leaves the other alone.
void xwPoseObjectBlend(XwMatrix* palette, uint32_t* flags, const XwObject* object, const XwMotion* motion1,
                       float frame1, const XwMotion* motion2, float frame2, float weight,
                       const XwMatrix* base, XwMatrixStack* stack, int32_t cullMode);
