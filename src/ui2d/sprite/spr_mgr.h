// The sprite system's interface for the rest of the game: the database and its sets, and the
// sprites' records, texture entries, image overrides and display sizes. Every function takes
// database ids (see sprite_database.h) and answers null, false, 0 or nothing for an absent id,
// a set that is not loaded or a texture the set did not make.
#pragma once

#include <cstdint>

#include "ui2d/sprite/sprite_set.h"
#include "ui2d/sprite/texture_cache.h"

inline constexpr const char* kSpriteDatabasePath = "fs/sprite/sprdb.bin";

void SprMgr_LoadDatabase();
void SprMgr_UnloadAll();

bool SprMgr_RequestSet(uint32_t setId);
bool SprMgr_UpdateSetLoad(uint32_t setId);
bool SprMgr_IsSetLoaded(uint32_t setId);
void SprMgr_ReleaseSet(uint32_t setId);

const char* SprMgr_GetSetName(uint32_t setId);
const char* SprMgr_GetSetFileName(uint32_t setId);
const char* SprMgr_GetSetNameBySlot(uint32_t slot);
const char* SprMgr_GetSetFileNameBySlot(uint32_t slot);
uint32_t SprMgr_GetSetCount();
uint32_t SprMgr_GetSpriteCount(uint32_t setId);
uint32_t SprMgr_GetTextureCount(uint32_t setId);
const char* SprMgr_GetSpriteName(uint32_t spriteId);
const char* SprMgr_GetTextureName(uint32_t textureId);

const SpriteRecord* SprMgr_GetSpriteRecord(uint32_t spriteId);
// The entry the id draws with: a sprite's through its record's texture index, a texture's own.
TextureEntry* SprMgr_GetSprite(uint32_t id);
bool SprMgr_SetSpriteImage(uint32_t id, KaTexture* image);
void SprMgr_ResetSpriteImage(uint32_t id);
void SprMgr_GetSpriteSize(uint32_t id, uint32_t* width, uint32_t* height);
// (0, 0) ends the override.
void SprMgr_SetSpriteSize(uint32_t id, uint32_t width, uint32_t height);

// The set in a slot (null past the sets).
SpriteSet* SprMgr_GetSetBySlot(uint32_t slot);
