// The article manager task, a child of the scene manager. It holds no articles yet.
#pragma once

#include "framework/task/ml_task.h"

class ArticleObjectMgr : public MlTask {
public:
    explicit ArticleObjectMgr(MlTask* parent);
    ~ArticleObjectMgr() override;
};

// The live manager, or null.
extern ArticleObjectMgr* g_ArticleObjectMgr;
