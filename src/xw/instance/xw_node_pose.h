// Node pose arrays (translation, rotation, scale per node), their evaluation from node motions,
// their combination with motions and their blending.
#pragma once

#include <cstdint>

#include "xw/math/xw_math_types.h"

struct XwObject;
struct XwMotion;

// 48 bytes; a pose array has one per node, in node order.
struct XwNodePose {
    float m_Translation[3];   // 0
    uint32_t m_Unused12;      // 12 (not written)
    XwQuaternion m_Rotation;  // 16
    float m_Scale[3];         // 32
    uint32_t m_Unused44;      // 44 (not written)
};
static_assert(sizeof(XwNodePose) == 48);

// The node's translation and scale; its angles as a quaternion in its order (identity with flag
// 0x2; chain nodes keep only their x angle).
void xwGetRestPose(XwNodePose* pose, const XwObject* object, int32_t node);
int32_t xwGetRestPoses(XwNodePose* poses, const XwObject* object);
// Nothing for a motion of another kind; the rest pose when the motion's wrap does not apply.
void xwEvalNodePose(XwNodePose* pose, const XwObject* object, int32_t node, const XwMotion* motion,
                    float frame);
// All nodes in order, carrying the channel cursor; returns the last cursor.
int32_t xwEvalPoses(XwNodePose* poses, const XwObject* object, const XwMotion* motion, float frame);
// Combines a motion with given poses (out may equal in). Mode 0 replaces animated nodes, mode 1
// offsets translations by the rest, mode 2 adds to the input; other modes copy the input.
void xwApplyMotionToPoses(XwNodePose* out, const XwNodePose* in, const XwObject* object,
                          const XwMotion* motion, float frame, int32_t mode);
void xwApplyMotionToPose(XwNodePose* out, const XwNodePose* in, const XwObject* object, int32_t node,
                         const XwMotion* motion, float frame, int32_t mode);
// out = a + (b - a) t per translation and scale component, slerp for rotations; returns the last
// rotation written (null for n = 0).
XwQuaternion* xwLerpNodePoses(XwNodePose* out, const XwNodePose* a, const XwNodePose* b, int32_t n, float t);

namespace xwpose {

// Local matrix from a pose: m = m . T(t), base orientation or axis renormalisation, . R(q) . S(s).
void LocalMatrix(XwMatrix* m, uint32_t flags, const XwNodePose& pose, const XwMatrix* base);
// A chain member's local from its pose: rotation times a scale of (sx, 1, 1), or the full scale
// and the pose translation for the chain's end.
void MemberLocal(XwMatrix* m, const XwNodePose& pose, bool end);

}  // namespace xwpose

// The layered evaluation of a motion on top of given poses, under the caller's mode word.
inline void xwEvalMotionLayered(XwNodePose* out, const XwNodePose* in, const XwObject* object,
                                const XwMotion* motion, float frame, int32_t mode) {
    xwApplyMotionToPoses(out, in, object, motion, frame, mode);
}
// One node's pose record interpolated towards another's.
inline void xwMorphLerpVertices(XwNodePose* out, const XwNodePose* a, const XwNodePose* b, float t) {
    xwLerpNodePoses(out, a, b, 1, t);
}
