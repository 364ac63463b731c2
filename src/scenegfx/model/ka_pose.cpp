/*
 * Turns rest poses, motions and blends of two motions into per-node poses, and poses into the node
 * matrices a model is drawn with. Callers ask for a block's size, have the block laid out by the
 * matching init function and then fill it; the sizes and the layouts must agree. Results that need
 * no kept poses go through temporary arrays, while pose arrays keep theirs for further steps such
 * as an overlay. Node bindings take effect in the last step, through one override callback shared
 * by all models, which must be set before matrices are built.
 */
#include "scenegfx/model/ka_pose.h"

#include <cstring>

#include "framework/memory/vo_memory.h"
#include "scenegfx/ka_report_error.h"
#include "scenegfx/model/ka_model.h"
#include "xw/instance/xw_node_matrices.h"
#include "xw/instance/xw_node_pose.h"
#include "xw/object/xw_object.h"

namespace {

KaNodeOverrideCallback g_PoseOverrideCallback = nullptr;

// Sizes are computed in 64 bits and returned in 32; a larger one is reported as 0.
constexpr int64_t kPoseBlockLimit = INT32_MAX;

// Null for a missing model and for a model without an object, so callers need one test for both.
const XwObject* PoseObject(const KaModel* model) { return model != nullptr ? model->GetObject() : nullptr; }

// Temporary pose arrays for the time of one call.
class PoseScratch {
public:
    // One allocation holds all the arrays, one after the other. With zero nodes nothing is
    // allocated.
    PoseScratch(int32_t nodes, int32_t arrays) {
        if (nodes > 0) m_Poses = static_cast<XwNodePose*>(VoMemAlloc(size_t(nodes) * arrays * sizeof(XwNodePose)));
        m_Nodes = nodes;
    }
    ~PoseScratch() { VoMemFree(m_Poses); }
    PoseScratch(const PoseScratch&) = delete;
    PoseScratch& operator=(const PoseScratch&) = delete;
    // With 30 nodes, array 2 starts at pose 60.
    XwNodePose* Get(int32_t i) const { return m_Poses != nullptr ? m_Poses + size_t(i) * m_Nodes : nullptr; }
    // Zero nodes count as success although Get then returns null; KaPoseBuildNodeMatrices returns
    // early on null poses.
    bool Ok() const { return m_Poses != nullptr || m_Nodes == 0; }

private:
    XwNodePose* m_Poses = nullptr;
    int32_t m_Nodes = 0;
};

struct PoseVisit {
    const KaNodeBinding* bindings;
};

// Runs for a node while the matrices are being built and lets the callback change the world matrix
// in place. Bindings are indexed by node, so the array needs an entry for every node of the
// object.
void PoseVisitNode(int32_t node, XwMatrix* world, void* context) {
    const auto* v = static_cast<const PoseVisit*>(context);
    if (v->bindings == nullptr || g_PoseOverrideCallback == nullptr) return;
    const KaNodeBinding& b = v->bindings[node];
    if (b.flags & KA_BINDING_CALLBACK_BITS) g_PoseOverrideCallback(node, world, b.record);
}

// A missing motion, or one without motion data, gives the rest pose and ignores the frame. A blend
// with such a motion is therefore a blend with the rest pose.
void PoseEval(XwNodePose* out, const XwObject* object, const KaMotion* motion, float frame) {
    const XwMotion* m = motion != nullptr ? motion->GetMotion() : nullptr;
    if (m != nullptr) {
        xwEvalPoses(out, object, m, frame);
    } else {
        xwGetRestPoses(out, object);
    }
}

}  // namespace

int32_t KaPoseResultGetSize(const KaModel* model) {
    const XwObject* o = PoseObject(model);
    if (o == nullptr || o->m_NodeCount < 0 || o->m_PaletteSize < 0) return 0;
    // Each palette entry takes a 64-byte matrix; each node takes a matrix, a 4-byte flag word and
    // a 2-byte flag copy, 70 in all. Of the 39, 24 are for the header and 15 round up to a
    // multiple of 16. With 2 nodes and 3 palette entries, 192 + 140 + 39 = 371 becomes 368.
    const int64_t size = (64 * int64_t(o->m_PaletteSize) + 70 * int64_t(o->m_NodeCount) + 39) & ~int64_t{15};
    return size <= kPoseBlockLimit ? int32_t(size) : 0;
}

int32_t KaPoseArrayGetSize(const KaModel* model) {
    const XwObject* o = PoseObject(model);
    if (o == nullptr || o->m_NodeCount < 0) return 0;
    // A node takes a 48-byte pose and a 2-byte flag, after a 16-byte header. With 3 nodes, 150 +
    // 31 = 181 becomes 176.
    const int64_t size = (50 * int64_t(o->m_NodeCount) + 31) & ~int64_t{15};
    return size <= kPoseBlockLimit ? int32_t(size) : 0;
}

