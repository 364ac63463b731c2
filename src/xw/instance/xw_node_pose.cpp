#include "xw/instance/xw_node_pose.h"

#include "xw/math/xw_matrix.h"
#include "xw/math/xw_quat.h"
#include "xw/motion/xw_motion_data.h"
#include "xw/motion/xw_motion_wrap.h"
#include "xw/motion/xw_node_flags.h"
#include "xw/motion/xw_node_motion.h"
#include "xw/object/xw_object.h"

namespace {

struct Marks {
    int32_t translation, rotation, scale;
    bool Any() const { return translation || rotation || scale; }
};

// The channel evaluation of one node into a pose, started from its rest pose.
int32_t EvalPose(XwNodePose* pose, Marks* marks, const XwObject* object, int32_t n, const XwMotion* motion,
                 int32_t cursor, float frame) {
    const XwNode& node = object->m_Nodes.get()[n];
    xwGetRestPose(pose, object, n);
    xwnode::ChannelValues v;
    xwnode::StartValues(&v, &node);
    if (node.m_Flags & XW_NODE_CHAIN_ANGLES) v.angles[0] = node.m_Rotation[0];
    v.translationMark = v.rotationMark = v.scaleMark = 0;
    v.quat = pose->m_Rotation;
    const int32_t next = xwnode::ScanChannels(&v, object, motion, n, cursor, frame, {false, false});
    if (v.rotationMark == 1) {
        xwnode::QuatFromAngles(&pose->m_Rotation, node.m_Flags, v.angles);
    } else if (v.rotationMark & 2) {
        pose->m_Rotation = v.quat;
    }
    if (v.translationMark) {
        pose->m_Translation[0] = v.translation.x, pose->m_Translation[1] = v.translation.y;
        pose->m_Translation[2] = v.translation.z;
    }
    if (v.scaleMark) pose->m_Scale[0] = v.scale.x, pose->m_Scale[1] = v.scale.y, pose->m_Scale[2] = v.scale.z;
    *marks = {v.translationMark, v.rotationMark, v.scaleMark};
    return next;
}

void Combine(XwNodePose* out, const XwNodePose& in, const XwNodePose& eval, const XwNodePose& rest,
             Marks marks, int32_t mode) {
    XwNodePose r = in;
    if (mode == 0 && marks.Any()) {
        r = eval;
    } else if (mode == 1 && marks.Any()) {
        for (int i = 0; i < 3; ++i)
            r.m_Translation[i] = in.m_Translation[i] + eval.m_Translation[i] - rest.m_Translation[i];
        r.m_Rotation = eval.m_Rotation;
        for (int i = 0; i < 3; ++i) r.m_Scale[i] = eval.m_Scale[i];
    } else if (mode == 2) {
        if (marks.translation) {
            for (int i = 0; i < 3; ++i)
                r.m_Translation[i] = in.m_Translation[i] + eval.m_Translation[i] - rest.m_Translation[i];
        }
        if (marks.rotation) {
            XwQuaternion inverseRest, delta;
            xwQuatInverse(&inverseRest, &rest.m_Rotation);
            xwQuatMultiply(&delta, &inverseRest, &eval.m_Rotation);
            xwQuatMultiply(&r.m_Rotation, &in.m_Rotation, &delta);
        }
        if (marks.scale) {
            for (int i = 0; i < 3; ++i) r.m_Scale[i] = in.m_Scale[i] * eval.m_Scale[i] / rest.m_Scale[i];
        }
    }
    *out = r;
}

bool Applies(const XwMotion* motion, float frame, float* sampled) {
    return xwWrapMotionFrame(sampled, motion->m_Word, motion->m_Start, motion->m_End, frame) != 0;
}

}  // namespace

void xwGetRestPose(XwNodePose* pose, const XwObject* object, int32_t n) {
    const XwNode& node = object->m_Nodes.get()[n];
    for (int i = 0; i < 3; ++i) {
        pose->m_Translation[i] = node.m_Translation[i];
        pose->m_Scale[i] = node.m_Scale[i];
    }
    if (node.m_Flags & XW_NODE_NO_ROTATION) {
        xwQuatIdentity(&pose->m_Rotation);
        return;
    }
    int32_t angles[3] = {node.m_Rotation[0], node.m_Rotation[1], node.m_Rotation[2]};
    if (node.m_Flags & XW_NODE_CHAIN_ANGLES) angles[1] = angles[2] = 0;
    xwnode::QuatFromAngles(&pose->m_Rotation, node.m_Flags, angles);
}

