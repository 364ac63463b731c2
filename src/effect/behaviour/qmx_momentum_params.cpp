/*
 * Overwrites a behaviour's parameter variants with integers or floats; a negative index or a
 * missing array hands the index back as well.
 */
#include "effect/behaviour/qmx_momentum.h"
#include "effect/core/qm_variant.h"

int32_t QmxMomentum::SetParamInt(int32_t index, int32_t value) {
    if (index < 0 || index >= m_VariantCount || m_Variants == nullptr) return index;
    m_Variants[index].SetInt(value);
    return 0;
}

int32_t QmxMomentum::SetParamFloat(int32_t index, float value) {
    if (index < 0 || index >= m_VariantCount || m_Variants == nullptr) return index;
    m_Variants[index].SetFloat(value);
    return 0;
}