// The block must have at least KaPoseResultGetSize bytes for the same model. The arrays follow the
// header from the strictest alignment to the loosest, so no padding is needed between them.
void KaPoseResultInit(void* block, const KaModel* model) {
    const XwObject* o = PoseObject(model);
    if (block == nullptr || o == nullptr) return;
    auto* r = static_cast<KaPoseResult*>(block);
    auto* matrices = reinterpret_cast<XwMatrix*>(static_cast<uint8_t*>(block) + sizeof(KaPoseResult));
    r->nodeCount = o->m_NodeCount;
    r->paletteCount = o->m_PaletteSize;
    r->nodeMatrices.set(matrices);
    r->palette.set(matrices + r->nodeCount);
    auto* flags = reinterpret_cast<uint32_t*>(matrices + r->nodeCount + r->paletteCount);
    r->nodeFlags.set(flags);
    r->nodeFlagCopies.set(reinterpret_cast<uint16_t*>(flags + r->nodeCount));
    // Only the flag words are cleared. Matrices, palette and flag copies hold whatever was in the
    // block until someone writes them.
    std::memset(flags, 0, size_t(r->nodeCount) * sizeof(uint32_t));
}

void KaPoseArrayInit(void* block, const KaModel* model) {
    const XwObject* o = PoseObject(model);
    if (block == nullptr || o == nullptr) return;
    auto* a = static_cast<KaPoseArray*>(block);
    a->nodeCount = o->m_NodeCount;
    // The 16 must match the header share in KaPoseArrayGetSize. Neither poses nor flags are
    // cleared.
    auto* poses = reinterpret_cast<XwNodePose*>(static_cast<uint8_t*>(block) + 16);
    a->poses.set(poses);
    a->nodeFlags.set(reinterpret_cast<uint16_t*>(poses + a->nodeCount));
}

int32_t KaPoseResultSetMatrices(KaPoseResult* result, int32_t first, const XwMatrix* matrices, int32_t n) {
    if (result == nullptr || matrices == nullptr || first < 0 || n <= 0) return 1;
    // A range past the end is cut: with 10 nodes, first 8 and n 5 copy 2 matrices. With first 12
    // the count is negative and nothing is copied.
    const int32_t count = first + n > result->nodeCount ? result->nodeCount - first : n;
    if (count > 0) std::memcpy(result->nodeMatrices.get() + first, matrices, size_t(count) * sizeof(XwMatrix));
    return 1;
}

// Reports on every call, even when it returns a matrix.
XwMatrix* KaPoseResultGetMatrix(KaPoseResult* result, int32_t index) {
    KaReportError(3, 119);
    if (result == nullptr || index < 0 || index >= result->nodeCount) return nullptr;
    return result->nodeMatrices.get() + index;
}

int32_t KaPoseResultBlendPoses(KaPoseResult* result, const KaModel* model, const KaPoseArray* other,
                               const KaMotion* motion, float frame, float weight) {
    KaReportError(3, 119);
    const XwObject* o = PoseObject(model);
    if (result == nullptr || o == nullptr || other == nullptr) return 1;
    PoseScratch s(o->m_NodeCount, 2);
    if (!s.Ok()) return 1;
    PoseEval(s.Get(0), o, motion, frame);
    xwLerpNodePoses(s.Get(1), other->poses.get(), s.Get(0), o->m_NodeCount, 1.0f - weight);
    // This variant has no visitor, so node bindings and the override callback have no effect here.
    xwCalcNodeMatricesFromPoses(result->nodeMatrices.get(), o, s.Get(1), nullptr);
    return 1;
}

// Returns 0 whether or not matrices were written, so the result does not tell success. On failure
// the old matrices stay.
int32_t KaPoseResultFromRest(KaPoseResult* result, const KaModel* model, const KaNodeBinding* bindings) {
    const XwObject* o = PoseObject(model);
    if (result == nullptr || o == nullptr) return 0;
    PoseScratch s(o->m_NodeCount, 1);
    if (!s.Ok()) return 0;
    xwGetRestPoses(s.Get(0), o);
    KaPoseBuildNodeMatrices(result->nodeMatrices.get(), o, s.Get(0), nullptr, bindings);
    return 0;
}

int32_t KaPoseResultFromMotion(KaPoseResult* result, const KaModel* model, const KaMotion* motion, float frame,
                               const KaNodeBinding* bindings) {
    const XwObject* o = PoseObject(model);
    if (result == nullptr || o == nullptr) return 0;
    PoseScratch s(o->m_NodeCount, 1);
    if (!s.Ok()) return 0;
    PoseEval(s.Get(0), o, motion, frame);
    KaPoseBuildNodeMatrices(result->nodeMatrices.get(), o, s.Get(0), nullptr, bindings);
    return 0;
}

