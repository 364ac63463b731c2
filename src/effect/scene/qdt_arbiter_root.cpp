/*
 * Manages a set of cuts held as child nodes: it runs the root's script, watches for a finished cut
 * and decides which cuts may be preloaded. Cut numbers and data ids are translated through the
 * child records, so this works for cuts that are not made yet. Signals, switches, makes and erases
 * sent to the root are spread over its children. A root without a record is only a wrapper, so
 * many calls first go through From, which finds the real root beneath it.
 */
#include <cstring>

#include "effect/core/draw/qmx_debug_text_services.h"
#include "effect/core/essence/esc_arbiter.h"
#include "effect/core/essence/esc_script_data.h"
#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_qdt_arbiter_data_ctrl.h"
#include "effect/scene/qdt_arbiter.h"
#include "effect/scene/qdt_group.h"
#include "effect/vm/qmx_script_system.h"
#include "effect/vm/vxl_kernel.h"
#include "effect/vm/vxl_script.h"

namespace arbiter_root {
constexpr int32_t kScriptTraceLevel = 4;
}  // namespace arbiter_root

// Cuts and roots both run their scripts through here. A null script is ignored, so callers need no
// test, and without a kernel of its own the script runs in the script system.
void QdtArbiterRunScript(VxlScript* script, VxlKernel* kernel) {
    if (script == nullptr) return;
    if (kernel != nullptr) kernel->Run(script);
    else QmxScriptSystem::RunScript(script);
}

// The tag is tested before the downcast, because an ordinary data control may be passed in. The
// cut constructor refuses to go on when this gives null.
QmxQdtArbiterDataCtrl* QdtArbiterControlOf(QmxQdtDataControl* control) {
    if (control == nullptr || control->GetTag() != QMX_TAG_ARBITER_DATA_CONTROL) return nullptr;
    return static_cast<QmxQdtArbiterDataCtrl*>(control);
}

// A null record is allowed and makes a wrapper with no type data. With a record, the type data
// must be present or the root is flagged as failed before it registers or loads a script.
QdtArbiterRoot::QdtArbiterRoot(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                               const QmxMakeParams* parameters)
    : QmxQuimbel(parent, control, record, parameters), m_Control(QdtArbiterControlOf(control)) {
    if (record != nullptr) {
        m_Info = reinterpret_cast<const _qdtArbiterRootInfo*>(QmxQdtTypeRecord(this, sizeof(_qdtArbiterRootInfo)));
        if (m_Info == nullptr) {
            AddFlags(QMX_FLAG_FAILED);
            return;
        }
        m_RouteId = m_Info->routeId;
    }
    // Only a node standing alone, without parent, children or sibling number, registers with the
    // kernel environment. m_Registered remembers this so that the destructor unregisters just what
    // was registered.
    if (GetFirstChild() == nullptr && GetParent() == nullptr && GetSiblingNumber() == 0 && g_QmxKernelEnv != nullptr) {
        g_QmxKernelEnv->Register(this);
        m_Registered = true;
    }
    // The essences have to exist before the route count and the script lookup below go through
    // them.
    if (GetTopLevel() != 0) CreateEssences();
    for (int32_t i = 0; i < GetEssenceCount(); ++i) {
        QmxEssence* essence = GetEssences()[i];
        if (essence != nullptr && essence->GetType() == QDT_ARBITER_ROUTE_ESSENCE) ++m_RouteCount;
    }
    m_ScriptEssence = static_cast<EscScript*>(FindEssence(EscScript::kTypeId, 0));
    if (m_ScriptEssence != nullptr && m_ScriptEssence->GetScript() != nullptr) {
        m_Script = new VxlScript(m_ScriptEssence->GetScript(), m_ScriptEssence->GetScriptSize(), GetTreeName(),
                                 nullptr, arbiter_root::kScriptTraceLevel);
        if (m_Script != nullptr) {
            m_Script->SetNode(this);
            // The script gets its first step here, before any Update, so the node must be set
            // first.
            StepScript();
        }
    }
}

QdtArbiterRoot::~QdtArbiterRoot() {
    // The environment is tested again because the global pointer may have been cleared since
    // registration.
    if (m_Registered && g_QmxKernelEnv != nullptr) g_QmxKernelEnv->Unregister(this);
    if (m_Script != nullptr) m_Script->SetNode(nullptr);
    delete m_Script;
    m_Script = nullptr;
    qmx::BufferFree(m_Allowed);
}

QmxQuimbel* QdtArbiterRoot::Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                                   const void* parameters) {
    return new QdtArbiterRoot(parent, control, static_cast<const QmxNodeRecord*>(record),
                              static_cast<const QmxMakeParams*>(parameters));
}

