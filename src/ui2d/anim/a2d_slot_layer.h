// The slot and sprite-image calls the UI widgets make, behind one replaceable layer. The default is
// the real 2D animation slots and sprite manager; tests install a recorder (tests/support/ui/).
#pragma once

#include <cstdint>

class A2dSlotLayer {
public:
    virtual ~A2dSlotLayer() = default;
    virtual void CreateSlot(int32_t slot, uint32_t flags, int32_t priority, int32_t layer) = 0;
    virtual void ReleaseSlot(int32_t slot) = 0;
    virtual bool IsSlotUsed(int32_t slot) = 0;
    // True for an empty slot, as the real layer answers.
    virtual bool IsEnded(int32_t slot) = 0;
    virtual float GetFrame(int32_t slot) = 0;
    virtual void SetFrame(int32_t slot, float frame) = 0;
    virtual void PlayFrames(int32_t slot, float start, float end) = 0;
    virtual void PlayTo(int32_t slot, float frame) = 0;
    virtual void SetPause(int32_t slot, bool on) = 0;
    virtual void SetHidden(int32_t slot, bool on) = 0;
    virtual void SetLoop(int32_t slot, bool on) = 0;
    virtual void SetSpeed(int32_t slot, float speed) = 0;
    virtual void SetColor(int32_t slot, float r, float g, float b, float a) = 0;
    virtual void SetRotation(int32_t slot, float x, float y, float z) = 0;
    virtual void SetPosition(int32_t slot, float x, float y, float z) = 0;
    virtual void SetScale(int32_t slot, float x, float y, float z) = 0;
    // Sprite `spriteId` draws with the image of sprite or texture `imageId`.
    virtual void SetSpriteImage(uint32_t spriteId, uint32_t imageId) = 0;
    virtual bool IsLoop(int32_t slot) = 0;
    // The last frame of the slot's play range; the empty-slot value for an empty slot.
    virtual float GetEndFrame(int32_t slot) = 0;
    // A sprite's displayed size in pixels; an unknown sprite leaves width and height alone.
    virtual void GetSpriteSize(uint32_t spriteId, uint32_t* width, uint32_t* height) = 0;
    virtual void SetSpriteSize(uint32_t spriteId, uint32_t width, uint32_t height) = 0;
};

// The installed layer; the real one when none (or null) was installed.
A2dSlotLayer* A2dSlotLayer_Get();
void A2dSlotLayer_Set(A2dSlotLayer* layer);
