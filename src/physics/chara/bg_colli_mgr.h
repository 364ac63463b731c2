// The task that owns the lifetime of the one-frame background sets.
#pragma once

#include "framework/task/ml_task.h"

class CBgColliMgr : public MlTask {
public:
    explicit CBgColliMgr(MlTask* parent);
    ~CBgColliMgr() override;

    void PostAfterChildren() override { DeleteFrameSets(); }
    void DeleteFrameSets();
};

extern CBgColliMgr* g_CBgColliMgr;

CBgColliMgr* CBgColliMgr_Create(MlTask* parent);
