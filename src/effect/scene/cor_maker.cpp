// The makers of CorForester: scheduling one child record's emissions and making its nodes. The
// order of the random draws is part of the behaviour: every schedule draws from the runtime's one
// generator in the order below.
#include <climits>

#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_log.h"
#include "effect/core/qmx_math.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qmx_cores.h"
#include "effect/scene/qmx_qdt_dispatcher.h"
#include "effect/scene/qmx_quimbel.h"

namespace qmx {

float CoreRandomFloat(float value, float bound) {
    if (bound > 0.0f) return QmxFloor(QmxRandFloatRange(value, bound + 1.0f));
    return value;
}

int32_t CoreRandomInt(int32_t value, int32_t bound) {
    if (value > 0 && bound > value) return QmxRandIntRange(value, bound);
    return value;
}

}  // namespace qmx

namespace {

// Counts, intervals and multipliers come from data: one make of a maker is bounded, so that a
// damaged record cannot keep the frame making nodes for ever.
constexpr int64_t kMakerNodeLimit = 4096;

// now + the randomised interval, the floor taken of the sum when the interval is a range.
float MakerIntervalAfter(const QmxCoreParams* params, float now) {
    if (params->intervalBound > 0.0f) {
        return QmxFloor(QmxRandFloatRange(params->interval, params->intervalBound + 1.0f) + now);
    }
    return params->interval + now;
}

}  // namespace

const QmxCoreParams* QmxCoreParamsOf(const QmxNodeRecord* record) {
    if (record == nullptr || !record->core) return nullptr;
    return reinterpret_cast<const QmxCoreParams*>(record->core->parameters.get());
}

QmxCoreMaker* CorForester::NewMaker(const QmxNodeRecord* child, int32_t multiplier, int32_t selector,
                                    int32_t index) {
    const QmxCoreParams* params = QmxCoreParamsOf(child);
    // A child record without a core parameter record has no schedule to follow.
    if (params == nullptr) return nullptr;
    auto* maker = qmx::BufferNewRecord<QmxCoreMaker>();
    if (maker == nullptr) return nullptr;
    const float now = m_TotalTime;
    *maker = QmxCoreMaker{};
    maker->childRecord = child;
    maker->params = params;
    maker->start = now + qmx::CoreRandomFloat(params->startDelay, params->startDelayBound);
    maker->end = -1.0f;
    if (params->makerEnd > 0.0f) {
        const float e = qmx::CoreRandomFloat(params->makerEnd, params->makerEndBound);
        const float d = e - maker->start;
        if (d < 0.0f) maker->state |= QMX_MAKER_NEVER;
        maker->end = d + now;
    }
    maker->count = 1;
    maker->multiplier = multiplier;
    if (params->interval >= 0.0f) {
        maker->nextTime = params->startDelay > 0.0f ? maker->start + params->interval
                                                    : MakerIntervalAfter(params, now);
    } else {
        maker->nextTime = -1.0f;
    }
    const int32_t emissions = qmx::CoreRandomInt(params->emissions, params->emissionsBound);
    maker->repeats = params->emissions > 0 ? emissions : -1;
    maker->stop = params->stopTime > 0.0f ? qmx::CoreRandomFloat(params->stopTime, params->stopTimeBound) : -1.0f;
    maker->serial = 0;
    maker->selector = selector;
    maker->index = index;
    maker->madeInFrame = m_FrameCounter;
    maker->nextMaker = nullptr;
    return maker;
}

float CorForester::NextTime(const QmxCoreParams* params, const QmxCoreMaker* maker) {
    if (params->interval < 0.0f) return -1.0f;
    if ((maker->state & QMX_MAKER_STARTED) == 0 && params->startDelay > 0.0f) {
        return maker->start + params->interval;
    }
    return MakerIntervalAfter(params, m_TotalTime);
}

