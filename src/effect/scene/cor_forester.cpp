// CorForester: the core of ordinary nodes. Makers per child record, the node's life, and culling
// against the camera.
#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_log.h"
#include "effect/scene/qmx_cores.h"
#include "effect/scene/qmx_quimbel.h"

namespace {

// Makes at once recurse into every node they make. Records are walked in place, so a record
// tree that links back to an ancestor would recurse for ever; the depth is bounded instead.
constexpr int32_t kForesterImmediateDepthLimit = 64;
int32_t g_ForesterImmediateDepth = 0;

}  // namespace

void qmx::CoreMakeBelow(QmxQuimbel* made, int32_t multiplier, int32_t immediate, int32_t selector, int32_t index) {
    if (made == nullptr) return;
    if (g_ForesterImmediateDepth >= kForesterImmediateDepthLimit) {
        QmxLogPrintf("QmxCore: child trees made at once nest deeper than %d; the rest is not made\n",
                     kForesterImmediateDepthLimit);
        return;
    }
    g_ForesterImmediateDepth++;
    made->MakeChildren(-1, multiplier, immediate, selector, index);
    g_ForesterImmediateDepth--;
}

CorForester::CorForester(QmxQuimbel* node, int32_t topLevel, int32_t selector, int32_t index)
    : CorForester(node, topLevel, selector, index, Form::Forester) {}

