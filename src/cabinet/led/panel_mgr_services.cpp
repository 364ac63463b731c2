#include "cabinet/led/panel_mgr_services.h"

MlTask* PanelMgr_Create(MlTask*) { return nullptr; }
void PanelMgr_Kill() {}
