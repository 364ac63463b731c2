// The sprite draw queue's factories: each makes an entity from a parameter block for this frame
// and files it in the bucket of (layer + layerOffset) x 32 + priority; layer -1 is the default
// layer. A draw whose bucket lies outside the 3 x 32 buckets is refused with a message and its
// entity deleted.
#pragma once

#include <cstdint>

#include "ui2d/sprite/spr_draw_queue_services.h"
#include "ui2d/sprite/spr_entity.h"

// The screen record SprMgr_UpdateScreenSize keeps.
struct SprScreenRecord {
    int32_t layout;
    int32_t x, y;
    int32_t width, height;
};
const SprScreenRecord& SprMgr_GetScreenRecord();

// Takes ownership of the entity (null entries are queued and skipped).
void SprMgr_Enqueue(spr::Interface* entity, int32_t priority, int32_t layerOffset, int32_t layer);

void SprMgr_DrawSprite(const SpriteParam* param, int32_t priority, int32_t layerOffset, int32_t layer);
// Made without queueing (a mask for another block); the caller owns it until it is put in a
// block's mask field.
spr::Sprite::Entity* SprMgr_CreateSprite(const SpriteParam* param);
// The same from the block's entry instead of its id.
void SprMgr_DrawSpriteFromEntry(const SpriteParam* param, int32_t priority, int32_t layerOffset, int32_t layer);
spr::Sprite::Entity* SprMgr_CreateSpriteFromEntry(const SpriteParam* param);

void SprMgr_DrawQuad(const QuadParam* param, int32_t priority, int32_t layerOffset, int32_t layer);
void SprMgr_DrawQuadFromEntry(const QuadParam* param, int32_t priority, int32_t layerOffset, int32_t layer);
void SprMgr_DrawParticles(const ParticleParam* param, int32_t priority, int32_t layerOffset, int32_t layer);
void SprMgr_DrawParticlesFromEntry(const ParticleParam* param, int32_t priority, int32_t layerOffset, int32_t layer);
void SprMgr_DrawLine(const LineParam* param, int32_t priority, int32_t layerOffset, int32_t layer);
void SprMgr_DrawLines(const LineParam* param, int32_t priority, int32_t layerOffset, int32_t layer);
void SprMgr_DrawLineBox(const BoxParam* param, int32_t priority, int32_t layerOffset, int32_t layer);
void SprMgr_DrawRect(const BoxParam* param, int32_t priority, int32_t layerOffset, int32_t layer);

// The entities queued in a bucket (tests); null outside the buckets.
const std::vector<spr::Interface*>* SprMgr_GetBucket(int32_t layer, int32_t priority);
