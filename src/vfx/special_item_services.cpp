#include "vfx/special_item_services.h"

namespace {
SpecialItemAimPointCollector g_SpecialItemAimPointCollector = nullptr;
}  // namespace

void SpecialItem_SetAimPointCollector(SpecialItemAimPointCollector collector) {
    g_SpecialItemAimPointCollector = collector;
}

void CollectSpecialItemAimPoints(std::vector<D3DXVECTOR4>* list) {
    if (g_SpecialItemAimPointCollector != nullptr && list != nullptr) g_SpecialItemAimPointCollector(list);
}
