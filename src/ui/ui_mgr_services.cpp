#include "ui/ui_mgr_services.h"

int32_t UIMgr_IsPlayMovieBG() {
    return 0;
}

int32_t UIMgr_GetPlayMovieCnt() {
    return 0;
}

MlTask* UIMgr_Create(MlTask*) { return nullptr; }
void UIMgr_ClearAll() {}
MlTask* UIMgr_CreateStaffRoll(MlTask*, int32_t) { return nullptr; }
MlTask* UIMgr_CreateNameEntry(MlTask*, int32_t) { return nullptr; }
namespace {
UIMgrAimPointCollector g_UIMgrAimPointCollector = nullptr;
}  // namespace

void UIMgr_SetAimPointCollector(UIMgrAimPointCollector collector) {
    g_UIMgrAimPointCollector = collector;
}

void UIMgr_CollectAimPoints(std::vector<D3DXVECTOR4>* list) {
    if (g_UIMgrAimPointCollector != nullptr && list != nullptr) g_UIMgrAimPointCollector(list);
}
