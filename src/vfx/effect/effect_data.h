// Effect data sets as the game hands them to its effect objects: the container of a resource-bank
// entry (DataMgr_GetCameraMotion) whose block is the set's chunk file ("FILS" with its size word
// raised by the bank, or a set the program built).
#pragma once

#include <cstdint>

class KaContainer;
class PxqPlayForester;

using PlixEffectData = KaContainer;

// Adds the container's set to the player without starting it, checked against the container's
// copy; the set's id, or -1 (with a message) for null or a refused set.
int32_t PlixEffectData_AddTo(PxqPlayForester* player, const PlixEffectData* data);
