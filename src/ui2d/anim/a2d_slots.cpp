/*
 * Keeps the slot table and turns calls on a slot index into calls on the animation entity it
 * holds. A2dMgr_InitSlots loads the slot definitions and has to run before A2dMgr_CreateSlot can
 * find the right scenes. Two bit tables mirror which slots hold a handle and which have a sprite,
 * so each change to those fields has to update its bit as well. A2dMgr_Step walks the sprite bits
 * and queues one draw for each attached sprite.
 */
#include "ui2d/anim/a2d_slots.h"

#include <algorithm>
#include <bit>
#include <bitset>
#include <iterator>

#include "framework/base/vo_debug.h"
#include "game/screen_layout.h"
#include "ui2d/anim/a2d_manager.h"
#include "ui2d/anim/aet_colour_byte.h"
#include "ui2d/anim/aet_database.h"
#include "ui2d/sprite/spr_draw_queue.h"

// Defined in a2d_slot_table.cpp and declared here because a2d_slots.h does not offer it;
// A2dMgr_InitSlots is its caller.
void A2dSlot_LoadDefs();

namespace {

// The layout in which a slot's own position is read when no entity layer places its sprite.
constexpr int32_t kA2dSlotPositionLayout = 12;

A2dSlot g_A2dSlots[kA2dSlotCount];
// Bit i of word i / 64 is set while slot i has a sprite attached: the step visits those slots
// without reading the whole table (a line a slot) every frame.
constexpr int32_t kA2dSpriteWords = (kA2dSlotCount + 63) / 64;
uint64_t g_A2dSpriteSlots[kA2dSpriteWords] = {};

// Does no range check, so callers pass a valid index. The field and its bit change together: slot
// 130 is bit 2 of word 2, and sprite -1 clears it.
void A2dSlotSetSprite(int32_t slot, int32_t sprite) {
    g_A2dSlots[slot].sprite = sprite;
    const uint64_t bit = uint64_t{1} << (slot % 64);
    if (sprite != -1)
        g_A2dSpriteSlots[slot / 64] |= bit;
    else
        g_A2dSpriteSlots[slot / 64] &= ~bit;
}

void A2dSlotClearAllSprites() {
    std::fill(std::begin(g_A2dSpriteSlots), std::end(g_A2dSpriteSlots), uint64_t{0});
}

// Bit i of word i / 64 is set while slot i holds a handle: the frame's many calls on empty slots
// answer without reading the slots' lines.
uint64_t g_A2dHandleSlots[kA2dSpriteWords] = {};

void A2dSlotSetHandle(A2dSlot* s, uint32_t handle) {
    s->handle = handle;
    // The index comes from the pointer's distance to the table start, so s must point into
    // g_A2dSlots and never at a copy.
    const auto slot = static_cast<int32_t>(s - g_A2dSlots);
    const uint64_t bit = uint64_t{1} << (slot % 64);
    if (handle != 0)
        g_A2dHandleSlots[slot / 64] |= bit;
    else
        g_A2dHandleSlots[slot / 64] &= ~bit;
}

void A2dSlotClearAllHandles() {
    std::fill(std::begin(g_A2dHandleSlots), std::end(g_A2dHandleSlots), uint64_t{0});
}
// Slots whose missing scene has been reported since their last successful creation: callers
// that retry a creation every frame get one message, not one a frame.
std::bitset<kA2dSlotCount> g_MissingSceneReported;

// The slot, or null outside the table: every operation then answers as for an empty slot.
A2dSlot* A2dSlotAt(int32_t slot) {
    return slot >= 0 && slot < kA2dSlotCount ? &g_A2dSlots[slot] : nullptr;
}

// The handle of the slot's entity, 0 when empty.
uint32_t A2dSlotHandle(int32_t slot) {
    // The range test must come first, since the word index and the shift are valid only for a slot
    // inside the table.
    if (slot < 0 || slot >= kA2dSlotCount || (g_A2dHandleSlots[slot / 64] >> (slot % 64) & 1) == 0) return 0;
    return g_A2dSlots[slot].handle;
}

// The entity is destroyed while its handle is still known. Flags, priority, position, scale and
// opacity stay as they were; A2dMgr_ResetAllSlots is the call that resets those too.
void A2dSlotClearBinding(A2dSlot* s) {
    if (s->handle != 0) a2d::DestroyEntity(s->handle);
    A2dSlotSetHandle(s, 0);
    A2dSlotSetSprite(static_cast<int32_t>(s - g_A2dSlots), -1);
    s->startMarker = s->endMarker = -1;
    s->name[0] = '\0';
}

}  // namespace

