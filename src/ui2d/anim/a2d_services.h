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

// The 2D animation slots' operations, answered by the slot manager once it registers itself;
// without it nothing is created or shown, no slot is used and every end frame is 0.
class A2dSlotCalls {
public:
    virtual ~A2dSlotCalls() = default;
    virtual void CreateSlot(int32_t slot, int32_t flags, int32_t variant, const char* name) = 0;
    virtual void ReleaseSlot(int32_t slot) = 0;
    virtual void SetHidden(int32_t slot, int32_t hidden) = 0;
    virtual void PlayFrames(int32_t slot, float start, float end) = 0;
    virtual void PlayTo(int32_t slot, float frame) = 0;
    virtual void SetLoop(int32_t slot, int32_t on) = 0;
    virtual bool IsSlotUsed(int32_t slot) = 0;
    virtual float GetEndFrame(int32_t slot) = 0;
};

void A2dMgr_SetSlotCalls(A2dSlotCalls* calls);
// Creates the slot's entity from its fixed layout entry; nothing when the slot is busy.
void A2dMgr_CreateSlot(int32_t slot, int32_t flags, int32_t variant, const char* name);
void A2dMgr_ReleaseSlot(int32_t slot);
void A2dMgr_SetHidden(int32_t slot, int32_t hidden);
void A2dMgr_PlayFrames(int32_t slot, float start, float end);
void A2dMgr_PlayTo(int32_t slot, float frame);
void A2dMgr_SetLoop(int32_t slot, int32_t on);
bool A2dMgr_IsSlotUsed(int32_t slot);
float A2dMgr_GetEndFrame(int32_t slot);
