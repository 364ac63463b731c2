// The UI manager's queries used by other areas, with their answers without it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/d3dx_math.h"

int32_t UIMgr_IsPlayMovieBG();    // 0 without the UI manager
int32_t UIMgr_GetPlayMovieCnt();  // 0 without the UI manager

class MlTask;
// The UI manager task under the parent (the one that exists, if any).
MlTask* UIMgr_Create(MlTask* parent);
// Deletes the widgets of the current scene; 0 without the manager.
int32_t UIMgr_ClearAll();
// The staff roll mode's task: the staff roll is a UI manager screen, so no task is made (null).
MlTask* UIMgr_CreateStaffRoll(MlTask* parent, int32_t argument);
// Appends the world positions of the live attack-mark widgets; a test may install its own
// collector instead (null: the manager's).
using UIMgrAimPointCollector = void (*)(std::vector<D3DXVECTOR4>* list);
void UIMgr_SetAimPointCollector(UIMgrAimPointCollector collector);
void UIMgr_CollectAimPoints(std::vector<D3DXVECTOR4>* list);