const A2dSlot* A2dMgr_GetSlot(int32_t slot) {
    return A2dSlotAt(slot);
}

void A2dMgr_InitSlots() {
    A2dSlot_LoadDefs();
    // Slots are overwritten without destroying their entities, so this is for a table that holds
    // none; A2dMgr_ResetAllSlots destroys them first.
    for (A2dSlot& slot : g_A2dSlots) slot = A2dSlot{};
    A2dSlotClearAllSprites();
    A2dSlotClearAllHandles();
    // A new slot table reports each missing scene afresh.
    g_MissingSceneReported.reset();
}

void A2dMgr_ResetAllSlots() {
    for (A2dSlot& slot : g_A2dSlots) {
        // Must precede the assignment below, which would wipe the handle needed to destroy the
        // entity.
        A2dSlotClearBinding(&slot);
        slot = A2dSlot{};
        // A reset slot has flags 0, unlike the 0x20000 that A2dMgr_InitSlots leaves.
        slot.flags = 0;
    }
    A2dSlotClearAllSprites();
    A2dSlotClearAllHandles();
}

void A2dMgr_ReleaseSlot(int32_t slot) {
    // An empty slot can be released again without harm, and releasing also detaches the slot's
    // sprite.
    if (A2dSlot* s = A2dSlotAt(slot)) A2dSlotClearBinding(s);
}

void A2dMgr_ReleaseAllSlots() {
    for (int32_t slot = 0; slot < kA2dSlotCount; ++slot) A2dMgr_ReleaseSlot(slot);
}

void A2dMgr_CreateSlot(int32_t slot, uint32_t flags, int32_t priority, int32_t layer) {
    A2dSlot* s = A2dSlotAt(slot);
    // A busy slot keeps its animation, flags and priority; the caller has to release it before
    // creating another.
    if (s == nullptr || s->handle != 0) return;
    if (slot == 0) {
        // Its handle would read as "empty": the entity could never be reached or released.
        VoPrintError("a2d: slot 0 cannot hold an animation; the creation is refused\n");
        return;
    }
    // Stored before the scene checks, so they stay even when no entity is made; an attached sprite
    // is drawn with this priority.
    s->flags = flags;
    s->priority = priority;
    const A2dSlotDef* def = A2dMgr_GetSlotDef(slot);
    if (def->sceneId == -1) return;
    // An entity over a scene that is not loaded would draw nothing and never end, so a caller
    // waiting for its end would wait for ever; the empty slot answers "ended" instead.
    if (a2d::GetScene(def->sceneId) == nullptr) {
        if (!g_MissingSceneReported.test(static_cast<size_t>(slot))) {
            VoPrintError("a2d: slot %d: scene 0x%X is not loaded; no animation created\n", slot,
                         static_cast<uint32_t>(def->sceneId));
            g_MissingSceneReported.set(static_cast<size_t>(slot));
        }
        return;
    }
    g_MissingSceneReported.reset(static_cast<size_t>(slot));
    AetEntityParam param;
    param.handle = static_cast<uint32_t>(slot);
    param.sceneId = def->sceneId;
    param.layerId = static_cast<int32_t>(def->layerId);
    // Both markers are -1 at this point: they are set only while the slot holds a handle, and
    // releasing puts them back.
    param.startMarker = s->startMarker;
    param.endMarker = s->endMarker;
    param.flags = flags;
    param.priority = priority;
    param.layer = layer;
    param.positionLayout = GetDisplayLayout();
    // If the creation returns 0, the slot simply stays empty and its bit stays clear.
    A2dSlotSetHandle(s, a2d::CreateEntity(param));
}

bool A2dMgr_IsSlotUsed(int32_t slot) {
    return A2dSlotHandle(slot) != 0;
}

