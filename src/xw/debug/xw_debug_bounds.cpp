#include "xw/debug/xw_debug_bounds.h"

#include <algorithm>
#include <vector>

#include "xw/cull/xw_cull.h"
#include "xw/cull/xw_cull_node.h"
#include "xw/debug/xw_debug_resources.h"
#include "xw/instance/xw_node_pose.h"
#include "xw/math/xw_matrix.h"
#include "xw/math/xw_matrix_stack.h"
#include "xw/math/xw_vector.h"
#include "xw/motion/xw_motion_data.h"
#include "xw/motion/xw_motion_wrap.h"
#include "xw/motion/xw_node_flags.h"
#include "xw/motion/xw_node_motion.h"
#include "xw/motion/xw_pose_walk.h"
#include "xw/object/xw_object.h"
#include "xw/prim/xw_lines.h"
#include "xw/prim/xw_prim.h"
#include "xw/transform/xw_transform.h"

namespace {

constexpr float kBoundsAlpha = 0.3f;
constexpr float kBoundsColours[7][4] = {
    {0, 1, 0, kBoundsAlpha}, {1, 0, 1, kBoundsAlpha}, {1, 1, 0, kBoundsAlpha}, {1, 1, 1, kBoundsAlpha},
    {0, 1, 1, kBoundsAlpha}, {1, 0, 0, kBoundsAlpha}, {0, 0, 0, kBoundsAlpha}};
constexpr float kSubMeshBoundsColours[7][4] = {
    {0, 1, 0, kBoundsAlpha}, {1, 0, 1, kBoundsAlpha}, {1, 1, 0, kBoundsAlpha}, {1, 1, 1, kBoundsAlpha},
    {0, 1, 1, kBoundsAlpha}, {1, 0, 0, kBoundsAlpha}, {0, 0, 0, kBoundsAlpha}};
constexpr float kObjectBoundsColour[4] = {1, 1, 1, kBoundsAlpha};

// The 12 edges of the cube [-1, 1]^3 as corner pairs (corner bits: x 1, y 2, z 4).
constexpr int32_t kBoxEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                      {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// Where the walk takes each node's local pose from.
struct BoundsSource {
    const XwMotion* motion = nullptr;
    float frame = 0.0f;
    const XwNodePose* poses = nullptr;
};

// The recursive posing walk, keeping every node's matrix; chains are posed as plain nodes.
class BoundsWalk final : public xwwalk::PoseWalk {
public:
    BoundsWalk(XwMatrix* palette, uint32_t* flags, const XwObject* object, const XwMatrix* base,
               XwMatrixStack* stack, int32_t mode, const BoundsSource& source, XwMatrix* nodeMatrices)
        : PoseWalk(palette, flags, object, base, stack, mode),
          m_Source(source),
          m_NodeMatrices(nodeMatrices) {}

protected:
    bool SolvesChains() const override { return false; }
    void NodeMatrix(int32_t n, XwMatrix* m, int32_t* hidden) override {
        if (m_Source.motion) {
            m_Cursor = xwEvalNodeMotion(m, hidden, &m_Base, &m_Nodes[n], n, m_Object, m_Source.motion,
                                        m_Cursor, m_Source.frame);
        } else if (m_Source.poses) {
            xwpose::LocalMatrix(m, m_Nodes[n].m_Flags, m_Source.poses[n], &m_Base);
        } else {
            xwnode::LocalMatrix(m, &m_Nodes[n], &m_Base);
        }
        m_NodeMatrices[n] = *m;
    }

private:
    BoundsSource m_Source;
    XwMatrix* m_NodeMatrices;
    int32_t m_Cursor = 0;
};

void DrawBoundsLines(const float* colour, const std::vector<float>& points) {
    xwBeginLines3D(colour, 1);
    xwDrawLines3D(0, points.data(), int32_t(points.size() / 3));
    xwEndLines3D();
}

// The wire sphere at the transformed centre, its radius scaled by the matrix's largest scale.
void DrawBoundsSphere(const float* colour, const XwMatrix& m, const float centre[3], float radius) {
    const XwVector3 c{centre[0], centre[1], centre[2]};
    XwVector3 at;
    xwVec3Transform(&at, &m, &c);
    const float r = radius * xwMatrixMaxScale(&m);
    const float* unit = xwDebugGetSpherePoints();
    std::vector<float> points(size_t(kXwDebugSpherePoints) * 3);
    for (int32_t i = 0; i < kXwDebugSpherePoints; ++i) {
        points[size_t(i) * 3 + 0] = at.x + unit[i * 3 + 0] * r;
        points[size_t(i) * 3 + 1] = at.y + unit[i * 3 + 1] * r;
        points[size_t(i) * 3 + 2] = at.z + unit[i * 3 + 2] * r;
    }
    DrawBoundsLines(colour, points);
}

// The box's 12 edges in the node's frame.
void DrawBoundsBox(const float* colour, const XwMatrix& m, const float centre[3], const float half[3]) {
    std::vector<float> points;
    points.reserve(12 * 2 * 3);
    for (const auto& edge : kBoxEdges) {
        for (int32_t corner : edge) {
            const XwVector3 local{centre[0] + ((corner & 1) ? half[0] : -half[0]),
                                  centre[1] + ((corner & 2) ? half[1] : -half[1]),
                                  centre[2] + ((corner & 4) ? half[2] : -half[2])};
            XwVector3 at;
            xwVec3Transform(&at, &m, &local);
            points.insert(points.end(), {at.x, at.y, at.z});
        }
    }
    DrawBoundsLines(colour, points);
}

bool BoundsShown(uint32_t result, uint32_t flags) {
    return (flags & kXwDebugBoundsOutside) || !(result & uint32_t(XW_CULL_OUTSIDE));
}

void DrawNodeVolumes(const XwObject* o, const std::vector<XwMatrix>& nodes,
                     const std::vector<uint32_t>& results, uint32_t flags) {
    const XwNode* n = o->m_Nodes.get();
    for (int32_t i = 0; i < o->m_NodeCount; ++i) {
        if (!BoundsShown(results[size_t(i)], flags)) continue;
        const float* colour = xwDebugBoundsColour(xwDebugBoundsColourIndex(results[size_t(i)]));
        const bool box = (n[i].m_Flags & XW_NODE_CULL_BOX) && !(n[i].m_Flags & XW_NODE_CULL_SPHERE) &&
                         !(flags & kXwDebugBoundsSpheres);
        if (box) {
            DrawBoundsBox(colour, nodes[size_t(i)], n[i].m_CullCentre, n[i].m_CullHalfExtents);
        } else {
            DrawBoundsSphere(colour, nodes[size_t(i)], n[i].m_CullCentre, n[i].m_CullRadius);
        }
    }
}

// Sub-mesh spheres in the space the sub-mesh draws in (its palette entry, identity for -1),
// coloured by their node's result.
void DrawSubMeshSpheres(const XwObject* o, const std::vector<XwMatrix>& palette,
                        const std::vector<uint32_t>& results, uint32_t flags) {
    const XwMeshGroup* groups = o->m_MeshGroups.get();
    XwMatrix identity;
    xwMatrixIdentity(&identity);
    for (int32_t g = 0; groups && g < o->m_MeshGroupCount; ++g) {
        const XwSubMesh* subs = groups[g].m_SubMeshes.get();
        for (int32_t s = 0; subs && s < groups[g].m_SubMeshCount; ++s) {
            const XwSubMesh& sub = subs[s];
            if (sub.m_Node < 0 || sub.m_Node >= o->m_NodeCount) continue;
            const uint32_t result = results[size_t(sub.m_Node)];
            if (!BoundsShown(result, flags)) continue;
            const bool inPalette = sub.m_Matrix >= 0 && size_t(sub.m_Matrix) < palette.size();
            DrawBoundsSphere(xwDebugSubMeshBoundsColour(xwDebugBoundsColourIndex(result)),
                             inPalette ? palette[size_t(sub.m_Matrix)] : identity, sub.m_Sphere,
                             sub.m_Sphere[3]);
        }
    }
}

void DrawBounds(const XwObject* o, const XwMatrix* matrix, uint32_t flags, const BoundsSource& source) {
    if (!o || o->m_NodeCount <= 0 || !o->m_Nodes.get()) return;
    if (!(flags & (kXwDebugBoundsObject | kXwDebugBoundsNodes | kXwDebugBoundsSubMeshes))) return;
    const XwNode* nodes = o->m_Nodes.get();
    const size_t count = size_t(o->m_NodeCount);
    // The walk writes every node's palette entry, so the palette covers the largest index.
    int32_t paletteSize = std::max(o->m_PaletteSize, 0);
    for (size_t i = 0; i < count; ++i) paletteSize = std::max(paletteSize, nodes[i].m_PaletteIndex + 1);
    XwMatrix identity;
    xwMatrixIdentity(&identity);
    std::vector<XwMatrix> palette(size_t(paletteSize), identity), nodeMatrices(count, identity);
    std::vector<uint32_t> results(count, 0);
    std::vector<XwMatrix> stackBuffer(2 * count + 4);
    XwMatrixStack stack;
    xwMatrixStackInit(&stack, stackBuffer.data(), int32_t(stackBuffer.size()));
    // Every node is tested against its own scale, as it is drawn; spheres only when asked.
    const int32_t mode = XW_CULLMODE_ALL_NODES | XW_CULLMODE_OWN_SCALE |
                         ((flags & kXwDebugBoundsSpheres) ? XW_CULLMODE_SPHERE_ONLY : 0);
    BoundsWalk(palette.data(), results.data(), o, matrix, &stack, mode, source, nodeMatrices.data()).Run();

    xwSetViewMatrix(nullptr);
    xwSetWorldMatrix(nullptr);
    if (flags & kXwDebugBoundsObject)
        DrawBoundsSphere(kObjectBoundsColour, nodeMatrices[0], o->m_Centre, o->m_Radius);
    if (flags & kXwDebugBoundsNodes) DrawNodeVolumes(o, nodeMatrices, results, flags);
    if (flags & kXwDebugBoundsSubMeshes) DrawSubMeshSpheres(o, palette, results, flags);
}

}  // namespace

void xwDebugDrawObjectBounds(const XwObject* object, const XwMatrix* matrix, uint32_t flags) {
    DrawBounds(object, matrix, flags, {});
}

void xwDebugDrawMotionBounds(const XwObject* object, const XwMotion* motion, float frame,
                             const XwMatrix* matrix, uint32_t flags) {
    if (!motion || !(motion->m_Word & XW_MOTION_NODE)) return;
    BoundsSource source;
    if (xwWrapMotionFrame(&source.frame, motion->m_Word, motion->m_Start, motion->m_End, frame))
        source.motion = motion;
    DrawBounds(object, matrix, flags, source);
}

void xwDebugDrawPoseBounds(const XwObject* object, const XwNodePose* poses, const XwMatrix* matrix,
                           uint32_t flags) {
    if (!poses) return;
    BoundsSource source;
    source.poses = poses;
    DrawBounds(object, matrix, flags, source);
}

int32_t xwDebugBoundsColourIndex(uint32_t result) {
    switch (result) {
        case 0:
            return 0;
        case 1:
            return 1;
        case 17:
            return 2;
        case 2:
        case 34:
            return 3;
        case 32:
            return 4;
        case 4:
            return 5;
        default:
            return 6;
    }
}

const float* xwDebugBoundsColour(int32_t index) {
    return kBoundsColours[index >= 0 && index < 7 ? index : 6];
}

const float* xwDebugSubMeshBoundsColour(int32_t index) {
    return kSubMeshBoundsColours[index >= 0 && index < 7 ? index : 6];
}
