#include "scenegfx/draw/ka_model_entries.h"

#include <algorithm>
#include <cstring>

#include "framework/memory/vo_memory.h"
#include "scenegfx/draw/ka_model_draw_util.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/ka_report_error.h"
#include "scenegfx/light/ka_attr.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/model/ka_model_draw.h"
#include "scenegfx/model/ka_model_draw_entry.h"
#include "scenegfx/model/ka_model_morph_draw.h"
#include "scenegfx/model/ka_morph.h"
#include "scenegfx/model/ka_pose.h"
#include "scenegfx/render/ka_render_state.h"
#include "scenegfx/system/ka_system.h"
#include "scenegfx/texture/ka_texture.h"
#include "xw/cull/xw_cull_node.h"
#include "xw/instance/xw_node_matrices.h"
#include "xw/math/xw_matrix.h"
#include "xw/mesh/xw_mesh_draw.h"
#include "xw/morph/xw_morph_blend.h"
#include "xw/motion/xw_motion_channels.h"
#include "xw/motion/xw_pose_object.h"
#include "xw/object/xw_object.h"
#include "xw/texture/xw_texture.h"

namespace {

constexpr uint32_t kEntrySkipInstanceHigh = 0x2;  // draw-flag bit 33
constexpr int32_t kEntryCullNodes = 49;
constexpr int32_t kEntryCullBindPose = 17;

void EntryApplyTextures(const KaModelDrawEntry& r) {
    KaTexture* list = r.block.texture;
    if (list != nullptr && list->GetList() != nullptr) {
        list->Apply();
    } else {
        KaModelWrapper* w = r.block.model->GetWrapper();
        if (w != nullptr && w->textureList != nullptr) xwSetCurrentTextureList(w->textureList);
    }
    KaFlushRenderState();
}

void EntryNodeFlagReset(const KaModel* model, KaPoseResult* pose) {
    if (pose == nullptr || !KaModelPassesGroupFilter(model)) return;
    uint32_t* flags = pose->nodeFlags.get();
    const uint16_t* copies = pose->nodeFlagCopies.get();
    for (int32_t i = 0; i < pose->nodeCount; ++i) flags[i] = (copies[i] & 0x4) ? 1u : 0u;
}

void EntryStaticDraw(const KaModelDrawEntry& r, const XwMatrix* view) {
    KaModel* model = r.block.model;
    const XwObject* o = model->GetObject();
    KaPoseResult* pose = r.block.poseWork;
    const bool culling = KaGetCullingEnable() != 0;
    if (culling && (xwCullObject(o, view) & 1)) return;
    if (pose == nullptr) return;
    EntryApplyTextures(r);
    KaModelCalcPoseRest(model, view, nullptr, pose);
    EntryNodeFlagReset(model, pose);
    KaModelWrapper* w = model->GetWrapper();
    if (!w->groupsScanned) {
        const XwMeshGroup* groups = o->m_MeshGroups.get();
        for (int32_t g = 0; groups != nullptr && g < o->m_MeshGroupCount; ++g)
            if ((groups[g].m_Flags & 7u) != 7u) w->partialGroups = 1;
        w->groupsScanned = 1;
    }
    if (w->partialGroups) {
        const uint64_t saved = KaGetDrawFlags();
        KaModifyDrawFlags(~0u, ~0u, 0u, kEntrySkipInstanceHigh);
        if (culling) xwCullNodesFromPalette(pose->nodeFlags.get(), pose->palette.get(), o, kEntryCullNodes);
        KaModelDrawPosed(model, pose, nullptr);
        KaModifyDrawFlags(0u, 0u, uint32_t(saved), uint32_t(saved >> 32));
        return;
    }
    if (culling) xwCullObjectBindPose(pose->nodeFlags.get(), o, view, kEntryCullBindPose);
    KaModelDrawWorld(model, pose, view);
}

// drawObject: the object whose meshes are drawn (the model's, or a morph working copy of it).
void EntryPaletteDraw(const KaModelDrawEntry& r, const XwMatrix* view, const XwObject* drawObject = nullptr) {
    KaModel* model = r.block.model;
    const XwObject* o = model->GetObject();
    KaPoseResult* pose = r.poseResult;
    EntryApplyTextures(r);
    if (KaModelPassesGroupFilter(model)) {
        EntryNodeFlagReset(model, pose);
        xwCalcPalette(pose->palette.get(), o, pose->nodeMatrices.get(), view);
        const KaModelWrapper* w = model->GetWrapper();
        uint32_t* flags = pose->nodeFlags.get();
        if (w->rangeFirst >= 0)
            for (int32_t i = w->rangeFirst; i <= w->rangeLast && i < pose->nodeCount; ++i) flags[i] = w->nodeValue;
        if (w->singleNode >= 0 && w->singleNode < pose->nodeCount) flags[w->singleNode] = 1;
    }
    const uint64_t f = KaGetDrawFlags();
    xwDrawObjectMeshes(drawObject != nullptr ? drawObject : o, pose->palette.get(), pose->nodeFlags.get(),
                       KaGetDrawGroupMask(), uint32_t(f), uint32_t(f >> 32));
}

// A morph motion with a pose result: weights at the morph frame, the blend into the morph
// motion's work, and the palette draw of that work.
void EntryMorphMotionPaletteDraw(const KaModelDrawEntry& r, const XwMatrix* view) {
    KaMorphMotion* mm = r.block.morphMotion;
    XwObject* work = mm->GetWork();
    if (work == nullptr || mm->GetMotion() == nullptr) return;
    xwEvalMorphMotion(mm->GetWeights(), mm->GetTargets(), mm->GetMotion(), r.block.morphFrame);
    xwBlendMorphTargets(work, mm->GetWorkSource(), mm->GetTargets(), mm->GetWeights(), XW_BLEND_ALL_COMPONENTS);
    EntryPaletteDraw(r, view, work);
}

// A morph or morph motion without other references: pose the model (rest, one motion or a blend
// of two), morph, update the morph's instance, reset the node flags, cull at the bind pose when
// there is no motion, and draw the work.
void EntryMorphPosedDraw(const KaModelDrawEntry& r, const XwMatrix* view) {
    KaModel* model = r.block.model;
    KaMotion* a = r.block.motion;
    KaMotion* b = r.block.second;
    KaPoseResult* pose = r.block.poseWork;
    KaMorphHolder* holder = r.block.morphMotion != nullptr ? static_cast<KaMorphHolder*>(r.block.morphMotion)
                                                           : static_cast<KaMorphHolder*>(r.block.morph);
    if (pose == nullptr || holder->GetWork() == nullptr) return;
    EntryApplyTextures(r);
    if (a == nullptr) {
        KaModelCalcPoseRest(model, view, nullptr, pose);
    } else if (b != nullptr) {
        KaModelCalcPoseBlend(model, view, nullptr, b, r.block.secondFrame, a, r.block.frame, r.block.blendWeight,
                             pose);
    } else {
        KaModelCalcPoseMotion(model, view, nullptr, a, r.block.frame, pose);
    }
    if (r.block.morphMotion != nullptr) {
        KaModelEvalMorphMotion(r.block.morphMotion, r.block.morphFrame, pose);
    } else {
        KaModelBlendMorph(r.block.morph, pose);
    }
    KaModelUpdateInstance(model, pose, holder->GetInstance());
    EntryNodeFlagReset(model, pose);
    // Both rows cull at the bind pose only with culling on: culling a morph with culling off
    // would hide it wherever the bind pose lies outside the current screen.
    const bool cull = KaGetCullingEnable() != 0;
    if (a == nullptr && cull) xwCullObjectBindPose(pose->nodeFlags.get(), model->GetObject(), view, kEntryCullNodes);
    if (r.block.morphMotion != nullptr) {
        KaModelDrawMorphMotion(r.block.morphMotion, pose, holder->GetInstance());
    } else {
        KaModelDrawMorph(r.block.morph, pose, holder->GetInstance());
    }
}

// The morph rows: the morph motion wins over the morph; a morph with a pose result is not drawn.
void EntryDrawMorphRecord(const KaModelDrawEntry& r, const XwMatrix* view) {
    const bool otherReference = r.prePosed != nullptr || r.instanceMotions != nullptr || r.instanceMatrices != nullptr;
    if (r.block.morphMotion != nullptr) {
        if (r.poseResult != nullptr) {
            EntryMorphMotionPaletteDraw(r, view);
        } else if (!otherReference) {
            EntryMorphPosedDraw(r, view);
        }
        return;
    }
    if (r.poseResult != nullptr) {
        KaReportError(3, 119);
        return;
    }
    if (!otherReference) EntryMorphPosedDraw(r, view);
}

struct EntryInstance {
    const XwMatrix* palette;
    float depth;
};

void EntryInstancedDraw(const KaModelDrawEntry& r, const XwMatrix* view) {
    KaModel* model = r.block.model;
    const XwObject* o = model->GetObject();
    const int32_t n = r.instanceCount;
    if (n <= 0 || r.instanceMatrices == nullptr) return;
    const int64_t perInstance = std::max(o->m_NodeCount, o->m_PaletteSize);
    const int64_t bytes = int64_t(n) * perInstance * int64_t(sizeof(XwMatrix));
    if (perInstance <= 0 || bytes > INT32_MAX) return;
    auto* blocks = static_cast<XwMatrix*>(VoMemAllocAligned(size_t(bytes), 16));
    auto* order = static_cast<EntryInstance*>(VoMemAlloc(size_t(n) * sizeof(EntryInstance)));
    auto* pointers = static_cast<const XwMatrix**>(VoMemAlloc(size_t(n) * sizeof(XwMatrix*)));
    if (blocks != nullptr && order != nullptr && pointers != nullptr) {
        EntryApplyTextures(r);
        const bool culling = KaGetCullingEnable() != 0;
        for (int32_t i = 0; i < n; ++i) {
            XwMatrix* palette = blocks + int64_t(i) * perInstance;
            KaMotion* motion = r.instanceMotions[i] != nullptr ? r.instanceMotions[i] : r.block.motion;
            const float frame = r.instanceMotions[i] != nullptr && r.instanceFrames != nullptr ? r.instanceFrames[i]
                                                                                               : r.block.frame;
            order[i] = {nullptr, 0.0f};
            if (motion == nullptr || motion->GetMotion() == nullptr) continue;
            XwMatrix m;
            xwMatrixMultiply(&m, view, reinterpret_cast<const XwMatrix*>(&r.instanceMatrices[i]));
            if (culling && xwCullObject(o, &m) == 1) continue;
            xwPoseObjectMotion(palette, nullptr, o, motion->GetMotion(), frame, &m, KaModelPoseStack(0), 0);
            order[i] = {palette, palette[0].m[14]};
        }
        // Translucent kinds draw far to near with the dropped first; the rest near to far.
        const bool ascending = (KaGetDrawGroupMask() & 0x2u) != 0;
        std::sort(order, order + n, [ascending](const EntryInstance& a, const EntryInstance& b) {
            if ((a.palette == nullptr) != (b.palette == nullptr)) return ascending ? a.palette == nullptr : b.palette == nullptr;
            return ascending ? a.depth < b.depth : a.depth > b.depth;
        });
        for (int32_t i = 0; i < n; ++i) pointers[i] = order[i].palette;
        KaModelDrawPalettes(model, pointers, n);
    }
    VoMemFree(pointers);
    VoMemFree(order);
    VoMemFree(blocks);
}

void EntryDrawRecord(const KaModelDrawEntry& r, const XwMatrix* view) {
    KaModel* model = r.block.model;
    KaMotion* a = r.block.motion;
    KaMotion* b = r.block.second;
    if (r.block.morph != nullptr || r.block.morphMotion != nullptr) {
        EntryDrawMorphRecord(r, view);
        return;
    }
    if (r.prePosed != nullptr) {
        KaReportError(3, 119);
        return;
    }
    if (r.instanceMotions != nullptr) {
        EntryInstancedDraw(r, view);
        return;
    }
    if (r.instanceMatrices != nullptr) {
        EntryApplyTextures(r);
        KaModelDrawWorlds(model, view, reinterpret_cast<const XwMatrix*>(r.instanceMatrices), r.instanceCount);
        return;
    }
    if (r.poseResult != nullptr) {
        EntryPaletteDraw(r, view);
        return;
    }
    if (a == nullptr) {
        EntryStaticDraw(r, view);
        return;
    }
    KaPoseResult* pose = r.block.poseWork;
    if (pose == nullptr) return;
    EntryApplyTextures(r);
    if (b != nullptr) {
        KaModelCalcPoseBlend(model, view, nullptr, b, r.block.secondFrame, a, r.block.frame, r.block.blendWeight,
                             pose);
        KaModelUpdateInstance(model, pose, r.block.instance);
    } else {
        KaModelCalcPoseMotion(model, view, nullptr, a, r.block.frame, pose);
    }
    EntryNodeFlagReset(model, pose);
    KaModelDrawPosed(model, pose, r.block.instance);
}

}  // namespace

