/*
 * Runs a behaviour's step only while its failed flag is clear, finds the essences it works on, and
 * turns node, core and record values into times and seeds. Record fields are read through
 * GetReference, which may be null, so the id and the hint fall back to -1. The time and seed
 * functions hold no state and accept a null node, which gives 0 unless the caller's own clock is
 * asked for.
 */
#include "effect/behaviour/qmx_momentum.h"

#include "effect/core/qmx_core.h"
#include "effect/core/qmx_essence.h"
#include "effect/core/qmx_math.h"
#include "effect/core/qmx_node_record.h"
#include "effect/scene/qmx_quimbel.h"

QmxMomentum::QmxMomentum(QmxQuimbel*, const void* record, QmxEssence** essences, int32_t essenceCount)
    : m_Record(record), m_Essences(essences), m_EssenceCount(essenceCount) {}

void QmxMomentum::Apply(QmxQuimbel*, QmxMatrix*, int32_t*) {}

void QmxMomentum::ApplyIfValid(QmxQuimbel* node, QmxMatrix* matrix, int32_t* flag) {
    if (!IsFailed()) Apply(node, matrix, flag);
}

int32_t QmxMomentum::GetMomentumId() const {
    return GetReference() != nullptr ? GetReference()->momentumId : -1;
}

int32_t QmxMomentum::GetEssenceHint() const {
    return GetReference() != nullptr ? GetReference()->essenceHint : -1;
}

QmxEssence* QmxMomentum::FindEssence(uint32_t type) const {
    if (m_Essences == nullptr) return nullptr;
    const int32_t hint = GetEssenceHint();
    if (hint >= 0 && hint < m_EssenceCount) {
        QmxEssence* atHint = m_Essences[hint];
        if (atHint == nullptr) return nullptr;
        // A hint slot of another type does not end the search; the scan below then starts at slot
        // 0. An empty hint slot has already ended it with null.
        if (atHint->GetType() == type) return atHint;
    }
    for (int32_t i = 0; i < m_EssenceCount; ++i) {
        QmxEssence* e = m_Essences[i];
        if (e == nullptr) return nullptr;
        if (e->GetType() == type) return e;
    }
    return nullptr;
}

int32_t QmxMomGetSeedA(const QmxQuimbel* node) {
    if (node == nullptr || node->GetRecord() == nullptr) return 0;
    // Added as unsigned so that a large sum wraps instead of being signed overflow.
    return static_cast<int32_t>(static_cast<uint32_t>(node->GetSiblingNumber()) +
                                static_cast<uint32_t>(node->GetRecord()->anchorArgument));
}

int32_t QmxMomGetSeedB(const QmxQuimbel* node) {
    if (node == nullptr || node->GetRecord() == nullptr) return 0;
    // The fraction is dropped before the sum: birth time 12.9 with anchor argument 5 gives 17.
    return static_cast<int32_t>(static_cast<uint32_t>(qmx::TruncateToInt32(node->GetBirthTime())) +
                                static_cast<uint32_t>(node->GetRecord()->anchorArgument));
}

float QmxMomGetCoreTime(const QmxQuimbel* node) {
    return node != nullptr && node->GetCore() != nullptr ? node->GetCore()->GetTotalTime() : 0.0f;
}

float QmxMomGetParentCoreTime(const QmxQuimbel* node) {
    return node != nullptr ? QmxMomGetCoreTime(node->GetParent()) : 0.0f;
}

float QmxMomGetNodeTime(const QmxQuimbel* node) {
    if (node == nullptr || node->GetCore() == nullptr) return 0.0f;
    return node->GetBirthTime() + node->GetCore()->GetTotalTime();
}

float QmxMomGetTime(const QmxQuimbel* node, int32_t source, float own) {
    switch (source) {
        case QMX_MOM_TIME_OWN: return own;
        case QMX_MOM_TIME_CORE: return QmxMomGetCoreTime(node);
        case QMX_MOM_TIME_NODE: return QmxMomGetNodeTime(node);
        case QMX_MOM_TIME_PARENT_CORE: return QmxMomGetParentCoreTime(node);
        default: return 0.0f;
    }
}

int32_t QmxMomGetSeed(const QmxQuimbel* node, int32_t source) {
    if (source == 0) return QmxMomGetSeedA(node);
    if (source == 1) return QmxMomGetSeedB(node);
    return 0;
}