bool A2dMgr_IsEnded(int32_t slot) {
    const uint32_t handle = A2dSlotHandle(slot);
    return handle == 0 || a2d::EntityIsEnded(handle);
}

bool A2dMgr_IsLoop(int32_t slot) {
    const uint32_t handle = A2dSlotHandle(slot);
    return handle != 0 && a2d::EntityIsLoop(handle);
}

bool A2dMgr_IsPaused(int32_t slot) {
    const uint32_t handle = A2dSlotHandle(slot);
    return handle != 0 && a2d::EntityGetPauseFlag(handle);
}

bool A2dMgr_IsReverse(int32_t slot) {
    const uint32_t handle = A2dSlotHandle(slot);
    return handle != 0 && a2d::EntityIsReverse(handle);
}

namespace {
// A null from the entity's getter gets the same answer as an empty slot, so callers have one case
// to test.
float A2dSlotFrameOr(const float* value, float empty) {
    return value != nullptr ? *value : empty;
}
}  // namespace

float A2dMgr_GetFrame(int32_t slot) {
    const uint32_t handle = A2dSlotHandle(slot);
    return handle != 0 ? A2dSlotFrameOr(a2d::EntityGetFrame(handle), kA2dEmptySlotFrame) : kA2dEmptySlotFrame;
}

float A2dMgr_GetStartFrame(int32_t slot) {
    const uint32_t handle = A2dSlotHandle(slot);
    return handle != 0 ? A2dSlotFrameOr(a2d::EntityGetStartFrame(handle), kA2dEmptySlotFrame) : kA2dEmptySlotFrame;
}

float A2dMgr_GetEndFrame(int32_t slot) {
    const uint32_t handle = A2dSlotHandle(slot);
    return handle != 0 ? A2dSlotFrameOr(a2d::EntityGetEndFrame(handle), kA2dEmptySlotFrame) : kA2dEmptySlotFrame;
}

float A2dMgr_GetSpeed(int32_t slot) {
    const uint32_t handle = A2dSlotHandle(slot);
    return handle != 0 ? A2dSlotFrameOr(a2d::EntityGetSpeed(handle), 0.0f) : 0.0f;
}

float A2dMgr_GetMarkerFrame(int32_t slot, int32_t markerId) {
    const uint32_t handle = A2dSlotHandle(slot);
    const AetMarker* marker = handle != 0 ? a2d::EntityFindMarker(handle, markerId) : nullptr;
    // A missing marker and an empty slot both give 0, which cannot be told apart from a marker on
    // frame 0.
    return marker != nullptr ? marker->frame : 0.0f;
}

int32_t A2dMgr_GetPriority(int32_t slot) {
    const uint32_t handle = A2dSlotHandle(slot);
    // An empty slot answers 32, not the priority stored in the slot.
    return handle != 0 ? a2d::EntityGetPriority(handle) : 32;
}

int32_t A2dMgr_GetStartMarker(int32_t slot) {
    const A2dSlot* s = A2dSlotAt(slot);
    // Reports the marker last requested through the slot, not one read from the entity; after
    // A2dMgr_PlayToMarker the start marker is -1.
    return s != nullptr && s->handle != 0 ? s->startMarker : -1;
}

int32_t A2dMgr_GetEndMarker(int32_t slot) {
    const A2dSlot* s = A2dSlotAt(slot);
    return s != nullptr && s->handle != 0 ? s->endMarker : -1;
}

// Prefers the entity's position and falls back to the one A2dMgr_SetPosition stored in the slot,
// or to zeros outside the table. The third value is 0 in every case.
void A2dMgr_GetPosition(int32_t slot, float out[3]) {
    const A2dSlot* s = A2dSlotAt(slot);
    const float* position = s != nullptr && s->handle != 0 ? a2d::EntityGetPosition(s->handle) : nullptr;
    if (position != nullptr) {
        out[0] = position[0], out[1] = position[1];
    } else {
        out[0] = s != nullptr ? s->position[0] : 0.0f;
        out[1] = s != nullptr ? s->position[1] : 0.0f;
    }
    out[2] = 0.0f;
}

