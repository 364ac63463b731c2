#include "game/game_camera_matrix.h"

#include <cstring>

#include "scenegfx/camera/ka_camera.h"
#include "xw/math/xw_math_types.h"

static_assert(sizeof(D3DXMATRIX) == sizeof(KaMatrix));

D3DXMATRIX* GetCameraViewMatrix(D3DXMATRIX* out, KaCamera* camera) {
    std::memcpy(out, camera->GetViewMatrixPtr(), sizeof *out);
    return out;
}

D3DXMATRIX* MakeCameraProjectionMatrix(D3DXMATRIX* out, KaCamera* camera) {
    return D3DXMatrixPerspectiveFovRH(out, float(camera->GetFovy()) * XW_ANGLE_TO_RAD, camera->GetAspect(),
                                      camera->GetNear(), camera->GetFar());
}
