/*
 * Preloads the cut that follows an arbiter cut and decides when to switch to it. Once the cut
 * plays, each Apply call asks for the preload while none is held, runs down a pending countdown,
 * then tests the conditions in table order; the first that holds goes to Fire. Fire runs the
 * actions and either calls SwitchNow or stores a countdown for Apply to finish. The finished flag
 * ends the condition tests but not the countdown, so a delayed switch still takes place.
 */
#include "effect/behaviour/mom_arbiter_link.h"

#include "effect/behaviour/qmx_momentum_record.h"
#include "effect/core/input/qmx_input.h"
#include "effect/core/input/qmx_input_backend.h"
#include "effect/scene/qdt_arbiter.h"

namespace arbiter_link {

bool IsCutNode(const QmxQuimbel* node) {
    return node != nullptr && node->GetRecord() != nullptr && node->GetRecord()->typeId == QMX_NODE_TYPE_ARBITER_CUT;
}

}  // namespace arbiter_link

using arbiter_link::IsCutNode;

MomArbiterLink::MomArbiterLink(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("MTAL"));
    qmx::mom::RecordAccess access(this, node);
    m_Params = access.Block<MomArbiterLinkParams>("parameter block");
    // Behaviours are made while their node is still being built: only its fields are read here.
    if (m_Params == nullptr || node == nullptr || node->GetIndex() != QDT_ARBITER_CUT_INDEX) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_Conditions = access.Array(m_Params->conditions, m_Params->conditionCount, "conditions");
    m_Actions = access.Array(m_Params->actions, m_Params->actionCount, "actions");
    if (access.Refused()) return;
    // Set last: Apply does nothing while m_Node is null, so a record whose arrays were refused
    // leaves the behaviour idle.
    m_Node = node;
}

bool MomArbiterLink::Holds(const MomArbiterCondition& c, int32_t* delay) const {
    *delay = c.b;
    switch (c.kind) {
        case 0: {
            QmxMouse* mouse = QmxGetMouse(0);
            return mouse != nullptr && mouse->IsButtonReleased(0) != 0 && mouse->IsFieldHit(c.a) != 0;
        }
        case 1:
            return m_FrameCount == c.a;
        case 2:
            return m_Cut->HasSignal(c.a) != 0;
        case 3: {
            QmxMouse* mouse = QmxGetMouse(0);
            return mouse != nullptr && mouse->IsSelectorEvent(c.a) != 0;
        }
        case 4: {
            QmxKeyboard* keyboard = QmxGetKeyboard(0);
            return keyboard != nullptr && keyboard->IsKeyReleased(c.a) != 0;
        }
        // This kind has no operand to test, so its delay comes from a instead of b.
        case 5:
            *delay = c.a;
            return m_Cut->AreTreesFinished() != 0;
        case MOM_ARBITER_CONDITION_CUSTOM:
            *delay = m_Countdown;
            return const_cast<MomArbiterLink*>(this)->CustomCondition() != 0;
        default:
            return false;
    }
}

void MomArbiterLink::DoAction(const MomArbiterAction& action) {
    if (action.kind == 2) {
        m_WaitFrames = action.a;
        return;
    }
    if (action.kind != 1) return;
    switch (action.target) {
        case 0:
            m_Cut->ChangeMomListSiblings(m_Cut, action.a, action.b, -1);
            return;
        case 1:
            if (m_NextCut != nullptr) m_NextCut->AddBehaviourChange(1, action.a, action.b, 0);
            return;
        case 2:
            m_Cut->ForwardMomListChangeToRoot(0, action.a, action.b);
            return;
        default:
            return;
    }
}

void MomArbiterLink::Fire(int32_t delay) {
    if (IsFailed()) return;
    m_WaitFrames = 0;
    // Actions run before the switch because SwitchNow clears m_NextCut, which target 1 needs, and
    // uses up the m_WaitFrames that a kind 2 action sets.
    for (int32_t i = 0; i < m_Params->actionCount; ++i) DoAction(m_Actions[i]);
    if (delay > 0) {
        m_Countdown = delay;
    } else {
        SwitchNow();
    }
    AddFlags(QMX_MOM_FLAG_FINISHED);
}

void MomArbiterLink::SwitchNow() {
    if (m_Cut == nullptr || !IsCutNode(m_Cut)) return;
    m_Cut->KeepPreloaded(m_Params->nextCut);
    m_Cut->RequestSwitch(m_Params->nextCut, m_WaitFrames);
    m_NextCut = nullptr;
    m_FrameCount = 0;
    m_Countdown = 0;
    m_WaitFrames = 0;
}

void MomArbiterLink::Apply(QmxQuimbel* node, QmxMatrix*, int32_t*) {
    if (IsFailed() || m_Node == nullptr || node != m_Node || !IsCutNode(node) ||
        node->GetType() != QMX_NODE_TYPE_ARBITER_CUT)
        return;
    m_Cut = static_cast<QdtArbiterCut*>(node);
    if (!IsFinished()) {
        if (m_Cut->IsPlaying() != 0) {
            if (m_NextCut == nullptr) m_NextCut = m_Cut->Preload(m_Params->nextCut);
        } else if (QdtArbiterRoot* root = m_Cut->GetArbiterRoot()) {
            int32_t behind = 0;
            // Counts the cuts before this one, stopping at the preload depth or on coming back to
            // this cut. With a depth of 2, one earlier cut gives behind = 1 and the next cut is
            // preloaded; two give 2 and it is not.
            for (QdtArbiterCut* p = m_Cut->GetPreviousCut(); p != nullptr && p != m_Cut; p = p->GetPreviousCut()) {
                if (++behind >= root->GetPreloadDepth()) break;
            }
            if (m_NextCut == nullptr && behind < root->GetPreloadDepth()) m_NextCut = m_Cut->Preload(m_Params->nextCut);
            return;
        }
    }
    // Runs before the conditions, so a countdown stored by Fire is first lowered on the next call:
    // a delay of 3 switches three calls later.
    if (m_Countdown > 0) {
        if (m_Countdown-- == 1) SwitchNow();
    }
    if (IsFinished()) return;
    // m_FrameCount is raised only after this test, so kind 1 with a = 0 holds on the first call
    // that gets here.
    for (int32_t i = 0; i < m_Params->conditionCount; ++i) {
        int32_t delay = 0;
        if (!Holds(m_Conditions[i], &delay)) continue;
        Fire(delay);
        break;
    }
    ++m_FrameCount;
}
