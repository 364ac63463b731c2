/*
 * Walks the node tree once per phase: start, update, draw, finish and sweep. The walks loop along
 * siblings and recurse into children, and status bits hold back either one node's own call or its
 * whole subtree. UpdatePass sets the QMX_ST_UPDATED bit that drawing requires, FinishPass expires
 * behaviours and advances the list clock, and SweepPass frees retired lists and deletes dead
 * nodes. Around its own work a node switches its data control to its variant and then puts the
 * former group back.
 */
#include "effect/core/draw/qmx_directx_device.h"
#include "effect/core/qmx_core.h"
#include "effect/core/qmx_clock.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_qdt_data_control.h"
#include "effect/scene/qmx_performance_analyzer.h"
#include "effect/scene/qmx_quimbel.h"
#include "effect/scene/qmx_quimbel_sort_manager.h"

namespace {

// Microseconds since `start`, kept in 32 bits as the analyser stores them.
int32_t PassMicrosecondsSince(int64_t start) {
    return static_cast<int32_t>(static_cast<uint32_t>(QmxGetMicroseconds() - start));
}

}  // namespace

// The data control's active group is the resource variant its essences read.
void QmxQuimbel::EnterVariant() {
    if (m_DataControl == nullptr) return;
    m_SavedVariant = m_DataControl->GetActiveGroup();
    m_DataControl->SetActiveGroup(m_Variant);
}

void QmxQuimbel::LeaveVariant() {
    // Children enter and leave inside their parent's pair, so a data control shared between them
    // unwinds in the right order.
    if (m_DataControl != nullptr) m_DataControl->SetActiveGroup(m_SavedVariant);
}

bool QmxQuimbel::IsHalfRateSkipped() const {
    if (m_Record == nullptr || (m_Record->flags & QMX_NODE_FLAG_HALF_RATE) == 0) return false;
    // The first update is never skipped, whatever the parity.
    if ((m_Status & QMX_ST_UPDATED) == 0) return false;
    // The environment inverts its whole byte each frame (0x00, 0xFF) while node parities are 0 and
    // 1: comparing the low bit gives every half-rate node its every-other frame.
    return g_QmxEnv != nullptr && (g_QmxEnv->GetToggle() & 1) == m_Parity;
}

void QmxQuimbel::StartPass(QmxQuimbel* node, QmxQuimbel* parent) {
    for (QmxQuimbel* n = node; n != nullptr; n = n->m_NextSibling) {
        n->EnterVariant();
        // Comes before the status test, so a live node that is disabled still gets its due
        // behaviours.
        if (n->IsLive()) n->CreatePendingMomentums();
        if ((n->m_Status & (QMX_ST_DEAD | QMX_ST_DISABLED | QMX_ST_SKIP_START_TREE)) == 0) {
            if (n->m_Core != nullptr) n->m_Core->BeginFrame();
            // This bit holds back only the node's own Start; its children are still visited.
            if ((n->m_Status & QMX_ST_NO_START) == 0) {
                if (!n->IsFailed()) n->Start(parent);
                n->m_Status |= QMX_ST_STARTED;
            }
            StartPass(n->m_FirstChild, n);
        }
        n->LeaveVariant();
    }
}

void QmxQuimbel::UpdatePass(QmxQuimbel* node, QmxQuimbel* parent) {
    for (QmxQuimbel* n = node; n != nullptr; n = n->m_NextSibling) {
        n->EnterVariant();
        n->m_UpdateTime = 0;
        if ((n->m_Status & (QMX_ST_DEAD | QMX_ST_DISABLED | QMX_ST_SKIP_UPDATE_TREE)) == 0) {
            const float parentScale = parent != nullptr ? parent->m_TimeScale : n->m_TimeScale;
            if (parent != nullptr) n->m_TimeScale = parentScale;
            bool skipped = false;
            if (n->m_Record != nullptr && (n->m_Record->flags & QMX_NODE_FLAG_HALF_RATE) != 0 &&
                (n->m_Status & QMX_ST_UPDATED) != 0) {
                // A half-rate node runs every other frame, so its step is doubled to cover both: a
                // parent scale of 1 gives 2. Its children inherit that 2, as they are updated only
                // on the frames when it runs.
                n->m_TimeScale = parentScale * 2.0f;
                skipped = n->IsHalfRateSkipped();
            }
            if (!skipped) {
                if (n->m_Core != nullptr) n->m_Core->Update();
                // Tested apart from the tree bits above, so a culled node still has its children
                // updated.
                if ((n->m_Status & (QMX_ST_NO_UPDATE | QMX_ST_CULLED_UPDATE)) == 0) {
                    if (!n->IsFailed()) {
                        const bool timed = QmxGetActivePerformanceAnalyzer() != nullptr;
                        const int64_t start = timed ? QmxGetMicroseconds() : 0;
                        n->Update(parent);
                        if (timed) n->m_UpdateTime = PassMicrosecondsSince(start);
                    }
                    n->m_Status |= QMX_ST_UPDATED;
                }
                UpdatePass(n->m_FirstChild, n);
                // UpdatePost runs after the children. The bits are read again because Update or a
                // child may have changed them.
                if ((n->m_Status & (QMX_ST_NO_UPDATE | QMX_ST_NO_UPDATE_POST | QMX_ST_CULLED_UPDATE)) == 0 &&
                    !n->IsFailed()) {
                    n->UpdatePost(parent);
                }
            }
        }
        n->LeaveVariant();
    }
}

