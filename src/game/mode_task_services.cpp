/*
 * Creates no task: the pre-load mode's start function receives null.
 */
#include "game/mode_task_services.h"

MlTask* CGamePreLoad_Create(MlTask*) { return nullptr; }
