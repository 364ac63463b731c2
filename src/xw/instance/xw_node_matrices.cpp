#include "xw/instance/xw_node_matrices.h"

#include <cstring>
#include <memory>

#include "framework/base/vo_debug.h"
#include "xw/cull/xw_cull_node.h"
#include "xw/instance/xw_node_pose.h"
#include "xw/math/xw_matrix.h"
#include "xw/motion/xw_motion_data.h"
#include "xw/motion/xw_motion_wrap.h"
#include "xw/motion/xw_node_chain.h"
#include "xw/motion/xw_node_flags.h"
#include "xw/motion/xw_node_motion.h"
#include "xw/object/xw_object.h"

namespace {

constexpr uint32_t kChainMemberBits =
    XW_NODE_BASE_TRANSLATION | XW_NODE_AIM_ROOT | XW_NODE_THREE_ROOT | XW_NODE_CHAIN_MIDDLE;

void ReportMalformedChain(int32_t n) {
    static bool reported = false;
    if (reported) return;
    reported = true;
    VoPrintf("xwCalcNodeMatrix: node %d belongs to a chain without its members; computed as a plain node\n",
             n);
}

// One mark a node for the members a chain solve has written. Objects of up to kInline nodes (all
// but the largest) keep the marks on the stack: the build runs for every object every frame.
class NodeMarks {
public:
    explicit NodeMarks(int32_t count) {
        const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
        if (n > kInline) {
            m_Heap = std::make_unique<char[]>(n);
            m_Marks = m_Heap.get();
        }
        std::memset(m_Marks, 0, n);
    }
    char& operator[](int32_t n) { return m_Marks[n]; }

private:
    static constexpr size_t kInline = 256;
    char m_Inline[kInline];
    std::unique_ptr<char[]> m_Heap;
    char* m_Marks = m_Inline;
};

// The members one chain solve formed: at most a root, a middle and an end.
struct ChainMembers {
    int32_t count = 0;
    int32_t node[3];
    XwMatrix matrix[3];
    void Add(int32_t n, const XwMatrix& m) {
        node[count] = n;
        matrix[count] = m;
        ++count;
    }
};

// Where node matrices come from: the node itself, a node motion, or a pose array.
class NodeSource {
public:
    NodeSource(const XwObject* object, const XwMatrix* base)
        : m_Object(object), m_Nodes(object->m_Nodes.get()) {
        if (base) {
            m_Base = *base;
        } else {
            xwMatrixIdentity(&m_Base);
        }
    }
    virtual ~NodeSource() = default;
    // m: the parent's world on entry, the node's on return.
    virtual void Local(int32_t n, XwMatrix* m) = 0;
    virtual bool SolvesChains() const { return true; }
    virtual void Member(int32_t n, bool end, XwMatrix* out) = 0;
    virtual void FinishVariantEffector(bool aim, int32_t, const XwMatrix* rotation0, XwMatrix* e) {
        if (aim) xwMatrixMultiply(e, e, rotation0);
    }