int32_t xwGetRestPoses(XwNodePose* poses, const XwObject* object) {
    for (int32_t i = 0; i < object->m_NodeCount; ++i) xwGetRestPose(&poses[i], object, i);
    return object->m_NodeCount;
}

void xwEvalNodePose(XwNodePose* pose, const XwObject* object, int32_t node, const XwMotion* motion,
                    float frame) {
    if (!(motion->m_Word & XW_MOTION_NODE)) return;
    float sampled;
    if (!Applies(motion, frame, &sampled)) {
        xwGetRestPose(pose, object, node);
        return;
    }
    Marks marks;
    EvalPose(pose, &marks, object, node, motion, 0, sampled);
}

int32_t xwEvalPoses(XwNodePose* poses, const XwObject* object, const XwMotion* motion, float frame) {
    if (!(motion->m_Word & XW_MOTION_NODE)) return 0;
    float sampled;
    if (!Applies(motion, frame, &sampled)) {
        xwGetRestPoses(poses, object);
        return 0;
    }
    int32_t cursor = 0;
    Marks marks;
    for (int32_t i = 0; i < object->m_NodeCount; ++i)
        cursor = EvalPose(&poses[i], &marks, object, i, motion, cursor, sampled);
    return cursor;
}

void xwApplyMotionToPoses(XwNodePose* out, const XwNodePose* in, const XwObject* object,
                          const XwMotion* motion, float frame, int32_t mode) {
    if (!(motion->m_Word & XW_MOTION_NODE)) return;
    float sampled;
    const int32_t n = object->m_NodeCount;
    if (!Applies(motion, frame, &sampled)) {
        if (out != in)
            for (int32_t i = 0; i < n; ++i) out[i] = in[i];
        return;
    }
    int32_t cursor = 0;
    for (int32_t i = 0; i < n; ++i) {
        XwNodePose eval, rest;
        Marks marks;
        cursor = EvalPose(&eval, &marks, object, i, motion, cursor, sampled);
        xwGetRestPose(&rest, object, i);
        Combine(&out[i], in[i], eval, rest, marks, mode);
    }
}

void xwApplyMotionToPose(XwNodePose* out, const XwNodePose* in, const XwObject* object, int32_t node,
                         const XwMotion* motion, float frame, int32_t mode) {
    if (!(motion->m_Word & XW_MOTION_NODE)) return;
    float sampled;
    if (!Applies(motion, frame, &sampled)) {
        *out = *in;
        return;
    }
    XwNodePose eval, rest;
    Marks marks;
    EvalPose(&eval, &marks, object, node, motion, 0, sampled);
    xwGetRestPose(&rest, object, node);
    Combine(out, *in, eval, rest, marks, mode);
}

XwQuaternion* xwLerpNodePoses(XwNodePose* out, const XwNodePose* a, const XwNodePose* b, int32_t n, float t) {
    XwQuaternion* last = nullptr;
    for (int32_t i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k) {
            out[i].m_Translation[k] =
                a[i].m_Translation[k] + (b[i].m_Translation[k] - a[i].m_Translation[k]) * t;
            out[i].m_Scale[k] = a[i].m_Scale[k] + (b[i].m_Scale[k] - a[i].m_Scale[k]) * t;
        }
        last = xwQuatSlerp(&out[i].m_Rotation, &a[i].m_Rotation, &b[i].m_Rotation, t);
    }
    return last;
}

namespace xwpose {

void LocalMatrix(XwMatrix* m, uint32_t flags, const XwNodePose& pose, const XwMatrix* base) {
    xwMatrixTranslate(m, m, pose.m_Translation[0], pose.m_Translation[1], pose.m_Translation[2]);
    xwnode::ApplyOrientation(m, flags, base);
    xwMatrixMultiplyQuaternion(m, m, &pose.m_Rotation);
    xwnode::ApplyScale(m, pose.m_Scale);
}

void MemberLocal(XwMatrix* m, const XwNodePose& pose, bool end) {
    xwMatrixRotationQuaternion(m, &pose.m_Rotation);
    if (end) {
        xwnode::ApplyScale(m, pose.m_Scale);
        m->m[12] = pose.m_Translation[0], m->m[13] = pose.m_Translation[1], m->m[14] = pose.m_Translation[2];
    } else {
        xwMatrixScale(m, m, pose.m_Scale[0], 1.0f, 1.0f);
    }
}

}  // namespace xwpose
