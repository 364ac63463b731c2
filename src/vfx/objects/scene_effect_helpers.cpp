/*
 * Shared plumbing for effects that live on their own node under the scene root. Creation makes a
 * node, attaches the object and gives back the node's construction reference, while the object's
 * own reference stays with the caller. The drop and remove functions undo this by detaching the
 * object and releasing that reference. The camera functions give effects the eye and unit
 * direction they place themselves by.
 */
#include "vfx/objects/scene_effect_helpers.h"

#include <cmath>

#include "game/data_mgr.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_matrix.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"

bool SceneEffect_HasScene() {
    return SceneMgr_GetRootNode() != nullptr;
}

SceneNode* SceneEffect_NewRootNode() {
    SceneNode* root = SceneMgr_GetRootNode();
    if (root == nullptr) return nullptr;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    return new SceneNode(root, identity);
}

bool SceneEffect_AttachToNewRootNode(SceneObj* object) {
    SceneNode* node = SceneEffect_NewRootNode();
    if (node == nullptr) return false;
    node->Attach(object);
    node->Release();
    return true;
}

PlixEffect* SceneEffect_StartCommon(int32_t entry, float timeScale) {
    // Checked before anything is allocated, so no effect is made that has no root to go under.
    if (!SceneEffect_HasScene()) return nullptr;
    auto* effect = new PlixEffect(0, DataMgr_GetCameraMotion(kCommonEffectBank, entry));
    // The time scale is set before Start, so it is in place from the beginning.
    effect->m_TimeScale = timeScale;
    effect->Start();
    SceneEffect_AttachToNewRootNode(effect);
    return effect;
}

void SceneEffect_Drop(PlixEffect*& effect) {
    if (effect == nullptr) return;
    // Leaving the scene comes before Release, which may drop the last reference. Clearing the
    // caller's pointer afterwards makes a second drop do nothing.
    effect->RemoveFromScene();
    effect->Release();
    effect = nullptr;
}

void SceneEffect_RemoveInstance(SceneObj* instance) {
    instance->RemoveFromScene();
    instance->Release();
}

KaCamera* SceneEffect_GameCamera() {
    return CameraTable_GetCamera(kSceneEffectCameraSlot);
}

KaVector SceneEffect_Normalize(const KaVector& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Avoids dividing by zero; w passes through unchanged in both cases.
    if (length == 0.0f) return KaVector{0.0f, 0.0f, 0.0f, v.w};
    return KaVector{v.x / length, v.y / length, v.z / length, v.w};
}

void SceneEffect_ViewOf(KaCamera* camera, KaVector* eye, KaVector* forward) {
    // Eye (0, 2, 5) and target (0, 2, -5) give forward (0, 0, -1). If the two coincide, forward is
    // zero.
    KaVector target{};
    camera->GetPosition(eye);
    camera->GetTarget(&target);
    *forward = SceneEffect_Normalize(KaVector{target.x - eye->x, target.y - eye->y, target.z - eye->z, 0.0f});
}

void SceneEffect_Place(SceneNode* node, const KaVector& at) {
    if (node != nullptr) node->SetPosition(KaVector{at.x, at.y, at.z, 1.0f});
}
