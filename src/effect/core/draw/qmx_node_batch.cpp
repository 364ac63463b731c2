/*
 * Gathers what a primitive takes from its scene node and applies it to either primitive class. The
 * node's record and flags become a RenderState, and its texture essences become a NodeTextures,
 * both plain values read once. Templates in the unnamed namespace copy them into QmxPrimitive or
 * QmxDynamicPrimitive, whose setters are not declared in their common base. DrawSiblingBatch uses
 * the same pieces to fill and draw one short-lived dynamic primitive for a group of siblings.
 */
#include "effect/core/draw/qmx_node_batch.h"

#include "effect/core/draw/esc_texture.h"
#include "effect/core/draw/qm_texture_list.h"
#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/qmx_essence.h"
#include "effect/scene/qmx_quimbel.h"

namespace qmxbatch {

namespace {

constexpr uint32_t kDrawHookKind = 1;

// Alpha test is not part of RenderState, so the primitive keeps its own setting; the spare value
// does get replaced, 32 over the primitive's initial 15.
template <class Primitive>
void ApplyTo(const RenderState& s, Primitive* p) {
    p->SetBlendMode(s.blendMode);
    p->SetDepthTest(s.depthTest);
    p->SetDepthWrite(s.depthWrite);
    p->SetSpare(s.spare);
    p->SetDepthFunc(s.depthFunc);
    p->SetSeparateAlpha(s.separateEnable, s.separateSource, s.separateDestination, s.separateOperation);
}

template <class Primitive>
void BindTo(const NodeTextures& t, QmxQuimbel* node, Primitive* p) {
    for (uint32_t stage = 0; stage < 3; ++stage) {
        // An essence without a current list is still bound, with a null list, because its state
        // may name an external texture that BindStageTextures can use.
        QmxEssence* e = t.essences[stage];
        if (e == nullptr) continue;
        p->SetTexture(stage, static_cast<QmTextureList*>(e->GetItemData(-1)), static_cast<EscTexture*>(e)->GetState());
    }
    // The node's own list follows the counted stages: with lists in stages 0 and 1, count is 2 and
    // it lands in stage 2. With all three counted the index is 3, which QmxPrimitive::SetTexture
    // ignores.
    if (node != nullptr && node->GetTextureList() != nullptr)
        p->SetTexture(t.count, node->GetTextureList(), node->GetTextureState());
}

template <class Primitive>
void MaterialsTo(QmxQuimbel* node, Primitive* p) {
    if (node == nullptr) return;
    // The kind number does not prove the type, so an essence that is not a QmxDrawHook leaves the
    // primitive's hook unchanged.
    if (QmxEssence* hook = node->FindEssenceByKind(kDrawHookKind, 0))
        if (auto* h = dynamic_cast<QmxDrawHook*>(hook)) p->SetDrawHook(h);
    // Both colour setters also raise a draw flag that ApplyLighting reads, so a material essence
    // turns lighting on even for formats without normals. A missing essence leaves colour and flag
    // as they were.
    if (auto* s = static_cast<EscMaterialSpecular*>(node->FindEssence(EscMaterialSpecular::kTypeId, 0)))
        p->SetSpecular(s->m_Color[0], s->m_Color[1], s->m_Color[2], s->m_Color[3], s->m_Power);
    if (auto* e = static_cast<EscMaterialEmission*>(node->FindEssence(EscMaterialEmission::kTypeId, 0)))
        p->SetEmissive(e->m_Color[0], e->m_Color[1], e->m_Color[2], e->m_Color[3]);
}

// The children of the head and of each sibling after it whose node data is the key.
template <class Visit>
void ForEachBatchChild(QmxQuimbel* node, Visit visit) {
    // A node without a group head starts the walk at itself. Records are compared by address, and
    // visit must leave the sibling links intact because the next child is read after it returns.
    QmxQuimbel* head = node->GetGroupHead() != nullptr ? node->GetGroupHead() : node;
    const QmxNodeRecord* key = node->GetRecord();
    for (QmxQuimbel* member = head; member != nullptr; member = member->GetNextSibling())
        for (QmxQuimbel* child = member->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
            if (child->GetRecord() == key) visit(child);
}

}  // namespace

RenderState RenderStateOf(const QmxQuimbel* node) {
    RenderState s;
    if (node == nullptr) return s;
    const QmxNodeRecord* data = node->GetRecord();
    const uint32_t dataFlags = data != nullptr ? data->flags : 0;
    const uint32_t nodeFlags = node->GetRenderFlags();
    const bool depthOn = (nodeFlags & QMX_RF_DEPTH_ON) != 0;
    s.blendMode = static_cast<uint32_t>(node->GetBlendMode());
    // QMX_RF_DEPTH_ON on the node overrides both record bits. Record flags 0x10 give test 1 and
    // write 0; with the node flag both are 1. A node without a record counts as flags 0, so both
    // stay on.
    s.depthTest = depthOn || (dataFlags & kDataNoDepthTest) == 0 ? 1 : 0;
    s.depthWrite = depthOn || (dataFlags & kDataNoDepthWrite) == 0 ? 1 : 0;
    s.depthFunc = (nodeFlags & QMX_RF_DEPTH_ALWAYS) != 0 ? kDepthFuncAlways : kDepthFuncLessEqual;
    if ((nodeFlags & QMX_RF_SEPARATE_ALPHA) != 0) {
        // Additive nodes leave the target's alpha alone; others scale it by one minus theirs.
        const bool additive = s.blendMode == kBlendModeAdditive;
        s.separateEnable = 1;
        // Reverse subtract computes target * 1 - source * target: a target alpha of 0.8 under a
        // node alpha of 0.25 becomes 0.8 - 0.2 = 0.6. The additive case computes source * 0 +
        // target * 1.
        s.separateSource = additive ? kBlendZero : kBlendDestAlpha;
        s.separateDestination = kBlendOne;
        s.separateOperation = additive ? kBlendOpAdd : kBlendOpRevSubtract;
    }
    return s;
}

void Apply(const RenderState& state, QmxDynamicPrimitive* primitive) {
    ApplyTo(state, primitive);
}

void Apply(const RenderState& state, QmxPrimitive* primitive) {
    ApplyTo(state, primitive);
}

NodeTextures TexturesOf(QmxQuimbel* node) {
    NodeTextures t;
    if (node == nullptr) return t;
    for (int32_t stage = 0; stage < 3; ++stage) {
        t.essences[stage] = node->FindEssence(QMX_ESSENCE_TEXTURE, stage);
        if (t.essences[stage] != nullptr && t.essences[stage]->GetItemData(-1) != nullptr) ++t.count;
    }
    return t;
}

void BindTextures(const NodeTextures& textures, QmxQuimbel* node, QmxDynamicPrimitive* primitive) {
    BindTo(textures, node, primitive);
}

void BindTextures(const NodeTextures& textures, QmxQuimbel* node, QmxPrimitive* primitive) {
    BindTo(textures, node, primitive);
}

void ApplyMaterials(QmxQuimbel* node, QmxDynamicPrimitive* primitive) {
    MaterialsTo(node, primitive);
}

void ApplyMaterials(QmxQuimbel* node, QmxPrimitive* primitive) {
    MaterialsTo(node, primitive);
}

int32_t ClampVertexSum(uint64_t sum) {
    // The comparison is made before narrowing: 2147483647 passes, 2147483648 becomes -1.
    return sum > uint64_t{INT32_MAX} ? -1 : static_cast<int32_t>(sum);
}

int32_t DrawSiblingBatch(QmxQuimbel* node, const NodeTextures& textures, uint32_t format, uint32_t drawFlags,
                         uint32_t kind, uint8_t spare) {
    uint64_t sum = 0;
    // The first pass only sizes the batch, since Begin needs the capacity up front. Negative
    // counts are skipped so that they cannot wrap the unsigned sum.
    ForEachBatchChild(node, [&sum](QmxQuimbel* child) {
        const int32_t n = child->GetBatchVertexCount();
        if (n > 0) sum += static_cast<uint64_t>(n);
    });
    auto* batch = new QmxDynamicPrimitive();
    if (batch == nullptr) return 0;
    BindTo(textures, node, batch);
    ApplyTo(RenderStateOf(node), batch);
    if (batch->Begin(format, ClampVertexSum(sum), textures.count, drawFlags, kind, nullptr, spare) != 0) {
        // The add-vertex calls check no bound, so this pass must reach the same children as the
        // counting pass, and none may append more vertices than it reported. When Begin fails, no
        // child is marked as drawn.
        ForEachBatchChild(node, [batch](QmxQuimbel* child) {
            child->AppendToBatch(batch);
            child->SetDrawnInBatch(1);
        });
        batch->Draw();
    }
    delete batch;
    return 0;
}

}  // namespace qmxbatch
