#include "game/mode_task_services.h"

MlTask* CGameMgr_Create(MlTask*) { return nullptr; }
MlTask* CGamePreLoad_Create(MlTask*) { return nullptr; }
