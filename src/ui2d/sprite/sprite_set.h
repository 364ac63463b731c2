// One sprite set: its database info, its archive's two members while they load, the sprite
// records copied out of "sprite.bin" and the texture entries made from "texture.farc".
//
// "sprite.bin", little-endian u32 fields:
//   0 (not read), 4 spriteCount, 8 tableOffset; at tableOffset spriteCount offsets (from the
//   start of sprite.bin), each to one 48-byte SpriteRecord.
// "texture.farc": a farc archive whose n-th member is the image of the set's n-th texture.
#pragma once

#include <cstdint>
#include <vector>

#include "ui2d/file/ui2d_file.h"
#include "ui2d/sprite/sprite_database.h"

struct TextureEntry;

struct SpriteRecord {
    uint32_t textureIndex;  // 0: position in the set's texture list
    uint32_t unused[6];     // 4
    float x;                // 28, in texture pixels
    float y;                // 32
    float width;            // 36
    float height;           // 40
    uint32_t tail;          // 44
};
static_assert(sizeof(SpriteRecord) == 48);

inline constexpr const char* kSpriteFolder = "fs/sprite/";

// Reads the records of a sprite.bin image; false (with a message, records empty) when its table
// or a record lies outside it.
bool SpriteSet_ParseSprites(const uint8_t* data, uint64_t size, std::vector<SpriteRecord>* records);

class SpriteSet {
public:
    void Bind(const SpriteSetInfo* info) { m_Info = info; }
    const SpriteSetInfo* Info() const { return m_Info; }

    // Takes a reference; the first one requests the archive. False for a further reference.
    bool RequestLoad();
    // One polling step; true while loading.
    bool UpdateLoad();
    bool IsLoaded() const { return m_SpritesLoaded && m_TexturesLoaded; }
    // Drops a reference; the last one empties the set and releases its textures.
    void Release();
    // Empties the set whatever its count.
    void Clear();

    // Null unless loaded or past the records (entries).
    const SpriteRecord* GetSpriteRecord(uint32_t index) const;
    TextureEntry* GetTextureEntry(uint32_t index) const;
    uint32_t RefCount() const { return m_RefCount; }
    const std::vector<SpriteRecord>& Sprites() const { return m_Sprites; }
    const std::vector<TextureEntry*>& Textures() const { return m_Textures; }

private:
    void TakeSprites();
    void TakeTextures();

    const SpriteSetInfo* m_Info = nullptr;
    File m_SpriteFile;
    bool m_SpritesLoaded = false;
    File m_TextureFile;
    bool m_TexturesLoaded = false;
    std::vector<SpriteRecord> m_Sprites;
    std::vector<TextureEntry*> m_Textures;
    uint32_t m_RefCount = 0;
};
