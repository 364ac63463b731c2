// The fragment manager task. At most one exists: FragmentMgr_Create makes none while one lives.
#pragma once

#include "framework/task/ml_task.h"

class FragmentMgr : public MlTask {
public:
    explicit FragmentMgr(MlTask* parent);
    ~FragmentMgr() override;
};

// The live manager, or null.
extern FragmentMgr* g_FragmentMgr;

// A new manager under the parent unless one exists; the manager, or null when none was made.
FragmentMgr* FragmentMgr_Create(MlTask* parent);
