// The panel manager task: owns the lamp manager and runs it in its Main phase.
#pragma once

#include <memory>

#include "cabinet/led/led_manager.h"
#include "framework/task/ml_task.h"

class CPanelMgr : public MlTask {
public:
    explicit CPanelMgr(MlTask* parent);
    ~CPanelMgr() override;
    void Main() override;
    void Draw() override {}

    std::unique_ptr<CLEDManager> m_LedManager;
};

// The singleton; null without a panel manager.
CPanelMgr* PanelMgr_Get();