CorForester::CorForester(QmxQuimbel* node, int32_t topLevel, int32_t selector, int32_t index, Form form)
    : QmxCore(node, topLevel, 0, 0), m_Node(node) {
    SetTag(QMX_TAG_COR_FORESTER);
    if (node == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_Record = node->GetRecord();
    m_Params = QmxCoreParamsOf(m_Record);
    BuildMakers(selector, index);
    if (form == Form::Root || m_Params == nullptr) return;
    m_Life = m_Params->life > 0.0f ? qmx::CoreRandomFloat(m_Params->life, m_Params->lifeBound) : -1.0f;
    if (m_Params->notice != 0) {
        QmxPostSimpleNotice(0, 1, 0.0f, m_Params->noticeValues[0], m_Params->noticeValues[1],
                            m_Params->noticeValues[2]);
    }
}

CorForester::~CorForester() {
    FreeChains();
}

void CorForester::EmitDue(bool honourMadeAtOnce) {
    for (int32_t i = 0; i < m_ChainCount; ++i) {
        for (QmxCoreMaker* maker = m_Chains[i]; maker != nullptr; maker = maker->nextMaker) {
            const int32_t due = DueCount(maker);
            if (due <= 0) continue;
            if (honourMadeAtOnce && (maker->state & QMX_MAKER_MADE_AT_ONCE) != 0) {
                maker->state &= ~QMX_MAKER_MADE_AT_ONCE;
            } else {
                MakeFromMaker(maker, due, 0);
            }
        }
    }
}

void CorForester::BeginFrame() {
    m_FrameCounter++;
    if (Dead()) return;
    m_State &= ~QMX_CORE_ACTIVE;
    if ((m_State & QMX_CORE_STOPPED) != 0) {
        m_State &= ~(QMX_CORE_STOPPED | QMX_CORE_ACTIVE);
        return;
    }
    EmitDue(true);
}

void CorForester::Update() {
    if (Dead() || m_Params == nullptr) return;
    QmxQuimbel* node = m_Node;
    node->SetCulledForUpdate(0);
    node->SetCulledForDraw(0);
    const uint32_t flags = m_Params->flags;
    const bool a = (flags & QMX_CORE_FLAG_CULL_UPDATE_VIEW) != 0 && node->IsCulled(m_Params->cullRadiusUpdate) != 0;
    const bool b = (flags & QMX_CORE_FLAG_CULL_UPDATE_FAR) != 0 && node->IsFartherThan(m_Params->farUpdate) != 0;
    if (a || b) node->SetCulledForUpdate(1);
    const bool c = (flags & QMX_CORE_FLAG_CULL_DRAW_VIEW) != 0 && node->IsCulled(m_Params->cullRadiusDraw) != 0;
    bool d = (flags & QMX_CORE_FLAG_CULL_DRAW_FAR) != 0 && node->IsFartherThan(m_Params->farDraw) != 0;
    if (!d) {
        const float near = node->GetRoot()->GetNearCullDistance();
        d = near > 0.0f && node->IsNearerThan(near) != 0;
    }
    if (c || d) node->SetCulledForDraw(1);
}

void CorForester::AdvanceClock(bool makers, bool firstOnly) {
    const float step = m_Node->GetTimeScale();
    m_TotalTime += step;
    m_ListTime += step;
    if (!makers) return;
    for (int32_t i = 0; i < m_ChainCount; ++i) {
        for (QmxCoreMaker* maker = m_Chains[i]; maker != nullptr; maker = maker->nextMaker) {
            if ((maker->state & QMX_MAKER_STARTED) != 0) maker->emissionTime += step;
            if (firstOnly) break;
        }
    }
}

void CorForester::AdvanceTime() {
    if (IsFailed()) return;
    if ((m_State & QMX_CORE_TIME_UP) == 0) AdvanceClock(true, false);
    if (IsTimeUp() == 1) m_Node->Erase();
}

void CorForester::CheckEnd() {
    if (IsFailed() || !IsTopLevel()) return;
    if (qmx::CoreTreeIsOver(m_Node, m_State)) m_Node->Erase();
}

int32_t CorForester::IsTimeUp() {
    if (m_Params == nullptr || m_Node == nullptr) return 0;
    const bool up = (m_State & QMX_CORE_TIME_UP) != 0 || (m_Params->life >= 0.0f && m_TotalTime >= m_Life) ||
                    (m_Params->makerEnd >= 0.0f && m_Node->GetBirthTime() + m_TotalTime >= m_Node->GetMakerEnd());
    return up ? MarkTimeUp() : 0;
}

QmxQuimbel* CorForester::MakeChildren(int32_t id, int32_t multiplier, int32_t immediate, int32_t selector,
                                      int32_t index) {
    if (m_Record == nullptr || m_Chains == nullptr || IsFailed()) return nullptr;
    QmxQuimbel* result = nullptr;
    int32_t i = 0;
    for (auto child = m_Record->child; child && i < m_ChainCount; child = child->sibling, ++i) {
        if (id != -1 && child->dataId != id) continue;
        QmxCoreMaker* maker = NewMaker(child.get(), multiplier, selector, index);
        if (maker == nullptr) continue;
        if (m_Chains[i] != nullptr && m_Chains[i]->madeInFrame == m_FrameCounter) {
            QmxCoreMaker* last = m_Chains[i];
            while (last->nextMaker != nullptr) last = last->nextMaker;
            last->nextMaker = maker;
        } else {
            FreeChain(i);
            m_Chains[i] = maker;
        }
        if (immediate == 0) continue;
        if (id >= 0 || (child->flags & QMX_NODE_FLAG_SCHEDULED) != 0) {
            QmxQuimbel* made = MakeFromMaker(maker, 1, 1);
            if (made != nullptr) {
                qmx::CoreMakeBelow(made, multiplier, immediate, selector, index);
                result = made;
            }
        }
        maker->state |= QMX_MAKER_MADE_AT_ONCE;
    }
    return result;
}

void CorForester::Stop() {
    if (IsFailed()) return;
    m_State |= QMX_CORE_STOPPED;
    EmitDue(false);
}

void CorForester::SetInstancesPaused(int32_t id, int32_t enable) {
    for (int32_t i = 0; i < m_ChainCount; ++i) {
        for (QmxCoreMaker* maker = m_Chains[i]; maker != nullptr; maker = maker->nextMaker) {
            if (id != -1 && maker->childRecord->dataId != id) continue;
            maker->state = enable == 0 ? (maker->state | QMX_MAKER_PAUSED) : (maker->state & ~QMX_MAKER_PAUSED);
        }
    }
}
