#include "game/job_mgr_services.h"

void JobMgr_Init() {}
void DataMgr_Init() {}
void JobMgr_Step() {}
void JobMgr_FreeAllBanks() {}
void JobMgr_WaitIdle() {}
void DataMgr_Shutdown() {}
void JobMgr_Shutdown() {}
