#include "enemy/enemy_mgr_services.h"

namespace {
EnemyMgrAimPointCollector g_EnemyMgrAimPointCollector = nullptr;
EnemyMgrFinder g_EnemyMgrFinder = nullptr;
}  // namespace

void EnemyMgr_SetAimPointCollector(EnemyMgrAimPointCollector collector) {
    g_EnemyMgrAimPointCollector = collector;
}

void EnemyMgr_CollectAimPoints(std::vector<D3DXVECTOR4>* list) {
    if (g_EnemyMgrAimPointCollector != nullptr && list != nullptr) g_EnemyMgrAimPointCollector(list);
}

void EnemyMgr_SetFinder(EnemyMgrFinder finder) {
    g_EnemyMgrFinder = finder;
}

Enemy* EnemyMgr_FindEnemy(int32_t id) {
    return g_EnemyMgrFinder != nullptr ? g_EnemyMgrFinder(id) : nullptr;
}
