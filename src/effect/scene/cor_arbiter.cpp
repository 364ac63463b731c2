// CorArbiter: the core of an arbiter root. Its child records are cuts, made on demand (and the
// flagged ones at once) through the arbiter cut's node factory whatever the record's own type.
#include "effect/scene/qmx_cores.h"
#include "effect/scene/qmx_qdt_dispatcher.h"
#include "effect/scene/qmx_quimbel.h"

namespace {
constexpr uint32_t kArbiterCutNodeType = 6;
// A cut's "start requested" base flag.
constexpr uint16_t kCutStart = 0x08;
}

CorArbiter::CorArbiter(QmxQuimbel* node, int32_t topLevel, int32_t, int32_t)
    : QmxCore(node, topLevel, 0, 0), m_Node(node) {
    SetTag(QMX_TAG_COR_FORESTER);
    m_Record = node != nullptr ? node->GetRecord() : nullptr;
    m_Params = QmxCoreParamsOf(m_Record);
    if (m_Record == nullptr || m_Params == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    for (auto child = m_Record->child; child; child = child->sibling) {
        const QmxCoreParams* params = QmxCoreParamsOf(child.get());
        if (params == nullptr || params->flags == 0) continue;
        if (QmxQuimbel* cut = MakeCut(child->dataId)) cut->AddFlags(kCutStart);
    }
}

QmxQuimbel* CorArbiter::MakeCut(int32_t id) {
    if (IsFailed()) return nullptr;
    const QmxNodeRecord* cut = nullptr;
    for (auto child = m_Record->child; child; child = child->sibling) {
        if (child->dataId == id) {
            cut = child.get();
            break;
        }
    }
    if (cut == nullptr) {
        // The arbiter root answers this itself; a node that does not would hand the request
        // straight back to this core, so a nested request is refused.
        if (m_AskingNode) return nullptr;
        m_AskingNode = true;
        QmxQuimbel* made = m_Node->MakeChildren(id, 1, 1, -1, -1);
        m_AskingNode = false;
        return made;
    }
    const QmxQdtFactory factory = QmxQdtDispatcher_Lookup(kArbiterCutNodeType);
    if (factory == nullptr || !qmx::CoreHasRoomForChild(m_Node, "CorArbiter", &m_ChildLimitReported)) return nullptr;
    const QmxMakeParams made{static_cast<int32_t>(cut->typeId), 0.0f, -1.0f, 0, 0, 0, 0, -1};
    return factory(m_Node, m_Node->GetDataControl(), cut, &made);
}
