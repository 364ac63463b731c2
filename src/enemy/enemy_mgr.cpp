#include "enemy/enemy_mgr.h"

EnemyMgr* g_EnemyMgr = nullptr;

EnemyMgr::EnemyMgr(MlTask* parent) : MlTask(parent) {
    g_EnemyMgr = this;
}

EnemyMgr::~EnemyMgr() {
    if (g_EnemyMgr == this) g_EnemyMgr = nullptr;
}