// A loop along the siblings (a chain may be very long); each sibling's own DrawSubtree (a virtual
// slot) draws it and its children.
void QmxQuimbel::DrawTree(QmxQuimbel* parent, QmxQuimbelSortManager* sorter, int32_t passCode) {
    for (QmxQuimbel* n = this; n != nullptr; n = n->m_NextSibling) n->DrawSubtree(parent, sorter, passCode);
}

void QmxQuimbel::DrawSubtree(QmxQuimbel* parent, QmxQuimbelSortManager* sorter, int32_t passCode) {
    m_DrawTime = 0;
    EnterVariant();
    if ((m_Status & (QMX_ST_DEAD | QMX_ST_DISABLED | QMX_ST_SKIP_DRAW_TREE)) == 0) {
        const bool hidden = m_Record != nullptr && (m_Record->flags & QMX_NODE_FLAG_HIDDEN) != 0;
        // Read before drawing, so the draw and the later DrawPost judge by the same value.
        const bool updated = (m_Status & QMX_ST_UPDATED) != 0;
        if ((m_Status & (QMX_ST_NO_DRAW | QMX_ST_CULLED_DRAW | QMX_ST_SKIP_DRAW_ONCE)) == 0 && updated &&
            !hidden) {
            // With a sorter the node is only handed over here. Its m_DrawTime stays 0 and the
            // DrawPost below is left out.
            if (sorter != nullptr) {
                sorter->Add(this, parent, g_QmxEnv != nullptr ? g_QmxEnv->GetCamera() : nullptr);
            } else {
                const bool timed = QmxGetActivePerformanceAnalyzer() != nullptr;
                const int64_t start = timed ? QmxGetMicroseconds() : 0;
                DrawNode(this, parent, nullptr, passCode);
                if (timed) m_DrawTime = PassMicrosecondsSince(start);
            }
        }
        // Cleared whether or not the node was otherwise drawable, so the bit lasts for a single
        // visit. The children are drawn regardless.
        m_Status &= ~QMX_ST_SKIP_DRAW_ONCE;
        if (m_FirstChild != nullptr) m_FirstChild->DrawTree(this, sorter, passCode);
        if (sorter == nullptr &&
            (m_Status & (QMX_ST_NO_DRAW | QMX_ST_NO_DRAW_POST | QMX_ST_CULLED_DRAW)) == 0 && updated &&
            !hidden && !IsFailed()) {
            DrawPost(parent, nullptr, passCode);
        }
    }
    LeaveVariant();
}

void QmxQuimbel::DrawNode(QmxQuimbel* node, QmxQuimbel* parent, QmxQuimbelSortManager* sorter,
                          int32_t passCode) {
    const int32_t savedFog = g_QmxEnv != nullptr ? g_QmxEnv->GetFogEnabled() : 0;
    // Called inside DrawTree's visit of the same node: the node's saved-variant field is taken,
    // so this draw keeps its own.
    QmxQdtDataControl* control = node->m_DataControl;
    const int32_t savedVariant = control != nullptr ? control->GetActiveGroup() : -1;
    if (control != nullptr) control->SetActiveGroup(node->m_Variant);
    const int32_t fogMode = node->m_Record != nullptr ? node->m_Record->fogMode : 0;
    // Mode 0 leaves fog as it is, 1 turns it off and any other value turns it on. The saved
    // setting is put back at the end.
    if (fogMode != 0 && g_QmxEnv != nullptr) g_QmxEnv->SetFogEnabled(fogMode == 1 ? 0 : 1);
    QmxDirectXDevice* device = QmxGetDirectXDevice();
    if (device != nullptr) device->SuspendEffect();
    // A failed node skips only its Draw; the device still has to be reset and its effect resumed.
    if (!node->IsFailed()) {
        QmxPerformanceAnalyzer* analyzer = QmxGetActivePerformanceAnalyzer();
        const int64_t start = analyzer != nullptr ? QmxGetMicroseconds() : 0;
        node->Draw(parent, sorter, passCode);
        if (analyzer != nullptr && node->m_Record != nullptr)
            analyzer->AddNodeTime(node, 0, PassMicrosecondsSince(start), 0);
    }
    // Every node starts from the same device state: no lighting or culling, colour from the
    // vertices, depth test on with writes off, alpha test on, no separate alpha, no shaders.
    if (device != nullptr) {
        device->ResetFixedFunction();
        device->ResetDepthAndAlpha();
        device->ResetShaders();
        device->ResumeEffect();
    }
    if (control != nullptr) control->SetActiveGroup(savedVariant);
    if (fogMode != 0 && g_QmxEnv != nullptr) g_QmxEnv->SetFogEnabled(savedFog);
}

