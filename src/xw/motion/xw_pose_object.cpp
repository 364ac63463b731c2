#include "xw/motion/xw_pose_object.h"

#include "xw/math/xw_matrix.h"
#include "xw/motion/xw_motion_data.h"
#include "xw/motion/xw_motion_wrap.h"
#include "xw/motion/xw_node_motion.h"
#include "xw/motion/xw_pose_walk.h"
#include "xw/object/xw_object.h"

namespace {

class PlainWalk final : public xwwalk::PoseWalk {
public:
    using PoseWalk::PoseWalk;

protected:
    void NodeMatrix(int32_t n, XwMatrix* m, int32_t*) override {
        xwnode::LocalMatrix(m, &m_Nodes[n], &m_Base);
    }
    bool SolvesChains() const override { return false; }
};

class MotionWalk final : public xwwalk::PoseWalk {
public:
    MotionWalk(XwMatrix* palette, uint32_t* flags, const XwObject* object, const XwMatrix* base,
               XwMatrixStack* stack, int32_t mode, const XwMotion* motion, float frame)
        : PoseWalk(palette, flags, object, base, stack, mode), m_Motion(motion), m_Frame(frame) {}

protected:
    void NodeMatrix(int32_t n, XwMatrix* m, int32_t* hidden) override {
        m_Cursor =
            xwEvalNodeMotion(m, hidden, &m_Base, &m_Nodes[n], n, m_Object, m_Motion, m_Cursor, m_Frame);
    }
    void MemberLocal(int32_t n, bool, bool advance, XwMatrix* out) override {
        XwMatrix identity;
        xwMatrixIdentity(&identity);
        *out = identity;
        const int32_t next =
            xwEvalNodeMotion(out, nullptr, &identity, &m_Nodes[n], n, m_Object, m_Motion, m_Cursor, m_Frame);
        if (advance) m_Cursor = next;
    }

private:
    const XwMotion* m_Motion;
    float m_Frame;
    int32_t m_Cursor = 0;
};

}  // namespace

void xwPoseObject(XwMatrix* palette, uint32_t* flags, const XwObject* object, const XwMatrix* base,
                  XwMatrixStack* stack, int32_t cullMode) {
    PlainWalk(palette, flags, object, base, stack, cullMode).Run();
}

void xwPoseObjectMotion(XwMatrix* palette, uint32_t* flags, const XwObject* object, const XwMotion* motion,
                        float frame, const XwMatrix* base, XwMatrixStack* stack, int32_t cullMode) {
    if (!(motion->m_Word & XW_MOTION_NODE)) return;
    float sampled;
    if (!xwWrapMotionFrame(&sampled, motion->m_Word, motion->m_Start, motion->m_End, frame)) {
        xwPoseObject(palette, flags, object, base, stack, cullMode);
        return;
    }
    MotionWalk(palette, flags, object, base, stack, cullMode, motion, sampled).Run();
}
