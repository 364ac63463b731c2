#include "scenegfx/texture/ka_texture_system.h"

#include "scenegfx/ka_report_error.h"
#include "scenegfx/system/ka_system.h"

namespace {
struct TextureSystemGlobals {
    int32_t unitLimit = 10;
    int32_t unitCount = 0;
    VoHeap* heap = nullptr;
    bool exists = false;
};
TextureSystemGlobals g_textures;
}  // namespace

void KaTextureSystemResetGlobals() {
    g_textures = TextureSystemGlobals{};
}

int32_t KaTextureSystemStart(VoHeap* heap, int32_t param) {
    (void)param;
    if (g_textures.exists) {
        KaReportError(3, 22);
        return 0;
    }
    g_textures.heap = heap;
    g_textures.exists = true;
    return 1;
}

int32_t KaTextureSystemEnd() {
    if (!g_textures.exists) {
        KaReportError(3, 24);
        return 0;
    }
    g_textures = TextureSystemGlobals{};
    KaSetTextureVariantSwitch(0);
    return 1;
}

int32_t KaTextureSystemExists() {
    return g_textures.exists ? 1 : 0;
}
