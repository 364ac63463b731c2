#include "effect/behaviour/mom_place_individual.h"

#include "effect/core/qmx_node_record.h"

MomPlaceIndividual::MomPlaceIndividual(QmxQuimbel* node, const void* record, QmxEssence** essences,
                                       int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    const auto* reference = static_cast<const QmxMomReference*>(record);
    if (reference != nullptr) m_Params = reinterpret_cast<const MomPlaceIndividualParams*>(reference->parameters.get());
    if (m_Params == nullptr) AddFlags(QMX_FLAG_FAILED);
}

const MomPlacement* MomPlaceIndividual::GetPlacement(int32_t n) const {
    if (m_Params == nullptr || n < 0 || n >= m_Params->count) return nullptr;
    const MomPlacement* table = m_Params->table.get();
    return table != nullptr ? table + n : nullptr;
}
