/*
 * Gathers aim points through a replaceable function pointer that is tested on each call, so a
 * collector can be installed or removed between calls.
 */
#include "ui/ui_mgr_services.h"

#include "ui/ui_mgr_entries.h"

namespace {
UIMgrAimPointCollector g_UIMgrAimPointCollector = nullptr;
}  // namespace

void UIMgr_SetAimPointCollector(UIMgrAimPointCollector collector) {
    g_UIMgrAimPointCollector = collector;
}

void UIMgr_CollectAimPoints(std::vector<D3DXVECTOR4>* list) {
    if (list == nullptr) return;
    if (g_UIMgrAimPointCollector != nullptr) g_UIMgrAimPointCollector(list);
    else UIMgr_GetAttackMarkWorldPositions(list);
}
