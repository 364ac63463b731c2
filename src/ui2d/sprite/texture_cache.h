// Textures shared between sprite sets, keyed by a 32-bit key and counted by reference. The top
// four bits of a key pick one of four byte counters (keys stay below 0x40000000); set textures
// use (1 << 28) | (setId << 17) | localId.
#pragma once

#include <cstdint>

class KaTexture;
class IDirect3DSurface9;
struct RECT;

struct TextureEntry {
    KaTexture* texture;
    uint32_t refCount;
    uint32_t key;
    uint32_t displayWidth;  // both nonzero: drawn at this size
    uint32_t displayHeight;
    uint32_t width;  // of the texture's first unit; 0 when it has none
    uint32_t height;
    uint32_t reserved0;
    uint32_t format;  // Direct3D format code; 0 for entries made from image data
    uint32_t byteSize;
    uint32_t reserved1;
    KaTexture* overrideTexture;
    uint8_t overridden;  // 1 while overrideTexture is drawn instead
};

// Current and peak bytes; adding lifts the peak, subtracting lowers the current only.
struct TextureByteCounter {
    uint32_t current;
    uint32_t peak;
};

inline constexpr uint32_t kTextureCacheCategories = 4;

void TextureCache_Create();
void TextureCache_Destroy();
bool TextureCache_Exists();

// A new key gets a zeroed entry with one reference; an existing one another reference. Null
// without a cache.
TextureEntry* TextureCache_Acquire(uint32_t key);
// Makes the entry's texture from the image bytes, which need not outlive the call; a shared
// entry is returned unchanged.
TextureEntry* TextureCache_LoadImage(uint32_t key, const void* image, uint32_t size);
TextureEntry* TextureCache_CreateFromSize(uint32_t key, uint32_t format, uint32_t width, uint32_t height);
void TextureCache_Release(TextureEntry* entry);
TextureEntry* TextureCache_Find(uint32_t key);
void TextureCache_GetTotals(uint32_t* current, uint32_t* peak);
void TextureCache_GetCounter(uint32_t category, uint32_t* current, uint32_t* peak);
// Neighbouring keys in key order, wrapping; -1 for an empty cache.
int32_t TextureCache_NextKey(uint32_t key);
int32_t TextureCache_PrevKey(uint32_t key);

const char* TextureFormatName(uint32_t format);
// Bytes counted for a texture of this format and size.
uint32_t TextureFormatByteSize(uint32_t format, uint32_t width, uint32_t height);

// Loads width x height pixels of the format into the surface's rectangle; 0, or -1 when the
// load fails.
int32_t TextureCache_CopyPixels(IDirect3DSurface9* surface, uint32_t format, uint32_t width, uint32_t height,
                                const void* pixels, const RECT* destination);
