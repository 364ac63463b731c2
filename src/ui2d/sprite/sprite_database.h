// The sprite database: every sprite set with its sprites and textures by id and name.
//
// Ids: a sprite id is (setId << 17) | localId with localId < 0x10000; a texture id is
// (setId << 17) | localId with bit 16 of localId set. setId has 11 bits. A runtime handle is
// (slot << 17) | index, slot being the set's position in the file, index the item's position in
// the set's list.
//
// "sprdb.bin", little-endian u32 fields, offsets from the first byte of the file, names
// NUL-terminated at their offsets:
//   header       0 setCount, 4 setTableOffset
//   set entry    20 bytes each: 0 setId, 4 nameOffset, 8 fileNameOffset, 12 spriteListOffset,
//                16 textureListOffset
//   list header  0 count, 4 itemsOffset
//   item         8 bytes each: 0 localId, 4 nameOffset
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

inline constexpr uint32_t kSpriteIdShift = 17;
inline constexpr uint32_t kTextureIdBit = 0x10000;
inline constexpr uint32_t kSpriteLocalMask = 0x1FFFF;
inline constexpr uint32_t kSpriteSetIdLimit = 0x800;

// By set id: {localId, index}; by slot: {index, localId}. Lists are sorted by the first word.
struct SpriteItem {
    uint32_t first;
    uint32_t second;
    std::string name;
};

struct SpriteSetInfo {
    uint32_t first = 0;  // by set id: the slot; by slot: the set id
    std::string name;
    std::string fileName;
    std::vector<SpriteItem> sprites;
    uint32_t word = 0;
    std::vector<SpriteItem> textures;
};

struct SpriteDatabase {
    std::vector<std::pair<uint32_t, SpriteSetInfo>> bySetId;
    std::vector<std::pair<uint32_t, SpriteSetInfo>> bySlot;
    // Every id the by-id lists answer, ascending, with its runtime handle: what a draw asks each
    // frame, found in one small array instead of the set table and then the set's list (each
    // step of those searches a line of its own). Built by the parse.
    std::vector<std::pair<uint32_t, int32_t>> handleOfId;
};

// Builds the database from the file's bytes. Any fault (table, list or name outside the file,
// an id out of range) leaves it empty, reports why and answers false.
bool SpriteDatabase_Parse(const uint8_t* data, uint64_t size, SpriteDatabase* database);
void SpriteDatabase_Clear(SpriteDatabase* database);

// The database loaded by SprMgr_LoadDatabase.
SpriteDatabase& SpriteDatabase_Get();

const SpriteSetInfo* SpriteDatabase_FindBySetId(uint32_t setId);
const SpriteSetInfo* SpriteDatabase_FindBySlot(uint32_t slot);

int32_t SpriteDatabase_SlotOfSet(uint32_t setId);
int32_t SpriteDatabase_SetOfSlot(uint32_t slot);
int32_t SpriteDatabase_SpriteHandle(uint32_t spriteId);
int32_t SpriteDatabase_TextureHandle(uint32_t textureId);
int32_t SpriteDatabase_SpriteIdOfHandle(uint32_t handle);
int32_t SpriteDatabase_TextureIdOfHandle(uint32_t handle);
// Names by database id or by runtime handle; null when absent or of the other kind.
const char* SpriteDatabase_SpriteName(uint32_t spriteId);
const char* SpriteDatabase_TextureName(uint32_t textureId);
const char* SpriteDatabase_SpriteNameOfHandle(uint32_t handle);
const char* SpriteDatabase_TextureNameOfHandle(uint32_t handle);