    const XwObject* m_Object;
    const XwNode* m_Nodes;
    XwMatrix m_Base;
};

class PlainSource final : public NodeSource {
public:
    using NodeSource::NodeSource;
    void Local(int32_t n, XwMatrix* m) override { xwnode::LocalMatrix(m, &m_Nodes[n], &m_Base); }
    bool SolvesChains() const override { return m_SolveChains; }
    void Member(int32_t n, bool, XwMatrix* out) override {
        xwMatrixIdentity(out);
        XwMatrix identity = *out;
        xwnode::LocalMatrix(out, &m_Nodes[n], &identity);
    }
    bool m_SolveChains = false;
};

class MotionSource final : public NodeSource {
public:
    MotionSource(const XwObject* object, const XwMatrix* base, const XwMotion* motion, float frame)
        : NodeSource(object, base), m_Motion(motion), m_Frame(frame) {}
    void Local(int32_t n, XwMatrix* m) override {
        m_Cursor =
            xwEvalNodeMotion(m, nullptr, &m_Base, &m_Nodes[n], n, m_Object, m_Motion, m_Cursor, m_Frame);
    }
    void Member(int32_t n, bool, XwMatrix* out) override {
        XwMatrix identity;
        xwMatrixIdentity(&identity);
        *out = identity;
        m_Cursor =
            xwEvalNodeMotion(out, nullptr, &identity, &m_Nodes[n], n, m_Object, m_Motion, m_Cursor, m_Frame);
    }

private:
    const XwMotion* m_Motion;
    float m_Frame;
    int32_t m_Cursor = 0;
};

class PoseSource final : public NodeSource {
public:
    PoseSource(const XwObject* object, const XwMatrix* base, const XwNodePose* poses)
        : NodeSource(object, base), m_Poses(poses) {}
    void Local(int32_t n, XwMatrix* m) override {
        xwpose::LocalMatrix(m, m_Nodes[n].m_Flags, m_Poses[n], &m_Base);
    }
    void Member(int32_t n, bool end, XwMatrix* out) override { xwpose::MemberLocal(out, m_Poses[n], end); }
    void FinishVariantEffector(bool, int32_t n, const XwMatrix*, XwMatrix* e) override {
        xwMatrixMultiplyQuaternion(e, e, &m_Poses[n].m_Rotation);
    }

private:
    const XwNodePose* m_Poses;
};

XwMatrix EndMember(NodeSource& src, int32_t n) {
    XwMatrix m;
    src.Member(n, true, &m);
    xwchain::MoveTranslationToModel(&m, &src.m_Base);
    return m;
}

XwMatrix RootMember(NodeSource& src, int32_t n) {
    XwMatrix m;
    src.Member(n, false, &m);
    return m;
}

// Solves the plain chain rooted at r from parent (the root's parent's world) into out; false for
// a chain without its members.
bool SolveChainAt(NodeSource& src, int32_t r, const XwMatrix& parent, ChainMembers* out) {
    const XwNode* nodes = src.m_Nodes;
    XwMatrix w = parent;
    if (nodes[r].m_Flags & XW_NODE_AIM_ROOT) {
        const int32_t t = nodes[r].m_Child;
        if (t < 0) return false;
        const XwMatrix l = RootMember(src, r);
        XwMatrix k = EndMember(src, t);
        xwchain::SolveAim(&w, l, &k, nodes[r].m_CullHalfExtents[0]);
        if (nodes[t].m_Flags & XW_NODE_BASE_ORIENTATION) xwnode::Copy3x3(&k, &src.m_Base);
        out->Add(r, w);
        out->Add(t, k);
        return true;
    }
    const int32_t b = nodes[r].m_Child;
    const int32_t e = b >= 0 ? nodes[b].m_Child : -1;
    if (e < 0) return false;
    const XwMatrix la = RootMember(src, r);
    const XwMatrix lb = RootMember(src, b);
    XwMatrix end = EndMember(src, e);
    XwMatrix o;
    xwchain::SolveThree(&w, &o, la, lb, &end, nodes[r].m_CullHalfExtents[0], nodes[b].m_CullHalfExtents[0],
                        nodes[b].m_Flags & XW_NODE_BEND);
    if (nodes[e].m_Flags & XW_NODE_BASE_ORIENTATION) xwnode::Copy3x3(&end, &src.m_Base);
    out->Add(r, w);
    out->Add(b, o);
    out->Add(e, end);
    return true;
}

// The chain variant of handle h, whose world is world[h].
bool SolveVariantAt(NodeSource& src, int32_t h, XwMatrix* world, NodeMarks* done) {
    const XwNode* nodes = src.m_Nodes;
    const bool aim = nodes[h].m_Flags & XW_NODE_VARIANT_AIM;
    const int32_t joint = xwnode::ChildWith(nodes, h, aim ? XW_NODE_AIM_ROOT : XW_NODE_THREE_ROOT);
    const int32_t effector = xwnode::ChildWith(nodes, h, XW_NODE_BASE_TRANSLATION);
    const int32_t joint2 = (!aim && joint >= 0) ? nodes[joint].m_Child : -1;
    if (joint < 0 || effector < 0 || (!aim && joint2 < 0)) return false;
    const XwMatrix& handle = world[h];
    XwMatrix w = handle, o, e = EndMember(src, effector);
    XwMatrix rotation0;
    xwMatrixIdentity(&rotation0);
    xwnode::Copy3x3(&rotation0, &e);
    if (aim) {
        xwchain::SolveAim(&w, RootMember(src, joint), &e, nodes[joint].m_CullHalfExtents[0]);
    } else {
        xwchain::SolveThree(&w, &o, RootMember(src, joint), RootMember(src, joint2), &e,
                            nodes[joint].m_CullHalfExtents[0], nodes[joint2].m_CullHalfExtents[0],
                            nodes[joint2].m_Flags & XW_NODE_BEND);
        world[joint2] = o;
        (*done)[joint2] = 1;
    }
    if (!(nodes[effector].m_Flags & XW_NODE_BASE_ORIENTATION)) xwnode::Copy3x3(&e, &handle);
    src.FinishVariantEffector(aim, effector, &rotation0, &e);
    world[joint] = w, world[effector] = e;
    (*done)[joint] = (*done)[effector] = 1;
    return true;
}

void Iterate(NodeSource& src, XwMatrix* world, XwNodeMatrixVisitor visit = nullptr, void* context = nullptr) {
    const XwNode* nodes = src.m_Nodes;
    const int32_t count = src.m_Object->m_NodeCount;
    NodeMarks done(count);
    for (int32_t i = 0; i < count; ++i) {
        if (done[i]) continue;
        const XwMatrix start = i == 0 ? src.m_Base : world[nodes[i].m_Parent];
        const uint32_t f = nodes[i].m_Flags;
        if (!src.SolvesChains() || i == 0 || !(f & XW_NODE_CHAIN_ANY)) {
            world[i] = start;
            src.Local(i, &world[i]);
            if (visit) visit(i, &world[i], context);
        } else if (xwNodeIsVariantHandle(f)) {
            world[i] = start;
            src.Local(i, &world[i]);
            if (!SolveVariantAt(src, i, world, &done)) ReportMalformedChain(i);
        } else if (!(f & XW_NODE_VARIANT_HANDLE) && (f & (XW_NODE_AIM_ROOT | XW_NODE_THREE_ROOT))) {
            ChainMembers members;
            if (SolveChainAt(src, i, start, &members)) {
                for (int32_t k = 0; k < members.count; ++k) {
                    world[members.node[k]] = members.matrix[k];
                    done[members.node[k]] = 1;
                }
            } else {
                ReportMalformedChain(i);
                world[i] = start;
                src.Local(i, &world[i]);
            }
        } else if (f & (XW_NODE_BASE_TRANSLATION | XW_NODE_CHAIN_MIDDLE)) {
            // A member left by a malformed chain keeps its parent's matrix.
            world[i] = start;
        } else {
            world[i] = start;
            src.Local(i, &world[i]);
            if (visit) visit(i, &world[i], context);
        }
    }
}

// The root of the chain that holds n, or -1 when n is not (validly) part of one.
int32_t ChainRootOf(const XwNode* nodes, int32_t n) {
    const uint32_t f = nodes[n].m_Flags;
    if (f & (XW_NODE_AIM_ROOT | XW_NODE_THREE_ROOT)) return n;
    const int32_t p = nodes[n].m_Parent;
    if (p < 0) return -1;
    if (f & XW_NODE_CHAIN_MIDDLE) return (nodes[p].m_Flags & XW_NODE_THREE_ROOT) ? p : -1;
    if (nodes[p].m_Flags & XW_NODE_AIM_ROOT) return p;
    if ((nodes[p].m_Flags & XW_NODE_CHAIN_MIDDLE) && nodes[p].m_Parent >= 0 &&
        (nodes[nodes[p].m_Parent].m_Flags & XW_NODE_THREE_ROOT)) {
        return nodes[p].m_Parent;
    }
    return -1;
}

void Single(NodeSource& src, int32_t n, XwMatrix* out) {
    const XwNode* nodes = src.m_Nodes;
    if (src.SolvesChains() && (nodes[n].m_Flags & kChainMemberBits)) {
        const int32_t root = ChainRootOf(nodes, n);
        if (root < 0) {
            ReportMalformedChain(n);
        } else {
            XwMatrix parent = src.m_Base;
            if (nodes[root].m_Parent >= 0) Single(src, nodes[root].m_Parent, &parent);
            ChainMembers members;
            if (SolveChainAt(src, root, parent, &members)) {
                *out = XwMatrix{};
                for (int32_t k = 0; k < members.count; ++k)
                    if (members.node[k] == n) *out = members.matrix[k];
                return;
            }
            ReportMalformedChain(n);
        }
    }
    *out = src.m_Base;
    if (nodes[n].m_Parent >= 0) Single(src, nodes[n].m_Parent, out);
    src.Local(n, out);
}

bool MotionApplies(const XwMotion* motion, float frame, float* sampled) {
    return xwWrapMotionFrame(sampled, motion->m_Word, motion->m_Start, motion->m_End, frame) != 0;
}

void CullFromPalette(uint32_t* flags, const XwMatrix* palette, const XwNode* nodes, int32_t first,
                     int32_t mode) {
    for (int32_t n = first; n >= 0; n = nodes[n].m_Sibling) {
        if (nodes[n].m_PaletteIndex >= 0) {
            XwMatrix bind, w;
            xwnode::BindMatrix(&bind, &nodes[n]);
            xwMatrixMultiply(&w, &palette[nodes[n].m_PaletteIndex], &bind);
            xwCullNode(flags, nodes, n, &w, 1.0f, mode);
        }
        CullFromPalette(flags, palette, nodes, nodes[n].m_Child, mode);
    }
}

}  // namespace

