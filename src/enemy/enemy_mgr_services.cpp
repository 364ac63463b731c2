#include "enemy/enemy_mgr_services.h"

namespace {
EnemyMgrAimPointCollector g_EnemyMgrAimPointCollector = nullptr;
}  // namespace

void EnemyMgr_SetAimPointCollector(EnemyMgrAimPointCollector collector) {
    g_EnemyMgrAimPointCollector = collector;
}

void EnemyMgr_CollectAimPoints(std::vector<D3DXVECTOR4>* list) {
    if (g_EnemyMgrAimPointCollector != nullptr && list != nullptr) g_EnemyMgrAimPointCollector(list);
}
