#include "xw/instance/xw_pose_walks.h"

#include "xw/instance/xw_node_pose.h"
#include "xw/math/xw_matrix.h"
#include "xw/math/xw_quat.h"
#include "xw/motion/xw_motion_data.h"
#include "xw/motion/xw_motion_wrap.h"
#include "xw/motion/xw_node_motion.h"
#include "xw/motion/xw_pose_object.h"
#include "xw/motion/xw_pose_walk.h"
#include "xw/object/xw_object.h"

namespace {

class PosesWalk final : public xwwalk::PoseWalk {
public:
    PosesWalk(XwMatrix* palette, uint32_t* flags, const XwObject* object, const XwMatrix* base,
              XwMatrixStack* stack, int32_t mode, const XwNodePose* poses)
        : PoseWalk(palette, flags, object, base, stack, mode), m_Poses(poses) {}

protected:
    void NodeMatrix(int32_t n, XwMatrix* m, int32_t*) override {
        xwpose::LocalMatrix(m, m_Nodes[n].m_Flags, m_Poses[n], &m_Base);
    }
    void MemberLocal(int32_t n, bool end, bool, XwMatrix* out) override {
        xwpose::MemberLocal(out, m_Poses[n], end);
    }
    void FinishVariantEffector(bool, int32_t n, const XwMatrix*, XwMatrix* e) override {
        xwMatrixMultiplyQuaternion(e, e, &m_Poses[n].m_Rotation);
    }

private:
    const XwNodePose* m_Poses;
};

class BlendWalk final : public xwwalk::PoseWalk {
public:
    BlendWalk(XwMatrix* palette, uint32_t* flags, const XwObject* object, const XwMatrix* base,
              XwMatrixStack* stack, int32_t mode, const XwMotion* m1, float f1, const XwMotion* m2, float f2,
              float weight)
        : PoseWalk(palette, flags, object, base, stack, mode),
          m_M1(m1),
          m_M2(m2),
          m_F1(f1),
          m_F2(f2),
          m_W(weight) {}

protected:
    bool SolvesChains() const override { return false; }
    void NodeMatrix(int32_t n, XwMatrix* m, int32_t* hidden) override {
        const XwNode& node = m_Nodes[n];
        XwNodePose rest;
        xwGetRestPose(&rest, m_Object, n);
        xwnode::ChannelValues v1, v2;
        Eval(&v1, rest, m_M1, n, &m_Cursor1, m_F1);
        Eval(&v2, rest, m_M2, n, &m_Cursor2, m_F2);
        const float w = m_W;
        XwVector3 t = v1.translation;
        if (v1.translationMark || v2.translationMark) {
            t = {v2.translation.x * w + v1.translation.x * (1.0f - w),
                 v2.translation.y * w + v1.translation.y * (1.0f - w),
                 v2.translation.z * w + v1.translation.z * (1.0f - w)};
        }
        xwMatrixTranslate(m, m, t.x, t.y, t.z);
        xwnode::ApplyOrientation(m, node.m_Flags, &m_Base);
        XwQuaternion q = v1.quat;
        if (v1.rotationMark || v2.rotationMark) xwQuatSlerp(&q, &v1.quat, &v2.quat, w);
        xwMatrixMultiplyQuaternion(m, m, &q);
        XwVector3 s = v1.scale;
        if (v1.scaleMark || v2.scaleMark) {
            s = {v2.scale.x * w + v1.scale.x * (1.0f - w), v2.scale.y * w + v1.scale.y * (1.0f - w),
                 v2.scale.z * w + v1.scale.z * (1.0f - w)};
        }
        const float sv[3] = {s.x, s.y, s.z};
        xwnode::ApplyScale(m, sv);
        *hidden = 0;
    }

private:
    // One motion's values for the node, started from the rest values; the quaternion follows the
    // angles when only angles were animated.
    void Eval(xwnode::ChannelValues* v, const XwNodePose& rest, const XwMotion* motion, int32_t n,
              int32_t* cursor, float frame) {
        const XwNode& node = m_Nodes[n];
        xwnode::StartValues(v, &node);
        v->translationMark = v->rotationMark = v->scaleMark = 0;
        v->quat = rest.m_Rotation;
        *cursor = xwnode::ScanChannels(v, m_Object, motion, n, *cursor, frame, {false, false});
        if (v->rotationMark == 1) xwnode::QuatFromAngles(&v->quat, node.m_Flags, v->angles);
    }

    const XwMotion *m_M1, *m_M2;
    float m_F1, m_F2, m_W;
    int32_t m_Cursor1 = 0, m_Cursor2 = 0;
};

}  // namespace

void xwPoseObjectFromPoses(XwMatrix* palette, uint32_t* flags, const XwObject* object,
                           const XwNodePose* poses, const XwMatrix* base, XwMatrixStack* stack,
                           int32_t cullMode) {
    PosesWalk(palette, flags, object, base, stack, cullMode, poses).Run();
}

void xwPoseObjectBlend(XwMatrix* palette, uint32_t* flags, const XwObject* object, const XwMotion* motion1,
                       float frame1, const XwMotion* motion2, float frame2, float weight,
                       const XwMatrix* base, XwMatrixStack* stack, int32_t cullMode) {
    const bool has1 = motion1->m_Word & XW_MOTION_NODE;
    const bool has2 = motion2->m_Word & XW_MOTION_NODE;
    if (has1 && has2) {
        float s1, s2;
        if (!xwWrapMotionFrame(&s1, motion1->m_Word, motion1->m_Start, motion1->m_End, frame1)) {
            xwPoseObjectMotion(palette, flags, object, motion2, frame2, base, stack, cullMode);
            return;
        }
        if (!xwWrapMotionFrame(&s2, motion2->m_Word, motion2->m_Start, motion2->m_End, frame2)) {
            xwPoseObjectMotion(palette, flags, object, motion1, frame1, base, stack, cullMode);
            return;
        }
        BlendWalk(palette, flags, object, base, stack, cullMode, motion1, s1, motion2, s2, weight).Run();
    } else if (has1) {
        xwPoseObjectMotion(palette, flags, object, motion1, frame1, base, stack, cullMode);
    } else if (has2) {
        xwPoseObjectMotion(palette, flags, object, motion2, frame2, base, stack, cullMode);
    }
}
