/*
 * Poses models and sends them to the mesh drawing code. A pose function fills the node matrices of
 * a KaPoseResult and derives the palette from them; KaModelUpdateInstance can then skin an
 * instance from that palette, and KaModelDrawPosed draws the result. The world and palette draws
 * take their matrices from the caller instead. Draw flags and group mask are global state read at
 * each call, so they must be set before it.
 */
#include "scenegfx/model/ka_model_draw.h"

#include <cstring>

#include "app/app_alloc.h"
#include "framework/memory/vo_memory.h"
#include "scenegfx/ka_report_error.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/model/ka_pose.h"
#include "scenegfx/system/ka_system.h"
#include "xw/instance/xw_node_matrices.h"
#include "xw/instance/xw_node_pose.h"
#include "xw/instance/xw_skin.h"
#include "xw/math/xw_matrix.h"
#include "xw/math/xw_matrix_stack.h"
#include "xw/mesh/xw_mesh_draw.h"
#include "xw/object/xw_object.h"

namespace {

constexpr uint32_t kModelSkipInstanceBit = 0x2;  // bit 33: bit 1 of the high word
constexpr int32_t kModelStackDepth = 256;

XwMatrixStack g_ModelStacks[2];
XwMatrix* g_ModelStackBlocks[2] = {nullptr, nullptr};

// The shift brings bit 33 down to bit 1, so flags of 0x200000000 give a high word of 2 and a true
// result. Update and draw both ask this, so the bit should not change between them, or an instance
// may be drawn without having been skinned for the pose.
bool ModelSkipsInstance() { return (KaGetDrawFlags() >> 32) & kModelSkipInstanceBit; }

uint32_t ModelDrawMode() { return static_cast<uint32_t>(KaGetDrawFlags()); }
uint32_t ModelDrawOptions() { return static_cast<uint32_t>(KaGetDrawFlags() >> 32); }

void ModelPalette(const XwObject* o, const XwMatrix* pre, KaPoseResult* pose) {
    // Reads the node matrices already in the pose, so they must be computed first.
    xwCalcPalette(pose->palette.get(), o, pose->nodeMatrices.get(), pre);
}

}  // namespace

int32_t KaModelPassesGroupFilter(const KaModel* model) {
    const XwObject* o = model != nullptr ? model->GetObject() : nullptr;
    if (o == nullptr) return 1;
    if (KaGetOpaquePassFlag() != 0 || KaGetGroupFilterSwitch() == 0) return 1;
    const uint32_t groups = o->m_Flags & 7u;
    // Passes only if each group bit of the object is also in the mask. Groups 5 with mask 1 leave
    // 4 and fail; with mask 7 nothing is left and the model passes. An object with no group bits
    // passes under any mask.
    return (groups & ~KaGetDrawGroupMask()) == 0 ? 1 : 0;
}

void KaModelCalcPoseRest(const KaModel* model, const XwMatrix* pre, const XwMatrix* base, KaPoseResult* pose) {
    const XwObject* o = model != nullptr ? model->GetObject() : nullptr;
    // A filtered model leaves the pose as it was, with the matrices of an earlier call. Of the
    // pose functions, only this one applies the filter.
    if (o == nullptr || pose == nullptr || !KaModelPassesGroupFilter(model)) return;
    xwCalcNodeMatrices(pose->nodeMatrices.get(), o, base);
    ModelPalette(o, pre, pose);
}

void KaModelCalcPalette(const KaModel* model, const XwMatrix* pre, const XwMatrix*, KaPoseResult* pose) {
    const XwObject* o = model != nullptr ? model->GetObject() : nullptr;
    if (o == nullptr || pose == nullptr) return;
    // Only the palette is rebuilt, so changes made to the node matrices after posing are picked
    // up. The base matrix is not needed again, as it went into those matrices when they were
    // computed.
    ModelPalette(o, pre, pose);
}

void KaModelCalcPoseMotion(const KaModel* model, const XwMatrix* pre, const XwMatrix* base, const KaMotion* motion,
                           float frame, KaPoseResult* pose) {
    const XwObject* o = model != nullptr ? model->GetObject() : nullptr;
    const XwMotion* m = motion != nullptr ? motion->GetMotion() : nullptr;
    if (o == nullptr || pose == nullptr) return;
    if (m != nullptr) {
        xwCalcNodeMatricesMotion(pose->nodeMatrices.get(), o, m, frame, base);
    } else {
        // Without motion data the model falls back to its rest pose.
        xwCalcNodeMatrices(pose->nodeMatrices.get(), o, base);
    }
    ModelPalette(o, pre, pose);
}

void KaModelCalcPoseBlend(const KaModel* model, const XwMatrix* pre, const XwMatrix* base, const KaMotion* motion1,
                          float frame1, const KaMotion* motion2, float frame2, float weight, KaPoseResult* pose) {
    const XwObject* o = model != nullptr ? model->GetObject() : nullptr;
    if (o == nullptr || pose == nullptr) return;
    const int32_t n = o->m_NodeCount;
    // One block holds three arrays of n poses: for n = 20, a takes 0 to 19, b 20 to 39 and out 40
    // to 59. A count of 0 is raised to 1 so that the request is never empty.
    auto* poses = static_cast<XwNodePose*>(App_Alloc(size_t(n > 0 ? n : 1) * 3 * sizeof(XwNodePose)));
    if (poses == nullptr) {
        KaReportError(3, 119);
        return;
    }
    XwNodePose* a = poses;
    XwNodePose* b = poses + n;
    XwNodePose* out = poses + 2 * n;
    const XwMotion* m1 = motion1 != nullptr ? motion1->GetMotion() : nullptr;
    const XwMotion* m2 = motion2 != nullptr ? motion2->GetMotion() : nullptr;
    if (m1 != nullptr) xwEvalPoses(a, o, m1, frame1); else xwGetRestPoses(a, o);
    if (m2 != nullptr) xwEvalPoses(b, o, m2, frame2); else xwGetRestPoses(b, o);
    // The blend works on node poses and builds matrices afterwards, because mixing finished
    // matrices linearly would shrink and skew rotated parts.
    xwLerpNodePoses(out, a, b, n, weight);
    xwCalcNodeMatricesFromPoses(pose->nodeMatrices.get(), o, out, base);
    ModelPalette(o, pre, pose);
    App_Free(poses);
}

