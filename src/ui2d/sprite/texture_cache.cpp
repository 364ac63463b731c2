#include "ui2d/sprite/texture_cache.h"

#include <cstring>
#include <map>

#include "platform/d3d9/d3d9_texture_load.h"
#include "platform/d3d9/d3dx_surface_load.h"
#include "ui2d/sprite/texture_cache_image.h"

namespace {

struct TextureCache {
    std::map<uint32_t, TextureEntry> entries;
    TextureByteCounter total{};
    TextureByteCounter categories[kTextureCacheCategories]{};
};

TextureCache* g_cache = nullptr;

constexpr uint32_t FourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
           (uint32_t(uint8_t(d)) << 24);
}

void Add(TextureByteCounter* counter, uint32_t bytes) {
    counter->current += bytes;
    if (counter->current > counter->peak) counter->peak = counter->current;
}

void Subtract(TextureByteCounter* counter, uint32_t bytes) {
    counter->current -= bytes;
}

TextureByteCounter* CategoryOf(uint32_t key) {
    const uint32_t category = key >> 28;
    return category < kTextureCacheCategories ? &g_cache->categories[category] : nullptr;
}

void Account(TextureEntry* entry) {
    entry->byteSize = TextureFormatByteSize(entry->format, entry->width, entry->height);
    Add(&g_cache->total, entry->byteSize);
    if (TextureByteCounter* category = CategoryOf(entry->key)) Add(category, entry->byteSize);
}

}  // namespace

uint32_t TextureFormatByteSize(uint32_t format, uint32_t width, uint32_t height) {
    switch (format) {
        case 21:
            return width * height * 4;
        case 25:
        case 26:
            return width * height * 2;
        case FourCC('D', 'X', 'T', '2'):
        case FourCC('D', 'X', 'T', '3'):
        case FourCC('D', 'X', 'T', '4'):
        case FourCC('D', 'X', 'T', '5'):
            return ((width < 4 ? 4 : width) * (height < 4 ? 4 : height)) & 0x7FFFFFF;
        default:
            return 0;
    }
}

const char* TextureFormatName(uint32_t format) {
    switch (format) {
        case 21:
            return "A8R8G8B8";
        case 25:
            return "A1R5G5B5";
        case 26:
            return "A4R4G4B4";
        case FourCC('D', 'X', 'T', '2'):
            return "DXT2";
        case FourCC('D', 'X', 'T', '3'):
            return "DXT3";
        case FourCC('D', 'X', 'T', '4'):
            return "DXT4";
        case FourCC('D', 'X', 'T', '5'):
            return "DXT5";
        default:
            return "UNKNOWN";
    }
}

void TextureCache_Create() {
    if (g_cache == nullptr) g_cache = new TextureCache;
}

void TextureCache_Destroy() {
    if (g_cache == nullptr) return;
    for (auto& [key, entry] : g_cache->entries) TextureCacheImage_Release(entry.texture);
    delete g_cache;
    g_cache = nullptr;
}

bool TextureCache_Exists() {
    return g_cache != nullptr;
}

TextureEntry* TextureCache_Acquire(uint32_t key) {
    if (g_cache == nullptr) return nullptr;
    auto [it, inserted] = g_cache->entries.try_emplace(key);
    TextureEntry& entry = it->second;
    if (inserted) {
        std::memset(&entry, 0, sizeof(entry));
        entry.key = key;
        entry.refCount = 1;
    } else {
        ++entry.refCount;
    }
    return &entry;
}

TextureEntry* TextureCache_LoadImage(uint32_t key, const void* image, uint32_t size) {
    TextureEntry* entry = TextureCache_Acquire(key);
    if (entry == nullptr || entry->refCount > 1) return entry;
    entry->texture = TextureCacheImage_Create(image, size, &entry->width, &entry->height);
    Account(entry);
    return entry;
}

TextureEntry* TextureCache_CreateFromSize(uint32_t key, uint32_t format, uint32_t width, uint32_t height) {
    TextureEntry* entry = TextureCache_Acquire(key);
    if (entry == nullptr || entry->refCount > 1) return entry;
    entry->width = width;
    entry->height = height;
    entry->format = format;
    Account(entry);
    return entry;
}

void TextureCache_Release(TextureEntry* entry) {
    if (entry == nullptr || g_cache == nullptr) return;
    if (--entry->refCount != 0) return;
    TextureCacheImage_Release(entry->texture);
    Subtract(&g_cache->total, entry->byteSize);
    if (TextureByteCounter* category = CategoryOf(entry->key)) Subtract(category, entry->byteSize);
    g_cache->entries.erase(entry->key);
}

TextureEntry* TextureCache_Find(uint32_t key) {
    if (g_cache == nullptr) return nullptr;
    auto it = g_cache->entries.find(key);
    return it == g_cache->entries.end() ? nullptr : &it->second;
}

void TextureCache_GetTotals(uint32_t* current, uint32_t* peak) {
    const TextureByteCounter counter = g_cache != nullptr ? g_cache->total : TextureByteCounter{};
    if (current != nullptr) *current = counter.current;
    if (peak != nullptr) *peak = counter.peak;
}

void TextureCache_GetCounter(uint32_t category, uint32_t* current, uint32_t* peak) {
    TextureByteCounter counter{};
    if (g_cache != nullptr && category < kTextureCacheCategories) counter = g_cache->categories[category];
    if (current != nullptr) *current = counter.current;
    if (peak != nullptr) *peak = counter.peak;
}

int32_t TextureCache_NextKey(uint32_t key) {
    if (g_cache == nullptr || g_cache->entries.empty()) return -1;
    auto it = g_cache->entries.upper_bound(key);
    if (it == g_cache->entries.end()) it = g_cache->entries.begin();
    return static_cast<int32_t>(it->first);
}

int32_t TextureCache_PrevKey(uint32_t key) {
    if (g_cache == nullptr || g_cache->entries.empty()) return -1;
    auto it = g_cache->entries.lower_bound(key);
    if (it == g_cache->entries.begin()) it = g_cache->entries.end();
    return static_cast<int32_t>(std::prev(it)->first);
}

int32_t TextureCache_CopyPixels(IDirect3DSurface9* surface, uint32_t format, uint32_t width, uint32_t height,
                                const void* pixels, const RECT* destination) {
    uint32_t bytesPerPixel = 0;
    switch (format) {
        case 21:
        case FourCC('D', 'X', 'T', '2'):
        case FourCC('D', 'X', 'T', '3'):
        case FourCC('D', 'X', 'T', '4'):
        case FourCC('D', 'X', 'T', '5'):
            bytesPerPixel = 4;
            break;
        case 25:
        case 26:
            bytesPerPixel = 2;
            break;
        default:
            break;
    }
    const RECT source{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    const HRESULT result =
        D3DXLoadSurfaceFromMemory(surface, nullptr, destination, pixels, static_cast<D3DFORMAT>(format),
                                  width * bytesPerPixel, nullptr, &source, D3DX_DEFAULT, 0);
    return SUCCEEDED(result) ? 0 : -1;
}
