// The LED panel manager's entry points used by other areas; without the manager they do nothing.
#pragma once

class MlTask;

// The panel manager task under the parent; null without the manager.
MlTask* PanelMgr_Create(MlTask* parent);
void PanelMgr_Kill();
