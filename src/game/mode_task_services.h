// The mode tasks the mode controller starts: the attract tasks, the ranking, the game manager and
// the post-game task. Not built yet: each creates nothing and returns null.
#pragma once

#include <cstdint>

class MlTask;

MlTask* CLogo_Create(MlTask* parent);
MlTask* CTitle_Create(MlTask* parent);
MlTask* CTrailer_Create(MlTask* parent, int32_t argument);
MlTask* CTutorial_Create(MlTask* parent);
MlTask* CDemo_Create(MlTask* parent);
MlTask* CRanking_Create(MlTask* parent, int32_t demoShown, int32_t argument);
MlTask* CGameMgr_Create(MlTask* parent);
MlTask* CGamePreLoad_Create(MlTask* parent);
// Clears the ranking task's finished flag; nothing without the ranking.
void Ranking_ClearFinished();
