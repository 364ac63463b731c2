#include "effect/core/qmx_camera.h"

#include <cmath>

#include "effect/core/qmx_env.h"
#include "effect/core/qmx_math.h"
#include "effect/scene/qmx_matrix_look_at.h"

namespace {

using Matrix3 = float[3][3];

// Radians to angle units as the runtime does it: narrowed to float, scaled in float, truncated.
int32_t RadiansToAngle(double radians) {
    return qmx::TruncateToInt32(static_cast<float>(radians) * QMX_RADIANS_TO_ANGLE);
}

// m = r x m (row-vector rotations, so m then applies after r).
void PreMultiply(Matrix3& m, const Matrix3& r) {
    Matrix3 result;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            result[row][col] = r[row][0] * m[0][col] + r[row][1] * m[1][col] + r[row][2] * m[2][col];
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) m[row][col] = result[row][col];
}

}  // namespace

void QmxCameraRecord::SetDefaults() {
    uint32_t screenWidth;
    uint32_t screenHeight;
    QmxGetEnvScreenSize(&screenWidth, &screenHeight);
    m_Position = {0.0f, 0.0f, 200.0f, 1.0f};
    m_Target = {0.0f, 0.0f, 0.0f, 1.0f};
    m_Up.x = 0.0f;
    m_Up.y = 1.0f;
    m_Up.z = 0.0f;
    m_Roll = 0;
    m_ProjectionMode = QMX_PROJECTION_PERSPECTIVE;
    m_FieldOfView = 0x2AAA;
    m_Aspect = 1.333333f;
    m_OrthoTop = 0.0f;
    m_OrthoLeft = 0.0f;
    m_OrthoRight = static_cast<float>(screenWidth);
    m_OrthoBottom = static_cast<float>(screenHeight);
    m_Near = 1.0f;
    m_Far = 10000.0f;
    m_ViewportTop = 0;
    m_ViewportLeft = 0;
    m_ViewportRight = static_cast<int32_t>(screenWidth);
    m_ViewportBottom = static_cast<int32_t>(screenHeight);
    m_CameraFlags = 0;
    m_ViewDirty = 1;
    m_ProjectionDirty = 1;
    m_Changed = 0;
    // Built at once, yet both stay dirty: the first read rebuilds them again.
    QmxMatrixLookAt(&m_ViewMatrix, &m_Position, &m_Target, &m_Up);
    QmxMatrixPerspective(&m_ProjectionMatrix, static_cast<float>(m_FieldOfView), m_Aspect, m_Near, m_Far);
}

void QmxCameraRecord::CopyFrom(const QmxCameraRecord& other) {
    m_Position = other.m_Position;
    m_Target = other.m_Target;
    m_Up = other.m_Up;
    m_Roll = other.m_Roll;
    m_ProjectionMode = other.m_ProjectionMode;
    m_FieldOfView = other.m_FieldOfView;
    m_Aspect = other.m_Aspect;
    m_OrthoTop = other.m_OrthoTop;
    m_OrthoLeft = other.m_OrthoLeft;
    m_OrthoRight = other.m_OrthoRight;
    m_OrthoBottom = other.m_OrthoBottom;
    m_Near = other.m_Near;
    m_Far = other.m_Far;
    m_ViewportTop = other.m_ViewportTop;
    m_ViewportLeft = other.m_ViewportLeft;
    m_ViewportRight = other.m_ViewportRight;
    m_ViewportBottom = other.m_ViewportBottom;
    m_CameraFlags = other.m_CameraFlags;
    m_Changed = other.m_Changed;
    m_ViewDirty = 1;
    m_ProjectionDirty = 1;
}

void QmxCameraRecord::MarkViewChanged() {
    m_ViewDirty = 1;
    m_Changed = 1;
}

void QmxCameraRecord::SetViewVector(QmxVector& vector, float x, float y, float z) {
    vector.x = x;
    vector.y = y;
    vector.z = z;
    MarkViewChanged();
}

void QmxCameraRecord::SetPosition(float x, float y, float z) {
    SetViewVector(m_Position, x, y, z);
}

void QmxCameraRecord::SetPositionVec(const QmxVector* v) {
    SetPosition(v->x, v->y, v->z);
}

void QmxCameraRecord::SetTarget(float x, float y, float z) {
    SetViewVector(m_Target, x, y, z);
}

void QmxCameraRecord::SetTargetVec(const QmxVector* v) {
    SetTarget(v->x, v->y, v->z);
}

void QmxCameraRecord::SetUp(float x, float y, float z) {
    SetViewVector(m_Up, x, y, z);
}

void QmxCameraRecord::SetRotationVec(const QmxVector* v) {
    SetUp(v->x, v->y, v->z);
}

void QmxCameraRecord::SetRoll(int32_t angle) {
    m_Roll = angle;
    MarkViewChanged();
}

int32_t QmxCameraRecord::AddRoll(int32_t delta) {
    m_Roll = static_cast<int32_t>(static_cast<uint32_t>(m_Roll) + static_cast<uint32_t>(delta));
    MarkViewChanged();
    return m_Roll;
}

void QmxCameraRecord::GetPosition(QmxVector* out) const {
    if (out != nullptr) *out = m_Position;
}

void QmxCameraRecord::GetTarget(QmxVector* out) const {
    if (out != nullptr) *out = m_Target;
}

void QmxCameraRecord::GetRotation(QmxVector* out) const {
    if (out != nullptr) *out = m_Up;
}

