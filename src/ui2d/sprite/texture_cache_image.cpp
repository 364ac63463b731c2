#include "ui2d/sprite/texture_cache_image.h"

#include "framework/base/vo_debug.h"
#include "platform/d3d9/d3d9_texture_source.h"
#include "scenegfx/texture/ka_texture.h"
#include "scenegfx/texture/ka_texture_system.h"
#include "scenegfx/texture/ka_texture_unit.h"

namespace {

// Every pending unit of the list is finished now: the image bytes belong to a file buffer that
// is released right after. Units queued before ours are finished on the way.
void FinishUploads(const KaTexture* texture) {
    constexpr int32_t kGuard = 4096;
    for (int32_t i = 0; i < texture->GetCount(); ++i) {
        const KaTextureUnit* unit = texture->GetUnit(i);
        for (int32_t step = 0; unit != nullptr && unit->IsPending() && step < kGuard; ++step) {
            if (KaTextureSystem_FinishOnePending() == 0) return;
        }
    }
}

}  // namespace

KaTexture* TextureCacheImage_Create(const void* image, uint32_t size, uint32_t* width, uint32_t* height) {
    *width = *height = 0;
    auto* texture = new KaTexture(image, size);
    if (texture->IsFailed()) {
        VoPrintError("TextureCache: image of %u bytes makes no texture%s\n", size,
                     d3d9::TextureSourceSuffix().c_str());
        texture->Release();
        return nullptr;
    }
    FinishUploads(texture);
    if (const KaTextureUnit* first = texture->GetUnit(0)) {
        *width = static_cast<uint32_t>(first->GetWidth());
        *height = static_cast<uint32_t>(first->GetHeight());
    }
    return texture;
}

void TextureCacheImage_Release(KaTexture* texture) {
    if (texture != nullptr) texture->Release();
}
