// The effect manager task, a child of the scene manager. It holds no effects yet.
#pragma once

#include "framework/task/ml_task.h"

class PlixEffectMgr : public MlTask {
public:
    explicit PlixEffectMgr(MlTask* parent);
    ~PlixEffectMgr() override;
};

// The live manager, or null.
extern PlixEffectMgr* g_PlixEffectMgr;
