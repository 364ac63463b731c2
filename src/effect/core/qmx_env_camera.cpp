// The environment's camera: the current camera on the camera stack, its matrices copied into the
// environment, and the conversions between world points and screen positions.
#include <cmath>

#include "effect/core/qmx_camera.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_math.h"
#include "effect/core/draw/qmx_directx_device.h"

namespace {

// Treats the point as a row vector with w taken as 1, so the translation sits in row 3: (1, 2, 3)
// with no rotation and a row 3 of (10, 0, 0) gives (11, 2, 3). There is no perspective divide, so
// it suits view matrices and their inverses but not a projection.
QmxVector TransformPoint(const QmxVector& p, const QmxMatrix& m) {
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2], 1.0f};
}

// General inverse by cofactors; false (out untouched) for a singular matrix.
bool InvertMatrix(const QmxMatrix& in, QmxMatrix* out) {
    // Reads the matrix as sixteen floats row by row, so a[4] is m[1][0] and a[12] is m[3][0].
    const float* a = &in.m[0][0];
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // The cofactors are already stored transposed, so the first row of the input times the first
    // column of inv, entries 0, 4, 8 and 12, gives the determinant.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // Only an exact zero, an infinity or a NaN is refused; a nearly singular matrix passes and
    // gives very large entries.
    if (det == 0.0f || !std::isfinite(det)) return false;
    float* o = &out->m[0][0];
    for (int i = 0; i < 16; ++i) o[i] = inv[i] / det;
    return true;
}

}  // namespace

// Does the same copying as SetCamera but without QmxApplyCamera, for callers that want only the
// environment's matrices to change.
void QmxEnv::CopyCameraMatrices(QmxCameraRecord* camera) {
    if (camera == nullptr || m_CurrentCamera == nullptr) return;
    m_CurrentCamera->CopyFrom(*camera);
    m_ViewMatrix = *m_CurrentCamera->GetViewMatrix();
    m_ProjectionMatrix = *m_CurrentCamera->GetProjectionMatrix();
}

// Copies the caller's record into the current stack level, so later changes to the caller's record
// have no effect here. The projection pointer is returned even when nothing was set, so it does
// not signal success.
QmxMatrix* QmxEnv::SetCamera(QmxCameraRecord* camera) {
    if (camera == nullptr || m_CurrentCamera == nullptr) return &m_ProjectionMatrix;
    m_CurrentCamera->CopyFrom(*camera);
    // Runs before the matrices are read, so whatever it changes in the record is included in the
    // copies below.
    QmxApplyCamera(m_CurrentCamera);
    m_ViewMatrix = *m_CurrentCamera->GetViewMatrix();
    m_ProjectionMatrix = *m_CurrentCamera->GetProjectionMatrix();
    return &m_ProjectionMatrix;
}

// Changes only the current record; the environment's view and projection stay as they were until
// SetCamera or CopyCameraMatrices. When the push fails, the current camera stays in place.
QmxCameraRecord* QmxEnv::PushCamera() {
    if (m_CameraStack == nullptr) return nullptr;
    QmxCameraRecord* pushed = m_CameraStack->Push();
    if (pushed != nullptr) m_CurrentCamera = pushed;
    return pushed;
}

void QmxEnv::PopCamera() {
    if (m_CameraStack == nullptr || m_CurrentCamera == nullptr) return;
    // Read before the pop, because the flag wanted is that of the camera being left.
    bool useViewport = (m_CurrentCamera->m_CameraFlags & QMX_CAMERA_USE_VIEWPORT) != 0;
    QmxCameraRecord* popped = m_CameraStack->Pop();
    // With nothing to pop, the current camera and both matrices stay unchanged.
    if (popped == nullptr) return;
    m_CurrentCamera = popped;
    // When the camera being left used a viewport, the restored one is applied with the viewport
    // flag set as well, so that QmxApplyCamera sees it. The flag is then off in the record and its
    // other flags are back as saved.
    if (useViewport) {
        int32_t saved = popped->m_CameraFlags;
        popped->m_CameraFlags |= QMX_CAMERA_USE_VIEWPORT;
        // The popped record is already the current one, so SetCamera copies it onto itself;
        // CopyFrom has to allow that.
        SetCamera(popped);
        popped->m_CameraFlags = saved & ~QMX_CAMERA_USE_VIEWPORT;
    } else {
        SetCamera(popped);
    }
}

