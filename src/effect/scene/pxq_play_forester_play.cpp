// The player's playing operations, the operations over the nodes of its trees and the frame slots.
#include <cstring>

#include "effect/core/draw/qmx_debug_draw.h"
#include "effect/core/draw/qmx_std_callback.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/qmx_core.h"
#include "effect/core/qmx_qdt_data_control.h"
#include "effect/scene/pxq_play_forester.h"
#include "effect/scene/qdt_2d_particle.h"
#include "effect/scene/qdt_keyed_emitter.h"
#include "effect/scene/qdt_particle.h"
#include "effect/scene/qdt_root.h"
#include "effect/scene/qmx_cores.h"

namespace {

inline constexpr float kPlayAxesLength = 10.0f;

}  // namespace

// Slots without a live tree are passed over, and without a root TreeOf answers null for each slot,
// so callers need no root check of their own. Sets waiting in m_Pending are not visited.
template <class Visit>
void PxqPlayForester::ForTrees(Visit visit) {
    for (_pxqFstInfo* set = m_DataSets; set != nullptr; set = set->next) {
        for (uint32_t i = 0; set->trees != nullptr && i < set->treeCount; ++i) {
            if (QmxQuimbel* tree = TreeOf(set->trees[i])) visit(tree);
        }
    }
}

template <class Visit>
void PxqPlayForester::ForCollected(int32_t dataSetId, int32_t nodeDataId, Visit visit) {
    for (_pxqFstInfo* set = m_DataSets; set != nullptr; set = set->next) {
        if (!Matches(set, dataSetId)) continue;
        for (uint32_t i = 0; set->trees != nullptr && i < set->treeCount; ++i) {
            QmxQuimbel* tree = TreeOf(set->trees[i]);
            // The matches are kept in a list on the tree itself, so a visitor must not collect
            // again on the same tree, and the list is given back before the next tree is searched.
            if (tree == nullptr || tree->CollectById(nodeDataId) == 0) continue;
            for (uint32_t n = 0; n < tree->GetFoundCount(); ++n) visit(tree->GetFoundList()[n]);
            tree->FreeFoundList();
        }
    }
}

int32_t PxqPlayForester::Play(int32_t dataSetId) {
    if (m_Root == nullptr) return 0;
    for (_pxqFstInfo* set = m_DataSets; set != nullptr; set = set->next) {
        // Only empty slots are filled, so playing a set whose trees are still live adds no second
        // copy of them.
        if (Matches(set, dataSetId)) MakeTrees(set);
    }
    // The start pass covers everything under the root, not just the trees made here.
    QmxQuimbel::StartPass(m_Root, nullptr);
    return 1;
}

void PxqPlayForester::Stop(int32_t dataSetId) {
    if (m_Root == nullptr) return;
    for (_pxqFstInfo* set = m_DataSets; set != nullptr; set = set->next) {
        // Erased trees stay linked under the root until the next sweep, but their slots are empty
        // at once and can be refilled before then.
        if (Matches(set, dataSetId)) EraseTrees(set);
    }
}

void PxqPlayForester::Restart(int32_t dataSetId) {
    // Stopping first empties the live slots; without it Play would find them filled and make
    // nothing.
    Stop(dataSetId);
    Play(dataSetId);
}

void PxqPlayForester::StopAll() { Stop(-1); }

int32_t PxqPlayForester::IsPlaying(int32_t dataSetId) {
    if (m_Root == nullptr) return 0;
    for (_pxqFstInfo* set = m_DataSets; set != nullptr; set = set->next) {
        if (!Matches(set, dataSetId) || set->trees == nullptr) continue;
        for (uint32_t i = 0; i < set->treeCount; ++i) {
            // One slot without a live tree decides the answer: with two of three trees still
            // running the result is 0.
            if (TreeOf(set->trees[i]) == nullptr) return 0;
        }
    }
    return 1;
}

