/*
 * Keeps the cameras, projections and targets of the two water channels in step with the main
 * camera. Constructing the controller registers it in a global pointer, sets up both channels and
 * installs material hooks that raise a flag bit around their draws. Update derives both cameras
 * from channel 11's view and must run before the two channels are drawn, or their images lag
 * behind the frame. Destroying it withdraws the projection overrides and releases the targets.
 */
#include "render/water/water_reflection.h"

#include <cmath>
#include <new>

#include "app/display_mode.h"
#include "render/light_mgr.h"
#include "render/render_channel_services.h"
#include "render/water/water_common.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/light/ka_attr.h"
#include "scenegfx/math/ka_math_types.h"
#include "scenegfx/prim/ka_prim_batch.h"
#include "scenegfx/screen/ka_screen.h"
#include "xw/material/xw_material.h"
#include "xw/mesh/xw_draw_state.h"
#include "xw/object/xw_object.h"

namespace {

WaterReflection* g_WaterReflection = nullptr;

constexpr int32_t kMainChannel = 11;
constexpr int32_t kWaterLightScene = 4;

float Dot3(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// v - 2 ((v - p) . n) n.
D3DXVECTOR3 MirrorPoint(const D3DXVECTOR3& v, const D3DXVECTOR3& p, const D3DXVECTOR3& n) {
    // The normal must have unit length, but its sign is irrelevant because it enters twice. With
    // the water at y = 2 and v.y = 5, k is 6 and the result is y = -1; a downward normal gives k =
    // -6 and the same point.
    const float k = 2.0f * Dot3(D3DXVECTOR3(v.x - p.x, v.y - p.y, v.z - p.z), n);
    return D3DXVECTOR3(v.x - k * n.x, v.y - k * n.y, v.z - k * n.z);
}

// The plane is positive on the side normalY points to: height 2 with normalY -1 gives (0, -1, 0,
// 2), positive below the water. MakeObliqueProjection keeps the negative side.
D3DXPLANE ClipPlane(const D3DXVECTOR3& point, float normalY) {
    const D3DXVECTOR3 normal(0.0f, normalY, 0.0f);
    D3DXPLANE plane, unit;
    D3DXPlaneFromPointNormal(&plane, &point, &normal);
    D3DXPlaneNormalize(&unit, &plane);
    return unit;
}

void PlaceCamera(KaCamera* camera, const D3DXVECTOR3& eye, const D3DXVECTOR3& target, const D3DXVECTOR3& up,
                 const KaCamera* main) {
    camera->SetPositionXYZ(eye.x, eye.y, eye.z);
    camera->SetTargetXYZ(target.x, target.y, target.z);
    camera->SetUpVectorXYZ(up.x, up.y, up.z);
    camera->SetFovy(main->GetFovy());
    camera->SetNear(main->GetNear());
    camera->SetFar(main->GetFar());
}

// The bit must change before xwApplyMaterial applies the material. It lives in the material
// itself, so without the clearing call it would still be set the next time that material is used.
int32_t ApplyWithMaterialBit(XwDrawState* draw, bool set) {
    if (draw != nullptr && draw->m_MaterialEntry != nullptr) {
        if (auto* material = draw->m_MaterialEntry->As<XwMaterial>()) {
            if (set)
                material->m_Unused4 |= kWaterReflectionMaterialBit;
            else
                material->m_Unused4 &= ~kWaterReflectionMaterialBit;
        }
    }
    return xwApplyMaterial(draw);
}

void SetupChannel(int32_t channel, int32_t width, int32_t height) {
    RenderChannel_CreateTarget(channel, width, height, 0);
    KaEnv* env = RenderChannel_GetEnv(channel);
    if (env != nullptr && env->GetScreen() != nullptr) {
        env->GetScreen()->SetRect(0.0f, 0.0f, float(width), float(height));
        // Both components are half the height.
        env->GetScreen()->SetOffset(float(height) / 2.0f, float(height) / 2.0f);
        KaAttr* attr = env->CopyAttrOnWrite();
        attr->materialHook = &WaterReflection_BeginMaterial;
        attr->afterDrawHook = &WaterReflection_EndMaterial;
    }
    if (KaCamera* camera = CameraTable_GetCamera(channel); camera != nullptr && height != 0)
        camera->SetAspect(float(width) / float(height));
}

}  // namespace

WaterReflection::WaterReflection() {
    // Identity stands in until the first Update that gets past its camera checks.
    D3DXMatrixIdentity(&m_ReflectionProjection);
    D3DXMatrixIdentity(&m_RefractionProjection);
    g_WaterReflection = this;
    uint32_t width = 0, height = 0;
    App_GetDisplayModeSize(&width, &height);
    SetupChannel(kWaterReflectionChannel, int32_t(width), int32_t(height));
    SetupChannel(kWaterRefractionChannel, int32_t(width), int32_t(height));
    LightMgr_ApplySceneToChannel(kWaterLightScene, kWaterReflectionChannel);
    LightMgr_ApplySceneToChannel(kWaterLightScene, kWaterRefractionChannel);
}

WaterReflection::~WaterReflection() {
    // Only the registered instance clears the pointer; WaterReflection_Destroy relies on this.
    if (g_WaterReflection == this) g_WaterReflection = nullptr;
}

void WaterReflection::Update() {
    KaCamera* reflection = CameraTable_GetCamera(kWaterReflectionChannel);
    KaEnv* mainEnv = RenderChannel_GetEnv(kMainChannel);
    KaCamera* main = mainEnv != nullptr ? mainEnv->GetCamera() : nullptr;
    if (reflection == nullptr || main == nullptr) return;

    const D3DXMATRIX mainView = WaterViewOf(main);
    D3DXMATRIX inverse;
    // The inverse view maps camera space to world space, where the right-handed camera sits at the
    // origin, looks along -z and has +y up. The target is thus a point one unit ahead, not the
    // main camera's own target. Up is transformed as a direction, without the translation.
    D3DXMatrixInverse(&inverse, nullptr, &mainView);
    D3DXVECTOR3 eye, target, up;
    const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f), ahead(0.0f, 0.0f, -1.0f), upAxis(0.0f, 1.0f, 0.0f);
    D3DXVec3TransformCoord(&eye, &origin, &inverse);
    D3DXVec3TransformCoord(&target, &ahead, &inverse);
    D3DXVec3TransformNormal(&up, &upAxis, &inverse);