// A node with a record is its own answer if it is an arbiter root. A node without one is taken as
// a wrapper, and its first child is the answer if that is an arbiter root. Otherwise the result is
// null.
QdtArbiterRoot* QdtArbiterRoot::From(QmxQuimbel* node) {
    if (node == nullptr) return nullptr;
    if (node->GetRecord() == nullptr) {
        QmxQuimbel* first = node->GetFirstChild();
        return first != nullptr && first->GetType() == QMX_NODE_TYPE_ARBITER_ROOT ? static_cast<QdtArbiterRoot*>(first)
                                                                                  : nullptr;
    }
    return node->GetType() == QMX_NODE_TYPE_ARBITER_ROOT ? static_cast<QdtArbiterRoot*>(node) : nullptr;
}

void QdtArbiterRoot::StepScript() {
    QdtArbiterRunScript(m_Script, m_Kernel);
}

QdtArbiterCut* QdtArbiterRoot::ChildCut(QmxQuimbel* child) const {
    return child != nullptr && child->GetType() == QMX_NODE_TYPE_ARBITER_CUT ? static_cast<QdtArbiterCut*>(child)
                                                                            : nullptr;
}

// A wrapper has no record and is left out, so the script and the data control are stepped by the
// real root only. One finished child is enough to flag the root, and nothing here clears the flag
// again.
void QdtArbiterRoot::Update(QmxQuimbel*) {
    if (IsFailed() || GetRecord() == nullptr) return;
    StepScript();
    if (m_Control != nullptr) m_Control->Update();
    for (QmxQuimbel* c = GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        if ((c->GetFlags() & QDT_CUT_FINISHED) != 0) {
            AddFlags(QDT_CUT_FINISHED);
            break;
        }
    }
}

void QdtArbiterRoot::Draw(QmxQuimbel*, QmxQuimbelSortManager*, int32_t) {
    if (m_DebugDisplay == 0) return;
    QmxDebugSetFontSize(10, 20);
    int32_t row = m_DebugRow;
    QmxDebugPrint(m_DebugColumn, row++, "[Arbiter] FINISH %d", GetFlags() & QDT_CUT_FINISHED);
    QmxDebugPrint(m_DebugColumn, row++, "[Playing Cut]");
    int32_t n = 0;
    for (QmxQuimbel* c = GetFirstChild(); c != nullptr; c = c->GetNextSibling(), ++n) {
        QdtArbiterCut* cut = ChildCut(c);
        const int32_t number = cut != nullptr ? cut->GetCutNumber() : -1;
        const int32_t key = cut != nullptr ? cut->GetGroupKey() : -1;
        // A cut is shown as running from its start flag and enabled status, not from its state
        // number. Children that are not cuts are listed too, with -1 for number and key.
        const bool run = (c->GetFlags() & QDT_CUT_START) != 0 && (c->GetStatus() & QMX_ST_DISABLED) == 0;
        QmxDebugPrint(m_DebugColumn, row++, run ? "[No:%d][CUT:%d ][ST:%d ]:RUN" : "[No:%d][CUT:%d ][ST:%d ]:WAIT", n,
                      number, key);
    }
    if (m_Control != nullptr) m_Control->DrawList(0, 20);
}

void QdtArbiterRoot::ForwardMomListChange(int32_t dataId, int32_t listId) {
    for (QmxQuimbel* c = GetFirstChild(); c != nullptr; c = c->GetNextSibling())
        ChangeMomListSiblings(c, dataId, listId, -1);
}

// The qualified call makes the child under the root itself, whatever a derived MakeChildren would
// do.
QmxQuimbel* QdtArbiterRoot::MakeCut(int32_t dataId) {
    return QmxQuimbel::MakeChildren(dataId, 1, 0, -1, -1);
}

int32_t QdtArbiterRoot::PostKernelEvent(int32_t value) {
    SendSignal(value);
    return 1;
}

void QdtArbiterRoot::AddAllowedCut(int32_t number) {
    // This pattern opens many of the methods below. On the real root From returns this and the
    // body runs; on a wrapper the call is passed down to the real root; with no real root beneath,
    // nothing happens.
    if (QdtArbiterRoot* target = From(this); target != this) {
        if (target != nullptr) target->AddAllowedCut(number);
        return;
    }
    // Numbers of 0 or less are dropped, so the list holds positive cut numbers only.
    if (number <= 0) return;
    if (m_AllowedCount == m_AllowedCapacity) {
        // The capacity goes 8, 16, 32. The ninth number finds 8 of 8 used, so 16 places are
        // allocated and the 8 old values copied. If the allocation fails, the old list stays valid
        // and only the new number is lost.
        const int32_t capacity = m_AllowedCapacity == 0 ? 8 : m_AllowedCapacity * 2;
        auto* grown = static_cast<int32_t*>(qmx::BufferAlloc(uint64_t(capacity) * sizeof(int32_t)));
        if (grown == nullptr) {
            AddFlags(QMX_FLAG_FAILED);
            return;
        }
        if (m_Allowed != nullptr) std::memcpy(grown, m_Allowed, sizeof(int32_t) * uint64_t(m_AllowedCount));
        qmx::BufferFree(m_Allowed);
        m_Allowed = grown;
        m_AllowedCapacity = capacity;
    }
    m_Allowed[m_AllowedCount++] = number;
}