// A record without user values clears every UV slot of the render state: one for each of its slots.
static_assert(KA_OBJECT_USER_SLOTS == KA_RS_UV_SLOTS);

int32_t KaDrawModelEntries(KaQmxEnvEntry* entry, KaEnv*, int32_t pass) {
    if (entry == nullptr) return 0;
    const uint32_t savedMask = KaGetDrawGroupMask();
    const KaAttr* attr = entry->GetAttr();
    const uint32_t attrFlags = attr != nullptr ? attr->flags0 : 0u;
    const auto* view = reinterpret_cast<const XwMatrix*>(entry->GetViewMatrix());
    for (auto* r = static_cast<const KaModelDrawEntry*>(entry->GetData()); r != nullptr; r = r->next) {
        KaModel* model = r->block.model;
        const XwObject* o = model != nullptr ? model->GetObject() : nullptr;
        if (o == nullptr || view == nullptr) continue;
        const int32_t c = KaModelPassMask(attrFlags, pass, o->m_Flags & 7u);
        if (c == 0) continue;
        KaModifyDrawGroupMask(~7u, uint32_t(c));
        if (const KaObjectUserValues* uv = r->userValues) {
            for (int32_t i = 0; i < KA_OBJECT_USER_SLOTS; ++i) KaRenderStateSetUVOffset(i, uv->u[i], uv->v[i]);
        } else {
            KaRenderStateSetAllUVOffsets(0.0f, 0.0f);
        }
        KaSetModelDrawTexture(r->block.texture, r->block.textureIndex);
        KaSetModelDrawSharedFlag(r->block.sharedData);
        const bool deformed = (o->m_Flags & XW_OBJECT_DEFORMED) != 0;
        if (deformed) KaModifyDrawFlags(~0u, ~0u, 0u, kEntrySkipInstanceHigh);
        EntryDrawRecord(*r, view);
        if (deformed) KaModifyDrawFlags(~0u, ~kEntrySkipInstanceHigh, 0u, 0u);
    }
    KaModifyDrawGroupMask(0u, savedMask);
    return 1;
}
