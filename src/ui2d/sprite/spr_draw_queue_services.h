// The sprite draw queue as the frame and the screen layout reach it: the default layer used for
// layer -1, the screen record and the per-layer draw step.
#pragma once

#include <cstdint>

inline constexpr int32_t kSprLayerCount = 3;
inline constexpr int32_t kSprPriorityCount = 32;

// 0 until changed.
void SprMgr_SetDefaultLayer(int32_t layer);
int32_t SprMgr_GetDefaultLayer();

// Copies the current screen layout's index and size into the screen record.
void SprMgr_UpdateScreenSize();

// Draws the layer's buckets in priority order into one immediate batch of render channel 9
// (layer 1) or 69 (other layers) and deletes every entity; a layer outside 0-2 does nothing.
void SprMgr_DrawLayer(int32_t layer);
// Deletes every queued entity of all layers.
void SprMgr_ClearQueues();
