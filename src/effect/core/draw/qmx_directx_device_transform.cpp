// The device's transforms, viewport, lights and materials, and applying a runtime camera.
#include <cmath>
#include <cstring>

#include "effect/core/draw/qmx_directx_device.h"
#include "effect/core/qmx_camera.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_material.h"
#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3dx_matrix_stack.h"
#include "xw/device/xw_depth_range.h"
#include "xw/device/xw_projection.h"
#include "xw/math/xw_matrix.h"

namespace {

// Truncation toward zero; values outside the 32-bit range (or not numbers) give 0 rather than
// an undefined conversion.
uint32_t TransformTruncate(float value) {
    // Written as a negated range test because a NaN makes both comparisons false and so lands in
    // the early return.
    if (!(value > -2147483648.0f && value < 2147483648.0f)) return 0;
    // Going through int32_t keeps negative values defined: -1.5 becomes -1 and then 0xFFFFFFFF,
    // whereas converting a negative float straight to unsigned is undefined.
    return static_cast<uint32_t>(static_cast<int32_t>(value));
}

// Scales red, green and blue without clamping, so an intensity above 1 can push them past 1. Alpha
// is set to 0 whatever the light holds.
D3DCOLORVALUE ScaledColour(const float* colour, float intensity) {
    return {colour[0] * intensity, colour[1] * intensity, colour[2] * intensity, 0.0f};
}

}  // namespace

// Builds a right-handed view and overwrites the top of the view stack rather than pushing, so
// matrices beneath it survive for PopView. The three vectors are read without a null check and
// must be valid; the last argument is ignored.
void QmxDirectXDevice::SetLookAt(const D3DXVECTOR3* eye, const D3DXVECTOR3* target, const D3DXVECTOR3* up, int32_t) {
    if (IsFailed()) return;
    m_Eye = *eye;
    m_Target = *target;
    m_Up = *up;
    D3DXMatrixLookAtRH(&m_ViewMatrix, &m_Eye, &m_Target, &m_Up);
    if (m_Device != nullptr) m_Device->SetTransform(D3DTS_VIEW, &m_ViewMatrix);
    m_ViewStack->LoadMatrix(&m_ViewMatrix);
}

// Replaces the stack top as SetLookAt does, but leaves m_ViewMatrix, m_Eye, m_Target and m_Up at
// the values of the last SetLookAt.
void QmxDirectXDevice::SetViewMatrix(const D3DXMATRIX* matrix) {
    if (IsFailed() || matrix == nullptr) return;
    if (m_Device != nullptr) m_Device->SetTransform(D3DTS_VIEW, matrix);
    m_ViewStack->LoadMatrix(matrix);
}

void QmxDirectXDevice::PushIdentityView() {
    if (IsFailed()) return;
    // Push duplicates the top and LoadIdentity then overwrites only that copy, so the former view
    // waits underneath. Each call needs a matching PopView.
    m_ViewStack->Push();
    m_ViewStack->LoadIdentity();
    if (m_Device != nullptr) m_Device->SetTransform(D3DTS_VIEW, m_ViewStack->GetTop());
}

const D3DXMATRIX* QmxDirectXDevice::GetViewTop() const {
    return m_ViewStack != nullptr ? m_ViewStack->GetTop() : &m_ViewMatrix;
}

void QmxDirectXDevice::PopView() {
    if (IsFailed()) return;
    m_ViewStack->Pop();
    // The device holds just one view matrix, so the uncovered top must be sent again after the
    // pop.
    if (m_Device != nullptr) m_Device->SetTransform(D3DTS_VIEW, m_ViewStack->GetTop());
}

// Sends the matrix to the device only. m_CurrentProjection is left to the caller, and
// UsePerspective and UseScreenProjection depend on it to decide whether to send anything.
void QmxDirectXDevice::SetProjection(D3DXMATRIX* matrix) {
    if (m_Device != nullptr) m_Device->SetTransform(D3DTS_PROJECTION, matrix);
}

// The angle is stored in its original unit, not in radians, so SetAspect can pass it back through
// the same conversion. For example 8192 / 182 is about 45.01 degrees, or 0.7856 radians.
void QmxDirectXDevice::SetPerspective(float fieldOfView, float aspect, float nearZ, float farZ) {
    if (IsFailed()) return;
    m_FieldOfView = fieldOfView;
    m_Aspect = aspect;
    m_Near = nearZ;
    m_Far = farZ;
    // The divisor is 182, not 182.04: the runtime's angles come out a little wide.
    D3DXMatrixPerspectiveFovRH(&m_PerspectiveMatrix, fieldOfView / 182.0f * 0.017453292f, aspect, nearZ, farZ);
    SetProjection(&m_PerspectiveMatrix);
    m_CurrentProjection = &m_PerspectiveMatrix;
}

void QmxDirectXDevice::SetAspect(float aspect) {
    SetPerspective(m_FieldOfView, aspect, m_Near, m_Far);
}

