/*
 * Routes slot and sprite calls through one pointer that can be swapped at run time. It starts at a
 * stateless adapter whose overrides forward to the A2dMgr_ and SprMgr_ functions. A caller that
 * keeps the result of A2dSlotLayer_Get goes on using that layer after a later A2dSlotLayer_Set.
 */
#include "ui2d/anim/a2d_slot_layer.h"

#include "ui2d/anim/a2d_slots.h"
#include "ui2d/sprite/spr_mgr.h"

namespace {

class A2dRealSlotLayer final : public A2dSlotLayer {
public:
    void CreateSlot(int32_t slot, uint32_t flags, int32_t priority, int32_t layer) override {
        A2dMgr_CreateSlot(slot, flags, priority, layer);
    }
    void ReleaseSlot(int32_t slot) override { A2dMgr_ReleaseSlot(slot); }
    bool IsSlotUsed(int32_t slot) override { return A2dMgr_IsSlotUsed(slot); }
    bool IsEnded(int32_t slot) override { return A2dMgr_IsEnded(slot); }
    float GetFrame(int32_t slot) override { return A2dMgr_GetFrame(slot); }
    void SetFrame(int32_t slot, float frame) override { A2dMgr_SetFrame(slot, frame); }
    void PlayFrames(int32_t slot, float start, float end) override { A2dMgr_PlayFrames(slot, start, end); }
    void PlayTo(int32_t slot, float frame) override { A2dMgr_PlayTo(slot, frame); }
    void SetPause(int32_t slot, bool on) override { A2dMgr_SetPause(slot, on); }
    void SetHidden(int32_t slot, bool on) override { A2dMgr_SetHidden(slot, on); }
    void SetLoop(int32_t slot, bool on) override { A2dMgr_SetLoop(slot, on); }
    void SetSpeed(int32_t slot, float speed) override { A2dMgr_SetSpeed(slot, speed); }
    void SetColor(int32_t slot, float r, float g, float b, float a) override { A2dMgr_SetColor(slot, r, g, b, a); }
    void SetRotation(int32_t slot, float x, float y, float z) override { A2dMgr_SetRotation(slot, x, y, z); }
    void SetPosition(int32_t slot, float x, float y, float z) override { A2dMgr_SetPosition(slot, x, y, z); }
    void SetScale(int32_t slot, float x, float y, float z) override { A2dMgr_SetScale(slot, x, y, z); }
    void SetSpriteImage(uint32_t spriteId, uint32_t imageId) override {
        // The image is looked up through the sprite manager first; when nothing is found, a null
        // texture is passed on instead of reading through a null entry.
        TextureEntry* image = SprMgr_GetSprite(imageId);
        SprMgr_SetSpriteImage(spriteId, image != nullptr ? image->texture : nullptr);
    }
    bool IsLoop(int32_t slot) override { return A2dMgr_IsLoop(slot); }
    float GetEndFrame(int32_t slot) override { return A2dMgr_GetEndFrame(slot); }
    void GetSpriteSize(uint32_t spriteId, uint32_t* width, uint32_t* height) override {
        SprMgr_GetSpriteSize(spriteId, width, height);
    }
    void SetSpriteSize(uint32_t spriteId, uint32_t width, uint32_t height) override {
        SprMgr_SetSpriteSize(spriteId, width, height);
    }
};

A2dRealSlotLayer g_A2dRealSlotLayer;
// An address constant initialises this pointer before any constructor runs, so A2dSlotLayer_Get
// never returns null, even during static start-up.
A2dSlotLayer* g_A2dSlotLayer = &g_A2dRealSlotLayer;

}  // namespace

A2dSlotLayer* A2dSlotLayer_Get() { return g_A2dSlotLayer; }

// Null puts the real layer back, which is how a temporary layer is removed. The pointer is not
// owned, so a layer must be uninstalled before it is destroyed.
void A2dSlotLayer_Set(A2dSlotLayer* layer) { g_A2dSlotLayer = layer != nullptr ? layer : &g_A2dRealSlotLayer; }