bool A2dMgr_GetPlacement(int32_t slot, AetPlacement* out) {
    // An empty slot is not filtered out here: handle 0 is passed on and that call's answer is
    // returned.
    return a2d::EntityGetLayerPlacement(A2dSlotHandle(slot), out);
}

void A2dMgr_SetFrame(int32_t slot, float frame) {
    if (const uint32_t handle = A2dSlotHandle(slot)) a2d::EntitySetFrame(handle, &frame);
}

void A2dMgr_SetStartFrame(int32_t slot, float frame) {
    if (const uint32_t handle = A2dSlotHandle(slot)) a2d::EntitySetStartFrame(handle, &frame);
}

void A2dMgr_PlayFrames(int32_t slot, float start, float end) {
    const uint32_t handle = A2dSlotHandle(slot);
    if (handle == 0) return;
    a2d::EntitySetStartFrame(handle, &start);
    a2d::EntitySetEndFrame(handle, &end);
    // The rewind comes last so that it acts on the new range, not the old one.
    a2d::EntityRewind(handle);
}

void A2dMgr_PlayTo(int32_t slot, float frame) {
    const uint32_t handle = A2dSlotHandle(slot);
    if (handle == 0) return;
    a2d::EntityPlayTo(handle, &frame);
    a2d::EntityRewind(handle);
}

void A2dMgr_PlayToMarker(int32_t slot, int32_t markerId) {
    A2dSlot* s = A2dSlotAt(slot);
    // Asking again for the current end marker does nothing, so a caller may repeat the request
    // every frame without disturbing playback. On a new slot the end marker is -1, so a request
    // for -1 is ignored too.
    if (s == nullptr || s->handle == 0 || markerId == s->endMarker) return;
    s->startMarker = -1;
    s->endMarker = markerId;
    a2d::EntityPlayToMarker(s->handle, markerId);
}

void A2dMgr_PlayMarkers(int32_t slot, int32_t startMarker, int32_t endMarker) {
    A2dSlot* s = A2dSlotAt(slot);
    // Only a repeat of both markers is skipped; changing either one sets the range and rewinds.
    if (s == nullptr || s->handle == 0 || (startMarker == s->startMarker && endMarker == s->endMarker)) return;
    s->startMarker = startMarker;
    s->endMarker = endMarker;
    a2d::EntitySetRangeByMarkers(s->handle, startMarker, endMarker);
    a2d::EntityRewind(s->handle);
}

void A2dMgr_Rewind(int32_t slot) {
    if (const uint32_t handle = A2dSlotHandle(slot)) a2d::EntityRewind(handle);
}

void A2dMgr_SetPause(int32_t slot, bool on) {
    if (const uint32_t handle = A2dSlotHandle(slot)) a2d::EntitySetPause(handle, on);
}

void A2dMgr_SetHidden(int32_t slot, bool on) {
    if (const uint32_t handle = A2dSlotHandle(slot)) a2d::EntitySetHidden(handle, on);
}

void A2dMgr_SetLoop(int32_t slot, bool on) {
    if (const uint32_t handle = A2dSlotHandle(slot)) a2d::EntitySetLoop(handle, on);
}

void A2dMgr_SetSpeed(int32_t slot, float speed) {
    if (const uint32_t handle = A2dSlotHandle(slot)) a2d::EntitySetSpeed(handle, &speed);
}

void A2dMgr_SetPriority(int32_t slot, int32_t priority) {
    if (const uint32_t handle = A2dSlotHandle(slot)) a2d::EntitySetPriority(handle, priority);
}

void A2dMgr_SetColor(int32_t slot, float r, float g, float b, float a) {
    const float rgba[4] = {r, g, b, a};
    if (const uint32_t handle = A2dSlotHandle(slot)) a2d::EntitySetColor(handle, rgba);
}

void A2dMgr_SetColorBytes(int32_t slot, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    // Only the low byte of each value counts: 255 gives 1.0, and 0x180 is read as 0x80, about
    // 0.502.
    A2dMgr_SetColor(slot, static_cast<float>(r & 0xFF) / 255.0f, static_cast<float>(g & 0xFF) / 255.0f,
                    static_cast<float>(b & 0xFF) / 255.0f, static_cast<float>(a & 0xFF) / 255.0f);
}

