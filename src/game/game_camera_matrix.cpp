/*
 * Gives the rest of the game a scene camera's matrices and vectors in D3DX form. The view matrix
 * is copied whole, while the projection is computed anew from the camera's lens values on each
 * call.
 */
#include "game/game_camera_matrix.h"

#include <cstring>

#include "scenegfx/camera/ka_camera.h"
#include "xw/math/xw_math_types.h"

// The view matrix is copied as raw bytes, so a difference in size has to stop the build.
static_assert(sizeof(D3DXMATRIX) == sizeof(KaMatrix));

D3DXMATRIX* GetCameraViewMatrix(D3DXMATRIX* out, KaCamera* camera) {
    std::memcpy(out, camera->GetViewMatrixPtr(), sizeof *out);
    return out;
}

D3DXMATRIX* MakeCameraProjectionMatrix(D3DXMATRIX* out, KaCamera* camera) {
    // D3DX expects radians, so the camera's angle is scaled first.
    return D3DXMatrixPerspectiveFovRH(out, float(camera->GetFovy()) * XW_ANGLE_TO_RAD, camera->GetAspect(),
                                      camera->GetNear(), camera->GetFar());
}

namespace {

float* CopyThree(float out[3], const KaVector* v) {
    out[0] = v->x;
    out[1] = v->y;
    out[2] = v->z;
    return out;
}

}  // namespace

float* CameraGetVectorA(float out[3], KaCamera* camera) {
    return CopyThree(out, camera->GetPositionPtr());
}

float* CameraGetVectorB(float out[3], KaCamera* camera) {
    return CopyThree(out, camera->GetTargetPtr());
}

float* CameraGetVectorC(float out[3], KaCamera* camera) {
    return CopyThree(out, camera->GetUpVectorPtr());
}
