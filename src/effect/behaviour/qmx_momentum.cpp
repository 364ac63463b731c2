#include "effect/behaviour/qmx_momentum.h"

QmxMomentum::QmxMomentum(QmxQuimbel*, const void* record, QmxEssence** essences, int32_t essenceCount)
    : m_Record(record), m_Essences(essences), m_EssenceCount(essenceCount) {}

void QmxMomentum::Apply(QmxQuimbel*, QmxMatrix*, int32_t*) {}

void QmxMomentum::ApplyIfValid(QmxQuimbel* node, QmxMatrix* matrix, int32_t* flag) {
    if (!IsFailed()) Apply(node, matrix, flag);
}