// Projects with the field of view and screen size instead of the projection matrix. The visibility
// test covers the four screen edges and points behind the eye, not the near and far distances.
int32_t QmxEnv::WorldToScreen(const QmxVector* point, float radius, float* screenX, float* screenY) {
    if (IsFailed() || point == nullptr || m_CurrentCamera == nullptr) return 0;
    QmxCameraRecord& camera = *m_CurrentCamera;
    const QmxVector eye = camera.m_Position;
    const QmxVector toPoint = qmx::Sub(*point, eye);
    // Rejects a sphere whose centre lies behind the eye, unless the eye is inside it. The outputs
    // are not written on this path.
    if (radius > 0.0f && qmx::LengthSq(toPoint) > radius * radius &&
        qmx::Dot(toPoint, qmx::Sub(camera.m_Target, eye)) < 0.0f)
        return 0;
    float t = QmxTanAngle(camera.m_FieldOfView / 2);
    QmxVector v = TransformPoint(*point, *camera.GetViewMatrix());
    float w = static_cast<float>(m_ScreenWidth);
    float h = static_cast<float>(m_ScreenHeight);
    // Pixels per world unit. The camera looks along negative z, so the leading minus makes the
    // scale positive in front of it: height 768, tangent 1, z of -384 and radius 0 give 1, and a
    // view x of 100 lands at 612 on a 1024 wide screen.
    float m = -(h / (2.0f * t)) / (v.z - radius);
    // Written before the edge tests, so a caller also gets the position of a sphere that turns out
    // to be off screen.
    if (screenX != nullptr) *screenX = w / 2.0f + v.x * m;
    if (screenY != nullptr) *screenY = h / 2.0f - v.y * m;
    // Fails only when the whole sphere is past an edge. At height 768, scale 1 and radius 10, a
    // view y of 390 puts the sphere's lower side at 4, still visible, while 395 puts it at -1.
    if (h / 2.0f - (v.y - radius) * m < 0.0f || h / 2.0f - (v.y + radius) * m > h) return 0;
    if (w / 2.0f + (v.x + radius) * m < 0.0f || w / 2.0f + (v.x - radius) * m > w) return 0;
    return 1;
}

// Reads only x and y of the screen point; the depth of the result comes from the field of view,
// the screen height and the near and far distances.
void QmxEnv::ScreenToWorld(QmxVector* out, const QmxVector* screenPoint) {
    if (IsFailed() || out == nullptr || screenPoint == nullptr || m_CurrentCamera == nullptr) return;
    QmxCameraRecord& camera = *m_CurrentCamera;
    float w = static_cast<float>(m_ScreenWidth);
    float h = static_cast<float>(m_ScreenHeight);
    float t = QmxTanAngle(camera.m_FieldOfView / 2);
    // View depth at which one unit covers one pixel, -384 for height 768 and tangent 1, so pixel
    // offsets can serve directly as view x and y.
    float f = -(h / 2.0f) / t;
    // The near and far distances must differ, or this and the next line divide by zero.
    float k = camera.m_Far / (camera.m_Far - camera.m_Near);
    float c = -camera.m_Near * camera.m_Far / (camera.m_Far - camera.m_Near);
    float dx = screenPoint->x - w / 2.0f;
    float dy = screenPoint->y - h / 2.0f;
    int32_t roll = camera.m_Roll;
    if (roll != 0) {
        // The view matrix turns the picture by the roll; turning the offset back undoes it.
        float s = 0.0f;
        float co = 1.0f;
        QmxSinCosAngle(roll, &s, &co);
        float rx = dx * co - dy * s;
        float ry = dx * s + dy * co;
        dx = rx;
        dy = ry;
    }
    // Screen y grows downwards and view y upwards, hence the changed sign.
    QmxVector local = {dx, -dy, f * k + c, 1.0f};
    // The offset has already been turned back, so the view is read with no roll. It is copied by
    // value and the roll restored before the inversion can fail, which leaves the camera as it was
    // on either return.
    camera.SetRoll(0);
    QmxMatrix view = *camera.GetViewMatrix();
    camera.SetRoll(roll);
    QmxMatrix inverse;
    if (!InvertMatrix(view, &inverse)) return;
    QmxVector world = TransformPoint(local, inverse);
    out->x = world.x;
    out->y = world.y;
    out->z = world.z;
}
