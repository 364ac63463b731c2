/*
 * Makes and destroys the frame buffers that post effects draw into. CreateTarget builds two
 * matching surfaces and wraps them, and DestroyTarget gives back what it made, so the two belong
 * in pairs.
 */
#include "scenegfx/post/ka_post_targets.h"

#include "scenegfx/fbo/ka_fbo_frame_buffer.h"
#include "scenegfx/texture/ka_texture.h"
#include "xw/texture/xw_texture.h"

namespace {

// A constructed surface can still be unusable, so both its failure flag and its texture are
// checked before it is handed out.
KaTextureSurface* CreatePostSurface(int32_t width, int32_t height, uint32_t kind) {
    if (width <= 0 || height <= 0) return nullptr;
    auto* surface = new KaTextureSurface(width, height, kind, nullptr, 0);
    if ((surface->GetFlags() & VO_FLAG_FAILED) != 0 || xwGetRecordTexture(surface->GetRecord()) == nullptr) {
        surface->Release();
        return nullptr;
    }
    return surface;
}

void ReleasePostSurface(KaTextureSurface* surface) {
    if (surface != nullptr) surface->Release();
}

}  // namespace

namespace kapost {

KaFBOFrameBuffer* CreateTarget(int32_t width, int32_t height, uint32_t kind) {
    KaTextureSurface* colour = CreatePostSurface(width, height, kind);
    KaTextureSurface* resolve = CreatePostSurface(width, height, kind);
    // Both surfaces are attempted before this test, so one branch covers either failure; the null
    // one is skipped on release.
    if (colour == nullptr || resolve == nullptr) {
        ReleasePostSurface(colour);
        ReleasePostSurface(resolve);
        return nullptr;
    }
    return new KaFBOFrameBuffer(colour, nullptr, 0, resolve);
}

void DestroyTarget(KaFBOFrameBuffer* target) {
    if (target == nullptr) return;
    // The surface pointers are read before the delete, since the target cannot be asked for them
    // afterwards.
    KaTextureSurface* colour = target->GetColourSurface();
    KaTextureSurface* resolve = target->GetResolveSurface();
    delete target;
    ReleasePostSurface(colour);
    ReleasePostSurface(resolve);
}

}  // namespace kapost
