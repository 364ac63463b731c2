/*
 * Passes point projections to an installed projector function once the slot and the output
 * pointers have been checked. Without a projector a projection reports false and writes nothing.
 */
#include "scene/camera/cam_screen_table_services.h"

bool CamScreenTable_Create() {
    return false;
}

void CamScreenTable_Destroy() {}

void CameraTable_BindChannel(KaEnv*, int32_t) {}
KaCamera* CameraTable_GetCamera(int32_t) { return nullptr; }
void RegisterCameraMotions() {}
namespace {
CameraTableProjector g_CameraTableProjector = nullptr;
// Inclusive: slot 66 is accepted and 67 refused, which matches the 67 slots counted from 0.
constexpr int32_t kCameraTableLastSlot = 66;
}  // namespace

void CameraTable_SetProjector(CameraTableProjector projector) {
    g_CameraTableProjector = projector;
}

bool CameraTable_ProjectPoint(int32_t slot, const D3DXVECTOR4& world, D3DXVECTOR4* screen, int32_t* width,
                              int32_t* height) {
    if (g_CameraTableProjector == nullptr || slot < 0 || slot > kCameraTableLastSlot) return false;
    if (screen == nullptr || width == nullptr || height == nullptr) return false;
    return g_CameraTableProjector(slot, world, screen, width, height);
}
