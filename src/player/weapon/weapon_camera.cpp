/*
 * Fetches the game camera from the camera table and gives weapon code its view matrix with the
 * inverse.
 */
#include "player/weapon/weapon_camera.h"

#include "player/weapon/weapon_matrix.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"

KaCamera* WeaponCamera_Get() {
    return CameraTable_GetCamera(kWeaponGameCameraSlot);
}

bool WeaponCamera_GetView(D3DXMATRIX* view, D3DXMATRIX* inverse) {
    // Both outputs are set first, so a caller gets identity matrices when there is no camera.
    D3DXMatrixIdentity(view);
    D3DXMatrixIdentity(inverse);
    KaCamera* camera = WeaponCamera_Get();
    if (camera == nullptr) return false;
    KaMatrix kaView;
    camera->GetViewMatrix(&kaView);
    *view = WeaponToD3DX(kaView);
    D3DXMatrixInverse(inverse, nullptr, view);
    return true;
}
