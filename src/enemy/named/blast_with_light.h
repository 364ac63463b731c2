// The enemy blast (common effect 253, draw layer 13) with a blast light of type 1 from the keys
// BLAST_LIGHT_FRAME, BLAST_LIGHT_COLOR (0xRRGGBB, truncated), BLAST_LIGHT_FALLOFF_START and
// BLAST_LIGHT_FALLOFF_END, on a new node under the scene root at a world position.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3dx_math.h"

class PlixEffect;

// The effect, still held by the scene (null without a root or the effect data); on real time
// when `realTime`.
PlixEffect* SpawnBlastWithLight(const D3DXVECTOR3& at, bool realTime);
// The light colour of a key value: truncated, 0 for a value that is no colour.
uint32_t BlastLightColour(float value);