int32_t CorForester::DueCount(QmxCoreMaker* maker) {
    if (maker == nullptr || (maker->state & QMX_MAKER_NEVER) != 0) return 0;
    const QmxCoreParams* params = maker->params;
    const float now = m_TotalTime;
    if (maker->start > now) {
        m_State |= QMX_CORE_ACTIVE;
        return 0;
    }
    if (maker->end > 0.0f && maker->emissionTime > maker->end) return 0;

    bool active;
    if (maker->stop >= 0.0f) {
        active = maker->stop > maker->emissionTime;
    } else if (maker->repeats == -1) {
        active = maker->nextTime >= 0.0f;
    } else {
        active = maker->repeats >= 1 && maker->nextTime > 0.0f;
    }
    if (active) m_State |= QMX_CORE_ACTIVE;

    int32_t count;
    if ((maker->state & QMX_MAKER_STARTED) == 0) {
        maker->state |= QMX_MAKER_STARTED;
        if (maker->repeats > 0) {
            maker->repeats -= 1;
            if (maker->repeats > 0) m_State |= QMX_CORE_ACTIVE;
        }
        count = 1;
        if ((params->flags & QMX_CORE_FLAG_FIRST_ALWAYS) != 0) return count;
    } else {
        if (maker->nextTime < 0.0f || now <= maker->nextTime) return 0;
        if (maker->stop > 0.0f && maker->emissionTime > maker->stop) return 0;
        if (maker->repeats != -1 && maker->repeats <= 0) return 0;
        count = 1;
        if (params->interval > 0.0f) {
            count = qmx::TruncateToInt32((now - maker->nextTime) / params->interval);
            if (count < 1) count = 1;
        }
        if (maker->repeats > 0) {
            if (count > maker->repeats) count = maker->repeats;
            maker->repeats -= count;
            if (maker->repeats > 0) m_State |= QMX_CORE_ACTIVE;
        }
        maker->nextTime = NextTime(params, maker);
        if ((maker->state & QMX_MAKER_PAUSED) != 0) return 0;
    }
    const int32_t roll = QmxRandInt(99);
    if (static_cast<int64_t>(params->probability) < roll) return 0;
    return count;
}

QmxQuimbel* CorForester::MakeFromMaker(QmxCoreMaker* maker, int32_t emissions, int32_t mark) {
    if (maker == nullptr || m_Node == nullptr) return nullptr;
    const QmxQdtFactory factory = QmxQdtDispatcher_Lookup(maker->childRecord->typeId);
    if (factory == nullptr) return nullptr;
    const QmxCoreParams* params = maker->params;
    QmxQuimbel* first = nullptr;
    int64_t budget = kMakerNodeLimit;
    for (int32_t e = 0; e < emissions; ++e) {
        int64_t wide = qmx::CoreRandomInt(params->perEmission, params->perEmissionBound);
        if (wide <= 0) wide = 1;
        if (maker->multiplier > 1) wide *= maker->multiplier;
        const int32_t nodes = wide > INT32_MAX ? INT32_MAX : static_cast<int32_t>(wide);
        maker->count = nodes;
        for (int32_t j = 0; j < nodes; ++j) {
            if (!qmx::CoreHasRoomForChild(m_Node, "CorForester", &m_ChildLimitReported)) return first;
            if (budget-- <= 0) {
                QmxLogPrintf("CorForester: one make is limited to %d nodes; the rest is not made\n",
                             static_cast<int32_t>(kMakerNodeLimit));
                return first;
            }
            const QmxMakeParams made{maker->index, maker->emissionTime, maker->end, nodes, j, 0,
                                     maker->serial, maker->selector};
            QmxQuimbel* node = factory(m_Node, m_Node->GetDataControl(), maker->childRecord, &made);
            if (node != nullptr) {
                if (mark != 0) node->SetStatus(node->GetStatus() | QMX_ST_JUST_MADE);
                if (first == nullptr) first = node;
            }
            maker->serial += 1;
        }
    }
    return first;
}

void CorForester::BuildMakers(int32_t selector, int32_t index) {
    if (m_Record == nullptr) return;
    int32_t count = 0;
    for (auto child = m_Record->child; child; child = child->sibling) ++count;
    if (count == 0) return;
    m_Chains = static_cast<QmxCoreMaker**>(qmx::BufferAllocZero(uint64_t{sizeof(QmxCoreMaker*)} * uint64_t(count)));
    if (m_Chains == nullptr) return;
    m_ChainCount = count;
    int32_t i = 0;
    for (auto child = m_Record->child; child; child = child->sibling, ++i) {
        if ((child->flags & QMX_NODE_FLAG_SCHEDULED) != 0) m_Chains[i] = NewMaker(child.get(), 1, selector, index);
    }
}

QmxCoreMaker* CorForester::GetChain(int32_t i) const {
    return i >= 0 && i < m_ChainCount && m_Chains != nullptr ? m_Chains[i] : nullptr;
}

void CorForester::FreeChain(int32_t i) {
    QmxCoreMaker* maker = m_Chains[i];
    while (maker != nullptr) {
        QmxCoreMaker* next = maker->nextMaker;
        qmx::BufferFree(maker);
        maker = next;
    }
    m_Chains[i] = nullptr;
}

void CorForester::FreeChains() {
    if (m_Chains == nullptr) return;
    for (int32_t i = 0; i < m_ChainCount; ++i) FreeChain(i);
    qmx::BufferFree(m_Chains);
    m_Chains = nullptr;
    m_ChainCount = 0;
}
