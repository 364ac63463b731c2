// Texture records: creation (empty, from DDS file data, from the library's raw images), release,
// texture lists, and binding a record or a list entry to a sampler stage with its filters.
// Render thread only.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9_device.h"
#include "xw/texture/xw_texture_record.h"

// 1, or -1 when the device refuses. Stores the user values and the filter modes first.
int32_t xwCreateTexture(XwTexture* record, uint32_t width, uint32_t height, uint32_t levels, DWORD usage,
                        D3DFORMAT format, D3DPOOL pool, uint32_t minMode, uint32_t magMode, uint32_t u1,
                        uint32_t u2, uint32_t u3);
// Usage 0 and the default pool.
int32_t xwCreateTextureFromMemory(XwTexture* record, const void* data, uint32_t minMode, uint32_t magMode,
                                  uint32_t u1, uint32_t u2, uint32_t u3, uint32_t dataSize);
// A record with a format word of 0 takes data as a DDS file; otherwise data is a raw image of
// dataSize bytes that gets a DDS header first (xw_image_header.h). 1 or -1; on success width and
// height are those of level 0.
int32_t xwCreateTextureFromMemoryEx(XwTexture* record, const void* data, uint32_t minMode, uint32_t magMode,
                                    uint32_t u1, uint32_t u2, uint32_t u3, uint32_t dataSize, DWORD usage,
                                    D3DPOOL pool);
// The raw-image path for an image the program built itself (its size follows from the record).
int32_t xwCreateTextureFromImage(XwTexture* record, const void* image, uint32_t minMode, uint32_t magMode,
                                 uint32_t u1, uint32_t u2, uint32_t u3);
// Releases the texture; U1 := -1, U2, U3 and the Direct3D filters := 0. The id stays, so a
// record must be released once only (a dead id is ignored).
int32_t xwReleaseTexture(XwTexture* record);
// The live texture of a record, or null.
IDirect3DTexture9* xwGetRecordTexture(const XwTexture* record);

uint32_t xwGetTextureListSize(int32_t count);
// Lays the list out at memory (which must lie in the arena): zeroed entries, the first entry's
// U1 := -1.
void xwInitTextureList(XwTextureList** out, int32_t count, void* memory);
// The effect runtime's material work is a texture list of one record per model texture.
inline uint32_t xwGetMaterialWorkSize(int32_t count) { return xwGetTextureListSize(count); }
inline void xwInitMaterialWork(XwTextureList** out, int32_t count, void* memory) { xwInitTextureList(out, count, memory); }
int32_t xwSetCurrentTextureList(XwTextureList* list);
inline int32_t xwSetMaterialWork(XwTextureList* list) { return xwSetCurrentTextureList(list); }
int32_t xwGetCurrentTextureList(XwTextureList** out);
// Called before a list's memory is freed: a current list that is this one is cleared, so a later
// draw without a list of its own binds nothing instead of the freed entries.
void xwForgetTextureList(const XwTextureList* list);

// -1 for a stage above 15, else 1; null unbinds the stage.
int32_t xwBindTexture(DWORD stage, const XwTexture* record);
void xwBindTextureListEntry(DWORD stage, XwTextureList* list, int32_t index);
void xwBindCurrentTextureListEntry(DWORD stage, int32_t index);

// The table-driven mapping (minification modes 0..17, magnification 0..3; others are ignored).
void xwApplyFilterModes(DWORD stage, uint32_t minMode, uint32_t magMode);
// The record mapping (minification 0..11, others point; magnification 0..2, others unchanged).
void xwSetTextureFilterModes(XwTexture* record, uint32_t minMode, uint32_t magMode);
void xwApplyTextureFilters(DWORD stage, const XwTexture* record);
int32_t xwSetFilterLock(int32_t on);
void xwSetTextureWrap(DWORD stage, DWORD uMode, DWORD vMode);
void xwSetTextureLodBias(DWORD stage, DWORD bias);
void xwSetTextureMaxMipLevel(DWORD stage, DWORD level);
