#include "xw/cull/xw_cull_node.h"

#include <cstring>

#include "xw/cull/xw_cull.h"
#include "xw/math/xw_matrix.h"
#include "xw/motion/xw_motion_data.h"
#include "xw/motion/xw_motion_wrap.h"
#include "xw/motion/xw_node_flags.h"
#include "xw/motion/xw_node_motion.h"
#include "xw/object/xw_object.h"

namespace {

void OrSubtree(uint32_t* flags, const XwNode* nodes, int32_t first, uint32_t bits) {
    for (int32_t c = first; c >= 0; c = nodes[c].m_Sibling) {
        flags[c] |= bits;
        OrSubtree(flags, nodes, nodes[c].m_Child, bits);
    }
}

XwMatrix InverseBind(const XwNode& node) {
    XwMatrix m;
    std::memcpy(m.m, node.m_InverseBind, sizeof m.m);
    return m;
}

int32_t ObjectResult(const XwObject* object, const XwMatrix* m) {
    const XwVector3 centre{object->m_Centre[0], object->m_Centre[1], object->m_Centre[2]};
    const int32_t code = xwCullSphere(&centre, object->m_Radius * xwMatrixMaxScale(m), m);
    if (code == XW_CULL_OUTSIDE) return 1;
    return code == XW_CULL_INSIDE ? 2 : 0;
}

void ApplyInverseBind(XwMatrix* m, const XwNode& root) {
    if (root.m_Flags & XW_NODE_BIND_IDENTITY) return;
    const XwMatrix bind = InverseBind(root);
    xwMatrixMultiply(m, m, &bind);
}

// A model may hold no nodes: its sphere is then tested under the object matrix alone.
bool HasRoot(const XwObject* object) { return object->m_NodeCount > 0 && object->m_Nodes.get() != nullptr; }

}  // namespace

void xwCullNode(uint32_t* flags, const XwNode* nodes, int32_t index, const XwMatrix* matrix, float scale,
                int32_t mode) {
    const XwNode& node = nodes[index];
    uint32_t w = flags[index];
    if (w & (XW_NODE_HIDDEN | XW_NODE_CULLED)) return;
    if (node.m_Flags & XW_NODE_ALWAYS_HIDDEN) w |= XW_NODE_HIDDEN;
    if (node.m_Flags & XW_NODE_HIDE_SUBTREE) {
        flags[index] = w | XW_NODE_HIDDEN;
        OrSubtree(flags, nodes, node.m_Child, XW_NODE_HIDDEN);
        return;
    }
    if (mode == 0 || (node.m_PaletteIndex == -1 && !(mode & XW_CULLMODE_ALL_NODES))) {
        flags[index] = w;
        return;
    }
    const XwVector3 centre{node.m_CullCentre[0], node.m_CullCentre[1], node.m_CullCentre[2]};
    const bool box = (node.m_Flags & XW_NODE_CULL_BOX) && !(node.m_Flags & XW_NODE_CULL_SPHERE) &&
                     !(mode & XW_CULLMODE_SPHERE_ONLY);
    int32_t result;
    if (box) {
        result = xwCullBox(&centre, node.m_CullHalfExtents[0], node.m_CullHalfExtents[1],
                           node.m_CullHalfExtents[2], matrix);
    } else {
        const float radius =
            node.m_CullRadius * ((mode & XW_CULLMODE_OWN_SCALE) ? xwMatrixMaxScale(matrix) : scale);
        result = radius == 0.0f ? 0 : xwCullSphere(&centre, radius, matrix);
    }
    w |= static_cast<uint32_t>(result);
    if (result & XW_CULL_OUTSIDE) {
        w |= (mode & XW_CULLMODE_MARK_CULLED) ? XW_NODE_CULLED : XW_NODE_HIDDEN;
        if (mode & XW_CULLMODE_ALL_NODES) OrSubtree(flags, nodes, node.m_Child, w);
    }
    flags[index] = w;
}

int32_t xwCullObject(const XwObject* object, const XwMatrix* matrix) {
    if (!HasRoot(object)) return ObjectResult(object, matrix);
    const XwNode& root = object->m_Nodes.get()[0];
    XwMatrix m = *matrix;
    if (!(root.m_Flags & XW_NODE_NO_TRANSLATION))
        xwMatrixTranslate(&m, &m, root.m_Translation[0], root.m_Translation[1], root.m_Translation[2]);
    if (!(root.m_Flags & XW_NODE_NO_ROTATION)) xwnode::ApplyRotation(&m, root.m_Flags, root.m_Rotation);
    ApplyInverseBind(&m, root);
    return ObjectResult(object, &m);
}

int32_t xwCullObjectMotion(const XwObject* object, const XwMotion* motion, float frame,
                           const XwMatrix* matrix) {
    if (!motion) return xwCullObject(object, matrix);
    if (!(motion->m_Word & XW_MOTION_NODE)) return -1;
    float sampled;
    if (!xwWrapMotionFrame(&sampled, motion->m_Word, motion->m_Start, motion->m_End, frame)) {
        return xwCullObject(object, matrix);
    }
    if (!HasRoot(object)) return ObjectResult(object, matrix);
    const XwNode& root = object->m_Nodes.get()[0];
    XwMatrix m = *matrix;
    xwEvalNodeMotion(&m, nullptr, matrix, &root, 0, object, motion, 0, sampled);
    ApplyInverseBind(&m, root);
    return ObjectResult(object, &m);
}

void xwCullObjectBindPose(uint32_t* flags, const XwObject* object, const XwMatrix* matrix, int32_t mode) {
    const XwNode* nodes = object->m_Nodes.get();
    float scale = 1.0f;
    for (int32_t i = 0; i < object->m_NodeCount; ++i) {
        const XwNode& node = nodes[i];
        XwMatrix m = *matrix;
        if (node.m_Flags & XW_NODE_BIND_IDENTITY) {
            // The object matrix itself.
        } else if (node.m_Flags & XW_NODE_BIND_TRANSLATION) {
            const float* t = &node.m_InverseBind[12];
            for (int r = 0; r < 3; ++r) m.m[12 + r] -= m.m[r] * t[0] + m.m[4 + r] * t[1] + m.m[8 + r] * t[2];
        } else {
            XwMatrix bind;
            xwnode::BindMatrix(&bind, &node);
            xwMatrixMultiply(&m, matrix, &bind);
        }
        if (i == 0 && mode != 0) scale = xwMatrixMaxScale(&m);
        xwCullNode(flags, nodes, i, &m, scale, mode);
    }
}