void xwCalcNodeMatrices(XwMatrix* world, const XwObject* object, const XwMatrix* base) {
    PlainSource src(object, base);
    Iterate(src, world);
}

void xwCalcNodeMatricesMotion(XwMatrix* world, const XwObject* object, const XwMotion* motion, float frame,
                              const XwMatrix* base) {
    if (!(motion->m_Word & XW_MOTION_NODE)) return;
    float sampled;
    if (!MotionApplies(motion, frame, &sampled)) {
        xwCalcNodeMatrices(world, object, base);
        return;
    }
    MotionSource src(object, base, motion, sampled);
    Iterate(src, world);
}

void xwCalcNodeMatricesFromPoses(XwMatrix* world, const XwObject* object, const XwNodePose* poses,
                                 const XwMatrix* base) {
    PoseSource src(object, base, poses);
    Iterate(src, world);
}

void xwCalcNodeMatricesFromPosesVisit(XwMatrix* world, const XwObject* object, const XwNodePose* poses,
                                      const XwMatrix* base, XwNodeMatrixVisitor visit, void* context) {
    PoseSource src(object, base, poses);
    Iterate(src, world, visit, context);
}

void xwCalcPalette(XwMatrix* palette, const XwObject* object, const XwMatrix* world, const XwMatrix* base) {
    const XwNode* nodes = object->m_Nodes.get();
    for (int32_t i = 0; i < object->m_NodeCount; ++i) {
        const XwNode& node = nodes[i];
        if (node.m_PaletteIndex < 0) continue;
        XwMatrix m = world[i];
        if (base) xwMatrixMultiply(&m, base, &world[i]);
        xwnode::WritePalette(palette, &node, &m, false);
    }
}

