// The breakable-object manager task, a child of the scene manager. It holds no objects yet.
#pragma once

#include "framework/task/ml_task.h"

class BreakableObjMgr : public MlTask {
public:
    explicit BreakableObjMgr(MlTask* parent);
    ~BreakableObjMgr() override;
};

// The live manager, or null.
extern BreakableObjMgr* g_BreakableObjMgr;
