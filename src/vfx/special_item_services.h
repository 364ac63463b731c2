// The special items' services used by other areas.
#pragma once

#include <vector>

#include "platform/d3d9/d3dx_math.h"

// Appends the position of the special item in the scene (nothing without one). The default
// collector reads the scene; tests may install their own (null restores the default).
using SpecialItemAimPointCollector = void (*)(std::vector<D3DXVECTOR4>* list);
void SpecialItem_SetAimPointCollector(SpecialItemAimPointCollector collector);
void CollectSpecialItemAimPoints(std::vector<D3DXVECTOR4>* list);