void QmxCameraRecord::GetRoll(int32_t* out) const {
    if (out != nullptr) *out = m_Roll;
}

void QmxCameraRecord::GetDirection(QmxVector* out, int32_t normalise) const {
    if (out == nullptr) return;
    QmxVector d = qmx::Sub(m_Target, m_Position);
    *out = normalise != 0 ? qmx::NormalizedUnlessZeroOrUnit(d) : d;
}

void QmxCameraRecord::GetUpVector(QmxVector* out) const {
    if (out == nullptr) return;
    if (m_Roll == 0) {
        qmx::StoreXyz(out, m_Up);
        return;
    }
    QmxVector d = qmx::Sub(m_Target, m_Position);
    double dx = d.x;
    double dy = d.y;
    double dz = d.z;
    int32_t yaw = RadiansToAngle(std::atan2(dx, dz));
    int32_t pitch = RadiansToAngle(-std::atan2(dy, std::sqrt(dx * dx + dz * dz)));

    Matrix3 m = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    float s;
    float c;
    if (yaw != 0) {
        QmxSinCosAngle(yaw, &s, &c);
        const Matrix3 ry = {{c, 0, -s}, {0, 1, 0}, {s, 0, c}};
        PreMultiply(m, ry);
    }
    if (pitch != 0) {
        QmxSinCosAngle(pitch, &s, &c);
        const Matrix3 rx = {{1, 0, 0}, {0, c, s}, {0, -s, c}};
        PreMultiply(m, rx);
    }
    QmxSinCosAngle(m_Roll, &s, &c);
    const Matrix3 rz = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
    PreMultiply(m, rz);

    // Only the stored up's y enters; x and z are taken as 0.
    const float v[3] = {0.0f, m_Up.y, 0.0f};
    QmxVector r;
    r.x = v[0] * m[0][0] + v[1] * m[1][0] + v[2] * m[2][0];
    r.y = v[0] * m[0][1] + v[1] * m[1][1] + v[2] * m[2][1];
    r.z = v[0] * m[0][2] + v[1] * m[1][2] + v[2] * m[2][2];
    r.w = 0.0f;
    qmx::StoreXyz(out, qmx::NormalizedUnlessZeroOrUnit(r));
}

void QmxCameraRecord::BuildViewMatrix(QmxMatrix* out) const {
    QmxVector up;
    GetUpVector(&up);
    QmxMatrixLookAt(out, &m_Position, &m_Target, &up);
}

void QmxCameraRecord::UpdateView() {
    if (m_ViewDirty == 0) return;
    BuildViewMatrix(&m_ViewMatrix);
    m_ViewDirty = 0;
}

void QmxCameraRecord::UpdateProjection() {
    if (m_ProjectionDirty == 0) return;
    if (m_ProjectionMode == QMX_PROJECTION_PERSPECTIVE)
        QmxMatrixPerspective(&m_ProjectionMatrix, static_cast<float>(m_FieldOfView), m_Aspect, m_Near, m_Far);
    else if (m_ProjectionMode == QMX_PROJECTION_ORTHO)
        QmxMatrixOrtho(&m_ProjectionMatrix, m_OrthoLeft, m_OrthoRight, m_OrthoTop, m_OrthoBottom, m_Near,
                       m_Far);
    m_ProjectionDirty = 0;
}

const QmxMatrix* QmxCameraRecord::GetViewMatrix() {
    UpdateView();
    return &m_ViewMatrix;
}

void QmxCameraRecord::CopyViewMatrix(QmxMatrix* out) {
    UpdateView();
    if (out != nullptr) *out = m_ViewMatrix;
}

const QmxMatrix* QmxCameraRecord::GetProjectionMatrix() {
    UpdateProjection();
    return &m_ProjectionMatrix;
}

void QmxCameraRecord::CopyProjectionMatrix(QmxMatrix* out) {
    UpdateProjection();
    if (out != nullptr) *out = m_ProjectionMatrix;
}

int32_t QmxCameraRecord::TakeChanged() {
    int32_t changed = m_Changed;
    m_Changed = 0;
    return changed;
}

QmxCamera::QmxCamera() {
    SetTag(QMX_TAG_CAMERA);
    SetFlags(0);
    SetDefaults();
}

void QmxMatrixPerspective(QmxMatrix* out, float fieldOfView, float aspect, float nearZ, float farZ) {
    int32_t halfAngle = qmx::TruncateToInt32(fieldOfView) >> 1;
    double k = 1.0 / static_cast<double>(QmxTanAngle(halfAngle));
    float depth = farZ - nearZ;
    *out = {};
    out->m[0][0] = static_cast<float>(k / aspect);
    out->m[1][1] = static_cast<float>(k);
    out->m[2][2] = -nearZ / depth;
    out->m[2][3] = -1.0f;
    out->m[3][2] = -nearZ * farZ / depth;
}

void QmxMatrixOrtho(QmxMatrix* out, float left, float right, float top, float bottom, float nearZ,
                    float farZ) {
    *out = {};
    out->m[0][0] = 2.0f / (right - left);
    out->m[1][1] = 2.0f / (top - bottom);
    out->m[2][2] = -1.0f / (farZ - nearZ);
    out->m[3][0] = -(left + right) / (right - left);
    out->m[3][1] = -(top + bottom) / (top - bottom);
    out->m[3][2] = -farZ / (farZ - nearZ);
    out->m[3][3] = 1.0f;
}