// Writes into the same matrix as SetPerspective, so UsePerspective brings back whichever of the
// two was set last. The stored angle, aspect and planes are untouched, so a later SetAspect goes
// back to a perspective built from them.
void QmxDirectXDevice::SetOrtho(float width, float height, float nearZ, float farZ) {
    if (IsFailed()) return;
    D3DXMatrixOrthoRH(&m_PerspectiveMatrix, width, height, nearZ, farZ);
    SetProjection(&m_PerspectiveMatrix);
}

void QmxDirectXDevice::UsePerspective() {
    if (IsFailed()) return;
    // Compares contents, not pointers, so a projection that is already equal is not sent again.
    if (std::memcmp(m_CurrentProjection, &m_PerspectiveMatrix, sizeof(D3DXMATRIX)) == 0) return;
    SetProjection(&m_PerspectiveMatrix);
    m_CurrentProjection = &m_PerspectiveMatrix;
}

void QmxDirectXDevice::UseScreenProjection() {
    if (IsFailed()) return;
    if (std::memcmp(m_CurrentProjection, &m_ScreenMatrix, sizeof(D3DXMATRIX)) == 0) return;
    SetProjection(&m_ScreenMatrix);
    m_CurrentProjection = &m_ScreenMatrix;
}

// Takes edges and stores a size: left 10 and right 330 give X 10 and Width 320. Right and bottom
// must not lie before left and top, since a negative difference would wrap to a huge DWORD.
void QmxDirectXDevice::SetViewport(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (IsFailed()) return;
    m_Viewport = {static_cast<DWORD>(left), static_cast<DWORD>(top), static_cast<DWORD>(right - left),
                  static_cast<DWORD>(bottom - top), 0.0f, 1.0f};
    if (m_Device != nullptr) m_Device->SetViewport(&m_Viewport);
}

void QmxDirectXDevice::SetViewportRecord(const D3DVIEWPORT9* viewport) {
    if (IsFailed() || viewport == nullptr) return;
    m_Viewport = *viewport;
    if (m_Device != nullptr) m_Device->SetViewport(&m_Viewport);
}

int32_t QmxDirectXDevice::SaveViewport() {
    if (IsFailed() || m_ViewportSaved) return 0;
    // Copies the cached m_Viewport without asking the device, so a viewport set on the device by
    // other means is not what gets saved. Only one save can be pending.
    m_SavedViewport = m_Viewport;
    m_ViewportSaved = 1;
    return 1;
}

int32_t QmxDirectXDevice::RestoreViewport() {
    if (IsFailed() || !m_ViewportSaved) return 0;
    // SetViewportRecord updates both the cache and the device, so a later save sees the restored
    // values.
    SetViewportRecord(&m_SavedViewport);
    m_ViewportSaved = 0;
    return 1;
}

void QmxDirectXDevice::SetWorldMatrix(const D3DXMATRIX* matrix) {
    if (IsFailed()) return;
    // Null selects the identity. The matrix is also copied into m_WorldMatrix, so that record does
    // not depend on the caller's storage.
    const D3DXMATRIX* world = matrix != nullptr ? matrix : &m_IdentityMatrix;
    if (m_Device != nullptr) m_Device->SetTransform(D3DTS_WORLD, world);
    m_WorldMatrix = *world;
}

// Only records the light. Directional and point lights reach the device when SetLighting is next
// called with a nonzero value, so a change made while lighting is on needs another such call. An
// index outside 0 to 7 is ignored, for view lights too.
void QmxDirectXDevice::SetLight(const QmxLight* light) {
    if (IsFailed() || light == nullptr) return;
    if (light->index < 0 || light->index > 7) return;
    D3DLIGHT9& slot = m_Lights[light->index];
    switch (light->type) {
        case QMX_LIGHT_DIRECTIONAL:
            // Resetting the slot removes values left by a former light of another type, such as a
            // position or attenuation. Ambient stays zero as a result.
            slot = {};
            slot.Type = D3DLIGHT_DIRECTIONAL;
            slot.Diffuse = ScaledColour(light->color, light->intensity);
            slot.Specular = ScaledColour(light->secondColor, light->intensity);
            slot.Direction = {light->direction.x, light->direction.y, light->direction.z};
            slot.Range = 0.0f;
            m_LightEnabled[light->index] = static_cast<uint32_t>(light->enabled);
            break;
        case QMX_LIGHT_POINT:
            slot = {};
            slot.Type = D3DLIGHT_POINT;
            slot.Diffuse = ScaledColour(light->color, light->intensity);
            slot.Specular = ScaledColour(light->secondColor, light->intensity);
            slot.Position = {light->position.x, light->position.y, light->position.z};
            slot.Range = light->rangeEnd;
            // With the other two factors at zero this means no falloff: the light keeps full
            // strength up to Range and stops there.
            slot.Attenuation0 = 1.0f;
            m_LightEnabled[light->index] = static_cast<uint32_t>(light->enabled);
            break;
        // A view light fills no slot and changes no enable flag; it only rebuilds the light's view
        // matrix, with +Y as up.
        case QMX_LIGHT_VIEW: {
            m_LightEye = D3DXVECTOR3(light->position.x, light->position.y, light->position.z);
            m_LightTarget = D3DXVECTOR3(light->target.x, light->target.y, light->target.z);
            const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
            D3DXMatrixLookAtRH(&m_LightViewMatrix, &m_LightEye, &m_LightTarget, &up);
            break;
        }
        default: break;
    }
}

