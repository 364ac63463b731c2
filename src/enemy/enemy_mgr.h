// The enemy manager task, a child of the scene manager. It holds no enemies yet.
#pragma once

#include "framework/task/ml_task.h"

class EnemyMgr : public MlTask {
public:
    explicit EnemyMgr(MlTask* parent);
    ~EnemyMgr() override;
};

// The live manager, or null.
extern EnemyMgr* g_EnemyMgr;
