// The article manager's services used by other areas, with their answers without it.
#pragma once

#include <vector>

#include "platform/d3d9/d3dx_math.h"

// Appends the aim points of the articles (world positions); nothing without it. The manager installs its collector (null: none).
using ArticleMgrAimPointCollector = void (*)(std::vector<D3DXVECTOR4>* list);
void ArticleMgr_SetAimPointCollector(ArticleMgrAimPointCollector collector);
void ArticleMgr_CollectAimPoints(std::vector<D3DXVECTOR4>* list);
