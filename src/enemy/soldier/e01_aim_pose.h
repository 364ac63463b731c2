// The soldiers' aim pose: which two attack motions of neighbouring aiming directions blend for a
// horizontal angle to the target, and the shortest turn of one direction onto another. The form's
// AdjustPose (e01_aim_pose.cpp) drives the blend, the waist pitch, the head and the gun shoulder.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3dx_math.h"

// Two aim variants (SelectMotion's third argument) and the weight t of the second.
struct E01AimBlend {
    int32_t first;
    int32_t second;
    float t;
};

// The variants for a signed horizontal angle in radians: positive angles turn toward the soldier's
// +X side (variants 1..4), zero and negative ones toward -X (variants 5..8), 45 degrees a step.
E01AimBlend E01AimVariants(float angle);

// The unit rotation turning direction `from` onto direction `to` along the shortest arc; neither
// needs to be of unit length. A zero direction gives the identity, opposite ones a half turn about
// an axis perpendicular to `from`.
D3DXQUATERNION* QuaternionShortestArc(D3DXQUATERNION* out, const D3DXVECTOR3& from, const D3DXVECTOR3& to);
