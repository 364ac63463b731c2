// CorForesterRoot, the core of a tree's root record that decides when the whole effect is over,
// and CorCoding, whose children appear only when asked for.
#include "effect/scene/qmx_cores.h"
#include "effect/scene/qmx_quimbel.h"

CorForesterRoot::CorForesterRoot(QmxQuimbel* node, int32_t topLevel, int32_t selector, int32_t index)
    : CorForester(node, topLevel, selector, index, Form::Root), m_RootParams(m_Params) {
    SetTag(QMX_TAG_COR_FORESTER_ROOT);
}

int32_t CorForesterRoot::GetEndMode() const {
    return m_RootParams != nullptr ? m_RootParams->endMode : 0;
}

void CorForesterRoot::BeginFrame() {
    m_FrameCounter++;
    if (Dead()) return;
    m_State &= ~QMX_CORE_ACTIVE;
    for (int32_t i = 0; i < m_ChainCount; ++i) {
        for (QmxCoreMaker* maker = m_Chains[i]; maker != nullptr; maker = maker->nextMaker) {
            const int32_t due = DueCount(maker);
            if (due > 0) MakeFromMaker(maker, due, 0);
        }
    }
}

void CorForesterRoot::AdvanceTime() {
    if (Dead()) return;
    AdvanceClock(true, true);
}

void CorForesterRoot::CheckEnd() {
    if (IsFailed() || !IsTopLevel()) return;
    if (qmx::CoreTreeIsOver(m_Node, m_State) && GetEndMode() == QMX_CORE_END_WHEN_CHILDLESS) {
        m_Node->AddFlags(QMX_FLAG_FINISHED);
    }
}

int32_t CorForesterRoot::IsTimeUp() {
    if (m_Node == nullptr) return 0;
    const bool up = (m_State & QMX_CORE_TIME_UP) != 0 ||
                    (GetEndMode() == QMX_CORE_END_WHEN_CHILDLESS && m_Node->GetFirstChild() == nullptr);
    return up ? MarkTimeUp() : 0;
}

CorCoding::CorCoding(QmxQuimbel* node, int32_t topLevel, int32_t selector, int32_t index)
    : CorForester(node, topLevel, selector, index) {
    SetTag(QMX_TAG_COR_CODING);
}

void CorCoding::AdvanceTime() {
    if (Dead()) return;
    AdvanceClock(false, false);
}
