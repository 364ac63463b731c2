/*
 * Feeds positions to background point lights from entities that are themselves hidden. One kind
 * copies its node's world position, the other builds a point from the game camera's axes, and both
 * send it through LightMgr_SetBGPointLightPos on every Main that finds its source. The light index
 * is checked in the creating functions, not in the constructors, so code that constructs an
 * updater directly must pass a valid one. Only the camera follower is kept in a global, which
 * holds its construction reference until removal.
 */
#include "vfx/objects/light_updaters.h"

#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "render/light_mgr.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "vfx/objects/scene_effect_helpers.h"

namespace {

FollowCameraLightUpdaterObj* g_FollowCameraLight = nullptr;

KaObject3D* LightUpdaterModel() {
    return DataMgr_CreateObject3D(0, 0);
}

}  // namespace

bool LightUpdater_CheckIndex(int32_t lightIndex, const char* caller) {
    if (lightIndex >= 0 && lightIndex < kLightUpdaterLightCount) return true;
    VoPrintError("%s: light index %d is outside 0 to %d\n", caller, lightIndex, kLightUpdaterLightCount - 1);
    return false;
}

LightUpdaterObj::LightUpdaterObj(int32_t lightIndex)
    : EntityObj(LightUpdaterModel(), 1, ""), m_LightIndex(lightIndex) {
    SetVisible(0);
}

void LightUpdaterObj::Main() {
    EntityObj::Main();
    SceneNode* node = GetNode();
    if (node == nullptr) return;
    // Elements 12 to 14 of the matrix hold the translation, so the light takes the node's place in
    // the world, including what it inherits from parent nodes.
    const KaMatrix& world = node->GetWorldMatrix();
    LightMgr_SetBGPointLightPos(m_LightIndex, world.m[12], world.m[13], world.m[14]);
}

LightUpdaterObj* LightUpdaterObj_New(int32_t lightIndex) {
    if (!LightUpdater_CheckIndex(lightIndex, "LightUpdaterObj_New")) return nullptr;
    return new LightUpdaterObj(lightIndex);
}

FollowCameraLightUpdaterObj::FollowCameraLightUpdaterObj(int32_t lightIndex, float sideOffset, float upOffset,
                                                         float forwardOffset)
    : EntityObj(LightUpdaterModel(), 1, ""),
      m_LightIndex(lightIndex),
      m_SideOffset(sideOffset),
      m_UpOffset(upOffset),
      m_ForwardOffset(forwardOffset) {
    SetVisible(0);
}

void FollowCameraLightUpdaterObj::Main() {
    EntityObj::Main();
    KaCamera* camera = SceneEffect_GameCamera();
    // Without a camera no position is sent, and this updater leaves the light as it was.
    if (camera == nullptr) return;
    KaVector eye{}, forward{}, up{};
    SceneEffect_ViewOf(camera, &eye, &forward);
    camera->GetUpVector(&up);
    up = SceneEffect_Normalize(up);
    // The side axis is the cross product of up and f: up (0, 1, 0) and f (0, 0, -1) give (-1, 0,
    // 0). It is normalized again because the product is shorter than 1 when the two are not at
    // right angles.
    const KaVector& f = forward;
    // Points to the left of the screen in the camera's right-handed view.
    const KaVector side = SceneEffect_Normalize(
        KaVector{up.y * f.z - up.z * f.y, up.z * f.x - up.x * f.z, up.x * f.y - up.y * f.x, 0.0f});
    // With those axes, eye (0, 10, 0) and offsets 1, 2 and 5 for side, up and forward, the light
    // goes to (-1, 12, -5).
    const KaVector at = eye.Add(side.MulScalar(m_SideOffset))
                            .Add(up.MulScalar(m_UpOffset))
                            .Add(forward.MulScalar(m_ForwardOffset));
    LightMgr_SetBGPointLightPos(m_LightIndex, at.x, at.y, at.z);
}

FollowCameraLightUpdaterObj* FollowCameraLightUpdaterObj_Get() {
    return g_FollowCameraLight;
}

void LightCreateFollowCamera(int32_t lightIndex, float sideOffset, float upOffset, float forwardOffset) {
    // This test comes first, so a call while an updater exists is silent even for a bad index. The
    // index test precedes the scene test, so a bad index is reported even without a scene.
    if (g_FollowCameraLight != nullptr) return;
    if (!LightUpdater_CheckIndex(lightIndex, "LightCreateFollowCamera")) return;
    if (!SceneEffect_HasScene()) return;
    g_FollowCameraLight = new FollowCameraLightUpdaterObj(lightIndex, sideOffset, upOffset, forwardOffset);
    SceneEffect_AttachToNewRootNode(g_FollowCameraLight);
}

void FollowCameraLightUpdaterObj_Remove() {
    SceneEffect_RemoveSingle(g_FollowCameraLight);
}