// The first core that answers 0 ends the search, so the cores of later trees are not asked and
// their nodes not marked on that call. A tree without a core does not hold the answer back.
int32_t PxqPlayForester::IsTimeUp(int32_t dataSetId) {
    if (m_Root == nullptr) return 1;
    for (_pxqFstInfo* set = m_DataSets; set != nullptr; set = set->next) {
        if (!Matches(set, dataSetId) || set->trees == nullptr) continue;
        for (uint32_t i = 0; i < set->treeCount; ++i) {
            QmxQuimbel* tree = TreeOf(set->trees[i]);
            if (tree == nullptr) return 0;
            // The root core marks its node timed out when it answers 1.
            if (tree->GetCore() != nullptr && tree->GetCore()->IsTimeUp() == 0) return 0;
        }
    }
    return 1;
}

void PxqPlayForester::Prewarm(int32_t frames) {
    if (m_Root == nullptr) return;
    // Emptying the slots first makes the warm-up begin with new trees wherever old ones were live.
    StopAll();
    for (_pxqFstInfo* set = m_DataSets; set != nullptr; set = set->next) MakeTrees(set);
    // Each turn runs a frame's passes in their usual order without drawing, and ignores the pause
    // mode. Both callback groups run, including the one Draw would end with. With zero frames or
    // fewer the trees are made but not started.
    for (int32_t i = 0; i < frames; ++i) {
        QmxQuimbel::StartPass(m_Root, nullptr);
        QmxQuimbel::UpdatePass(m_Root, nullptr);
        QmxRunStdCallbacks(1, nullptr);
        QmxRunStdCallbacks(3, nullptr);
        QmxQuimbel::FinishPass(m_Root, nullptr);
        // Sweeps the trees only; sets waiting in m_Pending are left for SweepErased.
        QmxQuimbel::SweepPass(m_Root, nullptr);
    }
}

int32_t PxqPlayForester::SetMakeEnable(int32_t nodeDataId, int32_t enable, int32_t dataSetId) {
    ForCollected(dataSetId, nodeDataId, [&](QmxQuimbel* node) {
        if (node->GetCore() != nullptr) node->GetCore()->SetInstancesPaused(nodeDataId, enable);
    });
    // Hands back the id it was given, so the result does not tell whether a node was reached.
    return dataSetId;
}

int32_t PxqPlayForester::SetEmission(int32_t nodeDataId, int32_t on, int32_t dataSetId) {
    // Brings any nonzero value down to 1, so an argument of 5 reaches the emitters as 1.
    const int32_t flag = on != 0 ? 1 : 0;
    ForCollected(dataSetId, nodeDataId, [flag](QmxQuimbel* node) {
        // The node type is the only guard for the casts below, so each case must name the class
        // that nodes of that type really have. Both second-generation types share QdtKeyedEmitter,
        // and other types are left alone.
        switch (node->GetType()) {
            case QMX_NODE_TYPE_2D_PARTICLE:
                static_cast<Qdt2DParticle*>(node)->SetEmission(flag);
                break;
            case QMX_NODE_TYPE_PARTICLE:
                static_cast<QdtParticle*>(node)->SetEmission(static_cast<uint32_t>(flag), -1);
                break;
            case QMX_NODE_TYPE_PARTICLE2:
            case QMX_NODE_TYPE_2D_PARTICLE2:
                static_cast<QdtKeyedEmitter*>(node)->SetEmission(static_cast<uint32_t>(flag), -1);
                break;
            default:
                break;
        }
    });
    return dataSetId;
}

void PxqPlayForester::SetColor(int32_t nodeDataId, uint32_t color, int32_t dataSetId) {
    m_ColorDataSetId = dataSetId;
    m_ColorNodeDataId = nodeDataId;
    m_ColorValue = color;
    // While this is set, EraseFinished applies the colour again each frame, so trees made later
    // take it too. Only one request is held: a second SetColor replaces the first, whose nodes are
    // then no longer refreshed.
    m_ColorPending = 1;
    ApplyColor();
}

void PxqPlayForester::ApplyColor() {
    const uint32_t color = m_ColorValue;
    ForCollected(m_ColorDataSetId, m_ColorNodeDataId, [color](QmxQuimbel* node) {
        // Nodes without a material are skipped.
        if (auto* material = static_cast<EscMaterial*>(node->FindEssence(EscMaterial::kTypeId, 0))) {
            material->SetColor(color);
        }
    });
}

void PxqPlayForester::ResetColor() {
    // The fields must be reset before ApplyColor, which reads its target and colour from them.
    // With the pending flag off, the default colour is pushed once here and not repeated by later
    // frames.
    m_ColorPending = 0;
    m_ColorDataSetId = -1;
    m_ColorNodeDataId = -1;
    m_ColorValue = 0xFFFFFFFFu;
    ApplyColor();
}

