/*
 * Passes aim-point requests to a replaceable collector. The pointer is never null, since null
 * selects the scene's own collector, so it is called without a test.
 */
#include "vfx/special_item_services.h"

#include "vfx/objects/special_item.h"

namespace {
SpecialItemAimPointCollector g_SpecialItemAimPointCollector = &SpecialItem_GetPosition;
}  // namespace

void SpecialItem_SetAimPointCollector(SpecialItemAimPointCollector collector) {
    g_SpecialItemAimPointCollector = collector != nullptr ? collector : &SpecialItem_GetPosition;
}

void CollectSpecialItemAimPoints(std::vector<D3DXVECTOR4>* list) {
    if (list != nullptr) g_SpecialItemAimPointCollector(list);
}
