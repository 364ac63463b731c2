// The special items' services used by other areas, with their answers without them.
#pragma once

#include <vector>

#include "platform/d3d9/d3dx_math.h"

// Appends the positions of the children of the scene node "SpecialItem"; nothing without it. The manager installs its collector (null: none).
using SpecialItemAimPointCollector = void (*)(std::vector<D3DXVECTOR4>* list);
void SpecialItem_SetAimPointCollector(SpecialItemAimPointCollector collector);
void CollectSpecialItemAimPoints(std::vector<D3DXVECTOR4>* list);