void A2dMgr_SetRotation(int32_t slot, float x, float y, float z) {
    const float xyz[3] = {x, y, z};
    if (const uint32_t handle = A2dSlotHandle(slot)) a2d::EntitySetRotation(handle, xyz);
}

void A2dMgr_SetPosition(int32_t slot, float x, float y, float z) {
    A2dSlot* s = A2dSlotAt(slot);
    if (s == nullptr) return;
    const float xyz[3] = {x, y, z};
    // With an entity the value goes there and the slot's copy is left alone. An empty slot keeps x
    // and y for its attached sprite and drops z.
    if (s->handle != 0) a2d::EntitySetPosition(s->handle, xyz);
    else s->position[0] = x, s->position[1] = y;
}

void A2dMgr_SetScale(int32_t slot, float x, float y, float z) {
    A2dSlot* s = A2dSlotAt(slot);
    if (s == nullptr) return;
    const float xyz[3] = {x, y, z};
    // Same split as in A2dMgr_SetPosition: the entity if there is one, otherwise the slot's own x
    // and y.
    if (s->handle != 0) a2d::EntitySetScale(s->handle, xyz);
    else s->scale[0] = x, s->scale[1] = y;
}

void A2dMgr_AttachSprite(int32_t slot, int32_t spriteId, uint32_t spriteFlags) {
    if (A2dSlot* s = A2dSlotAt(slot)) {
        // Needs no entity and draws nothing by itself; A2dMgr_Step queues the sprite until it is
        // replaced, detached with -1 or the slot is released.
        A2dSlotSetSprite(slot, spriteId);
        s->spriteFlags = spriteFlags;
    }
}

namespace {

// Queues one slot's sprite, at its entity's layer or at its own layout-12 position.
void A2dSlotStepSprite(A2dSlot* s) {
    int32_t layout = GetDisplayLayout();
    float x = s->position[0];
    float y = s->position[1];
    // The cast gives null when no task is found or it is of another type, and the sprite then uses
    // the slot's own position.
    auto* entity = s->handle != 0 ? dynamic_cast<a2d::aet::Entity*>(a2d::FindEntity(s->handle)) : nullptr;
    AetPlacement placement{};
    if (entity != nullptr && entity->GetLayer() != nullptr && a2d::EntityGetLayerPlacement(s->handle, &placement)) {
        // The layer's scale, anchor and opacity are copied back into the slot, so A2dMgr_GetSlot
        // shows where the sprite was last placed. Layout follows the placement, as the anchor is
        // not converted.
        s->scale[0] = placement.matrix.m[0], s->scale[1] = placement.matrix.m[5];
        s->position[0] = x = placement.anchor.x;
        s->position[1] = y = placement.anchor.y;
        s->opacity = placement.opacity;
        layout = placement.layout;
    } else if (layout != kA2dSlotPositionLayout) {
        LayoutPoint converted{};
        // Brings the stored position from layout 12 to the display's layout; when the display
        // already uses 12, this step is skipped.
        ConvertLayoutPosition(&converted, layout, LayoutPoint{x, y}, kA2dSlotPositionLayout);
        x = converted.x, y = converted.y;
    }
    SpriteParam param;
    param.id = static_cast<uint32_t>(s->sprite);
    param.translation = {x, y, 0.0f};
    param.scale = {s->scale[0], s->scale[1], 1.0f};
    // The byte is cut, not rounded: an opacity of 0.5 scales to 127.5 and gives 127.
    param.colour.a = AetColourByte(s->opacity);
    param.layout = layout;
    param.flags = s->spriteFlags;
    SprMgr_DrawSprite(&param, s->priority, 0, 0);
}

}  // namespace

void A2dMgr_Step() {
    for (int32_t word = 0; word < kA2dSpriteWords; ++word) {
        // Each pass clears the lowest set bit, so sprites are queued in rising slot order: bits 1
        // and 3 of word 2 visit slots 129 and 131. The loop works on a copy of the word.
        for (uint64_t bits = g_A2dSpriteSlots[word]; bits != 0; bits &= bits - 1)
            A2dSlotStepSprite(&g_A2dSlots[word * 64 + std::countr_zero(bits)]);
    }
}
