// The 2D animation database, its scenes and slots, and the sprite layers' draw, as the start-up,
// the frame and the shutdown reach them. Not built yet: without them each step does nothing.
#pragma once

#include <cstdint>

namespace a2d {
void InitDatabase();
void ReleaseSet(uint32_t setId);
void FreeDatabase();
// Starts loading a 2D animation set; false without the database.
bool LoadSet(uint32_t setId);
bool IsSetLoading(uint32_t setId);  // false without the database
}  // namespace a2d

class MlTask;
// The 2D animation task manager under the parent; null without it.
MlTask* TaskA2dManager_Create(MlTask* parent);

void A2dMgr_InitSlots();
void A2dMgr_Step();
// Draws one sprite layer's queue; nothing while the draw queue is not built.
void SprMgr_DrawLayer(int32_t layer);
