#include "xw/motion/xw_pose_walk.h"

#include "framework/base/vo_debug.h"
#include "xw/cull/xw_cull.h"
#include "xw/cull/xw_cull_node.h"
#include "xw/math/xw_matrix.h"
#include "xw/motion/xw_node_chain.h"
#include "xw/motion/xw_node_flags.h"
#include "xw/motion/xw_node_motion.h"
#include "xw/object/xw_object.h"

namespace xwwalk {
namespace {

// Malformed chains are reported once; the walk poses their nodes one by one instead.
void ReportMalformedChain(int32_t n) {
    static bool reported = false;
    if (reported) return;
    reported = true;
    VoPrintf("xwPoseObject: node %d heads a chain without its members; posed as a plain node\n", n);
}

}  // namespace

PoseWalk::PoseWalk(XwMatrix* palette, uint32_t* flags, const XwObject* object, const XwMatrix* base,
                   XwMatrixStack* stack, int32_t mode)
    : m_Object(object),
      m_Nodes(object->m_Nodes.get()),
      m_Palette(palette),
      m_Flags(flags),
      m_Stack(stack),
      m_Mode(mode) {
    if (base) {
        m_Base = *base;
    } else {
        xwMatrixIdentity(&m_Base);
    }
}

void PoseWalk::Run() {
    if (m_Object->m_NodeCount <= 0) return;
    xwMatrixStackLoad(m_Stack, &m_Base);
    Walk(0, false);
}

void PoseWalk::MemberLocal(int32_t n, bool, bool, XwMatrix* out) {
    xwMatrixIdentity(out);
    xwnode::LocalMatrix(out, &m_Nodes[n], &m_Base);
}

void PoseWalk::FinishVariantEffector(bool aimVariant, int32_t, const XwMatrix* rotation0, XwMatrix* e) {
    if (aimVariant) xwMatrixMultiply(e, e, rotation0);
}

XwMatrix PoseWalk::Member(int32_t n, bool end, bool advance) {
    XwMatrix m;
    MemberLocal(n, end, advance, &m);
    if (end) xwchain::MoveTranslationToModel(&m, &m_Base);
    return m;
}

// Palette entry and culling of a posed node.
void PoseWalk::Finish(int32_t n, const XwMatrix& m, bool alwaysBind) {
    xwnode::WritePalette(m_Palette, &m_Nodes[n], &m, alwaysBind);
    if (!m_Flags) return;
    if (n == 0 && m_Mode != 0) m_CullScale = xwMatrixMaxScale(&m);
    xwCullNode(m_Flags, m_Nodes, n, &m, m_CullScale, m_Mode);
}

void PoseWalk::WalkUnder(const XwMatrix& m, int32_t n, bool single) {
    if (n < 0) return;
    xwMatrixStackPush(m_Stack, &m);
    Walk(n, single);
    xwMatrixStackPop(m_Stack);
}

void PoseWalk::Walk(int32_t n, bool single) {
    while (n >= 0) {
        const XwNode& node = m_Nodes[n];
        const uint32_t f = node.m_Flags;
        bool done = false;
        if (SolvesChains()) {
            xwMatrixStackPush(m_Stack, nullptr);
            if (xwNodeIsVariantHandle(f)) {
                done = Variant(n);
            } else if (!(f & XW_NODE_VARIANT_HANDLE) && (f & XW_NODE_AIM_ROOT)) {
                done = AimChain(n);
            } else if (!(f & XW_NODE_VARIANT_HANDLE) && (f & XW_NODE_THREE_ROOT)) {
                done = ThreeChain(n);
            }
            xwMatrixStackPop(m_Stack);
        }
        if (!done) {
            xwMatrixStackPush(m_Stack, nullptr);
            XwMatrix* m = xwMatrixStackTop(m_Stack);
            int32_t hidden = 0;
            NodeMatrix(n, m, &hidden);
            xwnode::WritePalette(m_Palette, &node, m, false);
            if (m_Flags) {
                if (hidden) m_Flags[n] |= XW_NODE_HIDDEN;
                if (n == 0 && m_Mode != 0) m_CullScale = xwMatrixMaxScale(m);
                xwCullNode(m_Flags, m_Nodes, n, m, m_CullScale, m_Mode);
            }
            if (node.m_Child >= 0) Walk(node.m_Child, false);
            xwMatrixStackPop(m_Stack);
        }
        if (single) return;
        n = node.m_Sibling;
    }
}

// Root r aims at its first child t. t's children follow under t, t's siblings under r.
bool PoseWalk::AimChain(int32_t r) {
    const int32_t t = m_Nodes[r].m_Child;
    if (t < 0) {
        ReportMalformedChain(r);
        return false;
    }
    XwMatrix w = *xwMatrixStackTop(m_Stack);
    const XwMatrix l = Member(r, false, true);
    XwMatrix k = Member(t, true, true);
    xwchain::SolveAim(&w, l, &k, m_Nodes[r].m_CullHalfExtents[0]);
    if (m_Nodes[t].m_Flags & XW_NODE_BASE_ORIENTATION) xwnode::Copy3x3(&k, &m_Base);
    Finish(r, w, true);
    Finish(t, k, true);
    WalkUnder(k, m_Nodes[t].m_Child);
    WalkUnder(w, m_Nodes[t].m_Sibling);
    return true;
}

// Root a, middle b (a's first child), end e (b's first child).
bool PoseWalk::ThreeChain(int32_t a) {
    const int32_t b = m_Nodes[a].m_Child;
    const int32_t e = b >= 0 ? m_Nodes[b].m_Child : -1;
    if (e < 0) {
        ReportMalformedChain(a);
        return false;
    }
    XwMatrix w = *xwMatrixStackTop(m_Stack);
    const XwMatrix la = Member(a, false, true);
    const XwMatrix lb = Member(b, false, true);
    XwMatrix end = Member(e, true, true);
    XwMatrix o;
    xwchain::SolveThree(&w, &o, la, lb, &end, m_Nodes[a].m_CullHalfExtents[0],
                        m_Nodes[b].m_CullHalfExtents[0], m_Nodes[b].m_Flags & XW_NODE_BEND);
    Finish(a, w, true);
    Finish(b, o, true);
    Finish(e, end, true);
    WalkUnder(end, m_Nodes[e].m_Child);
    WalkUnder(o, m_Nodes[e].m_Sibling);
    WalkUnder(w, m_Nodes[b].m_Sibling);
    return true;
}

// Handle h posed normally; its joint child (and, for three nodes, the joint's first child) and its
// effector child solved from h's matrix. Other children of h follow under h, or under the joint
// when they come after the effector of an aim variant.
bool PoseWalk::Variant(int32_t h) {
    const uint32_t hf = m_Nodes[h].m_Flags;
    const bool aim = hf & XW_NODE_VARIANT_AIM;
    const int32_t joint = xwnode::ChildWith(m_Nodes, h, aim ? XW_NODE_AIM_ROOT : XW_NODE_THREE_ROOT);
    const int32_t effector = xwnode::ChildWith(m_Nodes, h, XW_NODE_BASE_TRANSLATION);
    const int32_t joint2 = (!aim && joint >= 0) ? m_Nodes[joint].m_Child : -1;
    if (joint < 0 || effector < 0 || (!aim && joint2 < 0)) {
        ReportMalformedChain(h);
        return false;
    }
    XwMatrix handle = *xwMatrixStackTop(m_Stack);
    int32_t hidden = 0;
    NodeMatrix(h, &handle, &hidden);
    xwnode::WritePalette(m_Palette, &m_Nodes[h], &handle, false);
    if (m_Flags) {
        if (hidden) m_Flags[h] |= XW_NODE_HIDDEN;
        if (h == 0 && m_Mode != 0) m_CullScale = xwMatrixMaxScale(&handle);
        xwCullNode(m_Flags, m_Nodes, h, &handle, m_CullScale, m_Mode);
    }
    XwMatrix w = handle, o, e = Member(effector, true, false);
    XwMatrix rotation0;
    xwMatrixIdentity(&rotation0);
    xwnode::Copy3x3(&rotation0, &e);
    if (aim) {
        xwchain::SolveAim(&w, Member(joint, false, false), &e, m_Nodes[joint].m_CullHalfExtents[0]);
    } else {
        xwchain::SolveThree(&w, &o, Member(joint, false, false), Member(joint2, false, false), &e,
                            m_Nodes[joint].m_CullHalfExtents[0], m_Nodes[joint2].m_CullHalfExtents[0],
                            m_Nodes[joint2].m_Flags & XW_NODE_BEND);
    }
    if (!(m_Nodes[effector].m_Flags & XW_NODE_BASE_ORIENTATION)) xwnode::Copy3x3(&e, &handle);
    FinishVariantEffector(aim, effector, &rotation0, &e);
    Finish(joint, w, true);
    if (!aim) Finish(joint2, o, true);
    Finish(effector, e, true);
    bool afterEffector = false;
    for (int32_t c = m_Nodes[h].m_Child; c >= 0; c = m_Nodes[c].m_Sibling) {
        if (c == effector) {
            WalkUnder(e, m_Nodes[c].m_Child);
            afterEffector = true;
        } else if (c == joint && aim) {
            WalkUnder(w, m_Nodes[c].m_Child);
        } else if (c == joint) {
            xwMatrixStackPush(m_Stack, &w);
            WalkUnder(o, m_Nodes[joint2].m_Child);
            Walk(m_Nodes[joint2].m_Sibling, false);
            xwMatrixStackPop(m_Stack);
        } else {
            WalkUnder(aim && afterEffector ? w : handle, c, true);
        }
    }
    return true;
}

}  // namespace xwwalk
