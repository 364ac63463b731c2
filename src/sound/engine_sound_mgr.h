// The engine sound manager task, a child of the scene manager. It plays nothing yet.
#pragma once

#include "framework/task/ml_task.h"

class EngineSoundMgr : public MlTask {
public:
    explicit EngineSoundMgr(MlTask* parent);
    ~EngineSoundMgr() override;
};

// The live manager, or null.
extern EngineSoundMgr* g_EngineSoundMgr;