void QdtArbiterRoot::ClearAllowedCuts() {
    if (QdtArbiterRoot* target = From(this); target != this) {
        if (target != nullptr) target->ClearAllowedCuts();
        return;
    }
    // The buffer is kept for reuse. Without a route id, an empty list allows every cut, so
    // clearing lifts the restriction rather than closing it.
    m_AllowedCount = 0;
}

// An empty list means no restriction and gives 1. The const_cast only serves to call From; nothing
// is changed.
int32_t QdtArbiterRoot::IsInAllowedList(int32_t number) const {
    if (const QdtArbiterRoot* target = From(const_cast<QdtArbiterRoot*>(this)); target != this)
        return target != nullptr ? target->IsInAllowedList(number) : 0;
    if (m_AllowedCount == 0) return 1;
    for (int32_t i = 0; i < m_AllowedCount; ++i)
        if (m_Allowed[i] == number) return 1;
    return 0;
}

// Without a route id the list alone decides: {3, 7} allows 7 but not 5. With a route id, a cut may
// be on the list or be reached by a route essence, so route id 2 and a route from 2 to 5 allow 5
// as well. An empty list then allows nothing by itself.
int32_t QdtArbiterRoot::IsCutAllowed(int32_t dataId) {
    if (QdtArbiterRoot* target = From(this); target != this) return target != nullptr ? target->IsCutAllowed(dataId) : 0;
    const int32_t number = GetCutNumber(dataId);
    if (m_RouteId == -1) return IsInAllowedList(number);
    for (int32_t i = 0; i < m_AllowedCount; ++i)
        if (m_Allowed[i] == number) return 1;
    for (int32_t i = 0; i < GetEssenceCount(); ++i) {
        QmxEssence* essence = GetEssences()[i];
        if (essence == nullptr || essence->GetType() != QDT_ARBITER_ROUTE_ESSENCE) continue;
        auto* route = static_cast<EscArbiterRoute*>(essence);
        if (route->GetFromCut() == m_RouteId && route->LeadsTo(number) != 0) return 1;
    }
    return 0;
}

namespace arbiter_root {

// The cut record of a child record of the root's node record, or null.
const _qdtArbiterCutInfo* ChildCutInfo(const QmxQdtDataControl* control, const QmxNodeRecord* child) {
    if (control == nullptr || !child->typeData) return nullptr;
    // The whole structure must lie within the control's data before the offset is read as a cut
    // record.
    if (!control->HoldsNodeData(child->typeData.offset, sizeof(_qdtArbiterCutInfo))) return nullptr;
    return reinterpret_cast<const _qdtArbiterCutInfo*>(child->typeData.get());
}

}  // namespace arbiter_root

// Only direct child records are searched, and the first one with this data id decides. The result
// is -1 if none matches or its cut record cannot be used.
int32_t QdtArbiterRoot::GetCutNumber(int32_t dataId) {
    if (QdtArbiterRoot* target = From(this); target != this) return target != nullptr ? target->GetCutNumber(dataId) : -1;
    if (GetRecord() == nullptr) return -1;
    for (auto child = GetRecord()->child; child; child = child->sibling) {
        if (child->dataId != dataId) continue;
        const _qdtArbiterCutInfo* info = arbiter_root::ChildCutInfo(GetDataControl(), child.get());
        return info != nullptr ? info->cutNumber : -1;
    }
    return -1;
}

// The reverse of GetCutNumber. Records without usable cut data are passed over, and the first with
// the number wins.
int32_t QdtArbiterRoot::GetDataIdOfCut(int32_t number) {
    if (QdtArbiterRoot* target = From(this); target != this) return target != nullptr ? target->GetDataIdOfCut(number) : -1;
    if (GetRecord() == nullptr) return -1;
    for (auto child = GetRecord()->child; child; child = child->sibling) {
        const _qdtArbiterCutInfo* info = arbiter_root::ChildCutInfo(GetDataControl(), child.get());
        if (info != nullptr && info->cutNumber == number) return child->dataId;
    }
    return -1;
}

