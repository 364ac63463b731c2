/*
 * Sends a stored list of node commands while one configured condition holds. Apply asks Holds,
 * which selects the test by the record's condition code, and passes the commands on in every call
 * where the answer is true, until the trigger limit marks the behaviour finished. The timed test
 * and the node-gone test build on earlier calls through m_Elapsed and m_FoundOnce, so their
 * answers depend on how often Apply has run.
 */
#include "effect/behaviour/mom_time_state.h"

#include "effect/behaviour/qmx_momentum_record.h"
#include "effect/core/input/qmx_input.h"
#include "effect/core/input/qmx_input_backend.h"
#include "effect/core/qm_variant.h"
#include "effect/core/qmx_srpa.h"
#include "effect/scene/qdt_root.h"
#include "effect/scene/qmx_node_command.h"
#include "effect/scene/qmx_quimbel.h"
#include "effect/vm/qmx_script_system.h"
#include "effect/vm/vxl_kernel.h"

MomChangeState::MomChangeState(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("MCGS"));
    qmx::mom::RecordAccess access(this, node);
    m_Params = access.Block<MomChangeStateParams>("parameter block");
    if (m_Params == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_Commands = const_cast<QmxNodeCommand*>(access.Array(m_Params->commands, m_Params->commandCount, "command array"));
    if (access.Refused()) return;
    m_Variants = new QmVariant[1];
    if (m_Variants == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    // Only the timed condition reads this variant; the others that use p1 take it from the record,
    // so a later change here affects the timed one alone.
    m_Variants[0].SetInt(static_cast<int32_t>(m_Params->p1));
    m_VariantCount = 1;
}

MomChangeState::~MomChangeState() {
    delete[] m_Variants;
}

// A node counts as gone only after it has been seen: absent, present, absent gives false, false,
// true. Without m_FoundOnce a node not yet created would count as gone.
bool MomChangeState::NodeGone(QmxQuimbel* node, int32_t dataId) {
    const bool found = node->FindByIdInTree(dataId) != nullptr;
    if (found) m_FoundOnce = true;
    return m_FoundOnce && !found;
}

bool MomChangeState::Holds(QmxQuimbel* node) {
    const MomChangeStateParams& p = *m_Params;
    switch (p.condition) {
        case MOM_STATE_TIME: {
            const int32_t limit = m_Variants[0].GetInt();
            // Tested before the time is added: at time scale 1 a limit of 3 first holds on the
            // fourth call, and 0 on the first. A negative limit never holds.
            const bool holds = limit >= 0 && m_Elapsed >= static_cast<float>(limit);
            m_Elapsed += node->GetTimeScale();
            return holds;
        }
        case MOM_STATE_NODE_FINISHED:
            return (node->GetFlags() & QMX_MOM_FLAG_FINISHED) != 0;
        case MOM_STATE_PAD: {
            QmxPad* pad = QmxGetPad(static_cast<int32_t>(p.p2));
            return pad != nullptr && pad->IsButtonRepeat(static_cast<int32_t>(p.p1)) != 0;
        }
        case MOM_STATE_MOUSE:
            return QmxGetMouse(0) != nullptr && QmxGetMouse(0)->IsSelectorEvent(static_cast<int32_t>(p.p1)) != 0;
        case MOM_STATE_KEY_DOWN: {
            QmxKeyboard* keyboard = QmxGetKeyboard(0);
            return keyboard != nullptr && keyboard->IsKeyTriggered(static_cast<int32_t>(p.p1)) != 0;
        }
        case MOM_STATE_KERNEL_VARIABLE: {
            VxlKernel* kernel = QmxScriptSystem::GetKernel();
            QmVariant* variable = kernel != nullptr ? kernel->GetParam(static_cast<int32_t>(p.p1 & 0xFFFFu)) : nullptr;
            if (variable != nullptr && variable->GetInt() == static_cast<int32_t>(p.p2)) return true;
            return NodeGone(node, static_cast<int32_t>(p.p1));
        }
        case MOM_STATE_NODE_GONE:
            return NodeGone(node, static_cast<int32_t>(p.p1));
        case MOM_STATE_ROOT_VALUE: {
            QmxQuimbel* root = node->GetRoot();
            if (root == nullptr || root->GetType() != QMX_NODE_TYPE_ROOT) return false;
            int32_t value = 0;
            // A failed lookup has to leave here, or a value still at 0 would match a p2 of 0.
            if (static_cast<QdtRoot*>(root)->FindTinyEntryS32(static_cast<int32_t>(p.p1), &value, nullptr, nullptr) == 0)
                return false;
            return value == static_cast<int32_t>(p.p2);
        }
        case MOM_STATE_STAGE_PARAMETER: {
            const QmxSrpa* table = QmxGetSrpa();
            // Without a table the value is 0, so here a p3 of 0 does hold.
            const int32_t value = table != nullptr ? table->GetInt(p.p1, p.p2, 0) : 0;
            return value == static_cast<int32_t>(p.p3);
        }
        default:
            return false;
    }
}

void MomChangeState::Apply(QmxQuimbel* node, QmxMatrix*, int32_t*) {
    if (IsFinished() || !Holds(node)) return;
    MomSendCommands(node, m_Commands, m_Params->commandCount);
    // A limit of 2 sends the commands on two calls and then finishes; with 0 or less nothing is
    // counted and they go out on every call that holds.
    if (m_Params->triggerLimit > 0 && ++m_Triggers >= m_Params->triggerLimit) AddFlags(QMX_MOM_FLAG_FINISHED);
}
