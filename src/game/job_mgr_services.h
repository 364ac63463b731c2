// The job and data managers' entry points used by the start-up, the frame and the shutdown;
// without the managers they do nothing (a wait returns at once, nothing being queued).
#pragma once

void JobMgr_Init();
void DataMgr_Init();
void JobMgr_Step();
void JobMgr_FreeAllBanks();
void JobMgr_WaitIdle();
void DataMgr_Shutdown();
void JobMgr_Shutdown();