namespace arbiter_root {
// State 3 sets QDT_CUT_LOADED and states 8 and 9 clear it, so parked and ended cuts are left out
// of switches and signals once they have been stepped.
bool LoadedAndEnabled(const QmxQuimbel* node) {
    return (node->GetFlags() & QDT_CUT_LOADED) != 0 && (node->GetStatus() & QMX_ST_DISABLED) == 0;
}
}  // namespace arbiter_root

void QdtArbiterRoot::SwitchCutsByKey(int32_t key, int32_t dataId) {
    if (QdtArbiterRoot* target = From(this); target != this) {
        if (target != nullptr) target->SwitchCutsByKey(key, dataId);
        return;
    }
    for (QmxQuimbel* c = GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        QdtArbiterCut* cut = ChildCut(c);
        // Each matching cut is asked, not just the first, and a cut with a switch already pending
        // ignores the request. The wait of 0 lets the cut end in the same step that brings in the
        // next one.
        if (cut != nullptr && arbiter_root::LoadedAndEnabled(cut) && cut->GetGroupKey() == key) cut->RequestSwitch(dataId, 0);
    }
}

void QdtArbiterRoot::SendSignal(int32_t signal) {
    if (QdtArbiterRoot* target = From(this); target != this) {
        if (target != nullptr) target->SendSignal(signal);
        return;
    }
    for (QmxQuimbel* c = GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        QdtArbiterCut* cut = ChildCut(c);
        if (cut != nullptr && arbiter_root::LoadedAndEnabled(cut)) cut->AddSignal(signal);
    }
    // Kept even if no cut was ready to take the signal.
    m_LastSignal = signal;
}

void QdtArbiterRoot::EraseNodeInCuts(int32_t dataId) {
    if (QdtArbiterRoot* target = From(this); target != this) {
        if (target != nullptr) target->EraseNodeInCuts(dataId);
        return;
    }
    // If the id is not in the tree, the preload lists are left as they are.
    QmxQuimbel* node = FindByIdInTree(dataId);
    if (node == nullptr) return;
    for (QmxQuimbel* c = GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        QdtArbiterCut* cut = ChildCut(c);
        // The cut is taken out of the preload lists before it is erased, so that state 6 cannot
        // pick it as the next cut. For a node that is not a cut, ChildCut gives null and
        // RemovePreloaded does nothing.
        if (cut != nullptr && arbiter_root::LoadedAndEnabled(cut)) cut->RemovePreloaded(ChildCut(node));
    }
    node->Erase();
}

void QdtArbiterRoot::EraseChildrenInCuts(int32_t dataId) {
    if (QdtArbiterRoot* target = From(this); target != this) {
        if (target != nullptr) target->EraseChildrenInCuts(dataId);
        return;
    }
    // Unlike SendSignal, this and MakeChildrenInCuts ask every child and do not filter by
    // LoadedAndEnabled.
    for (QmxQuimbel* c = GetFirstChild(); c != nullptr; c = c->GetNextSibling()) c->EraseChildren(dataId, -1);
}

void QdtArbiterRoot::MakeChildrenInCuts(int32_t dataId, int32_t selector) {
    if (QdtArbiterRoot* target = From(this); target != this) {
        if (target != nullptr) target->MakeChildrenInCuts(dataId, selector);
        return;
    }
    for (QmxQuimbel* c = GetFirstChild(); c != nullptr; c = c->GetNextSibling())
        c->MakeChildren(dataId, 1, 0, selector, -1);
}

// From returns this on a real root, so the setters here need no separate path for a wrapper.
// Without a real root the value is dropped.
void QdtArbiterRoot::SetDebugDisplay(int32_t on) {
    if (QdtArbiterRoot* target = From(this)) target->m_DebugDisplay = on;
}

void QdtArbiterRoot::SetDebugPosition(int32_t column, int32_t row) {
    if (QdtArbiterRoot* target = From(this)) {
        target->m_DebugColumn = column;
        target->m_DebugRow = row;
    }
}

// Setting -1 turns the route essences off, and IsCutAllowed then goes by the list alone.
void QdtArbiterRoot::SetRouteId(int32_t id) {
    if (QdtArbiterRoot* target = From(this)) target->m_RouteId = id;
}

// Gives this if the parent's record is that of an arbiter root, and null otherwise. The node's own
// record may be absent, but if present it must have the same type.
QmxQuimbel* QdtArbiterRoot::IsInnerArbiter() {
    const QmxNodeRecord* record = GetRecord();
    const QmxNodeRecord* parentRecord = GetParent() != nullptr ? GetParent()->GetRecord() : nullptr;
    if (record != nullptr && record->typeId != QMX_NODE_TYPE_ARBITER_ROOT) return nullptr;
    if (parentRecord == nullptr || parentRecord->typeId != QMX_NODE_TYPE_ARBITER_ROOT) return nullptr;
    return this;
}