void QmxDirectXDevice::SetAmbient(float r, float g, float b, float a) {
    if (IsFailed()) return;
    // Packs 0xAARRGGBB with truncation: a 1, r 0.5, g 0, b 1 gives 0xFF7F00FF, as 127.5 becomes
    // 127. The masks keep a component above 1 from spilling into its neighbour, though it wraps:
    // 2.0 gives 510, stored as 0xFE. Alpha needs no mask because the shift drops its high bits.
    const uint32_t colour = TransformTruncate(a * 255.0f) << 24 | (TransformTruncate(r * 255.0f) & 0xFF) << 16 |
                            (TransformTruncate(g * 255.0f) & 0xFF) << 8 | (TransformTruncate(b * 255.0f) & 0xFF);
    SetRenderState(D3DRS_AMBIENT, colour);
}

void QmxDirectXDevice::SetLighting(uint32_t on) {
    if (IsFailed() || TestLockBits(QMX_STATE_LIGHTING)) return;
    if (on) {
        if (m_Device != nullptr) {
            // Enabled lights are uploaded before the second loop switches them on, because
            // Direct3D gives an index that was enabled without being set a default directional
            // light. That loop visits all eight slots, so lights disabled since the last call go
            // off.
            for (DWORD i = 0; i < 8; ++i)
                if (m_LightEnabled[i]) m_Device->SetLight(i, &m_Lights[i]);
            for (DWORD i = 0; i < 8; ++i) m_Device->LightEnable(i, m_LightEnabled[i]);
        }
        SetRenderState(D3DRS_LIGHTING, 1);
        SetRenderState(D3DRS_SPECULARENABLE, 1);
        SetStateBits(QMX_STATE_LIGHTING);
    } else {
        // Specular stays as it was; only the lighting state and its bit are cleared.
        SetRenderState(D3DRS_LIGHTING, 0);
        ClearStateBits(QMX_STATE_LIGHTING);
    }
}

// Converts into m_CurrentMaterial first, so the device gets a D3D record and the last material
// remains available in the class.
void QmxDirectXDevice::ApplyMaterial(const QmxMaterial* material) {
    if (IsFailed() || material == nullptr) return;
    const auto colour = [](const QmxColorValue& c) { return D3DCOLORVALUE{c.r, c.g, c.b, c.a}; };
    m_CurrentMaterial.Diffuse = colour(material->m_Diffuse);
    m_CurrentMaterial.Ambient = colour(material->m_Ambient);
    m_CurrentMaterial.Specular = colour(material->m_Specular);
    m_CurrentMaterial.Emissive = colour(material->m_Emissive);
    m_CurrentMaterial.Power = material->m_Power;
    if (m_Device != nullptr) m_Device->SetMaterial(&m_CurrentMaterial);
}

// Applies the viewport if the camera's flag asks for it, then the view, then the projection.
// Without the flag the current viewport stays. A projection mode other than the two handled leaves
// the projection alone, although the view has already changed.
void QmxApplyCamera(QmxCameraRecord* camera) {
    QmxDirectXDevice* device = QmxGetDirectXDevice();
    if (camera == nullptr || device == nullptr || device->IsFailed()) return;
    if (camera->m_CameraFlags & QMX_CAMERA_USE_VIEWPORT)
        device->SetViewport(camera->GetViewportLeft(), camera->GetViewportTop(), camera->GetViewportRight(),
                            camera->GetViewportBottom());
    QmxVector position, target, up;
    camera->GetPosition(&position);
    camera->GetTarget(&target);
    camera->GetUpVector(&up);
    const D3DXVECTOR3 eye(position.x, position.y, position.z), at(target.x, target.y, target.z),
        upVector(up.x, up.y, up.z);
    device->SetLookAt(&eye, &at, &upVector, 0);
    switch (camera->GetProjectionMode()) {
        case QMX_PROJECTION_PERSPECTIVE: {
            device->SetPerspective(static_cast<float>(camera->m_FieldOfView), camera->m_Aspect, camera->m_Near,
                                   camera->m_Far);
            XwMatrix projection;
            // The same angle, aspect and planes are also given to the xw layer, together with its
            // depth range, so both projections follow one camera. The orthographic case leaves the
            // xw settings as they were.
            xwMatrixPerspectiveFov(&projection, camera->m_FieldOfView, camera->m_Aspect, camera->m_Near, camera->m_Far);
            xwSetProjection(&projection, 0);
            xwSetDepthRange(camera->m_Near, camera->m_Far);
            break;
        }
        case QMX_PROJECTION_ORTHO:
            // The box is reduced to its size, so an off-centre one is drawn centred: left 0 and
            // right 640 give the same width as -320 and 320.
            device->SetOrtho(camera->GetOrthoRight() - camera->GetOrthoLeft(),
                             camera->GetOrthoBottom() - camera->GetOrthoTop(), camera->m_Near, camera->m_Far);
            break;
        default: break;
    }
}
