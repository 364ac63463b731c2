// The mode tasks the mode controller starts: the attract tasks, the ranking, the game manager and
// the post-game task.
#pragma once

#include <cstdint>

class MlTask;

MlTask* CLogo_Create(MlTask* parent);
MlTask* CTitle_Create(MlTask* parent);
MlTask* CTrailer_Create(MlTask* parent, int32_t argument);
MlTask* CTutorial_Create(MlTask* parent);
MlTask* CDemo_Create(MlTask* parent);
MlTask* CRanking_Create(MlTask* parent, int32_t twoPlayer, int32_t attract);
MlTask* CGameMgr_Create(MlTask* parent);
MlTask* CGamePreLoad_Create(MlTask* parent);
// Clears the ranking-done flag that the game manager waits for.
void Ranking_ClearFinished();