void xwCullNodesFromPalette(uint32_t* flags, const XwMatrix* palette, const XwObject* object, int32_t mode) {
    if (object->m_NodeCount > 0) CullFromPalette(flags, palette, object->m_Nodes.get(), 0, mode);
}

void xwCalcNodeMatrix(XwMatrix* out, const XwObject* object, int32_t node, const XwMatrix* base) {
    PlainSource src(object, base);
    src.m_SolveChains = true;
    Single(src, node, out);
}

void xwCalcNodeWorldMatrix(XwMatrix* out, const XwObject* object, int32_t node, const XwMotion* motion,
                           float frame, const XwMatrix* base) {
    if (!(motion->m_Word & XW_MOTION_NODE)) return;
    float sampled;
    if (!MotionApplies(motion, frame, &sampled)) {
        xwCalcNodeMatrix(out, object, node, base);
        return;
    }
    MotionSource src(object, base, motion, sampled);
    Single(src, node, out);
}

void xwCalcNodeMatrixFromPoses(XwMatrix* out, const XwObject* object, int32_t node, const XwNodePose* poses,
                               const XwMatrix* base) {
    PoseSource src(object, base, poses);
    Single(src, node, out);
}

void xwMatrixMulProjection(XwMatrix* out, const XwMatrix* projection, const XwMatrix* m) {
    const float* p = projection->m;
    const XwMatrix a = *m;
    XwMatrix r{};
    // Column j of the result: row j of m's columns scaled by the projection's diagonal.
    for (int row = 0; row < 4; ++row) {
        r.m[4 * row + 0] = a.m[4 * row + 0] * p[0];
        r.m[4 * row + 1] = a.m[4 * row + 1] * p[5];
        r.m[4 * row + 2] = a.m[4 * row + 2] * p[10];
        r.m[4 * row + 3] = a.m[4 * row + 2] * p[11];
    }
    r.m[12] += p[12], r.m[13] += p[13], r.m[14] += p[14], r.m[15] += p[15];
    *out = r;
}

void xwMatrixPostScale(XwMatrix* out, float sx, float sy, float sz, const XwMatrix* m) {
    xwMatrixScale(out, m, sx, sy, sz);
}

void xwMatrixPostTranslate(XwMatrix* out, float tx, float ty, float tz, const XwMatrix* m) {
    xwMatrixTranslate(out, m, tx, ty, tz);
}

void xwMatrixMultiplyArray(XwMatrix* out, const XwMatrix* m, const XwMatrix* in, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        if (in) {
            xwMatrixMultiply(&out[i], m, &in[i]);
        } else {
            out[i] = *m;
        }
    }
}
