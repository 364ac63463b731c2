#include "ui2d/sprite/spr_draw_queue_services.h"

namespace {
int32_t g_DefaultLayer = 0;
}  // namespace

void SprMgr_SetDefaultLayer(int32_t layer) {
    g_DefaultLayer = layer;
}

int32_t SprMgr_GetDefaultLayer() {
    return g_DefaultLayer;
}
void SprMgr_UpdateScreenSize() {}
