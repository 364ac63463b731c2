// Whole-file reads for the effect runtime, with a data-folder prefix or without one, and the
// loader of the texture files a model's texture-file list names (each into a texture record of
// the graphics library). Files open through the runtime environment's file server.
#pragma once

#include <cstddef>
#include <cstdint>

struct XwTexture;
struct XwTextureList;
struct XwTextureListChunk;
struct XwTextureListEntry;

// Texture-file entry flags beside the graphics library's own (filter modes, user values).
inline constexpr uint32_t QMX_TEXTURE_FILE_PRESET = 0x100;  // the entry carries a texture already

// The prefixes are copied (at most 255 bytes; a longer text is refused and the prefix kept).
int32_t QmxSetDataFolder(const char* folder);
int32_t QmxSetTextureFolder(const char* folder);
// The size of data folder + name; 0 when it cannot be opened.
uint32_t QmxGetDataFileSize(const char* name);
// Reads the whole file into buffer; the bytes read, or -1 when it cannot be read or is larger
// than capacity.
int32_t QmxReadDataFile(const char* name, void* buffer, uint32_t capacity);
uint32_t QmxGetFileSize(const char* path);
int32_t QmxReadFile(const char* path, void* buffer, uint32_t capacity);

// The name an entry's word 4 refers to: a zero-terminated text inside [image, image + size).
const char* QmxTextureEntryName(const XwTextureListEntry* entry, const void* image, size_t size);

// One texture file into a record: 1 or the creation's result; -1 when the file cannot be read
// or its image does not lie inside it. image/size bound the entry's name.
int32_t QmxLoadTextureFile(XwTexture* record, const XwTextureListEntry* entry, const void* image, size_t size);
// Each record of the list from the file list's entry of the same index (the shorter count of
// the two), stopping at the first negative result, which is returned; else 1.
int32_t QmxLoadTextureFiles(XwTextureList* list, const XwTextureListChunk* files, const void* image, size_t size);
// Releases the texture of every record whose flag word (offset 72) has bit 0, stopping at the
// first negative result; 1 otherwise.
int32_t QmxReleaseTextureFiles(XwTextureList* list);
