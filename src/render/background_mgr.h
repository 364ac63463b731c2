// The stage background manager task, a child of the scene manager. It holds no backgrounds yet.
#pragma once

#include "framework/task/ml_task.h"

class CBackgroundMgr : public MlTask {
public:
    explicit CBackgroundMgr(MlTask* parent);
    ~CBackgroundMgr() override;
};

// The live manager, or null.
extern CBackgroundMgr* g_CBackgroundMgr;