void KaModelUpdateInstance(const KaModel*, const KaPoseResult* pose, XwObjectInstance* instance) {
    // A skipped update leaves the instance's vertices as they were; KaModelDrawPosed then ignores
    // the instance under the same flag.
    if (pose == nullptr || instance == nullptr || ModelSkipsInstance()) return;
    xwSkinInstanceVisible(instance, pose->palette.get(), pose->nodeFlags.get(), 0);
}

void KaModelDrawPosed(const KaModel* model, const KaPoseResult* pose, const XwObjectInstance* instance) {
    const XwObject* o = model != nullptr ? model->GetObject() : nullptr;
    if (o == nullptr || pose == nullptr) return;
    const uint32_t mask = KaGetDrawGroupMask();
    // Without a usable instance one pass draws from the object itself, with the mask and mode
    // unchanged.
    if (instance == nullptr || ModelSkipsInstance()) {
        xwDrawObjectMeshes(o, pose->palette.get(), pose->nodeFlags.get(), mask, ModelDrawMode(), ModelDrawOptions());
        return;
    }
    // With an instance the draw is split: the object's own meshes go first with 0x200 taken out of
    // the mask, then the instance's meshes with the full mask but 0x100 taken out of the mode.
    // Both passes use the same node flags.
    xwDrawObjectMeshes(o, pose->palette.get(), pose->nodeFlags.get(), mask & ~0x200u, ModelDrawMode(),
                       ModelDrawOptions());
    xwDrawObjectInstanceMeshes(instance, nullptr, pose->nodeFlags.get(), mask, ModelDrawMode() & ~0x100u,
                               ModelDrawOptions());
}

void KaModelDrawWorld(const KaModel* model, const KaPoseResult* pose, const XwMatrix* base) {
    const XwObject* o = model != nullptr ? model->GetObject() : nullptr;
    if (o == nullptr) return;
    XwMatrix identity;
    xwMatrixIdentity(&identity);
    // The pose supplies only node flags here, so it may be null; placement comes from base, or
    // from identity when base is null.
    xwDrawObjectWorld(o, base != nullptr ? base : &identity, pose != nullptr ? pose->nodeFlags.get() : nullptr,
                      KaGetDrawGroupMask(), ModelDrawMode(), ModelDrawOptions());
}

void KaModelDrawWorlds(const KaModel* model, const XwMatrix* base, const XwMatrix* matrices, int32_t count) {
    const XwObject* o = model != nullptr ? model->GetObject() : nullptr;
    if (o == nullptr || matrices == nullptr || count <= 0) return;
    auto* worlds = static_cast<XwMatrix*>(VoMemAllocAligned(size_t(count) * sizeof(XwMatrix), 16));
    // The draw call takes an array of pointers, so each world matrix needs an entry in this second
    // array.
    auto* pointers = static_cast<const XwMatrix**>(VoMemAlloc(size_t(count) * sizeof(XwMatrix*)));
    if (worlds != nullptr && pointers != nullptr) {
        for (int32_t i = 0; i < count; ++i) {
            if (base != nullptr) {
                xwMatrixMultiply(&worlds[i], base, &matrices[i]);
            } else {
                worlds[i] = matrices[i];
            }
            pointers[i] = &worlds[i];
        }
        xwDrawObjectWorlds(o, pointers, nullptr, KaGetDrawGroupMask(), ModelDrawMode(), ModelDrawOptions(), count);
    }
    // Also reached when one of the two allocations failed, so the one that succeeded is still
    // released.
    VoMemFree(pointers);
    VoMemFree(worlds);
}

void KaModelDrawPalettes(const KaModel* model, const XwMatrix* const* palettes, int32_t count) {
    const XwObject* o = model != nullptr ? model->GetObject() : nullptr;
    if (o == nullptr || palettes == nullptr || count <= 0) return;
    // The caller supplies count palette pointers, which are passed on as they are, with no node
    // flags.
    xwDrawObjectPalettes(o, palettes, nullptr, KaGetDrawGroupMask(), ModelDrawMode(), ModelDrawOptions(), count);
}

XwMatrixStack* KaModelPoseStack(int32_t which) {
    if (which < 0 || which > 1) return nullptr;
    // The block pointer doubles as the mark that the stack is set up. Initialisation runs once per
    // stack, so later callers get it as the last user left it; a failed allocation keeps the
    // pointer null and the next call tries again.
    if (g_ModelStackBlocks[which] == nullptr) {
        g_ModelStackBlocks[which] = static_cast<XwMatrix*>(VoMemAllocAligned(kModelStackDepth * sizeof(XwMatrix), 16));
        if (g_ModelStackBlocks[which] == nullptr) return nullptr;
        xwMatrixStackInit(&g_ModelStacks[which], g_ModelStackBlocks[which], kModelStackDepth);
    }
    return &g_ModelStacks[which];
}