void QmxQuimbel::FinishPass(QmxQuimbel* node, QmxQuimbel* parent) {
    for (QmxQuimbel* n = node; n != nullptr; n = n->m_NextSibling) {
        n->EnterVariant();
        // On a skipped frame the list clock stands still as well, and the children are not
        // finished either.
        if (!n->IsHalfRateSkipped()) {
            // Expiry is judged by the time this frame ran at, so it has to come before
            // AdvanceTime.
            if (n->IsLive()) n->ExpireMomentums();
            const bool walk = (n->m_Status & (QMX_ST_DEAD | QMX_ST_DISABLED | QMX_ST_SKIP_FINISH_TREE)) == 0;
            if (walk) {
                if (n->m_Core != nullptr) n->m_Core->AdvanceTime();
                if ((n->m_Status & QMX_ST_NO_FINISH) == 0 && !n->IsFailed()) n->Finish(parent);
            }
            // Nodes without a record are not reported. With no analyser active the slot is set to
            // -1, so none is kept from an earlier one.
            if (n->m_Record != nullptr) {
                if (QmxPerformanceAnalyzer* analyzer = QmxGetActivePerformanceAnalyzer())
                    analyzer->AddNodeTime(n, n->m_UpdateTime, n->m_DrawTime, 1);
                else
                    n->m_TimingSlot = -1;
            }
            if (walk) FinishPass(n->m_FirstChild, n);
        }
        n->LeaveVariant();
    }
}

// Checks the given node, its later siblings and all their descendants; a single refusal is enough
// to stop. An empty chain counts as destroyable.
bool QmxQuimbel::CanDestroyTree(QmxQuimbel* node) {
    for (QmxQuimbel* n = node; n != nullptr; n = n->m_NextSibling) {
        if (n->CanDestroy() == 0) return false;
        if (!CanDestroyTree(n->m_FirstChild)) return false;
    }
    return true;
}

void QmxQuimbel::SweepPass(QmxQuimbel* node, QmxQuimbel* parent) {
    if (node == nullptr) return;
    node->EnterVariant();
    // A dead node may go only when it and everything after it in the chain can be destroyed. At
    // the first dead node one walk finds the last sibling from there whose tree holds back; the
    // dead nodes past that one are free to go.
    bool decided = false;
    bool pastHeld = false;
    QmxQuimbel* lastHeld = nullptr;
    QmxQuimbel* n = node;
    while (n != nullptr) {
        n->FreeRetiredLists();
        // Called before the IsLive test, so a node that ends here is treated as dead in this same
        // sweep.
        if (n->m_Core != nullptr) n->m_Core->CheckEnd();
        // Read now, because n may be deleted below.
        QmxQuimbel* next = n->m_NextSibling;
        if (n->IsLive()) {
            SweepPass(n->m_FirstChild, n);
            // The last sibling holding back may itself be live; without this, dead nodes behind it
            // would never be released.
            if (n == lastHeld) pastHeld = true;
        } else if (n != node) {
            if (!decided) {
                decided = true;
                // Take dead siblings A, B and C after the head, where only B holds back. lastHeld
                // becomes B, so A and B stay and C is deleted. Once B lets go, lastHeld is null
                // and all three can go.
                for (QmxQuimbel* m = n; m != nullptr; m = m->m_NextSibling) {
                    if (m->CanDestroy() == 0 || !CanDestroyTree(m->m_FirstChild)) lastHeld = m;
                }
                pastHeld = lastHeld == nullptr;
            }
            if (n == lastHeld) {
                pastHeld = true;
            } else if (pastHeld) {
                delete n;
            }
        }
        n = next;
    }
    node->LeaveVariant();
    // The head goes last, since LeaveVariant still reads its data control and saved group.
    if (!node->IsLive()) delete node;
    (void)parent;
}
