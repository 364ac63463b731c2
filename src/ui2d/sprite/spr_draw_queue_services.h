// The draw queue's default layer word, used for sprites queued with layer -1.
#pragma once

#include <cstdint>

// 0 until changed.
void SprMgr_SetDefaultLayer(int32_t layer);
int32_t SprMgr_GetDefaultLayer();

// Copies the current screen layout's size into the sprite layer; nothing while the draw queue is
// not built.
void SprMgr_UpdateScreenSize();