    // An eye exactly at the water height counts as above.
    m_CameraBelowWater = m_WaterPoint.y > eye.y ? 1 : 0;
    const float side = m_CameraBelowWater != 0 ? -1.0f : 1.0f;
    const D3DXVECTOR3 point(m_WaterPoint.x, m_WaterPoint.y, m_WaterPoint.z);
    const D3DXVECTOR3 normal(m_WaterNormal.x * side, m_WaterNormal.y * side, m_WaterNormal.z * side);

    const D3DXVECTOR3 mirroredEye = MirrorPoint(eye, point, normal);
    const D3DXVECTOR3 mirroredTarget = MirrorPoint(target, point, normal);
    // Up is a direction, so the water point plays no part: with normal (0, 1, 0), an up of (0, 1,
    // 0) becomes (0, -1, 0).
    const float k = 2.0f * Dot3(up, normal);
    const D3DXVECTOR3 mirroredUp(up.x - k * normal.x, up.y - k * normal.y, up.z - k * normal.z);
    PlaceCamera(reflection, mirroredEye, mirroredTarget, mirroredUp, main);

    D3DXMATRIX perspective;
    // 65536 angle units make a full turn, so a field of view of 8192 becomes 0.785 radians, or 45
    // degrees.
    D3DXMatrixPerspectiveFovRH(&perspective, float(main->GetFovy()) * kWaterAngleUnitsToRadians, main->GetAspect(),
                               main->GetNear(), main->GetFar());
    // With the camera above the water this normal points down, toward the mirrored eye, so the
    // image keeps what is above the surface. Below the water both sides swap.
    const D3DXPLANE reflectionPlane = ClipPlane(point, m_CameraBelowWater != 0 ? 1.0f : -1.0f);
    // The view is read only now because PlaceCamera has just moved the camera.
    m_ReflectionProjection = m_AvoidBlackBorder == 1
                                 ? perspective
                                 : MakeObliqueProjection(WaterViewOf(reflection), perspective, reflectionPlane);
    if (KaEnv* env = RenderChannel_GetEnv(kWaterReflectionChannel))
        env->SetProjectionOverride(reinterpret_cast<const KaMatrix*>(&m_ReflectionProjection));