int32_t PxqPlayForester::MakeChildrenNow(int32_t nodeDataId, int32_t selector) {
    // Differs from MakeChildrenAll in passing the caller's selector and a third argument of 1
    // instead of 0.
    ForTrees([&](QmxQuimbel* tree) { tree->MakeChildren(nodeDataId, 1, 1, selector, -1); });
    return 1;
}

int32_t PxqPlayForester::MakeChildrenAll(int32_t nodeDataId) {
    ForTrees([&](QmxQuimbel* tree) { tree->MakeChildren(nodeDataId, 1, 0, -1, -1); });
    return 1;
}

int32_t PxqPlayForester::EraseChildrenAll(int32_t nodeDataId) {
    ForTrees([&](QmxQuimbel* tree) { tree->EraseChildren(nodeDataId, -1); });
    return 1;
}

int32_t PxqPlayForester::ChangeMomListAll(int32_t nodeDataId, int32_t listId) {
    ForTrees([&](QmxQuimbel* tree) { tree->ChangeMomListSiblings(nullptr, nodeDataId, listId, -1); });
    return 1;
}

void PxqPlayForester::SetRenderFlags(uint32_t mask, uint32_t bits, int32_t recursive) {
    if (m_Root == nullptr) return;
    m_Root->SetRenderFlagsTree(mask, bits, recursive);
    ForTrees([&](QmxQuimbel* tree) { tree->SetRenderFlagsTree(mask, bits, recursive); });
}

void PxqPlayForester::SetTextureList(IDirect3DTexture9* texture) {
    if (m_Root == nullptr) return;
    m_Root->SetTextureListTree(texture, 0);
    ForTrees([texture](QmxQuimbel* tree) { tree->SetTextureListTree(texture, 0); });
}

void PxqPlayForester::SetVariant(int32_t variant) {
    if (m_Root == nullptr) return;
    m_Root->SetVariant(variant);
    for (_pxqFstInfo* set = m_DataSets; set != nullptr; set = set->next) {
        // Stored in the control as well as in the live trees, because BindResources reads the
        // active group from there to choose what to load. Sets without a slot array are passed
        // over.
        if (set->trees != nullptr) set->dataControl->SetActiveGroup(variant);
    }
    ForTrees([variant](QmxQuimbel* tree) { tree->SetVariant(variant); });
}

void PxqPlayForester::SetRootMatrix(const QmxMatrix* matrix) {
    if (m_Root != nullptr) m_Root->SetOffsetMatrix(matrix);
}

void PxqPlayForester::SetNearCullDistance(float distance) {
    if (m_Root != nullptr) m_Root->SetNearCullDistance(distance);
}

// --- Frame slots ---

void PxqPlayForester::EraseFinished() {
    if (m_Root == nullptr) return;
    // With loop mode off or no sets loaded, m_AllFinished keeps its last value.
    if (m_LoopMode != 0 && m_DataSets != nullptr) {
        // Assumed true until a live tree without the finished flag turns up. With three trees of
        // which two are finished, those two are replaced and the third sets it to 0; if all three
        // are finished, all are replaced and it stays 1.
        m_AllFinished = 1;
        for (_pxqFstInfo* set = m_DataSets; set != nullptr; set = set->next) {
            for (uint32_t i = 0; set->trees != nullptr && i < set->treeCount; ++i) {
                if (set->trees[i].node == nullptr) continue;
                QmxQuimbel* tree = TreeOf(set->trees[i]);
                if (tree == nullptr) continue;  // ended through its own core: not followed
                if ((tree->GetFlags() & QMX_FLAG_FINISHED) != 0) {
                    tree->Erase();
                    // The tree is erased before this call because the slot, the set's only hold on
                    // it, is overwritten. The old tree remains under the root until the sweep.
                    FillSlot(set, i);
                } else {
                    m_AllFinished = 0;
                }
            }
        }
    }
    // Runs after the refill so that replacement trees start in this same frame. The colour
    // follows, even in pause, so they carry it before Update and Draw.
    if (m_PauseMode == 0) QmxQuimbel::StartPass(m_Root, nullptr);
    if (m_ColorPending != 0) ApplyColor();
}

