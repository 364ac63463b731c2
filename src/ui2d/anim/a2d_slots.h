// The 2D animation slots: 774 fixed slots, each bound to one scene and layer, through which game
// code creates, plays, moves and releases one animation with plain calls. A slot's entity lives in
// the task manager under the slot index as its handle; handle 0 marks an empty slot, so slot 0
// never holds an entity.
#pragma once

#include <cstdint>

#include "ui2d/anim/aet_entity.h"

inline constexpr int32_t kA2dSlotCount = 774;
inline constexpr const char* kA2dSlotLayerTablePath = "fs/auth2d/slot_layers.txt";
// The frame getters' answer for an empty slot (2 to the power 32), beyond any real frame.
inline constexpr float kA2dEmptySlotFrame = 4294967296.0f;

struct A2dSlotDef {
    int32_t sceneId;   // game-wide scene id
    uint32_t layerId;  // 0xFFFFFFFF (-1): the whole scene
};

struct A2dSlot {
    uint32_t handle = 0;
    int32_t sprite = -1;
    uint32_t flags = 0x20000;
    uint32_t spriteFlags = 0;
    int32_t priority = 7;
    float position[2] = {0.0f, 0.0f};
    float scale[2] = {1.0f, 1.0f};
    float opacity = 1.0f;
    char name[16] = {};
    int32_t startMarker = -1;
    int32_t endMarker = -1;
};

// The slot's fixed definition; null outside 0-773.
const A2dSlotDef* A2dMgr_GetSlotDef(int32_t slot);
const A2dSlot* A2dMgr_GetSlot(int32_t slot);
// The layer each slot plays, as the program gives it: the fixed layers, and 1000 + the slot for
// every other slot (the layer our own 2D content names for it).
void A2dMgr_GetProgramSlotLayers(uint32_t layers[kA2dSlotCount]);
// Parses a layer-id table that replaces the program's: one "slot layer" line for every slot in
// order, '#' lines and blank lines between. False with a message, `layers` untouched, when a line is
// malformed or a slot is missing, repeated or out of order.
bool A2dMgr_ParseSlotLayers(const char* text, uint64_t size, uint32_t layers[kA2dSlotCount]);

// Gives every slot its scene from the fixed table, leaving the layer ids as they are.
void A2dMgr_FillSlotScenes();
// Binds every slot to its scene and layer: the layers of kA2dSlotLayerTablePath when the data holds
// that file, the program's otherwise (and, with a message, when the file is refused).
void A2dMgr_InitSlots();
void A2dMgr_ResetAllSlots();
void A2dMgr_ReleaseSlot(int32_t slot);
void A2dMgr_ReleaseAllSlots();
void A2dMgr_CreateSlot(int32_t slot, uint32_t flags, int32_t priority, int32_t layer);
bool A2dMgr_IsSlotUsed(int32_t slot);
bool A2dMgr_IsEnded(int32_t slot);
bool A2dMgr_IsLoop(int32_t slot);
bool A2dMgr_IsPaused(int32_t slot);
bool A2dMgr_IsReverse(int32_t slot);
float A2dMgr_GetFrame(int32_t slot);
float A2dMgr_GetStartFrame(int32_t slot);
float A2dMgr_GetEndFrame(int32_t slot);
float A2dMgr_GetSpeed(int32_t slot);
float A2dMgr_GetMarkerFrame(int32_t slot, int32_t markerId);
int32_t A2dMgr_GetPriority(int32_t slot);
int32_t A2dMgr_GetStartMarker(int32_t slot);
int32_t A2dMgr_GetEndMarker(int32_t slot);
void A2dMgr_GetPosition(int32_t slot, float out[3]);
bool A2dMgr_GetPlacement(int32_t slot, AetPlacement* out);
void A2dMgr_SetFrame(int32_t slot, float frame);
void A2dMgr_SetStartFrame(int32_t slot, float frame);
void A2dMgr_PlayFrames(int32_t slot, float start, float end);
void A2dMgr_PlayTo(int32_t slot, float frame);
void A2dMgr_PlayToMarker(int32_t slot, int32_t markerId);
void A2dMgr_PlayMarkers(int32_t slot, int32_t startMarker, int32_t endMarker);
void A2dMgr_Rewind(int32_t slot);
void A2dMgr_SetPause(int32_t slot, bool on);
void A2dMgr_SetHidden(int32_t slot, bool on);
void A2dMgr_SetLoop(int32_t slot, bool on);
void A2dMgr_SetSpeed(int32_t slot, float speed);
void A2dMgr_SetPriority(int32_t slot, int32_t priority);
void A2dMgr_SetColor(int32_t slot, float r, float g, float b, float a);
void A2dMgr_SetColorBytes(int32_t slot, uint32_t r, uint32_t g, uint32_t b, uint32_t a);
void A2dMgr_SetRotation(int32_t slot, float x, float y, float z);
void A2dMgr_SetPosition(int32_t slot, float x, float y, float z);
void A2dMgr_SetScale(int32_t slot, float x, float y, float z);
void A2dMgr_AttachSprite(int32_t slot, int32_t spriteId, uint32_t spriteFlags);
// Queues the attached sprites, placed by their entity's layer or from layout-12 coordinates.
void A2dMgr_Step();
