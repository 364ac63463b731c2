#include "game/mode_task_services.h"

MlTask* CLogo_Create(MlTask*) { return nullptr; }
MlTask* CTitle_Create(MlTask*) { return nullptr; }
MlTask* CTrailer_Create(MlTask*, int32_t) { return nullptr; }
MlTask* CTutorial_Create(MlTask*) { return nullptr; }
MlTask* CDemo_Create(MlTask*) { return nullptr; }
MlTask* CRanking_Create(MlTask*, int32_t, int32_t) { return nullptr; }
MlTask* CGameMgr_Create(MlTask*) { return nullptr; }
MlTask* CGamePreLoad_Create(MlTask*) { return nullptr; }
void Ranking_ClearFinished() {}