void PxqPlayForester::Update() {
    if (m_Root == nullptr) return;
    if (m_PauseMode == 0) {
        QmxQuimbel::UpdatePass(m_Root, nullptr);
    } else {
        ForTrees([](QmxQuimbel* tree) {
            // In pause, only a tree whose status lacks QMX_ST_UPDATED gets an update pass; the
            // others stand still.
            if ((tree->GetStatus() & QMX_ST_UPDATED) == 0) QmxQuimbel::UpdatePass(tree, tree->GetParent());
        });
        // Prepares the anchors that Draw shows in pause mode, so Update has to come before Draw.
        QmxQuimbel::AnchorMatrixPass(m_Root, nullptr, nullptr, m_GizmoScale);
    }
    // The tests the behaviours queued during the pass (collisions), once every node has moved.
    QmxRunStdCallbacks(1, nullptr);
}

void PxqPlayForester::Draw(QmxQuimbelSortManager* sorter) {
    if (m_Root == nullptr) return;
    m_Root->DrawTree(nullptr, sorter, 0);
    // Anchors and axes are drawn after the effect tree, and the callbacks of group 3 run last.
    if (m_PauseMode != 0) QmxQuimbel::AnchorDrawPass(m_Root, nullptr);
    if (m_AxesEnable != 0) DrawAxes();
    QmxRunStdCallbacks(3, nullptr);
}

void PxqPlayForester::DrawAxes() {
    const int32_t wanted = m_AxesDataId;
    const int32_t part = m_AxesPartIndex;
    auto drawOne = [wanted, part](QmxQuimbel* node) {
        if (wanted != -1 && node->GetDataId() != wanted) return;
        QmxMatrix matrix;
        // An answer of 0 means there is no matrix to draw for this part, and the node is skipped.
        if (node->GetPartWorldMatrix(&matrix, node->GetWorldMatrix(), part) != 0) {
            QmxDrawAxes(&matrix, kPlayAxesLength);
        }
    };
    // Depth first: the node, its first child's subtree, then the next sibling's.
    auto walkChildren = [&drawOne](auto& self, QmxQuimbel* node) -> void {
        for (; node != nullptr; node = node->GetNextSibling()) {
            drawOne(node);
            // The lambda is handed to itself because it cannot name itself. Siblings are handled
            // by the loop, so the recursion only gets as deep as the tree.
            self(self, node->GetFirstChild());
        }
    };
    ForTrees([&](QmxQuimbel* tree) {
        drawOne(tree);
        // Starts at the first child, not at the tree: the tree's own siblings are other trees
        // under the root, which ForTrees visits itself, and walking them here would draw them
        // twice.
        walkChildren(walkChildren, tree->GetFirstChild());
    });
}

void PxqPlayForester::EndFrame() {
    // In pause nothing is swept, so erased trees and removed sets keep their memory until an
    // unpaused EndFrame or ResetForReuse.
    if (m_Root == nullptr || m_PauseMode != 0) return;
    QmxQuimbel::FinishPass(m_Root, nullptr);
    SweepErased();
}

void PxqPlayForester::ResetForReuse() {
    if (m_Root == nullptr) return;
    // Must run before the slots are cleared below, since the live trees are found through them.
    Stop(-1);
    // Stop leaves the slot of a tree that ended by itself naming the swept node; a new player's
    // slots are all empty, so that its next Play makes every tree.
    for (_pxqFstInfo* set = m_DataSets; set != nullptr; set = set->next) {
        if (set->trees != nullptr) std::memset(set->trees, 0, sizeof(PxqTreeSlot) * set->treeCount);
    }
    // Called directly, not through EndFrame, so that the memory is freed even in pause mode.
    SweepErased();
    m_Root->DropOwnTextureList();
    m_Root->SetRenderFlags(0);
}

void PxqPlayForester::SweepErased() {
    // Trees are swept before the pending sets are released, because those trees were made from the
    // sets' controls and data.
    QmxQuimbel::SweepPass(m_Root, nullptr);
    while (m_Pending != nullptr) {
        _pxqFstInfo* set = m_Pending;
        // The head moves on before the delete, as the link lies inside the set.
        m_Pending = set->next;
        set->Release();
        delete set;
    }
}
