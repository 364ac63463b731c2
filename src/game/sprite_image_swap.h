// Giving one sprite the image of another: the screens' language captions and the ranking rows.
// Tests watch the swaps through an observer, which then takes them instead of the sprite manager.
#pragma once

#include <cstdint>

using SpriteImageSwapObserver = void (*)(uint32_t target, uint32_t source);
// Null restores the sprite manager.
void SpriteImageSwap_SetObserver(SpriteImageSwapObserver observer);

// The target sprite draws the source sprite's image (no image when the source has none).
void SpriteImageSwap(uint32_t target, uint32_t source);
