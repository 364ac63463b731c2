// CorFeel and CorFeelRoot: cursor-driven cores. Children are made only on request; the feel root
// needs the runtime's mouse and shows where it points.
#include "effect/core/draw/qmx_debug_text_services.h"
#include "effect/core/input/qmx_input.h"
#include "effect/core/input/qmx_input_backend.h"
#include "effect/scene/qmx_cores.h"
#include "effect/scene/qmx_qdt_dispatcher.h"
#include "effect/scene/qmx_quimbel.h"

CorFeel::CorFeel(QmxQuimbel* node, int32_t topLevel, int32_t, int32_t) : CorFeel(node, topLevel, QMX_TAG_COR_FEEL) {}

CorFeel::CorFeel(QmxQuimbel* node, int32_t topLevel, uint32_t tag) : QmxCore(node, topLevel, 0, 0), m_Node(node) {
    SetTag(tag);
    if (node == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_Record = node->GetRecord();
    m_Params = QmxCoreParamsOf(m_Record);
}

void CorFeel::AdvanceTime() {
    if (IsFailed()) return;
    m_TotalTime += m_Node->GetTimeScale();
    m_ListTime += m_Node->GetTimeScale();
}

void CorFeel::CheckEnd() {
    if (IsFailed() || !IsTopLevel()) return;
    if (qmx::CoreTreeIsOver(m_Node, m_State) && EndMode() == QMX_CORE_END_WHEN_CHILDLESS) {
        m_Node->AddFlags(QMX_FLAG_FINISHED);
    }
}

int32_t CorFeel::IsTimeUp() {
    if (m_Node == nullptr) return 0;
    const bool up = (m_State & QMX_CORE_TIME_UP) != 0 ||
                    (EndMode() == QMX_CORE_END_WHEN_CHILDLESS && m_Node->GetFirstChild() == nullptr);
    return up ? qmx::CoreMarkTimeUp(m_Node, &m_State) : 0;
}

QmxQuimbel* CorFeel::MakeChildren(int32_t id, int32_t multiplier, int32_t immediate, int32_t selector,
                                  int32_t index) {
    if (IsFailed() || m_Record == nullptr) return nullptr;
    QmxQuimbel* result = nullptr;
    int32_t position = 0;
    for (auto child = m_Record->child; child; child = child->sibling, ++position) {
        if (id != -1 && child->dataId != id) continue;
        const QmxQdtFactory factory = QmxQdtDispatcher_Lookup(child->typeId);
        if (factory == nullptr) continue;
        if (!qmx::CoreHasRoomForChild(m_Node, "CorFeel", &m_ChildLimitReported)) break;
        const QmxMakeParams made{0, 0.0f, -1.0f, 0, position, 0, 0, -1};
        QmxQuimbel* node = factory(m_Node, m_Node->GetDataControl(), child.get(), &made);
        if (node == nullptr) continue;
        qmx::CoreMakeBelow(node, multiplier, immediate, selector, index);
        result = node;
    }
    return result;
}

CorFeelRoot::CorFeelRoot(QmxQuimbel* node, int32_t topLevel, int32_t, int32_t)
    : CorFeel(node, topLevel, QMX_TAG_COR_FEEL_ROOT), m_RootParams(m_Params), m_Mouse(QmxGetMouse(0)) {
    if (node == nullptr || m_Mouse == nullptr) AddFlags(QMX_FLAG_FAILED);
}

void CorFeelRoot::Update() {
    if (IsFailed() || (m_State & QMX_CORE_TIME_UP) != 0) return;
    // Asked again each frame: the input back end may have been ended since the core was made.
    QmxMouse* mouse = QmxGetMouse(0);
    if (mouse == nullptr || mouse->IsFailed() || !mouse->HasRecords()) return;
    m_Mouse = mouse;
    QmxVector position{};
    mouse->GetPosition(&position);
    QmxDebugPrint(20, 20, "[%.0f, %.0f]", static_cast<double>(position.x), static_cast<double>(position.y));
}

void CorFeelRoot::AdvanceTime() {
    if (IsFailed()) return;
    if (IsTimeUp() == 1) m_Node->Erase();
}
