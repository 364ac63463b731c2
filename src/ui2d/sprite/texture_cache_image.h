// The cache's use of the scene layer's texture lists: one made from image bytes and usable at
// once, its first unit's size, and its release.
#pragma once

#include <cstdint>

class KaTexture;

// Null (with a message) when the bytes make no texture; width and height are 0 then.
KaTexture* TextureCacheImage_Create(const void* image, uint32_t size, uint32_t* width, uint32_t* height);
// Null is ignored.
void TextureCacheImage_Release(KaTexture* texture);
