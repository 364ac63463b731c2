// The chunked container of the graphics library's model (".zxo") and motion (".zxm") files, of
// their camera and light data and of light-list containers. Little-endian 32-bit words:
//
//   info chunk   0 tag "XZIF" ("XLIF" for a light list)  4 size  8 data-chunk count
//               12 data base: container offset of the first data chunk  16 not read
//               20 container offset of the relocation chunk
//   data chunks  0 tag  4 size (bytes after the size word)  8 payload offset from the data base
//               12.. payload header of the kind; the next chunk at chunk + 8 + size
//   relocation   0 tag (not read)  4 size  8 entry count n  12 not read
//               16 n words: data-base offset of a field holding a data-base offset (low two
//                  bits ignored)
//   end chunk    "XEND", 16 bytes
//
// Relocation adds the data base's arena offset to every listed field once, turning the field
// into a Ptr32. It is not idempotent: each copy of a container is relocated exactly once.
// The unchecked functions trust the container (images the program built itself); loaders of
// outside data use the checked forms, which validate the image first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/base/vo_base.h"

struct XwObject;
struct XwTextureListChunk;

inline constexpr uint32_t KA_XW_TAG_XZIF = VoMakeTag("XZIF");
inline constexpr uint32_t KA_XW_TAG_XLIF = VoMakeTag("XLIF");
inline constexpr uint32_t KA_XW_TAG_XEND = VoMakeTag("XEND");
inline constexpr uint32_t KA_XW_TAG_XZOB = VoMakeTag("XZOB");
inline constexpr uint32_t KA_XW_TAG_XZTL = VoMakeTag("XZTL");
inline constexpr uint32_t KA_XW_TAG_XZCA = VoMakeTag("XZCA");
inline constexpr uint32_t KA_XW_TAG_XZMC = VoMakeTag("XZMC");
inline constexpr uint32_t KA_XW_TAG_XZLI = VoMakeTag("XZLI");
inline constexpr uint32_t KA_XW_TAG_XZML = VoMakeTag("XZML");
inline constexpr uint32_t KA_XW_TAG_XZMO = VoMakeTag("XZMO");
inline constexpr uint32_t KA_XW_TAG_XZMA = VoMakeTag("XZMA");
inline constexpr uint32_t KA_XW_TAG_XLMT = VoMakeTag("XLMT");

// Distance from the start to the "XEND" chunk plus 16, walking the chunks by their size words.
int32_t KaXwContainerSize(const void* container);
// Writes the chunk count and the data base (either may be null), then applies the relocation.
void KaXwRelocate(void* container, int32_t* count, void** dataBase);
// Relocates and returns the payload of the first data chunk.
void* KaXwRelocateFirst(void* container);
// Each lookup clears the requested outputs, relocates, then walks at most count data chunks up to
// "XEND". Outputs may be null; results not found stay null.
void KaXwFindObject(XwObject** object, XwTextureListChunk** textureList, void* container);
void KaXwFindCamera(void** camera, void** cameraMotion, void* container);
void KaXwFindLight(void** light, void** lightMotion, void* container);
// The first "XZMA", "XZMC", "XZML" or "XZMO" chunk; without an output nothing is relocated.
void KaXwFindMotion(void** motion, void* container);
// The last "XLMT" payload of a light-list container, without relocating.
void KaXwFindLightMotionList(void** list, const void* container);

// Checks a container image of `size` bytes before its one relocation: any info tag; the chunk
// walk reaching "XEND" inside the image; every chunk the lookups visit inside it with its payload
// offset inside the data part; the relocation table inside the image; every listed field inside
// the data part, clear of the chunk headers, listed once, and holding a target inside the data
// part. Prints what is wrong and returns 0; 1 when the lookups may run.
int32_t KaXwValidate(const void* container, size_t size);

// KaXwValidate, then the lookup. On rejection the outputs stay null and 0 is returned, so the
// owner reports its own failure. The object lookup also checks the relocated object and texture
// list against the image.
int32_t KaXwFindObjectChecked(XwObject** object, XwTextureListChunk** textureList, void* container,
                              size_t size);
int32_t KaXwFindCameraChecked(void** camera, void** cameraMotion, void* container, size_t size);
int32_t KaXwFindLightChecked(void** light, void** lightMotion, void* container, size_t size);
int32_t KaXwFindMotionChecked(void** motion, void* container, size_t size);
// Null when the image is rejected.
void* KaXwRelocateFirstChecked(void* container, size_t size);