int32_t KaPoseResultFromBlend(KaPoseResult* result, const KaModel* model, const KaMotion* motion1, float frame1,
                              const KaMotion* motion2, float frame2, float weight, const KaNodeBinding* bindings) {
    const XwObject* o = PoseObject(model);
    if (result == nullptr || o == nullptr) return 0;
    PoseScratch s(o->m_NodeCount, 3);
    if (!s.Ok()) return 0;
    PoseEval(s.Get(0), o, motion1, frame1);
    PoseEval(s.Get(1), o, motion2, frame2);
    // The weight is inverted: 0.75 reaches the interpolation as 0.25. KaObject3D::ComputePose
    // inverts it beforehand to make up for this.
    xwLerpNodePoses(s.Get(2), s.Get(0), s.Get(1), o->m_NodeCount, 1.0f - weight);
    KaPoseBuildNodeMatrices(result->nodeMatrices.get(), o, s.Get(2), nullptr, bindings);
    return 0;
}

// Needs no temporary memory, since the poses already exist. The array must belong to the same
// model, because its length is not checked against the node count.
int32_t KaPoseResultFromPoses(KaPoseResult* result, const KaModel* model, const KaPoseArray* poses,
                              const KaNodeBinding* bindings) {
    const XwObject* o = PoseObject(model);
    if (result == nullptr || o == nullptr || poses == nullptr) return 1;
    KaPoseBuildNodeMatrices(result->nodeMatrices.get(), o, poses->poses.get(), nullptr, bindings);
    return 1;
}

int32_t KaPoseArrayFromRest(KaPoseArray* out, const KaModel* model) {
    const XwObject* o = PoseObject(model);
    if (out != nullptr && o != nullptr) xwGetRestPoses(out->poses.get(), o);
    return 1;
}

int32_t KaPoseArrayFromMotion(KaPoseArray* out, const KaModel* model, const KaMotion* motion, float frame) {
    const XwObject* o = PoseObject(model);
    if (out != nullptr && o != nullptr) PoseEval(out->poses.get(), o, motion, frame);
    return 1;
}

int32_t KaPoseArrayApplyMotion(KaPoseArray* out, const KaPoseArray* source, const KaModel* model,
                               const KaMotion* motion, float frame, int32_t mode) {
    const XwObject* o = PoseObject(model);
    const XwMotion* m = motion != nullptr ? motion->GetMotion() : nullptr;
    // Without a usable motion the target is left untouched; source poses are not copied into it. A
    // caller working in place, with both arrays the same, simply keeps its poses.
    if (out == nullptr || source == nullptr || o == nullptr || m == nullptr) return 1;
    xwApplyMotionToPoses(out->poses.get(), source->poses.get(), o, m, frame, mode);
    return 1;
}

int32_t KaPoseArrayFromBlend(KaPoseArray* out, const KaModel* model, const KaMotion* motion1, float frame1,
                             const KaMotion* motion2, float frame2, float weight) {
    const XwObject* o = PoseObject(model);
    if (out == nullptr || o == nullptr) return 1;
    PoseScratch s(o->m_NodeCount, 2);
    if (!s.Ok()) return 1;
    PoseEval(s.Get(0), o, motion1, frame1);
    PoseEval(s.Get(1), o, motion2, frame2);
    // Blends straight into the caller's array, so two temporary arrays are enough here.
    xwLerpNodePoses(out->poses.get(), s.Get(0), s.Get(1), o->m_NodeCount, 1.0f - weight);
    return 1;
}

// Blends kept poses with a motion and stores poses again, so bindings can still take effect when
// matrices are built from them.
int32_t KaPoseArrayBlendMotion(KaPoseArray* out, const KaPoseArray* other, const KaModel* model,
                               const KaMotion* motion, float frame, float weight) {
    KaReportError(3, 119);
    const XwObject* o = PoseObject(model);
    if (out == nullptr || other == nullptr || o == nullptr) return 1;
    PoseScratch s(o->m_NodeCount, 1);
    if (!s.Ok()) return 1;
    PoseEval(s.Get(0), o, motion, frame);
    xwLerpNodePoses(out->poses.get(), other->poses.get(), s.Get(0), o->m_NodeCount, 1.0f - weight);
    return 1;
}

void KaPoseBuildNodeMatrices(XwMatrix* nodeMatrices, const XwObject* object, const XwNodePose* poses,
                             const XwMatrix* base, const KaNodeBinding* bindings) {
    if (nodeMatrices == nullptr || object == nullptr || poses == nullptr) return;
    // Lives on the stack, which is enough because the visitor runs only during the next call. With
    // null bindings the visitor returns at once and the matrices stay as computed.
    PoseVisit visit{bindings};
    xwCalcNodeMatricesFromPosesVisit(nodeMatrices, object, poses, base, PoseVisitNode, &visit);
}

int32_t KaSetNodeOverrideCallback(KaNodeOverrideCallback callback) {
    // Null is ignored, so a callback can be replaced but not removed; the return value is 1 either
    // way.
    if (callback != nullptr) g_PoseOverrideCallback = callback;
    return 1;
}

KaNodeOverrideCallback KaGetNodeOverrideCallback() { return g_PoseOverrideCallback; }
