/*
 * Routes each image swap either to a single global observer or to the sprite manager, never to
 * both.
 */
#include "game/sprite_image_swap.h"

#include "ui2d/sprite/spr_mgr.h"

namespace {
SpriteImageSwapObserver g_SpriteImageSwapObserver = nullptr;
}  // namespace

void SpriteImageSwap_SetObserver(SpriteImageSwapObserver observer) { g_SpriteImageSwapObserver = observer; }

void SpriteImageSwap(uint32_t target, uint32_t source) {
    if (g_SpriteImageSwapObserver != nullptr) {
        g_SpriteImageSwapObserver(target, source);
        return;
    }
    TextureEntry* image = SprMgr_GetSprite(source);
    // A source without a sprite entry passes a null texture on, so the target does not keep its
    // former image.
    SprMgr_SetSpriteImage(target, image != nullptr ? image->texture : nullptr);
}
