// The UI manager's queries used by other areas, with their answers without it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/d3dx_math.h"

int32_t UIMgr_IsPlayMovieBG();    // 0 without the UI manager
int32_t UIMgr_GetPlayMovieCnt();  // 0 without the UI manager

class MlTask;
// The UI manager task and its screens under the parent; null without the manager.
MlTask* UIMgr_Create(MlTask* parent);
void UIMgr_ClearAll();
MlTask* UIMgr_CreateStaffRoll(MlTask* parent, int32_t argument);
MlTask* UIMgr_CreateNameEntry(MlTask* parent, int32_t type);
// Appends the aim points offered by the UI (world positions); nothing without it. The manager installs its collector (null: none).
using UIMgrAimPointCollector = void (*)(std::vector<D3DXVECTOR4>* list);
void UIMgr_SetAimPointCollector(UIMgrAimPointCollector collector);
void UIMgr_CollectAimPoints(std::vector<D3DXVECTOR4>* list);