    KaCamera* refraction = CameraTable_GetCamera(kWaterRefractionChannel);
    if (refraction == nullptr) return;
    PlaceCamera(refraction, eye, target, up, main);
    // The sign is opposite to the reflection's because this eye is not mirrored; the half beyond
    // the surface is kept.
    const D3DXPLANE refractionPlane = ClipPlane(point, m_CameraBelowWater != 0 ? -1.0f : 1.0f);
    m_RefractionProjection = m_AvoidBlackBorder == 1
                                 ? perspective
                                 : MakeObliqueProjection(WaterViewOf(refraction), perspective, refractionPlane);
    if (KaEnv* env = RenderChannel_GetEnv(kWaterRefractionChannel))
        env->SetProjectionOverride(reinterpret_cast<const KaMatrix*>(&m_RefractionProjection));
}

int32_t WaterReflection_BeginMaterial(XwDrawState* draw) { return ApplyWithMaterialBit(draw, true); }
int32_t WaterReflection_EndMaterial(XwDrawState* draw) { return ApplyWithMaterialBit(draw, false); }

MlTask* WaterReflection_Create(MlTask*) {
    if (g_WaterReflection == nullptr) new (std::nothrow) WaterReflection();
    return nullptr;
}

void WaterReflection_Destroy() {
    if (g_WaterReflection == nullptr) return;
    for (int32_t channel : {kWaterReflectionChannel, kWaterRefractionChannel}) {
        if (KaEnv* env = RenderChannel_GetEnv(channel)) env->SetProjectionOverride(nullptr);
        RenderChannel_DestroyTarget(channel);
    }
    // The destructor resets the global to null. The overrides were given pointers into this
    // object, so they are cleared before it goes.
    delete g_WaterReflection;
}

WaterReflection* WaterReflection_Get() { return g_WaterReflection; }

D3DXMATRIX MakeObliqueProjection(D3DXMATRIX view, D3DXMATRIX projection, D3DXPLANE plane) {
    const D3DXMATRIX viewProjection = view * projection;
    D3DXMATRIX inverse, inverseTranspose;
    D3DXMatrixInverse(&inverse, nullptr, &viewProjection);
    D3DXMatrixTranspose(&inverseTranspose, &inverse);
    const D3DXVECTOR4 world(plane.a, plane.b, plane.c, plane.d);
    D3DXVECTOR4 clip;
    // Planes transform by the inverse transpose. clip.w is then the plane's value at clip point
    // (0, 0, 0, 1), the near-plane centre.
    D3DXVec4Transform(&clip, &world, &inverseTranspose);
    // w <= 0: the near-plane centre already lies on the kept side; the plain projection clips
    // nothing that should stay.
    if (clip.w <= 0.0f) return projection;
    const D3DXVECTOR4 negated(-plane.a, -plane.b, -plane.c, -plane.d);
    D3DXVec4Transform(&clip, &negated, &inverseTranspose);
    D3DXMATRIX z;
    D3DXMatrixIdentity(&z);
    // With row vectors this column makes the new z the negated plane's value at the point, while
    // x, y and w pass through. Points on the plane get z = 0, and those on the near-plane centre's
    // side get a negative z and are clipped.
    z._13 = clip.x;
    z._23 = clip.y;
    z._33 = clip.z;
    z._43 = clip.w;
    return projection * z;
}

void DrawDebugTextureTile(int32_t row, int32_t column, KaTextureSurface* texture) {
    uint32_t width = 0, height = 0;
    App_GetDisplayModeSize(&width, &height);
    const float left = float(column) * 257.0f, top = float(height) - 256.0f - float(row) * 257.0f;
    KaPrimVertexPCT strip[4];
    for (int32_t i = 0; i < 4; ++i) {
        // Bit 0 of i picks the right edge and bit 1 the bottom, the zigzag order of a triangle
        // strip.
        const float u = float(i & 1), v = float(i >> 1);
        strip[i] = {left + u * 256.0f, top + v * 256.0f, 0.0f, u, v, 0xFFFFFFFFu};
    }
    KaMatrix identity;
    D3DXMatrixIdentity(reinterpret_cast<D3DXMATRIX*>(&identity));
    RenderChannel_Select(kMainChannel);
    KaPrimBegin();
    KaPrimSetTexture(texture);
    KaPrimSetType(3, 0);
    KaPrimAddVerticesPCT(strip, 4, 4, &identity);
    KaPrimEnd();
}
